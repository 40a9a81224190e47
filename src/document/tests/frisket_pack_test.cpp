// The packed form of selection paths: a full round trip of every stored field and the nesting,
// the control-point-only form, the layout of names, selecting on read, old records without
// extension, and blocks that lie about their sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/frisket.h"
#include "document/frisket_bezier.h"
#include "document/frisket_list.h"
#include "document/frisket_pack.h"
#include "document/draw_mode.h"
#include "selection_fixture.h"

namespace frisket_pack_test {

constexpr int32_t kPx = 0x10000;

frisket* Box(int x0, int y0, int x1, int y1) {
    auto* f = new frisket();
    f->points = {{x0 * kPx, y0 * kPx}, {x1 * kPx, y0 * kPx}, {x1 * kPx, y1 * kPx}, {x0 * kPx, y1 * kPx}, {x0 * kPx, y0 * kPx}};
    f->point_count = 4;
    frisket_bounds(f);
    return f;
}

frisket* Nth(queue* q, int n) {
    queue* e = q->next;
    while (n-- > 0) e = e->next;
    return frisket::FromQueue(e);
}

uint32_t Word(Handle h, int offset) {
    uint32_t w;
    std::memcpy(&w, *h + offset, 4);
    return w;
}

std::vector<unsigned char> Bytes(Handle h) {
    return std::vector<unsigned char>(*h, *h + GetHandleSize(h));
}

class FrisketPack : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        initqueue(&src);
        initqueue(&dst);
    }
    void TearDown() override {
        free_frisket_queue(&src);
        free_frisket_queue(&dst);
        DocumentTest::TearDown();
    }
    queue src{};
    queue dst{};
};

TEST_F(FrisketPack, RoundTripKeepsEveryStoredFieldAndTheNesting) {
    frisket* plain = Box(1, 2, 30, 40);
    plain->name = "outline";
    plain->flags = kFrisketInverted | kFrisketStored | kFrisketNoArea | kFrisketWinding | kFrisketRepresentative |
                   kFrisketRendered | kFrisketBezierClosed | kFrisketSelected | kFrisketLocked | kFrisketControlPointsLocked;
    plain->feather = 3 * kPx;
    plain->opacity = 40000;
    plain->group_level = -2;
    plain->is_open = 1;
    insqueue(src.prev, plain);
    auto* group = new frisket();
    group->is_group = 1;
    group->name = "grp";
    frisket* member = Box(50, 50, 90, 90);
    frisket* hole = Box(60, 60, 70, 70);
    hole->flags = kFrisketInverted;
    insqueue(member->sub_paths.prev, hole);
    insqueue(group->sub_paths.prev, member);
    insqueue(group->sub_paths.prev, Box(100, 5, 120, 9));
    insqueue(src.prev, group);
    frisket* curved = Box(10, 10, 20, 20);
    frisket_to_bezier(curved, nullptr, false);
    ASSERT_GT(curved->control_point_count, 0);
    insqueue(src.prev, curved);
    insqueue(src.prev, new frisket());  // nothing to store: left out of the block

    Handle h = pack_frisket_queue(&src, 0, false);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Word(h, 0), kPackedFrisketTag);
    EXPECT_EQ(Word(h, 4), 3u);
    EXPECT_EQ(Word(h, 8), 20u);
    EXPECT_EQ(Word(h, 12) - Word(h, 8), static_cast<uint32_t>(calculate_packed_frisket_size(plain, false)));
    EXPECT_EQ(GetHandleSize(h) % 4, 0);

    ASSERT_EQ(unpack_frisket_queue(&dst, h, false, nullptr), 1);
    ASSERT_EQ(countqueue(&dst), 3);
    const frisket* a = Nth(&dst, 0);
    EXPECT_EQ(a->name, "outline");
    EXPECT_EQ(a->flags, plain->flags & ~(kFrisketSelected | kFrisketLocked | kFrisketControlPointsLocked));
    EXPECT_EQ(a->feather, 3 * kPx);
    EXPECT_EQ(a->opacity, 40000);
    EXPECT_EQ(a->group_level, -2);
    EXPECT_EQ(a->is_open, 1);
    EXPECT_EQ(a->point_count, 4);
    ASSERT_EQ(a->points.size(), 5u);
    EXPECT_EQ(a->points[2].x, 30 * kPx);
    EXPECT_EQ(a->bounds[3], 40 * kPx);

    const frisket* g = Nth(&dst, 1);
    EXPECT_EQ(g->is_group, 1);
    EXPECT_EQ(g->name, "grp");
    ASSERT_EQ(countqueue(const_cast<queue*>(&g->sub_paths)), 2);
    const frisket* m = frisket::FromQueue(g->sub_paths.next);
    EXPECT_EQ(m->bounds[0], 50 * kPx);
    ASSERT_EQ(countqueue(const_cast<queue*>(&m->sub_paths)), 1);
    EXPECT_EQ(frisket::FromQueue(m->sub_paths.next)->flags, kFrisketInverted);
    EXPECT_EQ(frisket::FromQueue(g->sub_paths.prev)->bounds[2], 120 * kPx);
    EXPECT_EQ(g->bounds[0], 50 * kPx);
    EXPECT_EQ(g->bounds[2], 120 * kPx);

    const frisket* c = Nth(&dst, 2);
    ASSERT_EQ(c->control_point_count, curved->control_point_count);
    EXPECT_EQ(std::memcmp(c->control_points.data(), curved->control_points.data(),
                          sizeof(frisket_control_point) * c->control_points.size()), 0);
    EXPECT_EQ(c->point_count, curved->point_count);
    DisposeHandle(h);
}

TEST_F(FrisketPack, ControlPointFormStoresNoPointsAndRebuildsThemOnRead) {
    frisket* curved = Box(10, 10, 20, 20);
    frisket_to_bezier(curved, nullptr, false);
    insqueue(src.prev, curved);
    insqueue(src.prev, Box(0, 0, 5, 5));
    Handle full = pack_frisket_queue(&src, 0, false);
    Handle lean = pack_frisket_queue(&src, 0, true);
    ASSERT_TRUE(full && lean);
    EXPECT_EQ(Word(lean, Word(lean, 8)), 0u);  // the curved path stores no points
    EXPECT_EQ(Word(lean, Word(lean, 12)), 5u);  // the plain one keeps its four and the closing one
    EXPECT_EQ(GetHandleSize(full) - GetHandleSize(lean), 8 * (curved->point_count + 1));
    ASSERT_EQ(unpack_frisket_queue(&dst, lean, false, nullptr), 1);
    const frisket* c = Nth(&dst, 0);
    ASSERT_EQ(c->point_count, curved->point_count);
    for (int i = 0; i <= c->point_count; ++i) EXPECT_EQ(c->points[i].x, curved->points[i].x) << i;
    EXPECT_EQ(Nth(&dst, 1)->point_count, 4);
    DisposeHandle(full);
    DisposeHandle(lean);
}

TEST_F(FrisketPack, NameLengthsTakeWholeWordsAndSelectingOnReadSetsTheFlags) {
    frisket* f = Box(0, 0, 4, 4);
    const int bare = calculate_packed_frisket_size(f, false);
    const std::pair<int, int> cases[] = {{0, 0}, {3, 4}, {4, 8}, {255, 256}, {300, 256}};
    for (const auto& [length, bytes] : cases) {
        f->name = std::string(static_cast<size_t>(length), 'n');
        EXPECT_EQ(calculate_packed_frisket_size(f, false) - bare, bytes) << length;
        f->flags = kFrisketControlPoints | kFrisketRepresentative;
        Handle h = pack_a_frisket(f, false);
        frisket* back = unpack_a_frisket(h);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->name, std::string(static_cast<size_t>(std::min(length, 255)), 'n'));
        freefrisket(back);
        queue q;
        initqueue(&q);
        ASSERT_EQ(unpack_frisket_queue(&q, h, true, nullptr), 1);
        EXPECT_EQ(frisket::FromQueue(q.next)->flags, kFrisketSelected | kFrisketRendered);
        free_frisket_queue(&q);
        DisposeHandle(h);
    }
    delete f;
}

TEST_F(FrisketPack, OldRecordsWithoutExtensionTakeTheDefaultName) {
    // Tag, one path at 12; the record: 2 points at 24, no sub-paths; the points.
    const uint32_t words[] = {kPackedFrisketTag, 1, 12, 2, 24, 1u << 22, 5 * kPx, 6 * kPx, 5 * kPx, 6 * kPx};
    std::vector<unsigned char> block(sizeof words);
    std::memcpy(block.data(), words, sizeof words);
    const unsigned char name[] = {4, 'o', 'l', 'd', 'p'};
    ASSERT_EQ(unpack_frisket_queue(&dst, block.data(), block.size(), false, name), 1);
    const frisket* f = Nth(&dst, 0);
    EXPECT_EQ(f->name, "oldp");
    EXPECT_EQ(f->flags, kFrisketNoArea);
    EXPECT_EQ(f->point_count, 1);
    EXPECT_EQ(f->feather, 0);
    EXPECT_EQ(f->opacity, 0);
    EXPECT_EQ(f->control_point_count, 0);
}

TEST_F(FrisketPack, BadBlocksAreRefusedAndLeaveTheListAsItWas) {
    insqueue(dst.prev, Box(0, 0, 1, 1));
    const uint32_t empty[] = {kPackedFrisketTag, 0};
    EXPECT_EQ(unpack_frisket_queue(&dst, reinterpret_cast<const unsigned char*>(empty), sizeof empty, false, nullptr), 1);
    const uint32_t wrong_tag[] = {0x54534B46, 1, 12};
    EXPECT_EQ(unpack_frisket_queue(&dst, reinterpret_cast<const unsigned char*>(wrong_tag), sizeof wrong_tag, false, nullptr), 0);

    frisket* group = new frisket();
    group->is_group = 1;
    group->name = "nest";
    insqueue(group->sub_paths.prev, Box(1, 1, 9, 9));
    insqueue(src.prev, Box(2, 2, 3, 3));
    insqueue(src.prev, group);
    Handle h = pack_frisket_queue(&src, 0, false);
    ASSERT_NE(h, nullptr);
    std::vector<unsigned char> good = Bytes(h);
    // Every cut of the block short of its end is refused (the second path, or a part of the
    // first, lies outside), and nothing is appended.
    for (size_t cut = 0; cut < good.size(); ++cut)
        ASSERT_EQ(unpack_frisket_queue(&dst, good.data(), cut, false, nullptr), 0) << cut;
    EXPECT_EQ(countqueue(&dst), 1);

    struct Lie {
        const char* what;
        size_t at;
        uint32_t value;
    };
    const uint32_t group_at = Word(h, 12);
    const Lie lies[] = {
        {"path count past the table", 4, 1000},
        {"record offset past the end", 8, 0x7FFFFFF0},
        {"point count past the end", Word(h, 8), 0x10000},
        {"negative point count", Word(h, 8), 0xFFFFFFFF},
        {"point data past the end", Word(h, 8) + 4, static_cast<uint32_t>(good.size())},
        {"sub-path pointing at itself", group_at + 12, group_at},
        {"sub-path table past the end", group_at + 8, (1u << 28) | (1u << 30) | 0xFFFF},
        {"name length past the end", group_at + 32, 0xFF000000u | ('n' << 16)},
        {"control points past the end", group_at + 28, 2000},
    };
    for (const Lie& l : lies) {
        std::vector<unsigned char> bad = good;
        std::memcpy(bad.data() + l.at, &l.value, 4);
        EXPECT_EQ(unpack_frisket_queue(&dst, bad.data(), bad.size(), true, nullptr), 0) << l.what;
    }
    EXPECT_EQ(countqueue(&dst), 1);

    Handle single = pack_a_frisket(group, false);
    ASSERT_NE(single, nullptr);
    reinterpret_cast<uint32_t*>(*single)[1] = 2;
    EXPECT_EQ(unpack_a_frisket(single), nullptr);
    DisposeHandle(single);
    DisposeHandle(h);
}

class FrisketPackStored : public SelectionTest {};

TEST_F(FrisketPackStored, ADocumentsStoredBlockInFileOrderBringsItsPathsBack) {
    queue q;
    initqueue(&q);
    frisket* f = Box(3, 4, 50, 60);
    f->name = "kept";
    insqueue(q.prev, f);
    Handle h = pack_frisket_queue(&q, 0, false);
    ASSERT_NE(h, nullptr);
    for (Size i = 0; i < GetHandleSize(h); i += 4) {
        std::swap((*h)[i], (*h)[i + 3]);
        std::swap((*h)[i + 1], (*h)[i + 2]);
    }
    picture* doc = canvas::main_buffer;
    install_frisket_from_file(doc, h);
    ASSERT_EQ(countqueue(&doc->friskets), 1);
    EXPECT_EQ(frisket::FromQueue(doc->friskets.next)->name, "kept");
    EXPECT_EQ(frisket::FromQueue(doc->friskets.next)->bounds[3], 60 * kPx);
    (*h)[6] = 0x7F;  // a count whose offset table runs past the block: refused, the list
    (*h)[7] = 0x7F;  // keeps its one path
    install_frisket_from_file(doc, h);
    EXPECT_EQ(countqueue(&doc->friskets), 1);
    free_frisket_queue(&q);
    DisposeHandle(h);
}

}  // namespace frisket_pack_test
