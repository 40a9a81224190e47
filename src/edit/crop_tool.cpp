// The crop tool's model. A press classifies the pointer against the rectangle: a handle fixes
// the opposite corner (and, for an edge, the other dimension), inside starts a move (or crops on
// a double click), away starts a new rectangle. Drags reshape it; Crop is a Canvas Size with the
// margins that cut to it.
#include "edit/crop_tool.h"

#include <algorithm>
#include <memory>
#include <new>

#include "binding/data_source.h"
#include "core/qd_point.h"
#include "document/document_host.h"
#include "document/items.h"
#include "document/marquee.h"
#include "document/selection.h"
#include "document/selection_drag.h"
#include "document/selection_host.h"
#include "edit/canvas_size.h"
#include "host/door_ledger.h"

double crop_ratio_width = 1.0;
double crop_ratio_height = 1.0;
double crop_aspect_ratio = 1.0;
bool use_crop_aspect_ratio = false;

namespace {

CropToolHost gCropHost;

constexpr short kCropMovieAlert = 586;
constexpr int kCropPlainCursor = 2;
constexpr int kCropFirstDragOffset = 100;
constexpr int kCropAnimationTicks = 4;
constexpr int kCropPhases = 7;
constexpr int kCropFixedShift = 16;
constexpr int32_t kCropFixedOne = 1 << kCropFixedShift;
constexpr double kCropFixedRound = 0.5;

enum : int { kHitAway = 0, kHitTopLeft, kHitTop, kHitTopRight, kHitRight, kHitBottomRight, kHitBottom, kHitBottomLeft, kHitLeft, kHitInside };

// The drag in progress.
struct CropDrag {
    Point anchor{0, 0};
    int32_t fixed_width = 0, fixed_height = 0;
    bool freehand_mode = false;
    uint32_t previous_down_time = 0;
    Point last{0, 0}, current{0, 0};
    uint32_t last_marquee_ticks = 0;
    Rect old_marquee{0, 0, 0, 0};
};
CropDrag gDrag;

int16_t crop_short(int v) { return static_cast<int16_t>(v); }
bool is_zero(const Rect& r) { return r.top == 0 && r.left == 0 && r.bottom == 0 && r.right == 0; }
Rect grown_by(Rect r, int n) { return Rect{crop_short(r.top - n), crop_short(r.left - n), crop_short(r.bottom + n), crop_short(r.right + n)}; }
Rect crop_united(const Rect& a, const Rect& b) {
    return Rect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom), std::max(a.right, b.right)};
}

Vimbo::Tessary::DataBinding::DataSource<bool>& active_source() {
    static auto* source = new Vimbo::Tessary::DataBinding::DataSource<bool>(kCropRectangleActiveSource, false);
    return *source;
}

int32_t to_fixed(double v) { return static_cast<int32_t>(v * kCropFixedOne + kCropFixedRound); }

void to_picture_fixed(canvas* doc, Point window, int32_t* x, int32_t* y) {
    if (gCropHost.window_to_picture) {
        gCropHost.window_to_picture(doc, window, x, y);
        return;
    }
    *x = int32_t{window.h} << kCropFixedShift;
    *y = int32_t{window.v} << kCropFixedShift;
}

Point crop_picture_point(canvas* doc, Point window) {
    if (gCropHost.snapped_picture_point) return gCropHost.snapped_picture_point(doc, window);
    int32_t x = 0, y = 0;
    to_picture_fixed(doc, window, &x, &y);
    return Point{crop_short(y >> kCropFixedShift), crop_short(x >> kCropFixedShift)};
}

// The tolerance in 16.16 picture units: screen pixels times the picture size of one.
int32_t picture_tolerance(const canvas* doc, float screen) {
    const double per_screen = doc->zoom > 0 ? static_cast<double>(kCropFixedOne) / doc->zoom : 1.0;
    return static_cast<int32_t>(screen * per_screen * kCropFixedOne);
}

bool movie_refused(canvas* doc) {
    if (!gCropHost.is_movie(doc)) return false;
    GetDocumentHost().stop_alert(kCropMovieAlert);
    return true;
}

void clear_front_rectangle() {
    if (crop_info* front = crop_info_of(canvas::main_buffer)) front->crop = Rect{0, 0, 0, 0};
    GetSelectionHost().update_selection_rect_info(Rect{0, 0, 0, 0}, false);
}

void refresh_outline(canvas* doc, crop_info* ci) {
    ci->shown = 1;
    gCropHost.invalidate_overlay(doc, grown_by(crop_united(ci->window, gDrag.old_marquee), 1));
    gDrag.old_marquee = ci->window;
}

void clamp_point(Point& p, const canvas* doc, int pw) {
    p.h = crop_short(std::clamp<int>(p.h, 0, std::max(0, doc->width - pw)));
    p.v = crop_short(std::clamp<int>(p.v, 0, std::max(0, doc->height - pw)));
}

// The drag's new rectangle from the anchor towards D, before the end block and the clamp.
Rect dragged_rect(canvas* doc, const crop_info* ci, Point a, Point d, Point old_point, uint16_t modifiers, int pw) {
    const Rect bounds{0, 0, doc->height, doc->width};
    Rect r{0, 0, 0, 0};
    if (modifiers & kCropShiftModifier) {
        constrain_rect(&a, &d, &r, &bounds, crop_short(pw), 1.0, false);
    } else if (gDrag.freehand_mode) {
        r = ci->crop;
        offset_rect(&r, crop_short(d.h - old_point.h), crop_short(d.v - old_point.v));
    } else if (use_crop_aspect_ratio) {
        constrain_rect(&a, &d, &r, &bounds, crop_short(pw), crop_aspect_ratio, false);
    } else {
        if (gDrag.fixed_width) d.h = crop_short(a.h + gDrag.fixed_width - 1);
        if (gDrag.fixed_height) d.v = crop_short(a.v + gDrag.fixed_height - 1);
        r = Rect{std::min(a.v, d.v), std::min(a.h, d.h), std::max(a.v, d.v), std::max(a.h, d.h)};
    }
    return r;
}

void set_ratio() { crop_aspect_ratio = crop_ratio_height == 0.0 ? 1.0 : crop_ratio_width / crop_ratio_height; }

}  // namespace

void SetCropToolHost(const CropToolHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetCropToolHost");
    gCropHost = host;
}
const CropToolHost& GetCropToolHost() { return gCropHost; }

int crop_hit_test(const Rect& c, int32_t x, int32_t y, int32_t t) {
    if (c.left == c.right || c.top == c.bottom) return kHitAway;
    const int32_t left = int32_t{c.left} << kCropFixedShift, right = int32_t{c.right} << kCropFixedShift;
    const int32_t top = int32_t{c.top} << kCropFixedShift, bottom = int32_t{c.bottom} << kCropFixedShift;
    if (x < left - t || x >= right + t || y < top - t || y >= bottom + t) return kHitAway;
    if (x >= left + t && x < right - t && y >= top + t && y < bottom - t) return kHitInside;
    const bool near_top = y < top + t, near_bottom = y >= bottom - t;
    if (x < left + t) return near_top ? kHitTopLeft : near_bottom ? kHitBottomLeft : kHitLeft;
    if (x >= right - t) return near_top ? kHitTopRight : near_bottom ? kHitBottomRight : kHitRight;
    return near_top ? kHitTop : kHitBottom;
}

crop_info* create_crop_info(canvas* doc) {
    if (!doc) return nullptr;
    destroy_crop_info(doc);
    doc->crop_info = new (std::nothrow) crop_info();
    return static_cast<crop_info*>(doc->crop_info);
}

void destroy_crop_info(canvas* doc) {
    if (!doc || !doc->crop_info) return;
    delete static_cast<crop_info*>(doc->crop_info);
    doc->crop_info = nullptr;
}

crop_info* crop_info_of(canvas* doc) {
    if (!doc) return nullptr;
    if (!doc->crop_info) return create_crop_info(doc);
    return static_cast<crop_info*>(doc->crop_info);
}

void update_crop_info() {
    gCropHost.report(kCategoryCropRatioWidth, to_fixed(crop_ratio_width), false);
    gCropHost.report(kCategoryCropRatioHeight, to_fixed(crop_ratio_height), false);
    gCropHost.report(kCategoryCropAspectRatio, use_crop_aspect_ratio ? 1 : 0, false);
    crop_info* ci = crop_info_of(canvas::main_buffer);
    if (!ci) {
        active_source().setValue(false, nullptr);
        return;
    }
    const Rect& r = ci->crop;
    gCropHost.report(kCategoryCropRectWidth, r.right - r.left, false);
    gCropHost.report(kCategoryCropRectHeight, r.bottom - r.top, false);
    gCropHost.report(kCategoryCropRectLeft, r.left, false);
    gCropHost.report(kCategoryCropRectTop, r.top, false);
    gCropHost.report(kCategoryCropRectRight, r.left < r.right ? r.right : 0, false);
    gCropHost.report(kCategoryCropRectBottom, r.top < r.bottom ? r.bottom : 0, false);
    GetSelectionHost().update_selection_rect_info(r, false);
    active_source().setValue(r.left < r.right && r.top < r.bottom, nullptr);
}

void toggle_crop_aspect_ratio(bool on) {
    use_crop_aspect_ratio = on;
    gCropHost.report(kCategoryCropAspectRatio, on ? 1 : 0, false);
}

void set_crop_ratio_width(int32_t fixed) {
    crop_ratio_width = fixed / static_cast<double>(kCropFixedOne);
    set_ratio();
    gCropHost.report(kCategoryCropRatioWidth, to_fixed(crop_ratio_width), false);
}

void set_crop_ratio_height(int32_t fixed) {
    crop_ratio_height = fixed / static_cast<double>(kCropFixedOne);
    set_ratio();
    gCropHost.report(kCategoryCropRatioHeight, to_fixed(crop_ratio_height), false);
}

void reset_crop_ratio() {
    crop_ratio_width = crop_ratio_height = crop_aspect_ratio = 1.0;
    use_crop_aspect_ratio = false;
    gCropHost.report(kCategoryCropRatioHeight, kCropFixedOne, false);
    gCropHost.report(kCategoryCropRatioWidth, kCropFixedOne, false);
    gCropHost.report(kCategoryCropAspectRatio, 0, false);
}

bool crop_tool_mouse_down(const CropEvent& e, float tolerance) {
    canvas* doc = e.doc;
    if (!doc || movie_refused(doc)) return true;
    gDrag.freehand_mode = false;
    gDrag.fixed_width = gDrag.fixed_height = 0;
    do_selection_none(doc);
    GetSelectionHost().deselect_floater(doc, false);
    crop_info* ci = crop_info_of(doc);
    if (!ci) return true;
    gDrag.current = e.window;
    gDrag.last = Point{e.window.v, crop_short(e.window.h + kCropFirstDragOffset)};
    const Point press = crop_picture_point(doc, e.window);
    ci->window = gCropHost.window_rect(doc, ci->crop);
    int32_t x = 0, y = 0;
    to_picture_fixed(doc, e.window, &x, &y);
    const Rect& c = ci->crop;
    const int16_t last_row = crop_short(c.bottom - 1), last_column = crop_short(c.right - 1);
    switch (crop_hit_test(c, x, y, picture_tolerance(doc, tolerance))) {
    case kHitTopLeft: gDrag.anchor = Point{last_row, last_column}; return false;
    case kHitTop: gDrag.anchor = Point{last_row, c.left}, gDrag.fixed_width = c.right - c.left; return false;
    case kHitTopRight: gDrag.anchor = Point{last_row, c.left}; return false;
    case kHitRight: gDrag.anchor = Point{c.top, c.left}, gDrag.fixed_height = c.bottom - c.top; return false;
    case kHitBottomRight: gDrag.anchor = Point{c.top, c.left}; return false;
    case kHitBottom: gDrag.anchor = Point{c.top, c.left}, gDrag.fixed_width = c.right - c.left; return false;
    case kHitBottomLeft: gDrag.anchor = Point{c.top, last_column}; return false;
    case kHitLeft: gDrag.anchor = Point{c.top, last_column}, gDrag.fixed_height = c.bottom - c.top; return false;
    case kHitInside:
        if (e.ticks - gDrag.previous_down_time < gCropHost.double_click_ticks()) {
            canvas_size(MarginsFrom::Given, crop_short(-c.top), crop_short(-c.left), crop_short(c.bottom - doc->height),
                        crop_short(c.right - doc->width), LayerRole::SetAside);
            clear_front_rectangle();
            return true;
        }
        gDrag.previous_down_time = e.ticks;
        gDrag.last = gDrag.current;
        gDrag.anchor = Point{0, 0};
        gDrag.freehand_mode = true;
        return false;
    default:
        gDrag.anchor = press;
        clear_front_rectangle();
        ci->window = gCropHost.window_rect(doc, ci->crop);
        gDrag.last = gDrag.current;
        return false;
    }
}

bool crop_tool_mouse_move(const CropEvent& e) {
    canvas* doc = e.doc;
    if (!doc || movie_refused(doc)) return true;
    crop_info* ci = crop_info_of(doc);
    if (!ci) return true;
    gDrag.current = e.window;
    Point now = crop_picture_point(doc, gDrag.current), before = crop_picture_point(doc, gDrag.last);
    const int pw = screen_pixel_picture_width(doc);
    clamp_point(now, doc, pw);
    clamp_point(before, doc, pw);
    if (now.h == before.h && now.v == before.v) {
        refresh_outline(doc, ci);
        return false;
    }
    Point anchor = gDrag.anchor;
    clamp_point(anchor, doc, pw);
    Rect r = dragged_rect(doc, ci, anchor, now, before, e.modifiers, pw);
    if (!gDrag.freehand_mode) {
        r.right = crop_short(r.right + pw);
        r.bottom = crop_short(r.bottom + pw);
    }
    r = Rect{std::max<int16_t>(r.top, 0), std::max<int16_t>(r.left, 0), std::min(r.bottom, doc->height), std::min(r.right, doc->width)};
    ci->crop = r;
    ci->window = gCropHost.window_rect(doc, r);
    refresh_outline(doc, ci);
    gDrag.last = gDrag.current;
    gCropHost.report(kCategoryCropRectWidth, r.right - r.left, true);
    gCropHost.report(kCategoryCropRectHeight, r.bottom - r.top, true);
    gCropHost.report(kCategoryCropRectLeft, r.left, true);
    gCropHost.report(kCategoryCropRectTop, r.top, true);
    gCropHost.report(kCategoryCropRectRight, r.right, true);
    gCropHost.report(kCategoryCropRectBottom, r.bottom, true);
    GetSelectionHost().update_selection_rect_info(r, true);
    return false;
}

bool crop_tool_mouse_up(const CropEvent& e) {
    if (!e.doc || movie_refused(e.doc)) return true;
    gDrag.freehand_mode = false;
    update_crop_info();
    return false;
}

bool crop_tool_mouse_event(const CropEvent& e, CropPhase phase, float tolerance) {
    switch (phase) {
    case CropPhase::Press: return crop_tool_mouse_down(e, tolerance);
    case CropPhase::Drag: return crop_tool_mouse_move(e);
    case CropPhase::Release: return crop_tool_mouse_up(e);
    }
    return false;
}

void animate_crop(canvas* doc, uint32_t ticks) {
    crop_info* ci = crop_info_of(doc);
    if (!ci) return;
    if (gDrag.last_marquee_ticks != 0 && ticks - gDrag.last_marquee_ticks < kCropAnimationTicks) return;
    if (is_zero(ci->crop)) return;
    gDrag.last_marquee_ticks = ticks;
    tick_org = static_cast<int16_t>((tick_org + 1) & kCropPhases);
    refresh_outline(doc, ci);
}

void remove_crop_rect(canvas* doc) {
    crop_info* ci = crop_info_of(doc);
    if (!ci || !ci->shown || is_zero(ci->crop)) return;
    ci->shown = 0;
    gCropHost.invalidate_window(doc, grown_by(ci->window, 2));
}

namespace {

// The steps Crop and Cancel Crop share; null when the command stops.
crop_info* prepare_crop(canvas* doc) {
    if (!doc || movie_refused(doc)) return nullptr;
    do_selection_none(doc);
    GetSelectionHost().deselect_floater(doc, false);
    crop_info* ci = crop_info_of(doc);
    if (!ci) return nullptr;
    gCropHost.set_cursor(kCropPlainCursor);
    ci->window = gCropHost.window_rect(doc, ci->crop);
    if (ci->shown && !is_zero(ci->crop)) {
        ci->shown = 0;
        gCropHost.invalidate_window(doc, grown_by(ci->window, 2));
    }
    return ci;
}

}  // namespace

void crop(canvas* doc) {
    crop_info* ci = prepare_crop(doc);
    if (!ci) return;
    const Rect c = ci->crop;
    canvas_size(MarginsFrom::Given, crop_short(-c.top), crop_short(-c.left), crop_short(c.bottom - doc->height),
                crop_short(c.right - doc->width), LayerRole::SetAside);
    clear_front_rectangle();
    update_crop_info();
}

void crop_tool_cancel(canvas* doc) {
    crop_info* ci = prepare_crop(doc);
    if (!ci) return;
    clear_front_rectangle();
    ci->window = gCropHost.window_rect(doc, ci->crop);
    ci->shown = 0;
    gCropHost.invalidate_overlay(doc, gDrag.old_marquee);
    update_crop_info();
}
