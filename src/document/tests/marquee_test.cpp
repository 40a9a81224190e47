#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "document/marquee.h"
#include "host/memory.h"
#include "selection_fixture.h"

namespace {

constexpr int32_t kOne = 0x10000;

class MarqueeTest : public SelectionTest {
protected:
    queue* Edges() { return &marquee_edges(doc); }
    Rect TraceAll() {
        invalidate_marquee(nullptr, Edges());
        const Rect all{0, 0, doc->height, doc->width};
        return trace_marquee(doc->pd.get(), &all, Edges());
    }
    // Fills the traced outline: a pixel is inside when an odd number of vertical edges crossing
    // its row lie left of its centre.
    std::vector<uint8_t> Fill() {
        std::vector<uint8_t> inside(static_cast<size_t>(doc->width) * doc->height, 0);
        for (queue* q = Edges()->next; q != Edges(); q = q->next) {
            auto* e = static_cast<marquee_edge*>(q);
            if (e->x1 != e->x2) continue;
            EXPECT_EQ(e->x1 & 0xFFFF, 0) << "vertical edges lie on column boundaries";
            const int32_t lo = std::min(e->y1, e->y2), hi = std::max(e->y1, e->y2);
            for (int r = 0; r < doc->height; ++r) {
                const int32_t y = r * kOne + kOne / 4;
                if (lo < y && y < hi)
                    for (int c = e->x1 >> 16; c < doc->width; ++c) inside[static_cast<size_t>(r) * doc->width + c] ^= 1;
            }
        }
        return inside;
    }
};

TEST_F(MarqueeTest, SmallShapesTraceAsExpected) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> pixels;  // (row, column) set to 0
        int edges;
        Rect bounds;
    };
    const Case cases[] = {
        {"single pixel", {{5, 7}}, 8, {5, 7, 6, 8}},
        {"corner cross", {{5, 7}, {6, 8}}, 13, {5, 7, 7, 9}},
        {"row of ten merges its runs", {{5, 0}, {5, 1}, {5, 2}, {5, 3}, {5, 4}, {5, 5}, {5, 6}, {5, 7}, {5, 8}, {5, 9}}, 8, {5, 0, 6, 10}},
    };
    for (const Case& c : cases) {
        clear_friskets(doc, nullptr);
        for (auto [r, col] : c.pixels) SetSel(r, col, 0);
        const Rect b = TraceAll();
        EXPECT_EQ(countqueue(Edges()), c.edges) << c.name;
        EXPECT_EQ(b.top, c.bounds.top) << c.name;
        EXPECT_EQ(b.left, c.bounds.left) << c.name;
        EXPECT_EQ(b.bottom, c.bounds.bottom) << c.name;
        EXPECT_EQ(b.right, c.bounds.right) << c.name;
        const auto inside = Fill();
        for (auto [r, col] : c.pixels) EXPECT_TRUE(inside[static_cast<size_t>(r) * doc->width + col]) << c.name;
        EXPECT_EQ(std::count(inside.begin(), inside.end(), 1), static_cast<long>(c.pixels.size())) << c.name;
    }
    // 127 is inside, 128 outside but still inside the bounds; all 255 traces nothing.
    clear_friskets(doc, nullptr);
    SetSel(3, 3, 127);
    SetSel(3, 10, 128);
    const Rect b = TraceAll();
    EXPECT_EQ(countqueue(Edges()), 8);
    EXPECT_EQ(b.right, 11);
    clear_friskets(doc, nullptr);
    const Rect none = TraceAll();
    EXPECT_TRUE(emptyqueue(Edges()));
    EXPECT_EQ(none.bottom, 0);
}

TEST_F(MarqueeTest, FillingTheOutlineGivesBackTheMaskAcrossTiles) {
    Close();
    Open(530, 610);  // three tiles down and across
    std::mt19937 rng(15);
    // Blobs of random values: runs that cross tile edges, single pixels and holes.
    for (int y = 0; y < doc->height; ++y)
        for (int x = 0; x < doc->width; ++x) {
            const bool blob = ((x / 37 + y / 23) % 3 == 0) || (rng() % 17 == 0);
            SetSel(y, x, blob ? rng() % 200 : 200 + rng() % 56);
        }
    const Rect b = TraceAll();
    const auto inside = Fill();
    size_t wrong = 0;
    for (int y = 0; y < doc->height; ++y)
        for (int x = 0; x < doc->width; ++x) wrong += inside[static_cast<size_t>(y) * doc->width + x] != (Sel(y, x) < 128);
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(b.bottom, doc->height);
    EXPECT_GT(countqueue(&edge_chunks(doc)), 1);  // more than one block of edges
    // Released, every block goes back.
    invalidate_marquee(nullptr, Edges());
    EXPECT_TRUE(emptyqueue(Edges()));
    EXPECT_TRUE(emptyqueue(&edge_chunks(doc)));
}

// The outline cell by cell as the tracer defines it: each 2 x 2 cell of pixel centres gives its
// edges through do_sel_edges, in row and column order (the fast tracer must give the same list).
std::vector<std::array<int32_t, 4>> ReferenceTrace(canvas* doc, const Rect& r, queue* edges) {
    auto in = [&](int y, int x) {
        if (y < r.top || y >= r.bottom || x < r.left || x >= r.right) return false;
        unsigned v = 0;
        doc->pd->pb_get(static_cast<short>(y), static_cast<short>(x), 1, &v);
        return (v >> 24) < 128;
    };
    for (int i = r.top; i <= r.bottom; ++i)
        for (int k = r.left; k <= r.right; ++k) {
            const int code = (in(i, k) ? 1 : 0) | (in(i, k - 1) ? 2 : 0) | (in(i - 1, k) ? 4 : 0) | (in(i - 1, k - 1) ? 8 : 0);
            if (code != 0 && code != 15) do_sel_edges(static_cast<short>(code), (k << 16) - kOne / 2, (i << 16) - kOne / 2, edges);
        }
    std::vector<std::array<int32_t, 4>> out;
    for (queue* q = edges->next; q != edges; q = q->next) {
        auto* e = static_cast<marquee_edge*>(q);
        out.push_back({e->x1, e->y1, e->x2, e->y2});
    }
    return out;
}

TEST_F(MarqueeTest, TracerGivesTheCellByCellOutline) {
    Close();
    Open(300, 700);  // rows longer than two 64-bit words of cells, and across tiles
    std::mt19937 rng(33);
    struct Case {
        const char* name;
        int density;  // one pixel in `density` gets a random value, else the row's own
        Rect area;
    };
    const Case cases[] = {{"noise", 1, {0, 0, 300, 700}},
                          {"long runs", 97, {0, 0, 300, 700}},
                          {"inner rectangle", 13, {17, 61, 250, 643}},
                          {"narrow strip", 5, {40, 127, 90, 130}}};
    for (const Case& c : cases) {
        for (int y = 0; y < doc->height; ++y) {
            const unsigned row_value = (y / 3) % 2 ? 0 : 255;
            for (int x = 0; x < doc->width; ++x) SetSel(y, x, rng() % c.density == 0 ? rng() % 256 : (x / 150) % 2 ? 130 : row_value);
        }
        invalidate_marquee(nullptr, Edges());
        const Rect b = trace_marquee(doc->pd.get(), &c.area, Edges());
        std::vector<std::array<int32_t, 4>> got;
        for (queue* q = Edges()->next; q != Edges(); q = q->next) {
            auto* e = static_cast<marquee_edge*>(q);
            got.push_back({e->x1, e->y1, e->x2, e->y2});
        }
        queue reference{};
        initqueue(&reference);
        const auto want = ReferenceTrace(doc, c.area, &reference);
        invalidate_marquee(nullptr, &reference);
        EXPECT_EQ(got, want) << c.name;
        // The bounds of the values other than 255 inside the area.
        int top = INT16_MAX, left = INT16_MAX, bottom = -1, right = -1;
        for (int y = c.area.top; y < c.area.bottom; ++y)
            for (int x = c.area.left; x < c.area.right; ++x)
                if (Sel(y, x) != 255) top = std::min(top, y), left = std::min(left, x), bottom = std::max(bottom, y + 1), right = std::max(right, x + 1);
        EXPECT_EQ(b.top, top) << c.name;
        EXPECT_EQ(b.left, left) << c.name;
        EXPECT_EQ(b.bottom, bottom) << c.name;
        EXPECT_EQ(b.right, right) << c.name;
    }
}

TEST_F(MarqueeTest, AnEdgeThatCannotBeHadDropsTheOutline) {
    for (int x = 0; x < 300; x += 2) SetSel(10, x, 0);  // well over a thousand edges
    static int calls;
    calls = 0;
    SetAllocationFailureHook([](std::size_t bytes) { return bytes >= sizeof(edge_chunk) && ++calls > 1; });
    const Rect b = TraceAll();
    SetAllocationFailureHook(nullptr);
    EXPECT_EQ(b.bottom, 0);
    EXPECT_TRUE(emptyqueue(Edges()));
    EXPECT_TRUE(emptyqueue(&edge_chunks(doc)));
    EXPECT_EQ(g_selection_log.alerts, std::vector<int>{11});
    // dirty_selection traces for real now.
    dirty_selection(nullptr);
    EXPECT_EQ(selection_bounds(doc).right, 299);
    EXPECT_FALSE(emptyqueue(Edges()));
    offset_mask_outline(doc, 2, -1);
    EXPECT_EQ(static_cast<marquee_edge*>(Edges()->next)->y1, 9 * kOne);
}

std::vector<uint32_t> g_band;
int g_band_rows = 0, g_band_width = 0;

TEST_F(MarqueeTest, BitmapAndDashes) {
    const int32_t unrotated[4] = {kOne, 0, 0, kOne};
    doc->transforms.Init(CFixedPoint2{0, 0}, CFixedPoint2{0, 0}, kOne, unrotated);  // window = picture
    SetSel(5, 7, 0);
    dirty_selection(nullptr);
    external_set_pencil(2);
    const Rect area{0, 0, 20, 30};
    ASSERT_TRUE(render_marquee_bitmap(doc, area));
    EXPECT_EQ(gmask_bitmap.row_bytes, 4);  // 32 pixels rounded into whole words
    int set = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 32; ++x)
            if (gmask_bitmap.test(x, y)) {
                ++set;
                EXPECT_TRUE(y >= 5 && y <= 6 && x >= 7 && x <= 8) << x << "," << y;
            }
    EXPECT_GT(set, 0);
    // The dash pattern: four on, four off, one pixel further on each row and step.
    EXPECT_EQ(marquee_pattern_row(0, 0), 0xF0);
    EXPECT_EQ(marquee_pattern_row(1, 0), 0xE1);
    EXPECT_EQ(marquee_pattern_row(0, 4), 0x0F);

    SetMarqueeBandProc([](const uint32_t* px, int width, int rows, int, int top) {
        if (top != 0) return;
        g_band.assign(px, px + static_cast<size_t>(width) * rows);
        g_band_rows = rows;
        g_band_width = width;
    });
    last_marquee_ticks = 0;
    tick_org = 0;
    put_marquee(doc, area, true);
    SetMarqueeBandProc(nullptr);
    EXPECT_EQ(tick_org, 1);
    ASSERT_EQ(g_band_rows, 20);
    ASSERT_EQ(g_band_width, 32);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 32; ++x) {
            const uint32_t v = g_band[static_cast<size_t>(y) * 32 + x];
            if (!gmask_bitmap.test(x, y)) {
                EXPECT_EQ(v, 0u);
                continue;
            }
            const bool on = (marquee_pattern_row(1, y) >> (7 - (x & 7))) & 1;
            EXPECT_EQ(v, on ? 0xFF000000u : 0xFFFFFFFFu);
        }
    // Hidden, nothing is drawn.
    g_band_rows = 0;
    do_selection_none(doc);
    put_marquee(doc, area, true);
    EXPECT_EQ(g_band_rows, 0);
}

}  // namespace
