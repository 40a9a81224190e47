#include <gtest/gtest.h>

#include <deque>
#include <random>

#include "core/flood.h"
#include "document/channels.h"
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

// The run scanner against the per-pixel rules, on random pictures across tiles: the bucket's
// colour search against flood_fill over flood_visit, and the span fill against a breadth-first
// search over `inside` (seeds that do not match included), for every rule, a layer judged over
// white and by transparency, a channel, and limit rectangles.
TEST_F(SeedFillTest, RunScannerAgreesWithThePerPixelSearch) {
    disposebitset();
    Close();
    const int h = 300, w = 500;  // 3 x 2 tiles
    Open(h, w);
    std::mt19937 rng(11);
    auto random_picture = [&] {
        const unsigned colours[] = {0x00F0F0F0u, 0x00F4EEF0u, 0x00303030u, 0x00C08040u, 0x00C48243u};
        const unsigned tops[] = {0x00000000u, 0x7F000000u, 0xFF000000u};
        std::vector<unsigned> px(static_cast<size_t>(h) * w);
        for (auto& p : px) p = colours[rng() % 5] | tops[rng() % 3];
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t i = static_cast<size_t>(y) * w + x;
                if (x > 0 && rng() % 5) px[i] = px[i - 1];
                else if (y > 0 && rng() % 3) px[i] = px[i - w];
            }
        return px;
    };
    Write(doc->pd.get(), w, h, random_picture());
    layer* l = make_floating_picture(doc, Rect{0, 0, static_cast<int16_t>(h), static_cast<int16_t>(w)}, 0xFF000000u, true, 0, 0, false);
    ASSERT_NE(l, nullptr);
    insqueue(doc->children.prev, l);
    Write(l->pd.get(), w, h, random_picture());
    user_mask* m = new_user_mask(doc, doc, "c");
    ASSERT_NE(m, nullptr);
    std::string name = "c";
    mask_entry* channel = new_mask(doc, doc, kMaskEntryChannel, name, m);
    ASSERT_NE(channel, nullptr);
    for (int y = 0; y < h; ++y) {
        std::vector<unsigned> words(w);
        for (int x = 0; x < w; ++x) words[x] = (x / 37 + y / 29) % 3 == 0 ? 0x40000000u : (x + y) % 97 < 60 ? 0x48000000u : 0xFF000000u;
        put_mask_span(m, static_cast<short>(y), 0, static_cast<short>(w), words.data(), 3);
    }
    c_in_set = [](uint32_t v) { return ((v >> 16) & 0xFF) >= 0xC0 && (v & 0xFF) < 0x50; };
    enum Form { kDocument, kOverWhite, kByTransparency, kChannel };
    struct Case {
        int16_t rule, tolerance, least;
        Form form;
    } cases[] = {
        {kMatchExact, 0, 0, kDocument},        {kMatchTolerance, 0, 0, kDocument},
        {kMatchTolerance, 3, 0, kDocument},    {kMatchTolerance, 80, 0, kDocument},
        {kMatchThreshold, 0, 100, kDocument},  {kMatchSameTopByte, 0, 0, kDocument},
        {kMatchColorSet, 0, 0, kDocument},     {kMatchExact, 0, 0, kOverWhite},
        {kMatchTolerance, 4, 0, kOverWhite},   {kMatchColorSet, 0, 0, kOverWhite},
        {kMatchThreshold, 0, 0, kByTransparency}, {kMatchSameTopByte, 0, 0, kByTransparency},
        {kMatchTolerance, 2, 0, kByTransparency}, {kMatchExact, 0, 0, kChannel},
        {kMatchTolerance, 10, 0, kChannel},    {kMatchThreshold, 0, 100, kChannel},
        {kMatchColorSet, 0, 0, kChannel},
    };
    auto set_up = [&](const Case& c, const Rect& limit) {
        pb_picture = c.form == kOverWhite || c.form == kByTransparency ? static_cast<picture*>(l) : doc;
        pb_buffer = doc;
        fill_visible_layer = c.form == kOverWhite;
        search_visibility_mask = c.form == kByTransparency;
        fill_to_user_mask = c.form == kChannel;
        fill_mds = channel;
        fill_tolerance = c.tolerance;
        fill_feather = 0;
        match_luminance_min = c.least;
        rt_limit = limit;
        ASSERT_TRUE(zerobitset());
        match_type = c.rule;
    };
    auto bits = [&] { return std::vector<uint8_t>(bitset, bitset + static_cast<size_t>(bitrowbytes) * pb_picture->height); };
    auto same_rect = [](const Rect& a, const Rect& b) {
        return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
    };
    auto check = [&](const Case& c) {
        for (int trial = 0; trial < 4; ++trial) {
            const int sx = static_cast<int>(rng() % w), sy = static_cast<int>(rng() % h);
            Rect limit{0, 0, static_cast<int16_t>(h), static_cast<int16_t>(w)};
            if (trial % 2) {
                limit = Rect{static_cast<int16_t>(sy - static_cast<int>(rng() % 200)), static_cast<int16_t>(sx - static_cast<int>(rng() % 200)),
                             static_cast<int16_t>(sy + 1 + static_cast<int>(rng() % 200)), static_cast<int16_t>(sx + 1 + static_cast<int>(rng() % 300))};
            }
            const std::string what = "rule " + std::to_string(c.rule) + " form " + std::to_string(c.form) + " seed " +
                                     std::to_string(sx) + "," + std::to_string(sy);
            // The colour search, run by run and pixel by pixel.
            set_up(c, limit);
            prepare_seed(static_cast<int16_t>(sx), static_cast<int16_t>(sy));
            match_type = c.rule;
            ASSERT_EQ(flood_search(static_cast<int16_t>(sx), static_cast<int16_t>(sy)), 0) << what;
            const std::vector<uint8_t> runs = bits();
            const Rect runs_rect = totrect;
            set_up(c, limit);
            prepare_seed(static_cast<int16_t>(sx), static_cast<int16_t>(sy));
            match_type = c.rule;
            ASSERT_EQ(flood_fill(sx, sy, flood_visit, flood_span), 0) << what;
            EXPECT_TRUE(runs == bits()) << "colour search, " << what;
            EXPECT_TRUE(same_rect(runs_rect, totrect)) << "colour search, " << what;
            // The span fill against a breadth-first search over `inside` from the same seeds.
            set_up(c, limit);
            seed_fill_search(static_cast<int16_t>(sx), static_cast<int16_t>(sy));
            const std::vector<uint8_t> found = bits();
            const Rect found_rect = totrect;
            const Rect lim = rt_limit;  // clipped to the picture by the search
            ASSERT_TRUE(zerobitset());
            const int pw = pb_picture->width, ph = pb_picture->height;  // a layer may be larger than asked
            std::vector<uint8_t> member(static_cast<size_t>(ph) * pw), ref(member.size());
            for (int y = lim.top; y < lim.bottom; ++y)
                for (int x = lim.left; x < lim.right; ++x) member[static_cast<size_t>(y) * pw + x] = inside(static_cast<int16_t>(x), static_cast<int16_t>(y));
            Rect ref_rect{static_cast<int16_t>(sy), static_cast<int16_t>(sx), static_cast<int16_t>(sy + 1), static_cast<int16_t>(sx + 1)};
            auto grow = [&](int x0, int y0) {
                if (x0 < lim.left || x0 >= lim.right || y0 < lim.top || y0 >= lim.bottom) return;
                if (!member[static_cast<size_t>(y0) * pw + x0] || ref[static_cast<size_t>(y0) * pw + x0]) return;
                std::deque<std::pair<int, int>> q{{x0, y0}};
                ref[static_cast<size_t>(y0) * pw + x0] = 1;
                while (!q.empty()) {
                    const auto [x, y] = q.front();
                    q.pop_front();
                    ref_rect = Rect{static_cast<int16_t>(std::min<int>(ref_rect.top, y)), static_cast<int16_t>(std::min<int>(ref_rect.left, x)),
                                    static_cast<int16_t>(std::max<int>(ref_rect.bottom, y + 1)), static_cast<int16_t>(std::max<int>(ref_rect.right, x + 1))};
                    const int n[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
                    for (auto& p : n) {
                        if (p[0] < lim.left || p[0] >= lim.right || p[1] < lim.top || p[1] >= lim.bottom) continue;
                        const size_t i = static_cast<size_t>(p[1]) * pw + p[0];
                        if (member[i] && !ref[i]) ref[i] = 1, q.push_back({p[0], p[1]});
                    }
                }
            };
            if (member[static_cast<size_t>(sy) * pw + sx]) {
                grow(sx, sy);
            } else if (sx > lim.left && member[static_cast<size_t>(sy) * pw + sx - 1]) {
                grow(sx - 1, sy);
            } else {
                grow(sx, sy - 1);
                grow(sx, sy + 1);
            }
            for (int y = 0; y < ph; ++y)
                for (int x = 0; x < pw; ++x)
                    if (tbit(found.data() + static_cast<size_t>(y) * bitrowbytes, static_cast<int16_t>(x)) != (ref[static_cast<size_t>(y) * pw + x] != 0))
                        FAIL() << "span fill, " << what << " at " << x << "," << y;
            EXPECT_TRUE(same_rect(found_rect, ref_rect)) << "span fill, " << what;
        }
    };
    for (const Case& c : cases) check(c);
    // The document's colour rules again without the eight-at-a-time road, where the processor has one.
    seed_fill_allow_wide_vectors(false);
    for (const Case& c : cases)
        if (c.form == kDocument && (c.rule == kMatchExact || c.rule == kMatchTolerance)) check(c);
    seed_fill_allow_wide_vectors(true);
    c_in_set = [](uint32_t) { return false; };
    fill_to_user_mask = false;
    fill_mds = nullptr;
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
