// Drawing the view: the span iterator over real documents and the display cache that keeps the
// rendered view, checked against fresh full renders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "../../document/tests/composite_fixture.h"
#include "view/display_cache.h"
#include "view/doc_window.h"
#include "view/edit_area.h"
#include "view/span_iterator.h"
#include "view/view_host.h"

using namespace Vimbo::Tessary::Document;
using namespace Vimbo::Neutral;
using namespace Vimbo::Neutral::DisplayCache;
using URect = Vimbo::Tessary::Utility::Rect;

namespace {

// What the doors saw while a walk ran.
struct DoorLog {
    int grids = 0;
    int spans = 0;
    bool refuseRoom = false;
    std::vector<::Rect> spanRects;
};
DoorLog gLog;

// The window-system side as far as the cache needs it: scrolls and invalidations reach the cache.
struct CachedArea : EditArea {
    QNDisplayCache cache;
    CachedArea(const URect& frame, canvas& doc, DocWindow* w) : EditArea(frame, doc, w) { cache.SetOwner(this); }
    void invalidate() const override { const_cast<QNDisplayCache&>(cache).InvalidateAll(); }
    void invalidate(const URect& r) const override {
        const_cast<QNDisplayCache&>(cache).AddDirtyRect(QNRect(r.x, r.y, r.width, r.height));
    }
    void move_window_real(::Rect, int dh, int dv) override { cache.Scroll(dh, dv); }
};

class ViewDrawingTest : public CompositeTest {
protected:
    std::unique_ptr<DocWindow> window;
    EditArea* area = nullptr;

    void SetUp() override {
        CompositeTest::SetUp();
        gLog = DoorLog{};
        ReleaseSpanBuffer();
        ViewHost host;
        host.make_room = [](uint64_t bytes) { return !gLog.refuseRoom && view_host_default::make_room(bytes); };
        host.render_grid = [](EditArea*, uint32_t*, const ::Rect&) { ++gLog.grids; };
        host.render_text_selection = [](EditArea*, uint32_t*, const ::Rect& r) {
            ++gLog.spans;
            gLog.spanRects.push_back(r);
        };
        SetViewHost(host);
    }
    void TearDown() override {
        area = nullptr;
        window.reset();
        ReleaseSpanBuffer();
        SetViewHost(ViewHost{});
        CompositeTest::TearDown();
    }

    // A document of random pixels with a half-transparent random layer over its middle.
    void TwoLayers(int h, int w) {
        MakeDoc(h, w, 0x00FFFFFF);
        Fill(doc, h, w, Pattern(w, h, 3));
        const Rect r{static_cast<int16_t>(h / 4), static_cast<int16_t>(w / 4), static_cast<int16_t>(h * 3 / 4),
                     static_cast<int16_t>(w * 3 / 4)};
        layer* l = AddLayer(r, 0);
        Fill(l, r.bottom - r.top, r.right - r.left, Pattern(r.right - r.left, r.bottom - r.top, 4));
        l->opacity = 0x9000;
    }
    void Show(int viewW, int viewH, int32_t zoom = 0x10000, double angle = 0) {
        area = nullptr;
        window = std::make_unique<DocWindow>(URect{0, 0, viewW, viewH});
        area = new CachedArea(URect{0, 0, viewW, viewH}, *doc, window.get());
        window->addChild(area);
        window->SetEditArea(area);
        *area->view_scale = zoom;
        RotationFromAngle(angle, area->view_angle, area->view_rotation);
        area->set_view_transform_canvas();
    }
    // The window pixels of `r` composited in one call.
    std::vector<uint32_t> Direct(::Rect r) {
        std::vector<uint32_t> px(static_cast<size_t>(r.bottom - r.top) * (r.right - r.left));
        doc->Image(px.data(), r, doc->transforms, false, doc, true);
        return px;
    }
};

std::vector<uint32_t> Pixels(QNImage* image) {
    QNImageData32 data;
    int token = 0;
    EXPECT_TRUE(image->Lock(&data, false, &token));
    std::vector<uint32_t> out;
    for (int y = 0; y < static_cast<int>(data.size.height); ++y)
        out.insert(out.end(), data.row(y), data.row(y) + static_cast<int>(data.size.width));
    image->Unlock(&data, &token);
    return out;
}

// ---- The span iterator ----

TEST_F(ViewDrawingTest, SpansFitTheSharedBufferAndMatchOneComposite) {
    TwoLayers(300, 1000);
    Show(1000, 300);
    ASSERT_EQ(area->edit_rect->right - area->edit_rect->left, 1000);
    std::vector<uint32_t> walked;
    std::vector<int> heights;
    for (auto it = area->begin(nullptr); it != area->end(); ++it) {
        EXPECT_FALSE(it->wasAborted());
        const ::Rect& s = it->spanRect();
        heights.push_back(s.bottom - s.top);
        walked.insert(walked.end(), it->spanBuffer(), it->spanBuffer() + (s.bottom - s.top) * it->ss_width());
        EXPECT_EQ(EditArea::SpanPix().rowBytes, 1000 * 4 | kPixMapMark);
    }
    EXPECT_EQ(heights, (std::vector<int>{262, 38}));
    EXPECT_EQ(walked, Direct(*area->edit_rect));
    EXPECT_EQ(gLog.grids, 2);
}

TEST_F(ViewDrawingTest, RectanglesChooseWhatIsDrawn) {
    TwoLayers(200, 200);
    Show(400, 400);
    ::Rect outside{-500, -500, -400, -400};
    auto it = area->begin(&outside);
    EXPECT_TRUE(it == area->end());
    EXPECT_TRUE(it.wasAborted());

    ::Rect part{10, 20, 30, 40};
    auto partial = area->begin(&part);
    EXPECT_FALSE(partial == area->end());
    EXPECT_EQ(partial.updateRect().bottom, 30);
    ::Rect expected;
    doc->transforms.picture_rect_to_window_rect(&part, &expected);
    EXPECT_EQ(partial.windowRect().left, expected.left);
    EXPECT_EQ(partial.windowRect().bottom, expected.bottom);

    // With a layer mask shown the whole picture is brought up to date.
    CompositeHost composite;
    composite.is_layer_mask_visible = [](picture*) { return true; };
    SetCompositeHost(composite);
    auto masked = area->begin(&part);
    EXPECT_EQ(masked.updateRect().bottom, 200);
    EXPECT_EQ(masked.updateRect().right, 200);
    SetCompositeHost(CompositeHost{});

    // An overlay across the whole view widens every walk to the view.
    ViewHost host = GetViewHost();
    host.perspective_grid_shown = [] { return true; };
    SetViewHost(host);
    EXPECT_EQ(area->begin(&part).windowRect().right, 400);
}

TEST_F(ViewDrawingTest, AutoPaintingDrawsNoGridLines) {
    TwoLayers(100, 100);
    Show(100, 100);
    ViewHost host = GetViewHost();
    host.auto_painting = [] { return true; };
    SetViewHost(host);
    for (auto it = area->begin(nullptr); it != area->end(); ++it) {
    }
    EXPECT_EQ(gLog.grids, 0);
    EXPECT_EQ(gLog.spans, 1);
}

TEST_F(ViewDrawingTest, RefusedSpanBufferDrawsNothingAndTriesAgain) {
    TwoLayers(100, 100);
    Show(100, 100);
    gLog.refuseRoom = true;
    auto it = area->begin(nullptr);
    EXPECT_TRUE(it == area->end());
    EXPECT_TRUE(it.wasAborted());
    EXPECT_EQ(gLog.spans, 0);
    gLog.refuseRoom = false;
    auto again = area->begin(nullptr);
    EXPECT_FALSE(again.wasAborted());
    EXPECT_NE(again.spanBuffer(), nullptr);
}

TEST_F(ViewDrawingTest, HostileViewsDrawNothing) {
    MakeDoc(1, 1, 0x00FFFFFF);
    Show(0, 0);
    EXPECT_TRUE(area->begin(nullptr) == area->end());
    ::Rect inverted{50, 50, 10, 10};
    EXPECT_TRUE(area->begin(&inverted) == area->end());
    QNDrawingSurface_Cairo surface(8, 8);
    QNDrawingContext_Cairo ctx(&surface);
    QNDisplayCache cache;
    cache.SetOwner(area);
    EXPECT_FALSE(cache.UpdateCache(ctx));  // no image of zero size
    cache.AddDirtyRect(QNRect(5, 5, -10, -10));
    cache.Scroll(3, 3);
}

// ---- The display cache's rules ----

TEST(DisplayCacheRules, DirtyRectanglesAreKeptAsTheyCome) {
    QNDisplayCache cache;
    EXPECT_EQ(cache.dirtyState, kAllDirty);
    cache.AddDirtyRect(QNRect(0, 0, 10, 10));
    EXPECT_EQ(cache.dirtyState, kAllDirty);  // nothing while all dirty
    cache.cacheRect = QNRect(0, 0, 100, 100);
    cache.CleanAll();
    cache.AddDirtyRect(QNRect(10, 10, 0, 5));
    EXPECT_FALSE(cache.IsDirty());
    cache.AddDirtyRect(QNRect(0, 0, 10, 10));
    cache.AddDirtyRect(QNRect(0, 0, 10, 10));
    cache.AddDirtyRect(QNRect(2, 2, 3, 3));
    EXPECT_EQ(cache.dirtyRects.size(), 1u);
    EXPECT_EQ(cache.dirtyArea, 100);
    cache.AddDirtyRect(QNRect(95, 95, 10, 10));  // clipped to the cache
    EXPECT_EQ(cache.dirtyArea, 125);
    cache.AddDirtyRect(QNRect(200, 200, 10, 10));  // outside: clipped to nothing, held by any entry
    EXPECT_EQ(cache.dirtyRects.size(), 2u);
    EXPECT_EQ(cache.dirtyArea, 125);
    EXPECT_FLOAT_EQ(cache.dirtyBounds.width(), 100);
    cache.AddDirtyRect(QNRect(0, 0, 100, 100));
    EXPECT_EQ(cache.dirtyState, kAllDirty);
    EXPECT_TRUE(cache.dirtyRects.empty());

    // Moving the stale rectangles out of the cache leaves it clean.
    cache.CleanAll();
    cache.AddDirtyRect(QNRect(0, 0, 10, 10));
    cache.ScrollDirtyRects(0, 95);
    EXPECT_EQ(cache.dirtyArea, 50);
    cache.ScrollDirtyRects(-50, 0);
    EXPECT_TRUE(cache.dirtyRects.empty());
    EXPECT_FALSE(cache.IsDirty());
}

TEST_F(ViewDrawingTest, UpdateRendersStaleRectanglesOrTheirBox) {
    TwoLayers(100, 100);
    Show(100, 100);
    QNDrawingSurface_Cairo surface(100, 100);
    QNDrawingContext_Cairo ctx(&surface);
    QNDisplayCache cache;
    cache.SetOwner(area);
    ASSERT_TRUE(cache.UpdateCache(ctx));
    EXPECT_FALSE(cache.IsDirty());
    EXPECT_EQ(gLog.spans, 1);  // the whole area once
    const struct {
        QNRect a, b;
        int renders;
    } cases[] = {{QNRect(0, 0, 10, 10), QNRect(90, 90, 10, 10), 2}, {QNRect(0, 0, 90, 90), QNRect(10, 10, 90, 90), 1}};
    for (const auto& c : cases) {
        gLog.spanRects.clear();
        cache.AddDirtyRect(c.a);
        cache.AddDirtyRect(c.b);
        EXPECT_FLOAT_EQ(cache.dirtyBounds.width(), 100);
        ASSERT_TRUE(cache.UpdateCache(ctx));
        EXPECT_EQ(static_cast<int>(gLog.spanRects.size()), c.renders);
        EXPECT_FALSE(cache.IsDirty());
    }
    EXPECT_EQ(gLog.spanRects[0].bottom - gLog.spanRects[0].top, 100);  // the box, at once
    EXPECT_EQ(Pixels(cache.image), Direct(*area->edit_rect));
}

TEST_F(ViewDrawingTest, AbortedWalkLeavesTheCacheDirty) {
    TwoLayers(100, 100);
    Show(100, 100);
    QNDrawingSurface_Cairo surface(100, 100);
    QNDrawingContext_Cairo ctx(&surface);
    QNDisplayCache cache;
    cache.SetOwner(area);
    gLog.refuseRoom = true;
    EXPECT_TRUE(cache.UpdateCache(ctx));
    EXPECT_TRUE(cache.IsDirty());
    EXPECT_EQ(cache.image->deferCount, 0);
    gLog.refuseRoom = false;
    EXPECT_TRUE(cache.UpdateCache(ctx));
    EXPECT_FALSE(cache.IsDirty());
    EXPECT_EQ(Pixels(cache.image), Direct(*area->edit_rect));
}

TEST_F(ViewDrawingTest, ScrollingInPlaceMovesThePixels) {
    TwoLayers(400, 400);
    Show(100, 100);
    QNDrawingSurface_Cairo surface(100, 100);
    QNDrawingContext_Cairo ctx(&surface);
    QNDisplayCache cache;
    cache.SetOwner(area);
    cache.Scroll(0, 5);  // all dirty: nothing happens
    EXPECT_FLOAT_EQ(cache.cacheRect.width(), 0);
    ASSERT_TRUE(cache.UpdateCache(ctx));
    const auto before = Pixels(cache.image);
    cache.Scroll(0, 5);
    const auto after = Pixels(cache.image);
    for (int y = 0; y < 95; ++y)
        for (int x = 0; x < 100; x += 7) ASSERT_EQ(after[y * 100 + x], before[(y + 5) * 100 + x]) << y;
    ASSERT_EQ(cache.dirtyRects.size(), 1u);
    // The strip uncovered at the bottom, through the last row.
    EXPECT_FLOAT_EQ(cache.dirtyRects[0].y(), 94);
    EXPECT_FLOAT_EQ(cache.dirtyRects[0].y() + cache.dirtyRects[0].height(), 100);
}

TEST_F(ViewDrawingTest, AMovedOrGrownAreaKeepsItsVisiblePixels) {
    // A picture narrower than the window: its edit rectangle moves with a scroll.
    TwoLayers(300, 60);
    Show(200, 100);
    QNDrawingSurface_Cairo surface(200, 100);
    QNDrawingContext_Cairo ctx(&surface);
    QNDisplayCache cache;
    cache.SetOwner(area);
    ASSERT_TRUE(cache.UpdateCache(ctx));
    const auto before = Pixels(cache.image);
    const QNRect old = cache.cacheRect;
    *area->edit_rect = ::Rect{area->edit_rect->top, static_cast<int16_t>(area->edit_rect->left - 7),
                              area->edit_rect->bottom, static_cast<int16_t>(area->edit_rect->right - 7)};
    cache.Scroll(7, 0);
    EXPECT_FLOAT_EQ(cache.cacheRect.x(), old.x() - 7);
    EXPECT_FALSE(cache.IsDirty());
    EXPECT_EQ(Pixels(cache.image), before);

    // Growing the area by 20 columns on the right keeps the old pixels and renders the band.
    *area->edit_rect = ::Rect{area->edit_rect->top, area->edit_rect->left, area->edit_rect->bottom,
                              static_cast<int16_t>(area->edit_rect->right + 20)};
    cache.Scroll(0, 0);
    ASSERT_EQ(cache.dirtyRects.size(), 1u);
    EXPECT_FLOAT_EQ(cache.dirtyRects[0].width(), 20);
    const auto grown = Pixels(cache.image);
    const int w = static_cast<int>(old.width());
    for (int y = 0; y < 100; y += 3)
        for (int x = 0; x < w; ++x) ASSERT_EQ(grown[y * (w + 20) + x], before[y * w + x]);
}

// After a random run of changes, scrolls and resizes the cache equals a fresh render.
TEST_F(ViewDrawingTest, RandomEditsKeepTheCacheEqualToAFreshRender) {
    TwoLayers(4096, 4096);
    // Zooms and an angle whose steps are no whole number of 16.16 units, and a zoom-out that
    // samples reduced tiles: a pixel must come out the same whichever band or run it was drawn in.
    struct Case {
        int32_t zoom;
        double angle;
    } views[] = {{0x10000, 0}, {0x8000, 0}, {0x40000, 0}, {0x10000, 0.6}, {21845, 0}, {0x40000, 2.2}, {21845, -0.9}};
    std::mt19937 random(11);
    constexpr int kReach = 16;
    for (const auto& v : views) {
        Show(300, 200, v.zoom, v.angle);
        QNDrawingSurface_Cairo surface(300, 200);
        QNDrawingContext_Cairo ctx(&surface);
        QNDisplayCache& cache = static_cast<CachedArea*>(area)->cache;
        for (int step = 0; step < 24; ++step) {
            const int what = static_cast<int>(random() % 3);
            if (what == 0) {  // paint a few pixels and mark their window rectangle stale
                const int16_t y = static_cast<int16_t>(2048 + random() % 200 - 100);
                const int16_t x = static_cast<int16_t>(2048 + random() % 300 - 150);
                for (int i = 0; i < 4; ++i) Put(doc, y + i, x + i, random());
                // Grown well past the reach of the view's sampling filters.
                ::Rect changed{static_cast<int16_t>(y - kReach), static_cast<int16_t>(x - kReach),
                               static_cast<int16_t>(y + 4 + kReach), static_cast<int16_t>(x + 4 + kReach)};
                ::Rect windowRect;
                area->picture_rect_to_window_rect(&changed, &windowRect);
                cache.AddDirtyRect(QNRect(windowRect).expand(1, 1));
            } else if (what == 1) {
                area->move_window(static_cast<int>(random() % 61) - 30, static_cast<int>(random() % 41) - 20, true);
            } else {
                ASSERT_TRUE(cache.UpdateCache(ctx));
            }
        }
        ASSERT_TRUE(cache.UpdateCache(ctx));
        QNDisplayCache fresh;
        fresh.SetOwner(area);
        ASSERT_TRUE(fresh.UpdateCache(ctx));
        const auto cached = Pixels(cache.image), expected = Pixels(fresh.image);
        ASSERT_EQ(cached, expected) << v.zoom << " " << v.angle;
    }
}

}  // namespace
