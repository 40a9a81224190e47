#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/items.h"
#include "document/picture_factory.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "document_fixture.h"

namespace {

class HistoryTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        doc = make_picture(20, 20, "h", 0xFFFFFFFF, false, false);
        canvas::main_buffer = doc;
        update_undo_levels(4);
    }
    void TearDown() override {
        canvas::main_buffer = nullptr;
        dispose_picture(doc);
        DocumentTest::TearDown();
    }
    undo_stack_entry* Open(short code) {
        EXPECT_TRUE(init_other_undo(doc, 29, code, false));
        return newest_undo_entry(doc);
    }
    std::vector<int> Codes(queue* q) {
        std::vector<int> v;
        for (queue* n = q->next; n != q; n = n->next) {
            auto* e = base_undo_stack_entry::FromQueue(n);
            v.push_back(e->is_group ? -static_cast<group_undo_stack_entry*>(e)->kind
                                    : static_cast<undo_stack_entry*>(e)->op_code);
        }
        return v;
    }
    canvas* doc = nullptr;
};

TEST_F(HistoryTest, NestedMetaUndoMakesOneGroupCommittedByTheOutermostClose) {
    Open(1);
    doc->startMetaUndo(0, 7);
    Open(2);
    doc->startMetaUndo(0, 9);  // inner: counts only
    EXPECT_EQ(doc->meta_undo_depth, 2);
    Open(3);
    EXPECT_EQ(doc->get_latest_active_undo(), doc->get_latest_undo());
    doc->finalizeMetaUndo(true);
    EXPECT_EQ(Codes(&doc->undo_queue), (std::vector<int>{1}));
    doc->finalizeMetaUndo(true);
    EXPECT_EQ(Codes(&doc->undo_queue), (std::vector<int>{-7, 1}));
    auto* g = static_cast<group_undo_stack_entry*>(base_undo_stack_entry::FromQueue(doc->undo_queue.next));
    EXPECT_EQ(Codes(&g->children), (std::vector<int>{3, 2}));
    EXPECT_EQ(doc->meta_undo, nullptr);
    EXPECT_EQ(doc->undo_queue_in_use, &doc->undo_queue);
    // Committed lookups look inside the group.
    EXPECT_EQ(static_cast<undo_stack_entry*>(doc->get_latest_commited_undo())->op_code, 3);
}

TEST_F(HistoryTest, EmptyCommitDiscardAndTheUndoLevel) {
    doc->startMetaUndo(0, 5);
    doc->finalizeMetaUndo(true);
    EXPECT_EQ(Codes(&doc->undo_queue), (std::vector<int>{-5}));
    EXPECT_EQ(doc->get_latest_commited_undo(), nullptr);  // an empty group gives nothing
    for (short c : {1, 2, 3}) Open(c);
    EXPECT_EQ(countqueue(&doc->undo_queue), 4);
    insqueue(&doc->redo_queue, new undo_stack_entry());
    // At the level, opening drops the oldest; a discarded group leaves the rest as it was.
    doc->startMetaUndo(0, 6);
    EXPECT_TRUE(emptyqueue(&doc->redo_queue));
    Open(4);
    doc->finalizeMetaUndo(false);
    EXPECT_EQ(Codes(&doc->undo_queue), (std::vector<int>{3, 2, 1}));
    doc->startMetaUndo(0, 6);
    Open(5);
    doc->finalizeMetaUndo(true);
    EXPECT_EQ(Codes(&doc->undo_queue), (std::vector<int>{-6, 3, 2, 1}));
    doc->startMetaUndo(0, 8);
    doc->finalizeMetaUndo(true);
    EXPECT_EQ(countqueue(&doc->undo_queue), 4);
}

TEST_F(HistoryTest, StepNamesShorterThan512AreGiven) {
    for (size_t length : {size_t{10}, size_t{512}}) {
        canvas::CMetaUndo record(doc, 0, 3);
        ASSERT_NE(record.group, nullptr);
        auto* e = new undo_stack_entry();
        e->undo_name = L"own";
        insqueue(&record.group->children, e);
        record.name_table = L"";
        record.name_key = std::wstring(length, L'k');
        // The string table answers a missing key with text holding the key: short for a short
        // key, 512 or more for the long one.
        record.name_entries();
        EXPECT_EQ(e->undo_name != L"own", length == 10) << length;
        record.commitMetaUndoGroup();
        record.group = nullptr;
    }
}

TEST_F(HistoryTest, UndoOfAndDisposal) {
    undo_stack_entry* a = Open(1);
    EXPECT_EQ(canvas::get_undo_of(a), a);
    undo_stack_entry* b = Open(2);
    EXPECT_EQ(canvas::get_undo_of(b), b);  // two entries: itself
    undo_stack_entry* c = Open(3);
    EXPECT_EQ(canvas::get_undo_of(c), b);  // the newest of three: the middle one
    EXPECT_EQ(canvas::get_undo_of(a), nullptr);  // the oldest: the head follows
    EXPECT_EQ(doc->get_second_latest_active_undo(), b);
    EXPECT_EQ(canvas::get_undo_of(nullptr), nullptr);
    undo(false);
    undo(false);
    EXPECT_EQ(countqueue(&doc->redo_queue), 2);
    EXPECT_EQ(static_cast<undo_stack_entry*>(doc->get_latest_commited_redo())->op_code, 2);
    doc->removeLastRedo();
    EXPECT_EQ(Codes(&doc->redo_queue), (std::vector<int>{2}));
    doc->dispose_undo_redo();
    EXPECT_TRUE(emptyqueue(&doc->undo_queue));
    EXPECT_TRUE(emptyqueue(&doc->redo_queue));
}

}  // namespace
