#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include "document/frisket.h"
#include "document/frisket_render.h"
#include "host/memory.h"
#include "selection_fixture.h"

namespace {


// A closed path from pixel coordinates (16.16 when `fixed`), with its bounds.
frisket* Path(const std::vector<std::pair<double, double>>& pts, uint16_t flags = kFrisketRendered) {
    auto* f = new frisket();
    f->flags = flags;
    for (auto& p : pts) f->points.push_back({static_cast<int32_t>(std::lround(p.first * kOne)), static_cast<int32_t>(std::lround(p.second * kOne))});
    if (!f->points.empty()) f->points.push_back(f->points.front());
    f->point_count = static_cast<int16_t>(pts.size());
    if (!pts.empty()) {
        f->bounds[0] = f->bounds[2] = f->points[0].x;
        f->bounds[1] = f->bounds[3] = f->points[0].y;
        for (auto& p : f->points) {
            f->bounds[0] = std::min(f->bounds[0], p.x), f->bounds[2] = std::max(f->bounds[2], p.x);
            f->bounds[1] = std::min(f->bounds[1], p.y), f->bounds[3] = std::max(f->bounds[3], p.y);
        }
    }
    return f;
}

// The number of the 16 samples of a pixel inside the path and its sub-paths, sample by sample:
// an edge crosses sub-scanline y when top <= y < bottom, at ceil(x); a sample is inside by the
// crossings at or left of it.
int ReferenceSamples(const frisket* f, int px, int py) {
    std::vector<const frisket*> all{f};
    for (const queue* q = f->sub_paths.next; q && q != &f->sub_paths; q = q->next) all.push_back(static_cast<const frisket*>(q));
    const bool winding = f->flags & kFrisketWinding;
    int inside = 0;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const double sx = 4 * px + i, sy = 4 * py + j;
            int odd = 0, wind = 0;
            for (const frisket* g : all)
                for (size_t k = 1; k < g->points.size(); ++k) {
                    const auto a = g->points[k - 1], b = g->points[k];
                    if (a.y == b.y) continue;
                    const bool up = b.y < a.y;
                    const auto top = up ? b : a, bot = up ? a : b;
                    const double ty = top.y / 16384.0, by = bot.y / 16384.0;
                    if (!(std::ceil(ty) <= sy && sy < by)) continue;
                    const double slope = (double(bot.x) - top.x) / (double(bot.y) - top.y);
                    const double x = top.x / 16384.0 + (sy - ty) * slope;
                    if (std::ceil(x) <= sx) {
                        odd ^= 1;
                        wind += up ? -1 : 1;
                    }
                }
            inside += winding ? (wind != 0) : odd;
        }
    return inside;
}

class RenderTest : public SelectionTest {
protected:
    void TearDown() override {
        selection_antialiased = true;
        SetAllocationFailureHook(nullptr);
        SelectionTest::TearDown();
    }
    void Fill(uint32_t v) {
        std::vector<unsigned> row(doc->width, v);
        for (int y = 0; y < doc->height; ++y) doc->pd->pb_put(static_cast<short>(y), 0, doc->width, row.data());
    }
};

TEST_F(RenderTest, RandomPolygonsMatchTheSampleReference) {
    Close();
    Open(2000, 2000);
    std::mt19937 rng(11);
    for (int n = 0; n < 8; ++n) {
        Fill(0xFF123456u);
        const double cx = 200 + rng() % 1600, cy = 200 + rng() % 1600, radius = 30 + rng() % 90;
        std::vector<std::pair<double, double>> pts;
        const int k = 5 + static_cast<int>(rng() % 12);
        for (int i = 0; i < k; ++i) {
            const double a = (rng() % 100000) / 100000.0 * 6.2832, rr = radius * (0.2 + (rng() % 1000) / 1000.0);
            pts.push_back({cx + rr * std::cos(a) + (rng() % 997) / 997.0, cy + rr * std::sin(a) + (rng() % 991) / 991.0});
        }
        frisket* f = Path(pts, kFrisketRendered | (n % 2 ? kFrisketWinding : 0));
        Rect r;
        render_frisket(doc, f, false, &r);
        // The path's bounds and a margin of two pixels; the rest of the picture must stay untouched.
        const int x0 = (f->bounds[0] >> 16) - 2, y0 = (f->bounds[1] >> 16) - 2;
        const int x1 = (f->bounds[2] >> 16) + 3, y1 = (f->bounds[3] >> 16) + 3;
        EXPECT_TRUE(r.top >= y0 && r.left >= x0 && r.bottom <= y1 && r.right <= x1) << n;
        for (int y = std::max(y0, 0); y < std::min(y1, 2000); ++y) {
            std::vector<unsigned> row(2000);
            doc->pd->pb_get(static_cast<short>(y), 0, 2000, row.data());
            for (int x = std::max(x0, 0); x < std::min(x1, 2000); ++x) {
                const int c = ReferenceSamples(f, x, y);
                const unsigned expected = c == 16 ? 0u : 255u - 16u * c;
                if ((row[x] >> 24) != expected || (row[x] & 0xFFFFFFu) != 0x123456u)
                    FAIL() << "polygon " << n << " pixel " << x << "," << y << " got " << (row[x] >> 24) << " want " << expected;
            }
        }
        delete f;
    }
}

TEST_F(RenderTest, PinnedCases) {
    Fill(0xFFABCDEFu);
    // 8 samples of 16 (a half pixel) without antialiasing: untouched; 9 or more: selected.
    selection_antialiased = false;
    frisket* half = Path({{10, 10}, {10.5, 10}, {10.5, 11}, {10, 11}});
    Rect r;
    render_frisket(doc, half, false, &r);
    EXPECT_EQ(Sel(10, 10), 255u);
    frisket* more = Path({{20, 10}, {20.6, 10}, {20.6, 11}, {20, 11}});  // 3 columns of 4: 12 samples
    render_frisket(doc, more, false, &r);
    EXPECT_EQ(Sel(10, 20), 0u);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.right, 21);
    selection_antialiased = true;
    // Vertices on sample rows: top-inclusive, bottom-exclusive; a whole pixel exactly.
    frisket* square = Path({{30, 30}, {31, 30}, {31, 31}, {30, 31}});
    render_frisket(doc, square, false, &r);
    EXPECT_EQ(Sel(30, 30), 0u);
    EXPECT_EQ(Sel(31, 30), 255u);
    EXPECT_EQ(Sel(30, 31), 255u);
    // An inverted path removes: t + a(255 - t) / 255 with a = 255 - h.
    SetSel(40, 40, 100);
    frisket* cut = Path({{40, 40}, {40.5, 40}, {40.5, 41}, {40, 41}}, kFrisketRendered | kFrisketInverted);
    render_frisket(doc, cut, false, &r);
    EXPECT_EQ(Sel(40, 40), 255u - (127u * 155u + 127u) / 255u);
    // Off-picture parts write nothing and stay out of the rectangle.
    frisket* off = Path({{-50, -50}, {5, -50}, {5, 5}, {-50, 5}});
    render_frisket(doc, off, false, &r);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.bottom, 5);
    EXPECT_EQ(r.right, 5);
    EXPECT_EQ(doc->pd->GetPixel(0, 0) & 0xFFFFFFu, 0xABCDEFu);
    for (frisket* f : {half, more, square, cut, off}) delete f;
}

TEST_F(RenderTest, QueuesRenderOnlyRenderedPathsAndHolesFollowTheRule) {
    Fill(0xFF000000u);
    initqueue(&doc->friskets);
    frisket* outer = Path({{0, 0}, {20, 0}, {20, 20}, {0, 20}});
    insqueue(&outer->sub_paths, Path({{5, 5}, {15, 5}, {15, 15}, {5, 15}}, kFrisketInverted));
    insqueue(doc->friskets.prev, outer);
    insqueue(doc->friskets.prev, Path({{30, 0}, {40, 0}, {40, 10}, {30, 10}}, 0));                // not rendered
    insqueue(doc->friskets.prev, Path({{50, 0}, {60, 0}, {60, 10}, {50, 10}}, kFrisketRendered | kFrisketRepresentative));
    Rect r;
    render_frisket_queue(doc, &doc->friskets, &r);
    EXPECT_EQ(Sel(2, 2), 0u);
    EXPECT_EQ(Sel(10, 10), 255u);  // even-odd hole
    EXPECT_EQ(Sel(5, 35), 255u);
    EXPECT_EQ(Sel(5, 55), 255u);
    EXPECT_EQ(r.bottom, 20);
    EXPECT_EQ(r.right, 20);
    EXPECT_TRUE(paths_rendered(doc));
    EXPECT_EQ(selection_bounds(doc).right, 20);
    // With the winding rule a hole in the same direction fills; reversed, it cuts.
    Fill(0xFF000000u);
    free_frisket_queue(&doc->friskets);
    frisket* w = Path({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, kFrisketRendered | kFrisketWinding);
    insqueue(&w->sub_paths, Path({{5, 5}, {15, 5}, {15, 15}, {5, 15}}));
    frisket* w2 = Path({{30, 0}, {50, 0}, {50, 20}, {30, 20}}, kFrisketRendered | kFrisketWinding);
    insqueue(&w2->sub_paths, Path({{35, 5}, {35, 15}, {45, 15}, {45, 5}}));
    insqueue(doc->friskets.prev, w);
    insqueue(doc->friskets.prev, w2);
    render_frisket_queue(doc, &doc->friskets, &r);
    EXPECT_EQ(Sel(10, 10), 0u);
    EXPECT_EQ(Sel(10, 40), 255u);
    free_frisket_queue(&doc->friskets);
}

TEST_F(RenderTest, HostilePaths) {
    Fill(0xFF000000u);
    const auto before = Read(doc->pd.get(), 400, 300);
    Rect r;
    for (frisket* f : {Path({}), Path({{5, 5}})}) {
        render_frisket(doc, f, false, &r);
        EXPECT_EQ(r.bottom - r.top, 0);
        delete f;
    }
    EXPECT_EQ(Read(doc->pd.get(), 400, 300), before);
    // Coordinates at the ends of the 16-bit pixel range.
    frisket* huge = Path({{-32767, -32767}, {32767, -32767}, {32767, 32767}, {-32767, 32767}});
    render_frisket(doc, huge, false, &r);
    EXPECT_EQ(r.bottom, 300);
    EXPECT_EQ(r.right, 400);
    EXPECT_EQ(Sel(299, 399), 0u);
    delete huge;
    // 10,000 edges crossing one sub-scanline: a zigzag of thin teeth.
    Fill(0xFF000000u);
    std::vector<std::pair<double, double>> zig;
    for (int i = 0; i < 5000; ++i) zig.push_back({i * 0.075, i % 2 ? 2.0 : 50.0});
    zig.push_back({375, 60});
    zig.push_back({0, 60});
    frisket* z = Path(zig);
    render_frisket(doc, z, false, &r);
    EXPECT_EQ(Sel(55, 100), 0u);
    for (int x = 0; x < 370; x += 37) {
        const int c = ReferenceSamples(z, x, 20);
        EXPECT_EQ(Sel(20, x), c == 16 ? 0u : 255u - 16u * c) << x;
    }
    delete z;
    // Every allocation of the renderer refused in turn: an empty rectangle, the mask untouched.
    Fill(0xFF000000u);
    const auto clean = Read(doc->pd.get(), 400, 300);
    frisket* sq = Path({{10, 10}, {50, 10}, {50, 50}, {10, 50}});
    for (int k = 0;; ++k) {
        static int countdown;
        countdown = k;
        SetAllocationFailureHook([](std::size_t) { return countdown-- == 0; });
        render_frisket(doc, sq, false, &r);
        SetAllocationFailureHook(nullptr);
        if (countdown >= 0) {  // every allocation was granted: the square is drawn
            EXPECT_GE(k, 6);
            EXPECT_EQ(Sel(30, 30), 0u);
            break;
        }
        EXPECT_EQ(r.bottom - r.top, 0) << k;
        EXPECT_EQ(Read(doc->pd.get(), 400, 300), clean) << k;
    }
    delete sq;
}

// A long freehand path (a closed random walk of short strokes that crosses itself many times),
// both rules: the mask bytes are pinned by a checksum, and the pixels along the stroke agree
// with the sample reference.
TEST_F(RenderTest, FreehandPathIsPinned) {
    Close();
    Open(768, 768);
    struct Case {
        uint16_t flags;
        uint64_t checksum;
        std::array<int, 4> rect;
    };
    const Case cases[] = {
        {kFrisketRendered, 18260411226570721188ull, {4, 4, 716, 764}},
        {kFrisketRendered | kFrisketWinding, 4232581202428208136ull, {4, 4, 716, 764}},
    };
    std::vector<std::pair<double, double>> pts;
    double x = 384, y = 384, heading = 0;
    uint32_t seed = 7;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        heading += ((seed >> 16) / 65536.0 - 0.5) * 0.6;
        x = std::clamp(x + 3.0 * std::cos(heading), 4.0, 764.0);
        y = std::clamp(y + 3.0 * std::sin(heading), 4.0, 764.0);
        pts.push_back({x, y});
    }
    for (const Case& c : cases) {
        Fill(0xFF5A5A5Au);
        frisket* f = Path(pts, c.flags);
        Rect r;
        render_frisket(doc, f, false, &r);
        uint64_t sum = 1469598103934665603ull;
        for (uint32_t v : Read(doc->pd.get(), 768, 768)) sum = (sum ^ (v >> 24)) * 1099511628211ull;
        EXPECT_EQ(sum, c.checksum) << c.flags;
        EXPECT_EQ(R(r), c.rect) << c.flags;
        for (size_t i = 0; i < pts.size(); i += 25) {
            const int px = static_cast<int>(pts[i].first), py = static_cast<int>(pts[i].second);
            const int n = ReferenceSamples(f, px, py);
            ASSERT_EQ(Sel(py, px), n == 16 ? 0u : 255u - 16u * n) << c.flags << " at " << px << "," << py;
        }
        delete f;
    }
}

TEST_F(RenderTest, MergeAddsAndRemovesPartialCoverage) {
    picture_database src;
    picture_database::new_database(src, doc, 4, 1, 0xFF000000u, tile_data_pixels, false, 0, 0);
    unsigned row[4] = {0x00000000u, 0xFF000000u, 0x7F000000u, 0x7F000000u};
    src->pb_put(0, 0, 4, row);
    for (int x = 0; x < 4; ++x) SetSel(0, x, 200);
    Rect r{0, 0, 1, 4};
    frisket plain;
    merge_friskets(src, doc->pd, &r, &plain);
    EXPECT_EQ(Sel(0, 0), 0u);
    EXPECT_EQ(Sel(0, 1), 200u);
    EXPECT_EQ(Sel(0, 2), 200u - (128u * 200u) / 255u);
    frisket inverted;
    inverted.flags = kFrisketInverted;
    SetSel(0, 3, 100);
    Rect one{0, 3, 1, 4};
    merge_friskets(src, doc->pd, &one, &inverted);
    EXPECT_EQ(Sel(0, 3), 100u + (128u * 155u) / 255u);
    src.dispose();
}

}  // namespace
