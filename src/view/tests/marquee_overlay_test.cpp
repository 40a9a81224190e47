// The marching ants drawn over an edit area: the document's bands land on the overlay's pixels at
// their window places, opaque black and white, with nothing drawn between the ants.
#include <gtest/gtest.h>

#include <memory>

#include "../../document/tests/selection_fixture.h"
#include "document/marquee.h"
#include "host/ticks.h"
#include "view/doc_window.h"
#include "view/edit_area.h"
#include "view/marquee_overlay.h"
#include "view/qn_drawing.h"
#include "view/view_host.h"

using namespace Vimbo::Tessary::Document;
using namespace Vimbo::Neutral;
using URect = Vimbo::Tessary::Utility::Rect;

namespace {

class MarqueeOverlayTest : public SelectionTest {
protected:
    std::unique_ptr<DocWindow> window;
    EditArea* area = nullptr;

    void TearDown() override {
        area = nullptr;
        window.reset();
        SetViewHost(ViewHost{});
        SelectionTest::TearDown();
    }
    // The document (300 x 400) at 100 % in a view of its own size, with a selected block.
    void ShowSelection(Rect block) {
        for (int r = block.top; r < block.bottom; ++r)
            for (int c = block.left; c < block.right; ++c) SetSel(r, c, 0);
        dirty_selection(nullptr);
        external_set_pencil(2);
        window = std::make_unique<DocWindow>(URect{0, 0, 400, 300});
        area = new EditArea(URect{0, 0, 400, 300}, *doc, window.get());
        window->addChild(area);
        window->SetEditArea(area);
        *area->view_scale = 0x10000;
        area->set_view_transform_canvas();
        inval_marquee_bits();
    }
    // Every overlay pixel: an ant (black or white as the dashes say, counted from `area`'s
    // corner) where the outline bitmap is set, untouched elsewhere.
    void ExpectAnts(const QNDrawingSurface_Cairo& surface, const Rect& ants, int phase) {
        int drawn = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x) {
                const int bx = x - ants.left, by = y - ants.top;
                const bool inside = bx >= 0 && by >= 0 && x < ants.right && y < ants.bottom;
                if (!inside || !gmask_bitmap.test(bx, by)) {
                    ASSERT_EQ(surface.pixel(x, y), 0u) << x << "," << y;
                    continue;
                }
                const bool on = (marquee_pattern_row(phase + ants.top + ants.left, by) >> (7 - (bx & 7))) & 1;
                ASSERT_EQ(surface.pixel(x, y), on ? 0xFF000000u : 0xFFFFFFFFu) << x << "," << y;
                ++drawn;
            }
        EXPECT_GT(drawn, 40);
    }
    // The ants drawn into a fresh transparent overlay of the view's size.
    std::unique_ptr<QNDrawingSurface_Cairo> Draw(bool animate) {
        auto surface = std::make_unique<QNDrawingSurface_Cairo>(400, 300);
        QNDrawingContext_Cairo ctx(surface.get());
        put_marquee(*area, animate, ctx);
        return surface;
    }
};

TEST_F(MarqueeOverlayTest, AntsLandOnTheOutlineInBandsAndMoveOnlyWhenAnimated) {
    // Taller than one band of 40 rows, so a full band and a short one are both drawn.
    ShowSelection(Rect{30, 50, 130, 90});
    last_marquee_ticks = 0;
    tick_org = 3;
    const auto animated = Draw(true);
    EXPECT_EQ(tick_org, 4);
    ExpectAnts(*animated, Rect{0, 0, 300, 400}, 4);
    // Paused: the clock is reset but the dashes stay.
    last_marquee_ticks = 0;
    const auto still = Draw(false);
    EXPECT_EQ(tick_org, 4);
    ExpectAnts(*still, Rect{0, 0, 300, 400}, 4);
}

TEST_F(MarqueeOverlayTest, RulersMoveTheAntsAreaInAndNoSelectionDrawsNothing) {
    ShowSelection(Rect{10, 5, 60, 45});
    ViewHost host;
    host.rulers_shown = [](canvas*) { return true; };
    SetViewHost(host);
    tick_org = 0;
    last_marquee_ticks = TickCount();  // within the step: the phase stays
    const auto ruled = Draw(true);
    ExpectAnts(*ruled, Rect{kRulerThickness, kRulerThickness, 300, 400}, 0);
    // The outline above and left of the rulers' edge is not drawn.
    for (int x = 0; x < 400; ++x) EXPECT_EQ(ruled->pixel(x, 10), 0u) << x;

    do_selection_none(doc);
    const auto empty = Draw(true);
    for (int y = 0; y < 300; y += 7)
        for (int x = 0; x < 400; x += 3) ASSERT_EQ(empty->pixel(x, y), 0u);
}

}  // namespace
