#include "core/queue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/memory.h"

namespace {

struct Item : queue {
    char name;
};

// The names along `next`, after checking every back link of the ring.
std::string Walk(queue* head) {
    std::string names;
    queue* node = head;
    do {
        EXPECT_EQ(node->next->prev, node);
        EXPECT_EQ(node->prev->next, node);
        node = node->next;
        if (node != head) names += static_cast<Item*>(node)->name;
    } while (node != head && names.size() < 100);
    return names;
}

TEST(Queue, EmptinessOfHeads) {
    queue zero{};
    EXPECT_TRUE(emptyqueue(&zero)) << "a zero-filled head counts as empty";
    EXPECT_EQ(countqueue(&zero), 0);
    EXPECT_TRUE(emptyqueue(nullptr));

    queue head;
    initqueue(&head);
    EXPECT_TRUE(emptyqueue(&head));
    EXPECT_EQ(countqueue(&head), 0);

    Item a{{}, 'A'};
    insqueue(&head, &a);
    EXPECT_FALSE(emptyqueue(&head));
    EXPECT_EQ(countqueue(&head), 1);

    queue onlyNextNull{nullptr, &head};
    EXPECT_FALSE(emptyqueue(&onlyNextNull));
}

TEST(Queue, InsertAtFrontAndBack) {
    queue head;
    initqueue(&head);
    Item a{{}, 'A'}, b{{}, 'B'}, c{{}, 'C'};
    insqueue(&head, &a);
    insqueue(&head, &b);
    EXPECT_EQ(Walk(&head), "BA");
    insqueue(head.prev, &c); // append
    EXPECT_EQ(Walk(&head), "BAC");
    EXPECT_EQ(countqueue(&head), 3);

    queue other;
    initqueue(&other);
    Item x{{}, 'X'}, y{{}, 'Y'};
    insqueue(static_cast<void*>(&other), static_cast<void*>(&x));
    insqueue(other.prev, &y);
    EXPECT_EQ(Walk(&other), "XY");
    insqueue(nullptr, &x); // ignored
    insqueue(&other, static_cast<queue*>(nullptr));
    EXPECT_EQ(Walk(&other), "XY");
}

TEST(Queue, RemoveLeavesTheElementsOwnLinks) {
    queue head;
    initqueue(&head);
    Item a{{}, 'A'}, b{{}, 'B'}, c{{}, 'C'};
    insqueue(&head, &c);
    insqueue(&head, &b);
    insqueue(&head, &a);
    remqueue(&b);
    EXPECT_EQ(Walk(&head), "AC");
    EXPECT_EQ(b.next, &c);
    EXPECT_EQ(b.prev, &a);
    remqueue(static_cast<void*>(&a));
    remqueue(&c);
    EXPECT_TRUE(emptyqueue(&head));
    EXPECT_EQ(Walk(&head), "");
}

TEST(Queue, InvertReversesTheRing) {
    queue head;
    initqueue(&head);
    invertqueue(&head);
    EXPECT_TRUE(emptyqueue(&head));
    EXPECT_EQ(head.next, &head);

    Item a{{}, 'A'}, b{{}, 'B'}, c{{}, 'C'};
    for (Item* i : {&a, &b, &c})
        insqueue(head.prev, i);
    invertqueue(&head);
    EXPECT_EQ(Walk(&head), "CBA");
    invertqueue(&head);
    EXPECT_EQ(Walk(&head), "ABC");

    // Heads that hold no ring are left alone rather than followed.
    queue zero{};
    invertqueue(&zero);
    EXPECT_EQ(zero.next, nullptr);
    EXPECT_EQ(zero.prev, nullptr);
    invertqueue(nullptr);
}

// Handle elements: an h_queue block followed by a name byte.
Handle NewHItem(char name) {
    Handle h = NewHandleClear(sizeof(h_queue) + 1);
    (*h)[sizeof(h_queue)] = name;
    return h;
}

std::string HWalk(h_queue** head) {
    std::string names;
    for (h_queue** n = (*head)->next; n != head && names.size() < 100; n = (*n)->next) {
        EXPECT_EQ((*(*n)->next)->prev, n);
        names += reinterpret_cast<char*>(*n)[sizeof(h_queue)];
    }
    return names;
}

TEST(Queue, HandleQueuesFollowMasterPointers) {
    auto* head = reinterpret_cast<h_queue**>(NewHandleClear(sizeof(h_queue)));
    h_initqueue(head);
    EXPECT_TRUE(h_emptyqueue(head));
    EXPECT_TRUE(h_emptyqueue(nullptr));
    EXPECT_EQ(h_countqueue(nullptr), 0);
    Handle zeroed = NewHandleClear(sizeof(h_queue));
    EXPECT_EQ(h_countqueue(reinterpret_cast<h_queue**>(zeroed)), 0);
    DisposeHandle(zeroed);
    EXPECT_EQ(h_countqueue(head), 0);

    Handle a = NewHItem('A'), b = NewHItem('B'), c = NewHItem('C');
    h_insqueue(head, a);
    h_insqueue(head, b);
    h_insqueue((*head)->prev, c);
    EXPECT_EQ(HWalk(head), "BAC");
    EXPECT_EQ(h_countqueue(head), 3);

    // Blocks may move between calls: grow every element so that its block is reallocated.
    for (Handle h : {a, b, c})
        SetHandleSize(h, 1 << 16);
    SetHandleSize(reinterpret_cast<Handle>(head), 1 << 16);
    EXPECT_EQ(HWalk(head), "BAC");

    h_insqueue(head, nullptr);
    h_insqueue(nullptr, a);
    h_remqueue(nullptr);
    EXPECT_EQ(h_countqueue(head), 3);

    h_remqueue(a);
    EXPECT_EQ(HWalk(head), "BC");
    h_remqueue(b);
    h_remqueue(c);
    EXPECT_TRUE(h_emptyqueue(head));
    for (Handle h : {a, b, c})
        DisposeHandle(h);
    DisposeHandle(reinterpret_cast<Handle>(head));
}

TEST(Queue, BlessFillsKindAndSlots) {
    struct Case {
        int kind;
        unsigned bits;
        bool queueSlots;
        bool windowSlots;
    };
    for (Case c : {Case{1, 1, true, false}, Case{2, 3, true, true}, Case{8, 9, true, true},
                   Case{4, 0, false, false}, Case{0, 0, false, false}}) {
        window_obj w;
        std::memset(&w, 0, sizeof w);
        w.kind_bits = 0xFFFF;
        blessD(&w, c.kind);
        EXPECT_EQ(w.kind_bits, c.bits) << c.kind;
        EXPECT_EQ(w.InsQueue != nullptr, c.queueSlots) << c.kind;
        EXPECT_EQ(w.CountQueue != nullptr, c.queueSlots) << c.kind;
        EXPECT_EQ(w.Init != nullptr, c.windowSlots) << c.kind;
        EXPECT_EQ(w.Destroy != nullptr, c.windowSlots) << c.kind;
        EXPECT_EQ(w.next, nullptr) << "links are not touched";
    }
    window_obj w;
    blessD(&w, 4);
    EXPECT_FALSE(member(&w, 2));
    blessD(&w, 8);
    EXPECT_TRUE(member(&w, 8));
    EXPECT_TRUE(member(&w, 1));
    EXPECT_FALSE(member(&w, 2));
}

TEST(Queue, QueueSlotsActOnTheirArguments) {
    Queue head, a, b;
    blessD(&head, 1);
    head.InitQueue(&a, &head); // self is not used
    EXPECT_TRUE(head.EmptyQueue(&head, &head));
    head.InsQueue(&head, &head, &a);
    head.InsQueue(&head, &a, &b);
    EXPECT_EQ(head.CountQueue(&head, &head), 2);
    EXPECT_EQ(head.next, &a);
    head.RemQueue(&head, &a);
    EXPECT_EQ(head.next, &b);
    EXPECT_FALSE(head.EmptyQueue(&head, &head));
}

// The window list as the application builds it, with fakes behind the doors.
class WindowList : public ::testing::Test {
protected:
    static inline int stops = 0;
    static inline OpaqueWindowPtr* documentWindow = nullptr;

    void SetUp() override {
        stops = 0;
        head_ = reinterpret_cast<Queue*>(NewPtrClear(sizeof(Queue)));
        blessD(head_, 1);
        head_->InitQueue(head_, head_);
        windows = head_;
        WindowListHost host;
        host.stopToolAction = [] { ++stops; };
        host.hasEditArea = [](OpaqueWindowPtr* w) { return w != nullptr && w == documentWindow; };
        SetWindowListHost(host);
    }
    void TearDown() override {
        windows = nullptr;
        SetWindowListHost({});
        DisposePtr(reinterpret_cast<Ptr>(head_));
    }
    static window_obj* NewWindow() {
        auto* w = reinterpret_cast<window_obj*>(NewPtrClear(sizeof(window_obj) + 32));
        blessD(w, 8);
        return w;
    }
    Queue* head_ = nullptr;
};

TEST_F(WindowList, InitAppendsAndDestroyLeaves) {
    auto* fake1 = reinterpret_cast<OpaqueWindowPtr*>(0x1000);
    auto* fake2 = reinterpret_cast<OpaqueWindowPtr*>(0x2000);
    window_obj* first = NewWindow();
    window_obj* second = NewWindow();
    first->Init(first, fake1);
    second->Init(second, fake2);
    EXPECT_EQ(stops, 2) << "the current tool stops before each window joins";
    EXPECT_EQ(first->window, fake1);
    EXPECT_EQ(windows->next, first);
    EXPECT_EQ(windows->prev, second) << "new windows go to the tail";
    EXPECT_EQ(countqueue(windows), 2);

    first->Destroy(first);
    EXPECT_EQ(countqueue(windows), 1);
    EXPECT_EQ(windows->next, second);
    second->Destroy(second);
    EXPECT_TRUE(emptyqueue(windows));
    DisposePtr(reinterpret_cast<Ptr>(first));
    DisposePtr(reinterpret_cast<Ptr>(second));
}

TEST_F(WindowList, EditingWindowGoesThroughTheDoor) {
    auto* doc = reinterpret_cast<OpaqueWindowPtr*>(0x3000);
    documentWindow = doc;
    EXPECT_TRUE(is_editing_window(doc));
    EXPECT_FALSE(is_editing_window(reinterpret_cast<OpaqueWindowPtr*>(0x4000)));
    SetWindowListHost({});
    EXPECT_FALSE(is_editing_window(doc)) << "without a document layer no window edits";
}

TEST_F(WindowList, InitBeforeTheListExistsLinksNothing) {
    windows = nullptr;
    window_obj* w = NewWindow();
    w->Init(w, nullptr);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(w->next, nullptr);
    DisposePtr(reinterpret_cast<Ptr>(w));
}

} // namespace
