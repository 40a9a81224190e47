// Zoom steps, the zoom worker's rounding, the wheel, zoom to fit and the view rotation with its
// slider, on a neutral window and edit area.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "document/items.h"
#include "view/doc_event.h"
#include "view/doc_window.h"
#include "view/edit_area.h"
#include "view/view_host.h"
#include "view/zoom_control.h"

using namespace Vimbo::Tessary::Document;
using URect = Vimbo::Tessary::Utility::Rect;

namespace {

constexpr double kPi = std::numbers::pi;

struct Pushes {
    std::vector<std::pair<int, int>> fixed;  // category, value
    std::vector<std::pair<int, int>> shorts;
    std::vector<int> navigatorRotations;
    int navigatorZooms = 0;
    int drawn = 0;
    bool busy = false;
};
Pushes gPushes;

// A window with its edit area over a document, made current.
struct Doc {
    canvas doc{false};
    DocWindow window;
    EditArea* area;
    Doc(int16_t width, int16_t height, int viewWidth, int viewHeight) : window(URect{0, 0, viewWidth, viewHeight}) {
        doc.width = width;
        doc.height = height;
        doc.window = &window;
        area = new EditArea(URect{0, 0, viewWidth, viewHeight}, doc, &window);
        window.addChild(area);
        window.SetEditArea(area);
        EditArea::SetCurrent(area);
    }
    ~Doc() { EditArea::SetCurrent(nullptr); }
    int32_t scale() const { return *area->view_scale; }
};

class ZoomControl : public ::testing::Test {
protected:
    void SetUp() override {
        gPushes = Pushes{};
        ZoomHost zoom;
        zoom.update_fixed_dispatcher = [](short c, int v, bool) { gPushes.fixed.emplace_back(c, v); };
        zoom.update_short_dispatcher = [](short c, short v, bool) { gPushes.shorts.emplace_back(c, v); };
        zoom.navigator_update_rotation = [](int a) { gPushes.navigatorRotations.push_back(a); };
        zoom.navigator_update_zoom = [] { ++gPushes.navigatorZooms; };
        SetZoomHost(zoom);
        ViewHost view;
        view.tool_action_active = [] { return gPushes.busy; };
        view.draw_picture = [](canvas*) { ++gPushes.drawn; };
        SetViewHost(view);
    }
    void TearDown() override {
        SetZoomHost(ZoomHost{});
        SetViewHost(ViewHost{});
    }
    static int lastFixed(int category) {
        for (auto it = gPushes.fixed.rbegin(); it != gPushes.fixed.rend(); ++it)
            if (it->first == category) return it->second;
        return -1;
    }
};

TEST_F(ZoomControl, StepsAndTheMenuIndexMatchTheRoundedScale) {
    EXPECT_EQ(convert_zoom(10), 65536);
    EXPECT_EQ(convert_zoom(-8), 65536);
    EXPECT_EQ(convert_zoom(-7), 3276);
    EXPECT_EQ(convert_zoom(-2), 43690);
    EXPECT_EQ(convert_zoom(9), 1048576);

    Doc d(400, 300, 400, 300);
    set_zoom_factor(5);  // 66.7 %
    zoom_respond_proc();
    EXPECT_EQ(d.scale(), 43713);
    zoom_index = 0;
    update_zoom_menus();
    EXPECT_EQ(zoom_index, 5);  // within the tolerance of 2/3, not a miss
    ASSERT_FALSE(gPushes.shorts.empty());
    EXPECT_EQ(gPushes.shorts.back(), std::make_pair(int{kZoomMenuCategory}, 5));

    // A scale of no step keeps the index.
    zoom_window(70000, d.area, false, nullptr, false);
    EXPECT_EQ(zoom_index, 5);
    EditArea::SetCurrent(nullptr);
    update_zoom_menus();
    EXPECT_EQ(zoom_index, 0);
}

TEST_F(ZoomControl, TheWorkerKeepsATenthOfAPercentAndPushesTheSlider) {
    Doc d(400, 300, 400, 300);
    const struct {
        int given, stored;
    } cases[] = {{32770, 32768}, {32834, 32834}, {89896, 89915}, {65536, 65536}, {3000000, 2999976}};
    for (const auto& c : cases) {
        zoom_window(c.given, d.area, false, nullptr, false);
        EXPECT_EQ(d.scale(), c.stored) << c.given;
    }
    zoom_window(65536, d.area, false, nullptr, false);
    EXPECT_EQ(lastFixed(kZoomSliderCategory), 301804);  // ln(100) in 16.16
    EXPECT_GT(gPushes.navigatorZooms, 0);

    // The slider's value comes back as the same scale; a scale that rounds to nothing is refused.
    scale_changeproc(zoom_slider_value(131072));
    EXPECT_EQ(d.scale(), 131072);
    zoom_window(20, d.area, false, nullptr, false);
    EXPECT_EQ(d.scale(), 131072);

    // A centre moves the view there; a picture pushed out of view comes back to the middle.
    const DocPoint centre{100, 50};
    zoom_window(65536, d.area, false, &centre, false);
    EXPECT_EQ(d.area->picture_center->x, 100 * 65536);
    EXPECT_EQ(d.area->picture_center->y, 50 * 65536);
    const DocPoint far{30000, 30000};
    zoom_window(65536, d.area, false, &far, false);
    EXPECT_EQ(d.area->picture_center->x, 200 * 65536);
    EXPECT_EQ(d.area->picture_center->y, 150 * 65536);
    zoom_window(65536, nullptr, false, nullptr, false);  // no area: nothing
}

TEST_F(ZoomControl, WheelZoomsScrollsAndRotatesByModifier) {
    Doc d(2000, 2000, 400, 300);
    const struct {
        int32_t start;
        int delta;
        int32_t stored;
    } zooms[] = {
        {65536, 3, 89915},       // 72817, 80907, 89896, then the tenth-of-a-percent rounding
        {1048576, 1, 1048576},   // no higher than 1600 %
        {983040, 1, 1048576},    // 1500 % clamps
        {655, -1, 655},          // no lower than 1 %
        {65536, -1, 58982},      // 58982.4 -> 90 %
    };
    for (const auto& z : zooms) {
        *d.area->view_scale = z.start;
        HandleMouseWheel(Point{0, 0}, 0, z.delta);
        EXPECT_EQ(d.scale(), z.stored) << z.start << " " << z.delta;
    }

    // Shift zooms as no modifier does; Option scrolls across, Command down, without zooming.
    *d.area->view_scale = 65536;
    d.area->set_view_transform_canvas();
    HandleMouseWheel(Point{0, 0}, kDocShift, 1);
    EXPECT_EQ(d.scale(), 72810);  // 72817 kept to a tenth of a percent
    const CFixedPoint2 before = *d.area->picture_center;
    HandleMouseWheel(Point{0, 0}, kDocOption, 3);
    EXPECT_EQ(d.scale(), 72810);
    EXPECT_LT(d.area->picture_center->x, before.x);
    EXPECT_EQ(d.area->picture_center->y, before.y);
    HandleMouseWheel(Point{0, 0}, kDocCommand, -3);
    EXPECT_GT(d.area->picture_center->y, before.y);

    // Command+Option turns the page by degrees and redraws it.
    HandleMouseWheel(Point{0, 0}, kDocCommand | kDocOption, 90);
    EXPECT_EQ(*d.area->view_angle, 102944);
    EXPECT_EQ(gPushes.drawn, 1);

    // Nothing during a tool's action, for a zero delta, or without a current area.
    gPushes.busy = true;
    HandleMouseWheel(Point{0, 0}, 0, 5);
    gPushes.busy = false;
    HandleMouseWheel(Point{0, 0}, 0, 0);
    EXPECT_EQ(d.scale(), 72810);
    EditArea::SetCurrent(nullptr);
    HandleMouseWheel(Point{0, 0}, 0, 5);
}

TEST_F(ZoomControl, ZoomToFitUsesTheRotatedExtentLessTheBars) {
    Doc d(1000, 500, 615, 415);
    zoom_to_fit(d.area, false, false);
    EXPECT_EQ(d.scale(), 39322);  // min(600 / 1000, 400 / 500) = 0.6
    EXPECT_EQ(d.area->picture_center->x, 500 * 65536);
    EXPECT_EQ(d.area->picture_center->y, 250 * 65536);

    // A picture smaller than the window stays at 100 % unless enlarging is asked for.
    Doc small(100, 50, 615, 415);
    zoom_to_fit(false, false);
    EXPECT_EQ(small.scale(), 65536);
    zoom_to_fit(true, false);
    EXPECT_EQ(small.scale(), 393216);  // 600 / 100 = 6

    // A quarter turn swaps the extents: min(600 / 500, 400 / 1000) = 0.4.
    EditArea::SetCurrent(d.area);
    rotate_canvas(kPi / 2);
    zoom_to_fit(d.area, false, false);
    EXPECT_EQ(d.scale(), 26214);
}

TEST_F(ZoomControl, RotationStoresTheAngleAndNormalisesOnlyTheSlider) {
    Doc d(400, 300, 400, 300);
    const struct {
        double angle;
        int32_t stored, slider;
        int32_t matrix[4];
    } cases[] = {
        {kPi / 2, 102944, 102944, {0, 65536, -65536, 0}},
        {-kPi / 2, -102943, 308831, {0, -65536, 65536, 0}},
        {5 * kPi, 1029437, 617662, {-65536, 0, 0, -65536}},  // one correction step only
        {0, 0, 0, {65536, 0, 0, 65536}},
    };
    for (const auto& c : cases) {
        rotate_canvas(c.angle);
        EXPECT_EQ(*d.area->view_angle, c.stored) << c.angle;
        EXPECT_EQ(fRotationAngle, c.slider) << c.angle;
        EXPECT_EQ(lastFixed(kRotationSliderCategory), c.slider) << c.angle;
        EXPECT_EQ(gPushes.navigatorRotations.back(), c.slider) << c.angle;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(d.area->view_rotation[i], c.matrix[i]) << c.angle << " " << i;
    }

    // The slider turns the view back through rotation_changeproc; rotate_page redraws at once.
    *rotation_stuffer(nullptr) = 205887;  // pi
    rotation_changeproc();
    EXPECT_EQ(*d.area->view_angle, 205887);
    rotate_page(*d.area, kPi / 2);
    EXPECT_EQ(*d.area->view_angle, 102944);
    EXPECT_EQ(gPushes.drawn, 1);

    // After a gesture the navigator hears the zoom and the normalised angle (forced).
    gPushes.fixed.clear();
    RotationFromAngle(-kPi / 2, d.area->view_angle, d.area->view_rotation);
    MFTUpdateNavigator(d.area);
    EXPECT_EQ(lastFixed(kZoomSliderCategory), zoom_slider_value(*d.area->view_scale));
    EXPECT_EQ(lastFixed(kRotationSliderCategory), 308832);  // from the stored -102943
    MFTUpdateNavigator(nullptr);
    MFTUpdateWindow(nullptr);
    MFTUpdateWindow(d.area);

    // With no document the reset pushes 0.
    EditArea::SetCurrent(nullptr);
    gPushes.shorts.clear();
    rotate_canvas(1.0);
    rot_angle_update_proc(true);
    ASSERT_EQ(gPushes.shorts.size(), 1u);
    EXPECT_EQ(gPushes.shorts[0], std::make_pair(int{kRotationSliderCategory}, 0));
    EXPECT_EQ(gPushes.navigatorRotations.back(), 0);
}

}  // namespace
