#include "view/edit_area.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "document/items.h"
#include "document/layer_host.h"
#include "host/door_ledger.h"
#include "view/doc_event.h"
#include "view/doc_window.h"
#include "view/grid.h"
#include "view/view_host.h"

namespace Vimbo::Tessary::Document {

bool g_bItsJustAPaint = false;
EditArea* EditArea::sCurrent = nullptr;
std::map<DocWindow*, EditArea*> EditArea::sMap;

namespace {

ViewHost gHost;

constexpr int kPixelLimit = 32767;
constexpr int kRasterProvisional = 30000;
constexpr int kScrollRange = 32767;

// Tool ids of the click rules.
enum ToolId : int {
    kToolBrush = 1,
    kToolLayerAdjuster = 2,
    kToolCrop = 9,
    kToolRectangleShape = 13,
    kToolOvalShape = 14,
    kToolText = 15,
    kToolDropper = 29,
    kToolPaintBucket = 30,
    kToolPerspectiveGuides = 37,
};
constexpr int kMethodCategoryNoPick = 5;

int32_t clampPixel(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -kPixelLimit, kPixelLimit)); }
bool inPixelRange(int64_t v) { return v >= -kPixelLimit && v <= kPixelLimit; }
bool inScrollRange(int v) { return v >= -kPixelLimit && v <= kPixelLimit - 1; }

::Rect intersect(const ::Rect& a, const ::Rect& b) {
    ::Rect r{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom), std::min(a.right, b.right)};
    if (r.top >= r.bottom || r.left >= r.right) return ::Rect{0, 0, 0, 0};
    return r;
}

::Rect unite(const ::Rect& a, const ::Rect& b) {
    if (a.top >= a.bottom || a.left >= a.right) return b;
    if (b.top >= b.bottom || b.left >= b.right) return a;
    return ::Rect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
                  std::max(a.right, b.right)};
}

int32_t toFixed(double v) { return static_cast<int32_t>(v * kFixedOne + 0.5); }

}  // namespace

void SetViewHost(const ViewHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetViewHost");
    gHost = host;
}
const ViewHost& GetViewHost() { return gHost; }

void RotationFromAngle(double angle, int32_t* storedAngle, int32_t matrix[4]) {
    *storedAngle = static_cast<int32_t>(angle * kFixedOne + 0.5);
    const int32_t c = static_cast<int32_t>(std::lround(std::cos(angle) * kFixedOne));
    const int32_t s = static_cast<int32_t>(std::lround(std::sin(angle) * kFixedOne));
    matrix[0] = c;
    matrix[1] = s;
    matrix[2] = -s;
    matrix[3] = c;
}

// ---- Construction and the registry ----

EditArea::EditArea(const Rect& f, canvas& doc, DocWindow* owner)
    : View(f),
      view_scale(&doc.zoom),
      view_angle(&doc.view_angle),
      view_rotation(doc.view_rotation),
      window_center(&doc.window_centre),
      picture_center(&doc.picture_centre),
      window_center_offset(&doc.window_centre_offset),
      picture_center_offset(&doc.picture_centre_offset),
      view_rect(&doc.window_rect),
      edit_rect(&doc.edit_rect),
      raster_extent(&doc.raster_rect),
      visible_raster_rect(&doc.raster_view),
      raster_margin_v(&doc.raster_margin_v),
      raster_margin_h(&doc.raster_margin_h),
      scroll_unit(&doc.raster_divisor),
      document(doc) {
    window = owner;
    if (owner) sMap[owner] = this;
    const Rect bounds = owner ? owner->getBounds() : getBounds();
    *view_rect = ::Rect{static_cast<int16_t>(bounds.y), static_cast<int16_t>(bounds.x),
                        static_cast<int16_t>(bounds.y + bounds.height), static_cast<int16_t>(bounds.x + bounds.width)};
    *window_center = CFixedPoint2(((view_rect->left + view_rect->right) * kFixedOne) >> 1,
                                  ((view_rect->top + view_rect->bottom) * kFixedOne) >> 1);
    *picture_center = CFixedPoint2((document.width * kFixedOne) >> 1, (document.height * kFixedOne) >> 1);
    *view_scale = kFixedOne;
    view_rotation[0] = view_rotation[3] = kFixedOne;
    view_rotation[1] = view_rotation[2] = 0;
    set_view_transform_canvas();
}

EditArea::~EditArea() {
    auto it = sMap.find(window);
    if (it != sMap.end() && it->second == this) sMap.erase(it);
    // A destroyed area cannot stay current.
    if (sCurrent == this) sCurrent = nullptr;
}

void EditArea::SetCurrent(EditArea* area) {
    if (sCurrent) sCurrent->UnregisterAllDevicesForFingerRead();
    if (area) area->RegisterAllDevicesForFingerRead();
    sCurrent = area;
    gHost.navigator_frame_moved();
}

EditArea* EditArea::GetFromWindow(DocWindow* w) {
    auto it = sMap.find(w);
    return it == sMap.end() ? nullptr : it->second;
}

EditArea* EditArea::GetFromWindowRef(void* ref) {
    for (const auto& [w, area] : sMap)
        if (w && w->GetWindowRef() == ref) return area;
    return nullptr;
}

EditArea* EditArea::GetFromPoint(Point globalPoint) {
    for (const auto& [w, area] : sMap)
        if (w && w->containsPoint(globalPoint)) return area;
    return nullptr;
}

void EditArea::EditAreasShowScrollBars(bool show) {
    for (const auto& [w, area] : sMap)
        if (w) w->ShowScrollBars(show);
}

bool EditArea::isFullScreenMode() const { return window && window->isFullScreenMode(); }

// ---- Activation and clicks ----

void EditArea::OnActivate(bool active) { gHost.auto_painting_activate(&document, active); }
int EditArea::GetMonitorIndex() const { return gHost.primary_monitor(); }
void EditArea::move_window_real(::Rect, int, int) {}

bool EditArea::OnExitMoveSize() {
    const int monitor = gHost.colour_managed_monitor(&document);
    const bool redraw = monitor >= 0 && monitor != GetMonitorIndex();
    if (redraw) invalidate();
    UnregisterAllDevicesForFingerRead();
    RegisterAllDevicesForFingerRead();
    return redraw;
}

bool EditArea::ClickActivate(const DocEvent& event) {
    const Rect bounds = window ? window->getBounds() : getBounds();
    const bool inImage = event.window_point.x >= bounds.x && event.window_point.y >= bounds.y &&
                         event.window_point.x < bounds.x + bounds.width - kScrollBarWidth &&
                         event.window_point.y < bounds.y + bounds.height - kScrollBarWidth;
    const int tool = gHost.current_tool_id();
    if (!inImage || tool == kNoTool) return true;
    const uint32_t m = event.modifiers & kDocModifierMask;
    auto pick = [&event](bool multiColour) {
        gHost.dropper_pick(event, multiColour);
        return false;
    };
    switch (tool) {
    case kToolBrush:
        if (m == kDocOption && !gHost.brush_clone_sample() && gHost.brush_methods_category() != kMethodCategoryNoPick)
            return pick(gHost.multi_color_loading());
        return true;
    case kToolLayerAdjuster: return m == (kDocOption | kDocShift) ? pick(false) : true;
    case kToolDropper: return pick(false);
    case kToolCrop: return m == kDocOption ? pick(false) : true;
    case kToolRectangleShape:
    case kToolOvalShape:
    case kToolText:
    case kToolPaintBucket: return m == kDocCommand || m == kDocOption ? pick(false) : true;
    default: return true;
    }
}

void EditArea::ContextClick(const DocEvent& event) {
    if (gHost.brush_tracking() || gHost.tool_action_active() || gHost.feature("NoContextMenus")) return;
    gHost.hide_brush_ghost();
    gHost.show_tool_context_menu(gHost.current_tool_id(), event);
}

// ---- View transform ----

int EditArea::viewWidth() const { return view_rect->right - view_rect->left; }
int EditArea::viewHeight() const { return view_rect->bottom - view_rect->top; }

CFixedPoint2 EditArea::pictureUnderWindowCenter() const {
    int origin[2] = {0, 0};
    int originWindow[2];
    document._picture_fixed_to_window_fixed(origin, originWindow);
    int v[2] = {window_center->x - originWindow[0], window_center->y - originWindow[1]};
    int p[2];
    document._window_fixed_to_picture_fixed_vector(v, p);
    return CFixedPoint2(p[0], p[1]);
}

void EditArea::compute_raster_rect() {
    *raster_margin_h = viewWidth() * 4 / 5;
    *raster_margin_v = viewHeight() * 4 / 5;
    *raster_extent = long_rect{0, 0, kRasterProvisional, kRasterProvisional};
    long_rect box;
    document._raster_bounding_longrect(nullptr, &box);
    *raster_extent = long_rect{0, 0, (box.bottom - box.top) + 2 * *raster_margin_v,
                               (box.right - box.left) + 2 * *raster_margin_h};
    *scroll_unit = static_cast<int16_t>(std::max(raster_extent->bottom, raster_extent->right) / kScrollRange + 1);
}

void EditArea::compute_edit_rect() {
    long_rect box;
    document._raster_bounding_longrect(nullptr, &box);
    const int64_t top = int64_t{box.top} - visible_raster_rect->top;
    const int64_t left = int64_t{box.left} - visible_raster_rect->left;
    const int64_t bottom = int64_t{box.bottom} - visible_raster_rect->top;
    const int64_t right = int64_t{box.right} - visible_raster_rect->left;
    const ::Rect bounds{static_cast<int16_t>(clampPixel(top)), static_cast<int16_t>(clampPixel(left)),
                        static_cast<int16_t>(clampPixel(bottom)), static_cast<int16_t>(clampPixel(right))};
    *edit_rect = intersect(bounds, *view_rect);
    if (*view_scale >= kFixedOne || *view_angle != 0) return;
    // Zoomed out, the shown picture ends where the next picture pixel would begin.
    Point last{static_cast<int16_t>(document.height - 1), static_cast<int16_t>(document.width - 1)};
    Point lastWindow;
    document._picture_point_to_window_point(&last, &lastWindow);
    if (inPixelRange(left) && inPixelRange(right) && lastWindow.h > edit_rect->left && lastWindow.h < edit_rect->right) {
        Point beyond{static_cast<int16_t>(document.height - 1), document.width}, w;
        document._picture_point_to_window_point(&beyond, &w);
        edit_rect->right = w.h;
    }
    if (inPixelRange(top) && inPixelRange(bottom) && lastWindow.v > edit_rect->top && lastWindow.v < edit_rect->bottom) {
        Point beyond{document.height, static_cast<int16_t>(document.width - 1)}, w;
        document._picture_point_to_window_point(&beyond, &w);
        edit_rect->bottom = w.v;
    }
}

void EditArea::set_view_transform_canvas() {
    const CFixedPoint2 pictureAnchor(picture_center->x + picture_center_offset->x,
                                     picture_center->y + picture_center_offset->y);
    const CFixedPoint2 windowAnchor(window_center->x + window_center_offset->x,
                                    window_center->y + window_center_offset->y);
    document.transforms.Init(pictureAnchor, windowAnchor, *view_scale, view_rotation);
    compute_raster_rect();
    const bool offset = window_center_offset->x != 0 || window_center_offset->y != 0;
    const CFixedPoint2 centre = offset ? pictureUnderWindowCenter() : *picture_center;
    int c[2] = {centre.x, centre.y};
    long_point raster;
    document._picture_fixed_to_raster_long(c, &raster);
    const int16_t halfH = static_cast<int16_t>(viewHeight() / 2);
    const int16_t halfW = static_cast<int16_t>(viewWidth() / 2);
    long_rect& vis = *visible_raster_rect;
    vis.top = std::max(0, raster.v - halfH);
    vis.left = std::max(0, raster.h - halfW);
    vis.bottom = vis.top + viewHeight();
    vis.right = vis.left + viewWidth();
    if (vis.bottom > raster_extent->bottom) {
        const int32_t excess = vis.bottom - raster_extent->bottom;
        vis.top -= excess;
        vis.bottom -= excess;
    }
    if (vis.right > raster_extent->right) {
        const int32_t excess = vis.right - raster_extent->right;
        vis.left -= excess;
        vis.right -= excess;
    }
    compute_edit_rect();
}

void EditArea::set_view_transform() {
    set_view_transform_canvas();
    invalidate();
    gHost.inval_marquee_bits(&document);
}

void EditArea::set_view_transform_inval(bool inval) {
    set_view_transform_canvas();
    if (inval) invalidate();
}

void EditArea::move_window(int dh, int dv, bool clamp) {
    const long_rect& vis = *visible_raster_rect;
    if (clamp) {
        if (vis.left + dh < 0) dh = -vis.left;
        if (vis.right + dh > raster_extent->right) dh = raster_extent->right - vis.right;
        if (vis.top + dv < 0) dv = -vis.top;
        if (vis.bottom + dv > raster_extent->bottom) dv = raster_extent->bottom - vis.bottom;
    }
    if (dh == 0 && dv == 0) return;
    gHost.inval_marquee_bits(&document);
    if (!inScrollRange(dh) || !inScrollRange(dv)) return;
    int v[2] = {dh * kFixedOne, dv * kFixedOne};
    int p[2];
    document._window_fixed_to_picture_fixed_vector(v, p);
    const int64_t newX = ((int64_t{picture_center->x} + 32768) >> 16) + ((int64_t{p[0]} + 32768) >> 16);
    const int64_t newY = ((int64_t{picture_center->y} + 32768) >> 16) + ((int64_t{p[1]} + 32768) >> 16);
    if (!inScrollRange(static_cast<int>(std::clamp<int64_t>(newX, INT32_MIN, INT32_MAX))) ||
        !inScrollRange(static_cast<int>(std::clamp<int64_t>(newY, INT32_MIN, INT32_MAX))))
        return;
    picture_center->x += p[0];
    picture_center->y += p[1];
    const bool wholeView = gHost.has_floating_selection(&document) || gHost.perspective_grid_shown() ||
                           (gHost.current_tool_id() == kToolPerspectiveGuides && gHost.perspective_guides_visible(&document));
    ::Rect keep = wholeView ? *view_rect : *edit_rect;
    set_view_transform_canvas();
    if (-viewHeight() < dv && dv < viewHeight() && -viewWidth() < dh && dh < viewWidth()) {
        const ::Rect grown{static_cast<int16_t>(edit_rect->top - 1), static_cast<int16_t>(edit_rect->left - 1),
                           static_cast<int16_t>(edit_rect->bottom + 1), static_cast<int16_t>(edit_rect->right + 1)};
        move_window_real(unite(keep, grown), dh, dv);
    } else {
        invalidate(Rect{view_rect->left, view_rect->top, viewWidth(), viewHeight()});
    }
    gHost.navigator_frame_moved();
}

void EditArea::MoveViewport(int dx, int dy) {
    move_window(-dx * *scroll_unit, -dy * *scroll_unit, true);
    g_bItsJustAPaint = true;
    gHost.draw_picture(&document);
    g_bItsJustAPaint = false;
}

const std::vector<int32_t>& EditArea::GetSnapToScaleFactors() {
    if (snapTable.empty()) snapTable.assign(std::begin(kSnapToScaleFactors), std::end(kSnapToScaleFactors));
    return snapTable;
}

int32_t EditArea::GetNewScaleFactor(bool up) {
    const std::vector<int32_t>& table = GetSnapToScaleFactors();
    const int32_t c = *view_scale;
    if (up) {
        for (int32_t v : table)
            if (v > c + kScaleTolerance) return std::min(v, kMaxViewScale);
        return std::min(c, kMaxViewScale);
    }
    for (auto it = table.rbegin(); it != table.rend(); ++it)
        if (*it < c - kScaleTolerance) return std::max(*it, kMinViewScale);
    return std::max(c, kMinViewScale);
}

void EditArea::PanZoomRotate(double cx, double cy, double dx, double dy, double scale, double angle) {
    gHost.use_optimized_display(false);
    RotationFromAngle(angle, view_angle, view_rotation);
    int g[2] = {toFixed(cx), toFixed(cy)};
    *window_center_offset = CFixedPoint2(g[0] - window_center->x, g[1] - window_center->y);
    int under[2];
    document._window_fixed_to_picture_fixed(g, under);
    *picture_center_offset = CFixedPoint2(under[0] - picture_center->x, under[1] - picture_center->y);
    int pan[2] = {toFixed(dx), toFixed(dy)};
    int panPicture[2];
    document._window_fixed_to_picture_fixed_vector(pan, panPicture);
    picture_center->x += panPicture[0];
    picture_center->y += panPicture[1];
    const double s = std::clamp(scale * kFixedOne + 0.5, double{kMinViewScale}, double{kMaxViewScale});
    *view_scale = static_cast<int32_t>(s);
    set_view_transform_canvas();
    invalidate();
    gHost.inval_marquee_bits(&document);
    pivot_offsets_active = true;
}

void EditArea::ResetCenterOffset() {
    if (!pivot_offsets_active) return;
    *picture_center = pictureUnderWindowCenter();
    *window_center_offset = CFixedPoint2(0, 0);
    *picture_center_offset = CFixedPoint2(0, 0);
    gHost.update_after_gesture(this);
    pivot_offsets_active = false;
}

// ---- Conversions ----

void EditArea::window_point_to_picture_point(Point* in, Point* out) const { document._window_point_to_picture_point(in, out); }
void EditArea::window_point_to_picture_fixed(Point* in, int* out) const { document._window_point_to_picture_fixed(in, out); }
void EditArea::window_fixed_to_picture_fixed(int* in, int* out) const { document._window_fixed_to_picture_fixed(in, out); }

namespace {

// How far, in either axis, a 16.16 point may lie from the transform's source origin for the
// view's 32-bit conversion of it to stay exact: no difference, product sum or result leaves the
// 32-bit range. Within it the conversion equals the wide form the pixel conversion uses, so the
// pixel follows from the 16.16 result. Taken in whole numbers on the magnitudes, with a margin
// far above the rounding of the double products; -1 where no point is safe.
int64_t exactReachOfTransform(const COffsetAffine2D& m) {
    constexpr int64_t kLimit = 0x7FFFFFFF - 4096;
    const auto magnitude = [](int64_t v) { return v < 0 ? -v : v; };
    // ((|p| + |q|) r >> 16) + |dest| < kLimit for the largest r.
    const auto axis = [&](int32_t p, int32_t q, int32_t dest) -> int64_t {
        const int64_t room = kLimit - magnitude(dest);
        const int64_t sum = magnitude(p) + magnitude(q);
        if (room <= 0) return -1;
        return sum == 0 ? kLimit : std::min(kLimit, ((room << 16) - 1) / sum);
    };
    return std::min(axis(m.a, m.c, m.destX), axis(m.b, m.d, m.destY));
}

}  // namespace

[[gnu::hot]] void EditArea::window_point_to_picture_both(Point in, int fixed[2], Point* pixel) const {
    const COffsetAffine2D& m = document.transforms.to_picture;
    const CFixedPoint2 f(static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(in.h)) << 16),
                         static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(in.v)) << 16));
    CFixedPoint2 p;
    m.Transform(f, p);
    fixed[0] = p.x;
    fixed[1] = p.y;
    if (std::memcmp(&m, &exactReachOf, sizeof m) != 0) {
        exactReachOf = m;
        exactReach = exactReachOfTransform(m);
    }
    const int64_t u = int64_t{f.x} - m.srcX, w = int64_t{f.y} - m.srcY;
    if (std::max(u < 0 ? -u : u, w < 0 ? -w : w) <= exactReach) *pixel = Point{fixed_to_pixel(p.y), fixed_to_pixel(p.x)};
    else document._window_point_to_picture_point(&in, pixel);
}
void EditArea::window_fixed_to_picture_fixed_vector(int* in, int* out) const {
    document._window_fixed_to_picture_fixed_vector(in, out);
}
void EditArea::picture_point_to_window_point(Point* in, Point* out) const { document._picture_point_to_window_point(in, out); }
void EditArea::picture_point_to_window_fixed(Point* in, int* out) const { document._picture_point_to_window_fixed(in, out); }
void EditArea::picture_fixed_to_window_point(int* in, Point* out) const { document._picture_fixed_to_window_point(in, out); }
void EditArea::picture_fixed_to_window_fixed(int* in, int* out) const { document._picture_fixed_to_window_fixed(in, out); }
void EditArea::picture_rect_to_window_rect(::Rect* in, ::Rect* out) const { document._picture_rect_to_window_rect(in, out); }
void EditArea::picture_rect_to_window_rect4(::Rect* in, int* out) const { document._picture_rect_to_window_rect4(in, out); }
void EditArea::window_rect_to_picture_rect(::Rect* in, ::Rect* out) const { document._window_rect_to_picture_rect(in, out); }

bool EditArea::screen_bounding_rect(::Rect* in, ::Rect* out) const {
    document._screen_bounding_rect(in, out);
    return out->top < out->bottom && out->left < out->right;
}

void EditArea::picture_to_window_pair(short* h, short* v) const { document._picture_to_window_pair(h, v); }
void EditArea::picture_fixed_to_raster_long(int* in, long_point* out) const { document._picture_fixed_to_raster_long(in, out); }
void EditArea::raster_bounding_longrect(::Rect* in, long_rect* out) const { document._raster_bounding_longrect(in, out); }
int EditArea::one_pixel() const { return document._one_pixel(); }
int EditArea::at_least_one_pixel() const { return document._at_least_one_pixel(); }

// The document reaches its window's edit area through these.
void InstallViewIntoDocument() {
    LayerHost host = GetLayerHost();
    host.window_edit_area = [](DocWindow* w) { return EditArea::GetFromWindow(w); };
    host.edit_area_invalidate = [](EditArea* area) { area->invalidate(); };
    host.edit_area_invalidate_rect = [](EditArea* area, int x, int y, int w, int h) {
        area->invalidate(View::Rect{x, y, w, h});
    };
    host.snap_point_to_grid = [](int32_t* point) { ::snap_point_to_grid(point); };
    host.edit_area_update_title = [](EditArea* area) { area->UpdateWindowTitle(); };
    SetLayerHost(host);
}

}  // namespace Vimbo::Tessary::Document
