#include "view/zoom_control.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "core/fixed_point.h"
#include "document/items.h"
#include "host/door_ledger.h"
#include "view/doc_event.h"
#include "view/doc_window.h"
#include "view/edit_area.h"
#include "view/view_host.h"

using Vimbo::Tessary::Document::DocPoint;
using Vimbo::Tessary::Document::DocWindow;
using Vimbo::Tessary::Document::EditArea;
using Vimbo::Tessary::Document::GetViewHost;
using Vimbo::Tessary::Document::GetZoomHost;
using Vimbo::Tessary::Document::kDocCommand;
using Vimbo::Tessary::Document::kDocModifierMask;
using Vimbo::Tessary::Document::kDocOption;
using Vimbo::Tessary::Document::kRotationSliderCategory;
using Vimbo::Tessary::Document::kWheelMaxScale;
using Vimbo::Tessary::Document::kWheelMinScale;
using Vimbo::Tessary::Document::kZoomMenuCategory;
using Vimbo::Tessary::Document::kZoomMenuEntries;
using Vimbo::Tessary::Document::kZoomSliderCategory;

int16_t zoom_index = 0;
int32_t fRotationAngle = 0;

namespace {

Vimbo::Tessary::Document::ZoomHost gZoomHost;

constexpr double kFixed = 65536.0;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kStepTolerance = 0.0005;
// The zoom menu's ratios, numerator over denominator, for the steps -7..9.
constexpr int kZoomRatios[kZoomMenuEntries][2] = {{1, 20}, {1, 10}, {1, 4}, {1, 3}, {1, 2}, {2, 3},
                                                  {3, 4},  {1, 1},  {3, 2}, {2, 1}, {4, 1}, {5, 1},
                                                  {6, 1},  {8, 1},  {10, 1}, {12, 1}, {16, 1}};

// trunc(v x 65536 + 0.5), as the stored angles and slider values are made.
int32_t toFixed(double v) { return static_cast<int32_t>(v * kFixed + 0.5); }

// The exact angle last given to each document's view: the stored 16.16 angle loses the fraction
// the slider's normalisation needs, so it is kept while the stored value still matches it.
std::unordered_map<const canvas*, double>& exactAngles() {
    static std::unordered_map<const canvas*, double> angles;
    return angles;
}

double currentAngle(const EditArea& area) {
    const auto& angles = exactAngles();
    const auto it = angles.find(&area.GetCanvas());
    if (it != angles.end() && toFixed(it->second) == *area.view_angle) return it->second;
    return *area.view_angle / kFixed;
}

void storeRotation(EditArea& area, double angle) {
    Vimbo::Tessary::Document::RotationFromAngle(angle, area.view_angle, area.view_rotation);
    exactAngles()[&area.GetCanvas()] = angle;
}

void updateScrollBars(EditArea& area) {
    if (DocWindow* window = area.getWindow()) window->UpdateScrollBarPositions();
}

// The window fitted to the picture's new size, then the transform rebuilt.
void resizeAndTransform(EditArea& area) {
    if (DocWindow* window = area.getWindow(); window && window->GetEditArea() == &area) window->resize_window();
    area.set_view_transform();
}

bool intersects(const ::Rect& a, const ::Rect& b) {
    return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// Re-centres the picture when none of it would be shown.
void keepPictureInView(EditArea& area) {
    canvas& doc = area.GetCanvas();
    ::Rect picture{0, 0, doc.height, doc.width};
    int corners[8];
    area.picture_rect_to_window_rect4(&picture, corners);
    // The corners come as 16.16 window points.
    int64_t left = corners[0], right = corners[0], top = corners[1], bottom = corners[1];
    for (int i = 1; i < 4; ++i) {
        left = std::min<int64_t>(left, corners[2 * i]);
        right = std::max<int64_t>(right, corners[2 * i]);
        top = std::min<int64_t>(top, corners[2 * i + 1]);
        bottom = std::max<int64_t>(bottom, corners[2 * i + 1]);
    }
    auto clip = [](int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v >> 16, -32767, 32767)); };
    const ::Rect shown{clip(top), clip(left), clip(bottom), clip(right)};
    if (!intersects(shown, *area.edit_rect)) Vimbo::Tessary::Document::recentre_picture(area);
}

}  // namespace

namespace Vimbo::Tessary::Document {

void SetZoomHost(const ZoomHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetZoomHost");
    gZoomHost = host;
}
const ZoomHost& GetZoomHost() { return gZoomHost; }

void recentre_picture(EditArea& area) {
    canvas& document = area.GetCanvas();
    *area.picture_center = CFixedPoint2(static_cast<int32_t>((int64_t{document.width} << 16) / 2),
                                        static_cast<int32_t>((int64_t{document.height} << 16) / 2));
    area.set_view_transform_canvas();
    updateScrollBars(area);
    area.invalidate();
}

}  // namespace Vimbo::Tessary::Document

// ---- Zoom ----

int32_t convert_zoom(short step) {
    if (step < Vimbo::Tessary::Document::kFirstZoomStep || step > Vimbo::Tessary::Document::kLastZoomStep)
        return Vimbo::Tessary::Document::kFixedOne;
    const int* ratio = kZoomRatios[step - Vimbo::Tessary::Document::kFirstZoomStep];
    return static_cast<int32_t>(int64_t{ratio[0]} * 65536 / ratio[1]);
}

void set_zoom_factor(short index) { zoom_index = index; }

void zoom_respond_proc() {
    EditArea* area = EditArea::GetCurrent();
    if (!area) return;
    const int32_t scale = convert_zoom(static_cast<short>(zoom_index + Vimbo::Tessary::Document::kFirstZoomStep));
    if (*area->view_scale != scale) zoom_window(scale, area, false, nullptr, false);
}

int32_t zoom_slider_value(int32_t scale) { return toFixed(std::log(scale / kFixed * 100.0)); }

void scale_changeproc(int value) {
    EditArea* area = EditArea::GetCurrent();
    if (!area) return;
    const int32_t scale = static_cast<int32_t>(std::exp(value / kFixed) / 100.0 * kFixed + 0.5);
    if (*area->view_scale != scale) zoom_window(scale, area, false, nullptr, false);
}

void update_zoom_menus() {
    EditArea* area = EditArea::GetCurrent();
    if (!area) {
        zoom_index = 0;
        return;
    }
    const double current = *area->view_scale / kFixed;
    for (short index = 0; index < kZoomMenuEntries; ++index) {
        const double step = convert_zoom(static_cast<short>(index + Vimbo::Tessary::Document::kFirstZoomStep)) / kFixed;
        if (std::fabs(step - current) <= kStepTolerance) {
            zoom_index = index;
            GetZoomHost().update_short_dispatcher(kZoomMenuCategory, index, false);
            break;
        }
    }
}

void zoom_window(int scale, EditArea* area, bool, const DocPoint* centre, bool) {
    if (!area) return;
    const double tenths = std::floor(scale / kFixed * 1000.0 + 0.49);
    const int32_t stored = static_cast<int32_t>(tenths / 1000.0 * kFixed + 0.5);
    // A scale that rounds to nothing (or below) would make the view singular: refused.
    if (stored <= 0) return;
    if (centre) *area->picture_center = CFixedPoint2(centre->x * 65536, centre->y * 65536);
    *area->view_scale = stored;
    resizeAndTransform(*area);
    keepPictureInView(*area);
    updateScrollBars(*area);
    GetZoomHost().invalidate_brush_ghost(area);
    update_zoom_menus();
    area->GetCanvas().UpdateWindowTitle();
    GetViewHost().redo_windows_menu();
    GetViewHost().menu_update();
    GetZoomHost().update_fixed_dispatcher(kZoomSliderCategory, zoom_slider_value(stored), false);
    GetZoomHost().navigator_update_zoom();
}

namespace {

// The picture's extent in pixels once the view's rotation is applied to its corners.
void rotatedExtent(const EditArea& area, int64_t& width, int64_t& height) {
    const canvas& doc = area.GetCanvas();
    const int64_t w = int64_t{doc.width} << 16, h = int64_t{doc.height} << 16;
    const int32_t* m = area.view_rotation;
    const int64_t xs[4] = {0, w, 0, w}, ys[4] = {0, 0, h, h};
    int64_t minX = INT64_MAX, maxX = INT64_MIN, minY = INT64_MAX, maxY = INT64_MIN;
    for (int i = 0; i < 4; ++i) {
        const int64_t x = (m[0] * xs[i] + m[2] * ys[i]) >> 16;
        const int64_t y = (m[1] * xs[i] + m[3] * ys[i]) >> 16;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    width = (maxX - minX + 65535) >> 16;
    height = (maxY - minY + 65535) >> 16;
}

}  // namespace

void zoom_to_fit(EditArea* area, bool enlarge, bool last) {
    if (!area) return;
    DocWindow* window = area->getWindow();
    const auto bounds = window ? window->getBounds() : area->getBounds();
    int64_t extentX = 0, extentY = 0;
    rotatedExtent(*area, extentX, extentY);
    if (extentX <= 0 || extentY <= 0) return;  // an empty picture has nothing to fit
    const float bar = static_cast<float>(Vimbo::Tessary::Document::kScrollBarWidth);
    float f = std::min((static_cast<float>(bounds.width) - bar) / static_cast<float>(extentX),
                       (static_cast<float>(bounds.height) - bar) / static_cast<float>(extentY));
    if (f > 1.0f && !enlarge) f = 1.0f;
    zoom_window(saturating_round(f * 65536.0f + 0.5f, Rounding::kTowardZero), area, false, nullptr, last);
    if (!area->isFullScreenMode()) {
        const canvas& doc = area->GetCanvas();
        *area->picture_center = CFixedPoint2((doc.width * 65536) >> 1, (doc.height * 65536) >> 1);
        resizeAndTransform(*area);
        updateScrollBars(*area);
        GetZoomHost().navigator_update_zoom();
    }
    area->invalidate();
    GetViewHost().navigator_frame_moved();
}

void zoom_to_fit(bool enlarge, bool last) { zoom_to_fit(EditArea::GetCurrent(), enlarge, last); }

namespace {

int32_t wheelScale(int32_t scale, int delta) {
    int64_t s = scale;
    if (delta > 0) {
        for (int64_t i = 0; i < delta && s < kWheelMaxScale; ++i) s = s * 10 / 9;
        return static_cast<int32_t>(std::min<int64_t>(s, kWheelMaxScale));
    }
    for (int64_t i = 0; i < -int64_t{delta} && s > kWheelMinScale; ++i) s = s * 9 / 10;
    return static_cast<int32_t>(std::max<int64_t>(s, kWheelMinScale));
}

}  // namespace

void HandleMouseWheel(Point, unsigned int modifiers, int delta) {
    EditArea* area = EditArea::GetCurrent();
    if (!area || GetViewHost().tool_action_active() || delta == 0) return;
    GetViewHost().use_optimized_display(false);
    switch (modifiers & kDocModifierMask) {
    case kDocCommand | kDocOption:
        rotate_page(*area, currentAngle(*area) + delta * std::numbers::pi / 180.0);
        return;
    case kDocOption:
        area->move_window(-delta, 0, true);
        updateScrollBars(*area);
        return;
    case kDocCommand:
        area->move_window(0, -delta, true);
        updateScrollBars(*area);
        return;
    default: zoom_window(wheelScale(*area->view_scale, delta), area, false, nullptr, false);
    }
}

void MFTUpdateWindow(EditArea* area) {
    if (!area) return;
    updateScrollBars(*area);
    GetZoomHost().invalidate_brush_ghost(area);
    update_zoom_menus();
    area->GetCanvas().UpdateWindowTitle();
    GetViewHost().redo_windows_menu();
    GetViewHost().menu_update();
}

// ---- Rotation ----

void rotate_canvas(double angle) {
    EditArea* area = EditArea::GetCurrent();
    if (!area) return;
    storeRotation(*area, angle);
    area->set_view_transform();
    rot_angle_update_proc(true);
}

void rotate_page(EditArea& area, double angle) {
    storeRotation(area, angle);
    area.set_view_transform();
    updateScrollBars(area);
    rot_angle_update_proc(true);
    GetViewHost().draw_picture(&area.GetCanvas());
}

int32_t* rotation_stuffer(void*) { return &fRotationAngle; }

void rotation_changeproc() { rotate_canvas(fRotationAngle / kFixed); }

namespace {

int32_t normalisedAngle(const EditArea& area) {
    double angle = currentAngle(area);
    if (angle < 0) angle += kTwoPi;
    else if (angle > kTwoPi) angle -= kTwoPi;
    return toFixed(angle);
}

}  // namespace

void rot_angle_update_proc(bool force) {
    EditArea* area = EditArea::GetCurrent();
    if (!area) {
        GetZoomHost().update_short_dispatcher(kRotationSliderCategory, 0, force);
        GetZoomHost().navigator_update_rotation(0);
        return;
    }
    fRotationAngle = normalisedAngle(*area);
    GetZoomHost().update_fixed_dispatcher(kRotationSliderCategory, fRotationAngle, force);
    GetZoomHost().navigator_update_rotation(fRotationAngle);
}

void MFTUpdateNavigator(EditArea* area) {
    if (!area) return;
    GetZoomHost().update_fixed_dispatcher(kZoomSliderCategory, zoom_slider_value(*area->view_scale), false);
    GetZoomHost().navigator_update_zoom();
    fRotationAngle = normalisedAngle(*area);
    GetZoomHost().update_fixed_dispatcher(kRotationSliderCategory, fRotationAngle, true);
    GetZoomHost().navigator_update_rotation(fRotationAngle);
    GetZoomHost().navigator_rotation_done();
}
