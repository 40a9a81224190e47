// The edit area's drawing around the span walk: tracing paper over each span, the second
// buffer's share of the span buffer, the grey area, and what the overlay draws and invalidates.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "../../document/tests/selection_fixture.h"
#include "document/marquee.h"
#include "morvane/depth.h"
#include "raster/picture_database.h"
#include "view/doc_window.h"
#include "view/edit_area.h"
#include "view/qn_drawing.h"
#include "view/qn_geometry.h"
#include "view/span_iterator.h"
#include "view/view_host.h"

using namespace Vimbo::Tessary::Document;
using namespace Vimbo::Neutral;
using URect = Vimbo::Tessary::Utility::Rect;

namespace {

struct OverlayCalls {
    int hotspots = 0, tool = 0, controlPoints = 0, delegate = 0, ghostDraws = 0, ghostInvalidates = 0;
    bool suppressedWhileDrawing = false, suppressed = false;
    std::vector<QNRect> invalidated;
};
OverlayCalls gOverlay;

class CountingGhost : public CBrushGhost {
public:
    using CBrushGhost::CBrushGhost;
    void invalidate() override { ++gOverlay.ghostInvalidates; }
    void draw(QNDrawingContext&) override { ++gOverlay.ghostDraws; }
};

class OverlayArea : public EditArea {
public:
    using EditArea::EditArea;
    using EditArea::invalidateOverlay;
    void invalidateOverlay(const QNRect& r) const override { gOverlay.invalidated.push_back(r); }
    CBrushGhost* getBrushGhost() override {
        if (!brushGhost) brushGhost = std::make_unique<CountingGhost>(this);
        return brushGhost.get();
    }
};

bool gRulers = false;

class EditAreaOverlayTest : public SelectionTest {
protected:
    std::unique_ptr<DocWindow> window;
    OverlayArea* area = nullptr;

    void SetUp() override {
        SelectionTest::SetUp();
        gOverlay = OverlayCalls{};
        gRulers = false;
        ViewHost host;
        host.rulers_shown = [](canvas*) { return gRulers; };
        host.draw_frisket_hotspots = [](EditArea*, QNDrawingContext&) { ++gOverlay.hotspots; };
        host.draw_tool_overlay = [](QNDrawingContext&, EditArea*) {
            ++gOverlay.tool;
            gOverlay.suppressedWhileDrawing = gOverlay.suppressed;
        };
        host.current_tool_id = [] { return 7; };
        host.shows_control_points = [](int id) { return id == 7; };
        host.shapes_update = [](EditArea*, QNDrawingContext&) { ++gOverlay.controlPoints; };
        host.draw_delegate_overlay = [](void*, QNDrawingContext&, EditArea*) { ++gOverlay.delegate; };
        host.suppress_progress = [](bool on) {
            const bool was = gOverlay.suppressed;
            gOverlay.suppressed = on;
            return was;
        };
        SetViewHost(host);
        window = std::make_unique<DocWindow>(URect{0, 0, 400, 300});
        area = new OverlayArea(URect{0, 0, 400, 300}, *doc, window.get());
        window->addChild(area);
        window->SetEditArea(area);
        *area->view_scale = 0x10000;
        area->set_view_transform_canvas();
        area->getBrushGhost();
    }
    void TearDown() override {
        EditArea::SetCurrent(nullptr);
        area = nullptr;
        window.reset();
        SetViewHost(ViewHost{});
        SelectionTest::TearDown();
    }
    void Select(Rect block) {
        for (int r = block.top; r < block.bottom; ++r)
            for (int c = block.left; c < block.right; ++c) SetSel(r, c, 0);
        dirty_selection(nullptr);
        external_set_pencil(2);
        inval_marquee_bits();
    }
};

TEST(TracingPaper, BlendsEachByteAtTheOpacity) {
    struct Case {
        uint32_t picture, tracing;
        float opacity;
        uint32_t expected;
    };
    const Case cases[] = {
        {0xFFFFFFFFu, 0x00000000u, 0.5f, 0x7F7F7F7Fu},   // halves drop each byte's low bit
        {0x01010101u, 0x01010101u, 0.5f, 0x00000000u},
        {0xC8C8C8C8u, 0x64646464u, 0.25f, 0xAFAFAFAFu},  // 200 and 100 at a quarter give 175
        {0x12345678u, 0x9ABCDEF0u, 0.0f, 0x12345678u},
        {0x12345678u, 0x9ABCDEF0u, 1.0f, 0x9ABCDEF0u},
        {0xFF000000u, 0x00FF0000u, 0.75f, 0x40BF0000u},  // 63.75 and 191.25 rounded
    };
    for (const Case& c : cases) {
        uint32_t pixel = c.picture;
        BlendTracingPaper(&pixel, &c.tracing, 1, c.opacity);
        EXPECT_EQ(pixel, c.expected) << std::hex << c.picture << " " << c.tracing << " " << c.opacity;
    }
}

TEST_F(EditAreaOverlayTest, TracingNeedsBothFlagsAndWinsOverImpasto) {
    int lighting = 0;  // only its presence is asked
    doc->impasto_on = true;
    doc->impasto_emap = reinterpret_cast<CEmap*>(&lighting);
    EXPECT_FALSE(area->isTracing());
    EXPECT_TRUE(area->isImpasto());
    doc->clone_prefs.tracing_paper_on = 1;
    EXPECT_FALSE(area->isTracing());  // shown only while the source image is used
    doc->clone_prefs.use_source_image = 1;
    EXPECT_TRUE(area->isTracing());
    EXPECT_FALSE(area->isImpasto());
    doc->impasto_emap = nullptr;
    doc->impasto_on = false;
}

TEST_F(EditAreaOverlayTest, TracingRowsStayWholeWhenTwiceTheWindowFits) {
    doc->clone_prefs.use_source_image = 1;
    doc->clone_prefs.tracing_paper_on = 1;
    ::Rect small{0, 0, 100, 100};
    auto walk = area->begin(&small);
    ASSERT_NE(walk, area->end());
    EXPECT_EQ(walk.spanHeight(), 101);  // the picture rectangle grown by the view's rounding
    walk = area->end();
    // The whole 400 x 300 view, twice over, still fits the 262,144-pixel buffer: one span.
    auto whole = area->begin(nullptr);
    ASSERT_NE(whole, area->end());
    EXPECT_EQ(whole.spanHeight(), 300);
    doc->clone_prefs = CloneSourcePrefs{};
}

TEST_F(EditAreaOverlayTest, TracingPaperOfThePictureItselfKeepsItAtHalfOpacity) {
    // The picture traced over itself at one half: every byte loses only its lowest bit.
    ::Rect block{10, 10, 60, 200};
    std::vector<uint32_t> plain;
    for (auto span = area->begin(&block); span != area->end(); ++span)
        plain.assign(span->spanBuffer(), span->spanBuffer() + span->spanHeight() * span->ss_width());
    ASSERT_FALSE(plain.empty());
    picture* const saved = clone_source;
    clone_source = doc;
    doc->clone_prefs.use_source_image = 1;
    doc->clone_prefs.tracing_paper_on = 1;
    doc->clone_prefs.tracing_amount = 0.5f;
    std::vector<uint32_t> traced;
    for (auto span = area->begin(&block); span != area->end(); ++span)
        traced.assign(span->spanBuffer(), span->spanBuffer() + span->spanHeight() * span->ss_width());
    clone_source = saved;
    doc->clone_prefs = CloneSourcePrefs{};
    ASSERT_EQ(traced.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) ASSERT_EQ(traced[i], plain[i] & 0xFEFEFEFEu) << i;
}

TEST_F(EditAreaOverlayTest, ImpastoLightingIsTheSameInBandsOfAnySize) {
    // A rough depth over the whole picture, lit at 100 % and at 150 %, with and without high
    // quality: a depth buffer of a few rows (many bands, each repeating the rows the lighting
    // reads above it) gives the pixels of one band holding the whole span.
    picture_database::new_database(doc->dd, doc, 400, 300, Morvane::kEmptyDepth, tile_data_pixels, true, 0.0, 0.0);
    std::mt19937 random(5);
    std::vector<unsigned> row(400);
    for (short y = 0; y < 300; ++y) {
        for (unsigned& d : row) d = 0xFF000000u | static_cast<unsigned>(Morvane::kSurfaceHeight + (random() % 4096) * 16);
        doc->dd->pb_put(y, 0, 400, row.data());
    }
    CEmap lighting;
    doc->impasto_on = true;
    doc->impasto_emap = &lighting;
    for (double angle : {0.0, 0.3}) for (int32_t scale : {0x10000, 0x18000}) {
        *area->view_scale = scale;
        RotationFromAngle(angle, area->view_angle, area->view_rotation);
        area->set_view_transform_canvas();
        for (bool highQuality : {false, true}) {
            ::Rect span{20, 10, 60, 330};
            const int width = span.right - span.left;
            std::vector<uint32_t> base(static_cast<std::size_t>(40) * width);
            for (std::size_t i = 0; i < base.size(); ++i) base[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
            std::vector<uint32_t> depth(kSpanBufferPixels);
            CanvasTransforms identity;
            const int32_t unit[4] = {0x10000, 0, 0, 0x10000};
            identity.Init(CFixedPoint2(0, 0), CFixedPoint2(0, 0), 0x10000, unit);
            ::Rect bounds{0, 0, 300, 400}, update = bounds, spanPicture, bandsPicture;
            std::vector<uint32_t> whole = base, bands = base;
            area->applyImpasto(whole.data(), depth.data(), depth.size(), span, spanPicture, bounds, update, identity,
                               highQuality);
            area->applyImpasto(bands.data(), depth.data(), 5 * 400, span, bandsPicture, bounds, update, identity,
                               highQuality);
            EXPECT_NE(whole, base) << angle << " " << scale << " " << highQuality;  // the depth lit the pixels
            ASSERT_EQ(bands, whole) << angle << " " << scale << " " << highQuality;
            const int border = highQuality ? 2 : 1;
            ::Rect mapped;
            area->window_rect_to_picture_rect(&span, &mapped);
            // The span's picture rectangle, within the update rectangle, moved out by the border.
            EXPECT_EQ(spanPicture.top, std::max<int>(mapped.top, update.top) - border);
            EXPECT_EQ(spanPicture.left, std::max<int>(mapped.left, update.left) - border);
        }
    }
    doc->impasto_on = false;
    doc->impasto_emap = nullptr;
}

TEST_F(EditAreaOverlayTest, OverlayDrawsTheAntsOnlyInTheCurrentAreaWithASelection) {
    QNDrawingSurface_Cairo surface(400, 300);
    QNDrawingContext_Cairo ctx(&surface);
    area->drawOverlay(ctx);  // not current, no selection
    EXPECT_EQ(gOverlay.hotspots, 0);
    EXPECT_EQ(gOverlay.tool, 1);
    EXPECT_EQ(gOverlay.controlPoints, 1);
    EXPECT_EQ(gOverlay.ghostDraws, 1);
    EXPECT_TRUE(gOverlay.suppressedWhileDrawing);
    EXPECT_FALSE(gOverlay.suppressed);  // restored afterwards

    Select(Rect{30, 50, 90, 120});
    area->drawOverlay(ctx);
    EXPECT_EQ(gOverlay.hotspots, 0);  // a selection, but not the current area
    EditArea::SetCurrent(area);
    area->drawOverlay(ctx);
    EXPECT_EQ(gOverlay.hotspots, 1);
    int ants = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) ants += surface.pixel(x, y) != 0;
    EXPECT_GT(ants, 100);

    area->postDrawPicture(ctx);
    EXPECT_EQ(gOverlay.delegate, 0);
    int delegate = 0;
    area->setModalDelegate(&delegate);
    area->postDrawPicture(ctx);
    EXPECT_EQ(gOverlay.delegate, 1);
    area->setModalDelegate(nullptr);
}

TEST_F(EditAreaOverlayTest, OverlayInvalidationLeavesTheRulersOutUnlessFull) {
    area->invalidateOverlay(false);
    gRulers = true;
    area->invalidateOverlay(false);
    area->invalidateOverlay(true);
    ASSERT_EQ(gOverlay.invalidated.size(), 3u);
    const float expected[3][4] = {{0, 0, 400, 300}, {15, 15, 385, 285}, {0, 0, 400, 300}};
    for (int i = 0; i < 3; ++i) {
        const QNRect& r = gOverlay.invalidated[i];
        EXPECT_EQ(r.x(), expected[i][0]);
        EXPECT_EQ(r.y(), expected[i][1]);
        EXPECT_EQ(r.width(), expected[i][2]);
        EXPECT_EQ(r.height(), expected[i][3]);
    }
}

TEST_F(EditAreaOverlayTest, BrushGhostForwardingNeedsACurrentArea) {
    EditArea::invalidateBrushGhost();
    EditArea::updateBrushGhost();
    EXPECT_EQ(gOverlay.ghostInvalidates, 0);
    EditArea::SetCurrent(area);
    EditArea::invalidateBrushGhost();
    EXPECT_EQ(gOverlay.ghostInvalidates, 1);
}

TEST_F(EditAreaOverlayTest, GreyAreaFillsOnlyOutsideThePicture) {
    QNDrawingSurface_Cairo surface(400, 300);
    QNDrawingContext_Cairo ctx(&surface);
    QNRect bounds(0, 0, 400, 300), picture(100, 50, 200, 100);
    area->draw_gray_area(bounds, picture, ctx);
    const uint32_t grey = 0xFF000000u | window_background_color;
    EXPECT_EQ(surface.pixel(10, 10), grey);
    EXPECT_EQ(surface.pixel(399, 299), grey);
    EXPECT_EQ(surface.pixel(150, 100), 0u);  // the picture is left alone
    EXPECT_EQ(surface.pixel(299, 149), 0u);
    QNDrawingSurface_Cairo untouched(50, 50);
    QNDrawingContext_Cairo inner(&untouched);
    QNRect all(0, 0, 50, 50);
    area->draw_gray_area(all, all, inner);  // no part outside: nothing drawn
    EXPECT_EQ(untouched.pixel(0, 0), 0u);
}

}  // namespace
