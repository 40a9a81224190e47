#include "core/flood.h"
#include "host/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <queue>
#include <random>
#include <tuple>
#include <vector>

namespace {

// A region on a small bitmap: 1 = interior, 2 = already reported. The engine's callbacks are
// plain function pointers, so the test region lives in file-level state.
struct Region {
    int width = 0, height = 0;
    std::vector<uint8_t> cells;
    std::vector<std::tuple<int, int, int>> runs;
    int interiorYes = 0;
    int abortAfterRuns = -1;
    uint8_t& at(int x, int y) { return cells[size_t(y) * width + x]; }
};
Region g;

int interior(int x, int y) {
    if (x < 0 || y < 0 || x >= g.width || y >= g.height)
        return 0;
    if (g.at(x, y) != 1)
        return 0;
    g.at(x, y) = 2;
    ++g.interiorYes;
    return 1;
}

void span(int left, int right, int y) {
    g.runs.emplace_back(left, right, y);
    if (g.abortAfterRuns >= 0 && int(g.runs.size()) >= g.abortAfterRuns)
        abort_flood();
}

void setRegion(const std::vector<const char*>& rows) {
    g = Region{};
    g.height = int(rows.size());
    g.width = int(std::char_traits<char>::length(rows[0]));
    g.cells.assign(size_t(g.width) * g.height, 0);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            g.at(x, y) = rows[y][x] == '#' ? 1 : 0;
}

// The 4-connected component of the seed, found independently.
std::vector<uint8_t> reference(int sx, int sy) {
    std::vector<uint8_t> out(g.cells.size(), 0);
    if (g.at(sx, sy) != 1)
        return out;
    std::queue<std::pair<int, int>> q;
    q.push({sx, sy});
    out[size_t(sy) * g.width + sx] = 1;
    while (!q.empty()) {
        auto [x, y] = q.front();
        q.pop();
        const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
        for (int k = 0; k < 4; ++k) {
            if (nx[k] < 0 || ny[k] < 0 || nx[k] >= g.width || ny[k] >= g.height)
                continue;
            size_t i = size_t(ny[k]) * g.width + nx[k];
            if (g.cells[i] == 1 && !out[i]) {
                out[i] = 1;
                q.push({nx[k], ny[k]});
            }
        }
    }
    return out;
}

// Checks that the runs cover exactly the reference component, each position once.
void expectRunsCover(const std::vector<uint8_t>& want) {
    std::vector<int> hits(want.size(), 0);
    for (auto [l, r, y] : g.runs) {
        ASSERT_LE(l, r);
        for (int x = l; x <= r; ++x)
            ++hits[size_t(y) * g.width + x];
    }
    for (size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ(hits[i], want[i] ? 1 : 0) << "at x=" << i % g.width << " y=" << i / g.width;
}

TEST(FloodFill, SeedOutsideRegionReportsNothing) {
    setRegion({"...", ".#.", "..."});
    EXPECT_EQ(flood_fill(0, 0, interior, span), 0);
    EXPECT_TRUE(g.runs.empty());
}

TEST(FloodFill, SinglePixelIsOneRun) {
    setRegion({"...", ".#.", "..."});
    EXPECT_EQ(flood_fill(1, 1, interior, span), 0);
    ASSERT_EQ(g.runs.size(), 1u);
    EXPECT_EQ(g.runs[0], std::make_tuple(1, 1, 1));
}

TEST(FloodFill, RectangleGivesOneFullRunPerRow) {
    setRegion({"........", ".######.", ".######.", ".######.", "........"});
    EXPECT_EQ(flood_fill(3, 2, interior, span), 0);
    ASSERT_EQ(g.runs.size(), 3u);
    std::vector<int> rows;
    for (auto [l, r, y] : g.runs) {
        EXPECT_EQ(l, 1);
        EXPECT_EQ(r, 6);
        rows.push_back(y);
    }
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<int>{1, 2, 3}));
}

TEST(FloodFill, ShapesNeedingBackShadowsAreCoveredExactlyOnce) {
    const std::vector<std::vector<const char*>> shapes = {
        // U entered from one arm
        {"#...#", "#...#", "#...#", "#####"},
        // inverted U, seed low in one arm
        {"#####", "#...#", "#...#", "#...#"},
        // spiral
        {"#########", "........#", "#######.#", "#.....#.#", "#.###.#.#", "#.#...#.#", "#.#####.#",
         "#.......#", "#########"},
        // comb from both sides
        {"#.#.#.#", "#######", ".#.#.#.", "#######", "#.#.#.#"},
    };
    for (const auto& shape : shapes) {
        setRegion(shape);
        auto want = reference(0, 0);
        ASSERT_EQ(flood_fill(0, 0, interior, span), 0);
        expectRunsCover(want);
    }
}

TEST(FloodFill, RandomRegionsMatchBreadthFirstSearch) {
    std::mt19937 rng(1234);
    for (int trial = 0; trial < 200; ++trial) {
        const int w = 1 + int(rng() % 40), h = 1 + int(rng() % 40);
        const int density = 45 + int(rng() % 30);
        g = Region{};
        g.width = w;
        g.height = h;
        g.cells.resize(size_t(w) * h);
        for (auto& c : g.cells)
            c = int(rng() % 100) < density ? 1 : 0;
        const int sx = int(rng() % w), sy = int(rng() % h);
        auto want = reference(sx, sy);
        ASSERT_EQ(flood_fill(sx, sy, interior, span), 0);
        expectRunsCover(want);
        // The interior test is answered yes exactly once per position of the component.
        int count = 0;
        for (auto v : want)
            count += v;
        ASSERT_EQ(g.interiorYes, count);
    }
}

TEST(FloodFill, AbortFromFirstRunStopsBeforeNextShadow) {
    setRegion({"#####", "#####", "#####"});
    g.abortAfterRuns = 1;
    EXPECT_EQ(flood_fill(2, 1, interior, span), -1);
    EXPECT_EQ(g.runs.size(), 1u);
    // A new fill clears the flag.
    setRegion({"###"});
    EXPECT_EQ(flood_fill(0, 0, interior, span), 0);
}

TEST(FloodFill, NullSpanRoutineStillWalksRegion) {
    setRegion({"##.", ".##", "..#"});
    EXPECT_EQ(flood_fill(0, 0, interior, nullptr), 0);
    EXPECT_EQ(g.interiorYes, 5);
}

TEST(FloodFill, LargeRegionDoesNotGrowTheStack) {
    g = Region{};
    g.width = g.height = 4096;
    g.cells.assign(size_t(4096) * 4096, 1);
    ASSERT_EQ(flood_fill(2048, 2048, interior, nullptr), 0);
    EXPECT_EQ(g.interiorYes, 4096 * 4096);
}

TEST(FloodFill, LargeSerpentineIsWalkedExactlyOnce) {
    // Full rows joined by a one-pixel gap at alternating ends: every run casts its shadows back
    // into the row it came from, across the whole picture.
    const int n = 4096;
    g = Region{};
    g.width = g.height = n;
    g.cells.assign(size_t(n) * n, 0);
    int interiorCount = 0;
    for (int y = 0; y < n; ++y) {
        if (y % 2 == 0) {
            for (int x = 0; x < n; ++x)
                g.at(x, y) = 1;
            interiorCount += n;
        } else {
            g.at(y % 4 == 1 ? n - 1 : 0, y) = 1;
            ++interiorCount;
        }
    }
    ASSERT_EQ(flood_fill(0, 0, interior, span), 0);
    EXPECT_EQ(g.interiorYes, interiorCount);
    long long covered = 0;
    for (auto [l, r, y] : g.runs)
        covered += r - l + 1;
    EXPECT_EQ(covered, interiorCount) << "every position in exactly one run";
}

} // namespace

namespace {
int allocationCalls = 0;
bool failAfterFirst(std::size_t) { return ++allocationCalls > 1; }

TEST(FloodFill, ExhaustionReturnsMinusOneAndKeepsReportedRuns) {
    setRegion({"#####", "#####", "#####", "#####"});
    // The seed record succeeds; the first shadows cast from the first run fail.
    FailNextAllocations(0);
    allocationCalls = 0;
    AllocationFailureHook old = SetAllocationFailureHook(&failAfterFirst);
    const int result = flood_fill(2, 1, interior, span);
    SetAllocationFailureHook(old);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(g.runs.size(), 1u);
    // The engine is usable again afterwards.
    setRegion({"##", "##"});
    EXPECT_EQ(flood_fill(0, 0, interior, span), 0);
    EXPECT_EQ(g.runs.size(), 2u);
}
} // namespace
