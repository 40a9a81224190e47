#include <gtest/gtest.h>

#include <deque>
#include <random>

#include "core/flood.h"
#include "document/seed_fill.h"
#include "host/memory.h"
#include "selection_fixture.h"

namespace {

class SeedFillTest : public SelectionTest {
protected:
    void TearDown() override {
        disposebitset();
        SetAllocationFailureHook(nullptr);
        pb_picture = nullptr;
        pb_buffer = nullptr;
        FailNextAllocations(0);
        SelectionTest::TearDown();
    }
    // A picture of `rows` text lines: '#' a wall colour, '.' the background, digits grey levels.
    void Draw(const std::vector<std::string>& rows) {
        disposebitset();
        Close();
        Open(static_cast<int16_t>(rows.size()), static_cast<int16_t>(rows[0].size()));
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size(); ++x) {
                const char c = rows[y][x];
                unsigned v = c == '#' ? 0x00102030u : c == '.' ? 0xFFF0F0F0u : 0x00010101u * static_cast<unsigned>((c - '0') * 20);
                doc->pd->pb_put(static_cast<short>(y), static_cast<short>(x), 1, &v);
            }
    }
    void Start(int16_t rule, int16_t tolerance = 0) {
        pb_picture = doc;
        pb_buffer = doc;
        fill_to_user_mask = false;
        fill_visible_layer = false;
        search_visibility_mask = false;
        fill_tolerance = tolerance;
        fill_feather = 0;
        rt_limit = Rect{0, 0, doc->height, doc->width};
        ASSERT_TRUE(zerobitset());
        match_type = rule;
    }
    std::vector<std::string> Marks() {
        std::vector<std::string> out;
        for (int y = 0; y < doc->height; ++y) {
            std::string row;
            for (int x = 0; x < doc->width; ++x) row += tbit(bitset + y * bitrowbytes, static_cast<int16_t>(x)) ? 'x' : '.';
            out.push_back(row);
        }
        return out;
    }
};

TEST_F(SeedFillTest, SpansJoinOnlyThroughEdgesAndTheLimitHolds) {
    Draw({
        "..#....",
        "..#.##.",
        "###.#..",
        "...#...",
    });
    Start(kMatchExact);
    seed_fill_search(0, 0);
    EXPECT_EQ(Marks(), (std::vector<std::string>{"xx.....", "xx.....", ".......", "......."}));
    EXPECT_EQ(totrect.top, 0);
    EXPECT_EQ(totrect.right, 2);
    EXPECT_EQ(totrect.bottom, 2);
    // The region right of the wall winds down and around; the diagonal at (3, 2)-(2, 3) does not join.
    Start(kMatchExact);
    seed_fill_search(3, 0);
    EXPECT_EQ(Marks(), (std::vector<std::string>{"...xxxx", "...x..x", "...x.xx", "....xxx"}));
    // A limit stops the region where it continues.
    Start(kMatchExact);
    rt_limit = Rect{0, 3, 2, 7};
    seed_fill_search(3, 0);
    EXPECT_EQ(Marks(), (std::vector<std::string>{"...xxxx", "...x..x", ".......", "......."}));
}

TEST_F(SeedFillTest, ASeedOnAWallStillTriesItsRowAndNeighbours) {
    Draw({
        "..#..",
        ".##..",
        "..#..",
    });
    Start(kMatchExact);
    seed_fill_search(2, 1);  // on the wall: seed colour is the wall's
    // The wall run from (2, 1) leftwards, and the wall pixels directly above and below.
    EXPECT_EQ(Marks(), (std::vector<std::string>{"..x..", ".xx..", "..x.."}));
}

TEST_F(SeedFillTest, MatchRulesAsATable) {
    Draw({"0123456789"});
    struct Case {
        int16_t rule, tolerance;
        int seed;
        const char* marks;
    } cases[] = {
        {kMatchExact, 0, 3, "...x......"},
        {kMatchTolerance, 20, 3, "..xxx....."},
        {kMatchTolerance, 39, 3, "..xxx....."},
        {kMatchTolerance, 40, 3, ".xxxxx...."},
        {kMatchTolerance, 255, 3, "xxxxxxxxxx"},
    };
    for (const Case& c : cases) {
        Start(c.rule, c.tolerance);
        seed_fill_search(static_cast<int16_t>(c.seed), 0);
        EXPECT_EQ(Marks()[0], c.marks) << c.rule << " " << c.tolerance;
    }
    // Exact matching ignores the top byte.
    unsigned v = 0x7F000000u | 60;
    doc->pd->pb_put(0, 4, 1, &v);
    v = 0x00000000u | 60;
    doc->pd->pb_put(0, 5, 1, &v);
    Start(kMatchExact);
    seed_fill_search(4, 0);
    EXPECT_EQ(Marks()[0], "....xx....");
}

TEST_F(SeedFillTest, LayersAreJudgedOverWhiteOrByTransparency) {
    layer* l = make_floating_picture(doc, Rect{0, 0, 4, 4}, 0xFF000000u, true, 0, 0, false);
    ASSERT_NE(l, nullptr);
    insqueue(doc->children.prev, l);
    unsigned opaque_black = 0x00000000u;
    l->pd->pb_put(0, 0, 1, &opaque_black);
    pb_picture = l;
    ASSERT_TRUE(zerobitset());
    search_visibility_mask = true;
    fill_visible_layer = false;
    EXPECT_EQ(search_value(0, 0), 0x808080u);
    EXPECT_EQ(search_value(1, 0), 0u);
    fill_visible_layer = true;
    EXPECT_EQ(search_value(1, 0), 0xFFFFFFFFu);  // transparent black over white is white
    EXPECT_EQ(search_value(0, 0), 0x00000000u);
}

// Every region the span fill and the bucket's flood find is the 4-connected region of a plain
// breadth-first search, on random blobs of a few colours across several tiles.
TEST_F(SeedFillTest, RegionsMatchABreadthFirstReference) {
    disposebitset();
    Close();
    Open(600, 700);
    std::mt19937 rng(7);
    std::vector<unsigned> px(600 * 700);
    for (auto& p : px) p = (rng() % 3) * 0x101010u;
    // Smooth runs so that regions grow large and wind.
    for (int y = 0; y < 600; ++y)
        for (int x = 1; x < 700; ++x)
            if (rng() % 4) px[y * 700 + x] = px[y * 700 + x - 1];
    Write(doc->pd.get(), 700, 600, px);
    for (int seed : {0, 12345, 200000, 419999}) {
        const int sx = seed % 700, sy = seed / 700;
        std::vector<uint8_t> ref(px.size());
        std::deque<int> q{seed};
        ref[seed] = 1;
        while (!q.empty()) {
            const int i = q.front();
            q.pop_front();
            const int x = i % 700, y = i / 700;
            const int n[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (auto& p : n)
                if (p[0] >= 0 && p[0] < 700 && p[1] >= 0 && p[1] < 600 && !ref[p[1] * 700 + p[0]] &&
                    px[p[1] * 700 + p[0]] == px[seed]) {
                    ref[p[1] * 700 + p[0]] = 1;
                    q.push_back(p[1] * 700 + p[0]);
                }
        }
        auto compare = [&](const char* what) {
            for (int y = 0; y < 600; ++y)
                for (int x = 0; x < 700; ++x)
                    if (tbit(bitset + y * bitrowbytes, static_cast<int16_t>(x)) != (ref[y * 700 + x] != 0))
                        FAIL() << what << " seed " << seed << " at " << x << "," << y;
        };
        Start(kMatchExact);
        seed_fill_search(static_cast<int16_t>(sx), static_cast<int16_t>(sy));
        compare("span fill");
        Start(kMatchExact);
        fill_antialias = 0;
        prepare_seed(static_cast<int16_t>(sx), static_cast<int16_t>(sy));
        EXPECT_EQ(match_type, kMatchExact);
        fill_antialias = 1;
        flood_fill(sx, sy, flood_visit, flood_span);
        compare("flood");
    }
}

// A one-pixel serpentine corridor: a deep region that a recursive fill could not take, and that
// stops early, keeping what it found, when its stack cannot grow.
TEST_F(SeedFillTest, SerpentineMazeAndAStackThatCannotGrow) {
    disposebitset();
    Close();
    const int n = 1024;
    Open(n, n);
    std::vector<unsigned> px(static_cast<size_t>(n) * n, 0x00FFFFFFu);
    for (int y = 1; y < n; y += 2)
        for (int x = 0; x < n; ++x)
            if (x != ((y / 2) % 2 ? 0 : n - 1)) px[static_cast<size_t>(y) * n + x] = 0;
    Write(doc->pd.get(), n, n, px);
    auto count = [&] {
        long c = 0;
        for (int i = 0; i < bitrowbytes * n; ++i) c += __builtin_popcount(bitset[i]);
        return c;
    };
    Start(kMatchExact);
    seed_fill_search(0, 0);
    const long all = count();
    EXPECT_EQ(all, static_cast<long>(n) * (n / 2) + n / 2);
    // A comb: an open top row over 1,200 one-pixel teeth, so the stack must grow past one chunk.
    disposebitset();
    Close();
    const int w = 2400, h = 64;
    Open(h, w);
    std::vector<unsigned> comb(static_cast<size_t>(w) * h, 0x00FFFFFFu);
    for (int y = 1; y < h; ++y)
        for (int x = 1; x < w; x += 2) comb[static_cast<size_t>(y) * w + x] = 0;
    Write(doc->pd.get(), w, h, comb);
    auto marked = [&] {
        long c = 0;
        for (int i = 0; i < bitrowbytes * h; ++i) c += __builtin_popcount(bitset[i]);
        return c;
    };
    Start(kMatchExact);
    seed_fill_search(0, 0);
    const long reference = marked();
    EXPECT_EQ(reference, w + static_cast<long>(w / 2) * (h - 1));
    EXPECT_GT(max_elements_in_stack, kSpanChunkEntries);
    Start(kMatchExact);
    // Only the span stack's chunks are refused.
    AllocationFailureHook previous =
        SetAllocationFailureHook([](std::size_t bytes) { return bytes >= kSpanChunkBytes && bytes < kSpanChunkBytes + 64; });
    seed_fill_search(0, 0);
    SetAllocationFailureHook(previous);
    const long partial = marked();
    EXPECT_GE(partial, w);
    EXPECT_LT(partial, reference);
}

TEST_F(SeedFillTest, AllocationFailureLeavesNothingAllocated) {
    pb_picture = doc;
    FailNextAllocations(1);
    EXPECT_FALSE(zerobitset());
    EXPECT_EQ(bitset, nullptr);
    FailNextAllocations(0);
    // The bitset made, the first chunk refused: both go.
    FailNextAllocations(0);
    EXPECT_TRUE(zerobitset());
    disposebitset();
    EXPECT_EQ(bitset, nullptr);
}

}  // namespace
