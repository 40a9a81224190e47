// Two-finger gestures: the settings and their application defaults, finger data ignored near the
// pen, the area's geometry as the device manager reads it, and the double tap that resets the view.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "document/items.h"
#include "view/doc_window.h"
#include "view/edit_area.h"
#include "view/multi_touch.h"
#include "view/view_host.h"
#include "view/zoom_control.h"

namespace {

namespace Doc = Vimbo::Tessary::Document;
using TouchRect = Vimbo::Tessary::Utility::Rect;

class MultiTouchTest : public ::testing::Test {
protected:
    canvas doc{false};
    Doc::DocWindow window{TouchRect{0, 0, 615, 415}};
    Doc::EditArea* area = nullptr;

    void SetUp() override {
        Doc::MultiTouchUI::Finalize();
        Doc::SetTouchDefaults(Doc::TouchDefaults{});
        doc.width = 1000;
        doc.height = 500;
        doc.window = &window;
        area = new Doc::EditArea(TouchRect{0, 0, 615, 415}, doc, &window);
        window.addChild(area);
        window.SetEditArea(area);
        Doc::EditArea::SetCurrent(area);
    }
    void TearDown() override {
        Doc::EditArea::SetCurrent(nullptr);
        doc.window = nullptr;
        Doc::MultiTouchUI::Finalize();
        Doc::SetTouchDefaults(Doc::TouchDefaults{});
    }
};

} // namespace

TEST_F(MultiTouchTest, SettingsStartFromTheApplicationDefaults) {
    // No keys: every movement allowed, thresholds 15, 1, 0, 0.
    EXPECT_TRUE(area->DoPan());
    EXPECT_TRUE(area->DoZoom());
    EXPECT_TRUE(area->DoRotate());
    EXPECT_FLOAT_EQ(area->GetPanThreshold(), 15.0f);
    EXPECT_FLOAT_EQ(area->GetPanSensitivity(), 1.0f);
    EXPECT_FLOAT_EQ(area->GetZoomThreshold(), 0.0f);
    EXPECT_FLOAT_EQ(area->GetRotateThreshold(), 0.0f);

    // Stored keys replace their defaults when the settings are made.
    Doc::MultiTouchUI::Finalize();
    Doc::TouchDefaults stored;
    stored.bool_value = [](const char* key, bool fallback) {
        return std::strcmp(key, Doc::kTouchRotateSource) == 0 ? false : fallback;
    };
    stored.float_value = [](const char* key, float fallback) {
        return std::strcmp(key, Doc::kTouchPanThresholdSource) == 0 ? 7.5f : fallback;
    };
    Doc::SetTouchDefaults(stored);
    EXPECT_FALSE(area->DoRotate());
    EXPECT_TRUE(area->DoPan());
    EXPECT_FLOAT_EQ(area->GetPanThreshold(), 7.5f);
    EXPECT_FLOAT_EQ(area->GetPanSensitivity(), 1.0f);
}

TEST_F(MultiTouchTest, FingersAreIgnoredNearThePenOnlyWhenTheSettingSaysSo) {
    Doc::MultiTouchUI& ui = Doc::MultiTouchUI::Instance();
    EXPECT_FALSE(area->IgnoreFingerData());
    ui.setPenInProximity(true);
    EXPECT_TRUE(area->IgnoreFingerData());
    ui.setPenInProximity(false);
    EXPECT_FALSE(area->IgnoreFingerData());

    Doc::MultiTouchUI::Finalize();
    Doc::TouchDefaults stored;
    stored.bool_value = [](const char* key, bool fallback) {
        return std::strcmp(key, Doc::kTouchOffNearPenSource) == 0 ? false : fallback;
    };
    Doc::SetTouchDefaults(stored);
    Doc::MultiTouchUI::Instance().setPenInProximity(true);
    EXPECT_FALSE(area->IgnoreFingerData());
}

TEST_F(MultiTouchTest, GeometryAndDoubleTapResetOfTheView) {
    double left = -1, top = -1, right = -1, bottom = -1;
    area->areaBounds(left, top, right, bottom);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(right, 615);
    EXPECT_EQ(bottom, 415);
    window.SetContentOrigin(Point{100, 200}); // v, h
    double x = 250.7, y = 130.2;
    area->areaGlobalToLocal(x, y);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 30);

    // A rotated, zoomed, moved view: the double tap leaves no rotation, the picture's middle at
    // the centre and the zoom that fits the window (600 x 400 inside the bars: min(600 / 1000,
    // 400 / 500) = 0.6).
    rotate_canvas(std::numbers::pi / 3);
    zoom_window(262144, area, false, nullptr, false);
    *area->picture_center = CFixedPoint2(10 * 65536, 20 * 65536);
    EXPECT_NEAR(area->areaGetViewRotAngle(), std::numbers::pi / 3, 1e-4);
    EXPECT_DOUBLE_EQ(area->areaGetScaleFactor(), 4.0);
    area->OnDoubleFingerDoubleTap();
    EXPECT_EQ(*area->view_angle, 0);
    EXPECT_EQ(area->picture_center->x, 500 * 65536);
    EXPECT_EQ(area->picture_center->y, 250 * 65536);
    EXPECT_EQ(*area->view_scale, 39322);
    EXPECT_DOUBLE_EQ(area->areaGetViewRotAngle(), 0.0);
}
