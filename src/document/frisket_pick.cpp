#include "document/frisket_pick.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/fixed_point.h"
#include "document/draw_mode.h"
#include "document/frisket.h"
#include "document/frisket_bezier.h"
#include "document/frisket_list.h"
#include "document/frisket_transform.h"
#include "document/items.h"
#include "document/selection.h"
#include "document/selection_trace.h"
#include "document/undo.h"
#include "document/undo_host.h"
#include "host/door_ledger.h"
#include "platform/utility_strings.h"
#include "raster/picture_database.h"

namespace {

FrisketPickHost g_host;
constexpr int kHotSpotOffset = 3, kHotSpotSize = 7, kHotSpots = 8;
constexpr int32_t kOne = 0x10000, kHalf = 0x8000;
constexpr short kMoveUndoCode = 240, kRotateUndoCode = 248, kScaleUndoCode = 249, kSkewUndoCode = 250;
constexpr short kMaskMoveUndoCode = 249;
constexpr int kPickTolerancePixels = 2;
constexpr short kClockwise = 0;
constexpr int32_t kTwoPi = 411776;

// Cursors of the operations.
enum : int {
    kNoCursor = -1,
    kCursorMove = 216,
    kCursorRotate = 217,
    kCursorSkewHorizontal = 123,
    kCursorSkewVertical = 122,
    kCursorPick = 407,
    kCursorPickExtend = 408,
    kCursorDuplicate = 402,
};
// Scale cursors by hot spot.
constexpr int kScaleCursors[kHotSpots] = {117, 118, 120, 119, 121, 118, 116, 119};

int32_t fixed_ratio(double num, double den) { return static_cast<int32_t>(std::trunc(num / den * kOne)); }
bool any_rendered_selected(canvas* doc) {
    bool found = false;
    trav_q(&doc->friskets, [&](frisket* f) -> frisket* {
        if (f->flags & kFrisketRendered) found = true;
        return nullptr;
    }, false, false);
    return found;
}

// After paths changed: their groups' bounds, the mask when a rendered one moved, the list.
void paths_changed(canvas* doc, bool rerender) {
    for (queue* q = doc->friskets.next; q != &doc->friskets; q = q->next)
        if (frisket::FromQueue(q)->is_group) frisket_bounds(frisket::FromQueue(q));
    trav_q(&doc->friskets, [](frisket* f) -> frisket* {
        inval_frisket(f);
        return nullptr;
    }, false, false);
    if (rerender) change_friskets(doc);
    fri_reset(true);
}

void apply_to_selected(canvas* doc, frisket_path_proc proc) {
    trav_q(&doc->friskets, [proc](frisket* f) -> frisket* {
        proc(f);
        return nullptr;
    }, false, false);
}

}  // namespace

void SetFrisketPickHost(const FrisketPickHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetFrisketPickHost");
    g_host = host;
}
const FrisketPickHost& GetFrisketPickHost() { return g_host; }

// ---- Hot spots ----

bool frisket_hotspots_shown = false;

int GetFrisketHotSpotOffset() { return kHotSpotOffset; }
int GetFrisketHotSpotSize() { return kHotSpotSize; }

void frisket_hotspot_point(const int32_t* b, int which, int32_t* out) {
    const int32_t mx = (b[0] + b[2]) / 2, my = (b[1] + b[3]) / 2;
    const int32_t xs[kHotSpots] = {b[0], b[0], b[0], mx, b[2], b[2], b[2], mx};
    const int32_t ys[kHotSpots] = {b[1], my, b[3], b[3], b[3], my, b[1], b[1]};
    out[0] = xs[which & 7];
    out[1] = ys[which & 7];
}

bool pt_in_hotspot(int32_t p, const int32_t* pt, const int32_t* spot) {
    const int64_t lo = -int64_t{kHotSpotOffset} * p, hi = int64_t{kHotSpotSize - kHotSpotOffset} * p;
    return pt[0] >= spot[0] + lo && pt[0] < spot[0] + hi && pt[1] >= spot[1] + lo && pt[1] < spot[1] + hi;
}

bool rt_frisket_hotspots_queue(int32_t one_pixel, const int32_t* pt, queue* list, short* which, bool all) {
    for (queue* q = list->prev; q != list; q = q->prev) {
        frisket* f = frisket::FromQueue(q);
        const bool open_group = f->is_group && f->is_open;
        if (!all && !(f->flags & kFrisketSelected) && !open_group) continue;
        if (open_group) {
            if (rt_frisket_hotspots_queue(one_pixel, pt, &f->sub_paths, which, all)) return true;
            continue;
        }
        for (short i = 0; i < kHotSpots; ++i) {
            int32_t spot[2];
            frisket_hotspot_point(f->bounds, i, spot);
            if (pt_in_hotspot(one_pixel, pt, spot)) {
                *which = i;
                return true;
            }
        }
    }
    return false;
}

bool rt_frisket_hotspots(canvas* doc, int32_t one_pixel, const int32_t* pt, short* which) {
    if (!doc || emptyqueue(&doc->friskets)) return false;
    return rt_frisket_hotspots_queue(one_pixel, pt, &doc->friskets, which, false);
}

void set_frisket_hotspot_display(canvas* doc, bool show) {
    if (frisket_hotspots_shown == show) return;
    frisket_hotspots_shown = show;
    g_host.hotspots_changed(doc);
}

// ---- The nearest outline ----

int32_t paf_loc[2] = {0, 0};
frisket *paf_f = nullptr, *paf_topf = nullptr;
int32_t paf_mindist = 0;
double paf_dmindist = 0;
int32_t paf_left = 0, paf_top = 0, paf_right = 0, paf_bottom = 0;
int32_t* paf_pmindist = nullptr;
frisket** paf_ptop_frisket = nullptr;
frisket** paf_pfrisket = nullptr;
short* paf_ppoint_no = nullptr;
int32_t* paf_pedge_fraction = nullptr;
int32_t rpf_pt[2] = {0, 0};
frisket* rpf_frisket = nullptr;

namespace {
// The count of the path being searched (the point after the last is point 0).
int paf_count = 0;

void paf_box() {
    paf_left = paf_loc[0] - paf_mindist, paf_right = paf_loc[0] + paf_mindist;
    paf_top = paf_loc[1] - paf_mindist, paf_bottom = paf_loc[1] + paf_mindist;
}
}  // namespace

void paf_segment_proc(int* a, int* b, short j) {
    if ((a[0] < paf_left && b[0] < paf_left) || (a[0] > paf_right && b[0] > paf_right) ||
        (a[1] < paf_top && b[1] < paf_top) || (a[1] > paf_bottom && b[1] > paf_bottom))
        return;
    const double sx = (b[0] - a[0]) / double(kOne), sy = (b[1] - a[1]) / double(kOne);
    const double qx = (paf_loc[0] - a[0]) / double(kOne), qy = (paf_loc[1] - a[1]) / double(kOne);
    double distance;
    short point = j;
    int32_t fraction = 0;
    const double along = sx * qx + sy * qy;
    if (along <= 0) {
        distance = std::hypot(qx, qy);
    } else if (const double rx = (paf_loc[0] - b[0]) / double(kOne), ry = (paf_loc[1] - b[1]) / double(kOne);
               sx * rx + sy * ry >= 0) {
        distance = std::hypot(rx, ry);
        point = static_cast<short>(j + 1 == paf_count ? 0 : j + 1);
    } else {
        const double s2 = sx * sx + sy * sy;
        distance = std::abs(sx * qy - sy * qx) / std::sqrt(s2);
        fraction = static_cast<int32_t>(std::trunc(0.5 + along / s2 * kOne));
    }
    if (!(distance < paf_dmindist)) return;
    paf_dmindist = distance;
    paf_mindist = static_cast<int32_t>(std::trunc(distance * kOne + 0.5));
    if (paf_pmindist) *paf_pmindist = paf_mindist;
    paf_box();
    if (paf_ppoint_no) *paf_ppoint_no = point;
    if (paf_pedge_fraction) *paf_pedge_fraction = fraction;
    if (paf_ptop_frisket) *paf_ptop_frisket = paf_topf;
    if (paf_pfrisket) *paf_pfrisket = paf_f;
}

void pick_a_frisket(int* pt, int* mindist, frisket* top, frisket* f, frisket** top_out, frisket** f_out, short* point_no,
                    int* edge_fraction) {
    if (!f) return;
    if (f->is_group && f->is_open) {
        for (queue* q = f->sub_paths.next; q != &f->sub_paths; q = q->next)
            pick_a_frisket(pt, mindist, frisket::FromQueue(q), frisket::FromQueue(q), top_out, f_out, point_no, edge_fraction);
        return;
    }
    paf_loc[0] = pt[0], paf_loc[1] = pt[1];
    paf_f = f, paf_topf = top;
    paf_mindist = *mindist;
    paf_dmindist = *mindist / double(kOne);
    paf_pmindist = mindist, paf_ptop_frisket = top_out, paf_pfrisket = f_out;
    paf_ppoint_no = point_no, paf_pedge_fraction = edge_fraction;
    paf_box();
    if (!f->is_group && (f->flags & kFrisketControlPoints) && f->control_point_count > 0) {
        paf_count = f->control_point_count;
        bezier_segments(f, paf_segment_proc);
    } else if (f->point_count > 0 && static_cast<int>(f->points.size()) > f->point_count) {
        paf_count = f->point_count;
        for (short i = 0; i < f->point_count; ++i) {
            int a[2] = {f->points[static_cast<size_t>(i)].x, f->points[static_cast<size_t>(i)].y};
            int b[2] = {f->points[static_cast<size_t>(i + 1)].x, f->points[static_cast<size_t>(i + 1)].y};
            paf_segment_proc(a, b, i);
        }
    }
    for (queue* q = f->sub_paths.next; q != &f->sub_paths; q = q->next)
        pick_a_frisket(pt, mindist, top, frisket::FromQueue(q), top_out, f_out, point_no, edge_fraction);
}

// ---- The inside search ----

int16_t rpf_proc(frisket* f, int16_t, int16_t) {
    if (f->is_group && f->is_open) return 1;
    const int32_t* b = f->bounds;
    if (rpf_pt[0] < b[0] || rpf_pt[0] > b[2] || rpf_pt[1] < b[1] || rpf_pt[1] > b[3]) return 1;
    if (!pt_in_frisket(rpf_pt, f)) return 1;
    rpf_frisket = f;
    return 0;
}

frisket* rt_pick_frisket(canvas* doc, const int32_t* pt, bool* selected) {
    rpf_frisket = nullptr;
    if (!doc) return nullptr;
    rpf_pt[0] = pt[0], rpf_pt[1] = pt[1];
    fri_list_traverse_init();
    fri_list_traverse(doc, rpf_proc, 1);
    fri_list_traverse_term();
    if (rpf_frisket && selected) *selected = (rpf_frisket->flags & kFrisketSelected) != 0;
    return rpf_frisket;
}

frisket* frisket_under_point(canvas* doc, const int32_t* pt, int32_t tolerance, bool* selected) {
    if (!doc || emptyqueue(&doc->friskets)) return nullptr;
    int mindist = tolerance;
    frisket *top = nullptr, *found = nullptr;
    short point_no = 0;
    int fraction = 0;
    int p[2] = {pt[0], pt[1]};
    for (queue* q = doc->friskets.next; q != &doc->friskets; q = q->next)
        pick_a_frisket(p, &mindist, frisket::FromQueue(q), frisket::FromQueue(q), &top, &found, &point_no, &fraction);
    if (top) {
        if (selected) *selected = (top->flags & kFrisketSelected) != 0;
        return top;
    }
    return rt_pick_frisket(doc, pt, selected);
}

void pickstart(canvas* doc, bool extend) {
    pick_shift = extend;
    if (extend) return;
    set_frisket_hotspot_display(doc, false);
    deselect_all_friskets();
    fri_reset(true);
}

void pick_friskets_within_open_groups(int* rect, frisket* f) {
    if (f->is_group && f->is_open) {
        for (queue* q = f->sub_paths.next; q != &f->sub_paths; q = q->next) pick_friskets_within_open_groups(rect, frisket::FromQueue(q));
        return;
    }
    const int32_t* b = f->bounds;
    const bool outside = b[2] < rect[0] || b[0] > rect[2] || b[3] < rect[1] || b[1] > rect[3];
    if (!outside) selfrisket(f);
}

// ---- The press ----

namespace {

bool inside_selection(canvas* doc, const int32_t* pt) {
    const int x = pt[0] >> 16, y = pt[1] >> 16;
    if (!is_selection(doc) || x < 0 || y < 0 || x >= doc->width || y >= doc->height || !doc->pd.valid()) return false;
    return (doc->pd->GetPixel(static_cast<short>(y), static_cast<short>(x)) >> 24) != 0xFF;
}

int hotspot_operation(canvas* doc, short which, uint32_t modifiers, int* cursor) {
    if (!(modifiers & kPickCommand)) {
        *cursor = kScaleCursors[which];
        return kPressScale;
    }
    rect_selection(doc) = 0;
    if (which % 2 == 0) {
        *cursor = kCursorRotate;
        return kPressRotate;
    }
    *cursor = which == 1 || which == 5 ? kCursorSkewHorizontal : kCursorSkewVertical;
    return kPressSkew;
}

}  // namespace

int frisket_pointer_down_selecttool(canvas* doc, const int32_t* pt, uint32_t modifiers, int32_t one_pixel, bool with_hotspots,
                                    int* cursor) {
    *cursor = kNoCursor;
    if (!doc) return kPressNothing;
    const bool shift = modifiers & kPickShift, option = modifiers & kPickOption, command = modifiers & kPickCommand;
    if (emptyqueue(&doc->friskets)) {
        if (!inside_selection(doc, pt)) return kPressNothing;
        if (command && option) {
            *cursor = kCursorPick;
            return kPressSelectionToPath;
        }
        *cursor = kCursorMove;
        return kPressMoveMask;
    }
    short which = 0;
    if (with_hotspots && rt_frisket_hotspots(doc, one_pixel, pt, &which)) return hotspot_operation(doc, which, modifiers, cursor);
    bool selected = false;
    if (frisket_under_point(doc, pt, kPickTolerancePixels * one_pixel, &selected)) {
        if (!selected || shift) {
            if (option && !shift) {
                *cursor = kCursorDuplicate;
                return kPressPickDuplicate;
            }
            *cursor = shift ? kCursorPickExtend : kCursorPick;
            return kPressPickThenMove;
        }
        *cursor = option ? kCursorDuplicate : kCursorMove;
        return option ? kPressDuplicate : kPressMove;
    }
    *cursor = shift ? kCursorPickExtend : kCursorPick;
    return kPressDragSelect;
}

// ---- Commits ----

bool sel_trans(canvas* doc, int16_t dx, int16_t dy) {
    if (!doc) return false;
    Rect moved = selection_bounds(doc);
    offset_rect(&moved, dx, dy);
    if (!(moved.top < doc->height && moved.bottom >= 0 && moved.left < doc->width && moved.right >= 0)) return false;
    const Rect all{0, 0, doc->height, doc->width};
    intersect_rect(&all, &moved);
    set_marquee_state(doc, false);
    GetUndoHost().invalidate_marquee(doc);
    Rect whole = all;
    save_selection_undo(doc, &whole, kMaskMoveUndoCode);
    translate_selection(doc, dx, dy);
    selection_bounds(doc) = moved;
    dirty_selection(&moved);
    doc->changed = true;
    set_marquee_state(doc, true);
    done_with_undo();
    g_host.rec_translate_selection(dx, dy);
    return true;
}

void frisket_dragsel_commit(canvas* doc, const int32_t* band, bool extend) {
    if (!doc) return;
    set_frisket_hotspot_display(doc, false);
    pick_shift = extend;
    int rect[4] = {std::min(band[0], band[2]), std::min(band[1], band[3]), std::max(band[0], band[2]), std::max(band[1], band[3])};
    for (queue* q = doc->friskets.next; q != &doc->friskets; q = q->next) pick_friskets_within_open_groups(rect, frisket::FromQueue(q));
    set_frisket_hotspot_display(doc, true);
    fri_reset(true);
    GetUndoHost().menu_update();
}

bool frisket_pick_then_trans(canvas* doc, const int32_t* pt, int32_t one_pixel, bool extend) {
    if (!doc) return false;
    pickstart(doc, extend);
    set_frisket_hotspot_display(doc, false);
    if (frisket* f = frisket_under_point(doc, pt, kPickTolerancePixels * one_pixel, nullptr)) selfrisket(f);
    set_frisket_hotspot_display(doc, true);
    GetUndoHost().menu_update();
    return !extend;
}

void frisket_trans_commit(canvas* doc, int32_t dx, int32_t dy) {
    if (!doc || (dx == 0 && dy == 0)) return;
    save_frisket_only_undo(doc, kMoveUndoCode);
    trans_delta[0] = dx, trans_delta[1] = dy;
    apply_to_selected(doc, trans_frisket);
    done_with_undo();
    g_host.rec_frisket_selection(true);
    paths_changed(doc, any_rendered_selected(doc));
}

bool frisket_rotation(const int32_t* anchor, const int32_t* press, const int32_t* current) {
    rot_anchor[0] = anchor[0], rot_anchor[1] = anchor[1];
    if (press[0] == current[0] && press[1] == current[1]) {
        rot_matrix[0] = rot_matrix[3] = kOne;
        rot_matrix[1] = rot_matrix[2] = 0;
        return false;
    }
    auto angle = [anchor](const int32_t* p) { return FixATan2(p[1] - anchor[1], p[0] - anchor[0]); };
    const Fixed theta = angle(current) - angle(press);
    const int32_t c = FracCos(theta) >> 14, s = FracSin(theta) >> 14;
    rot_matrix[0] = c, rot_matrix[1] = s, rot_matrix[2] = -s, rot_matrix[3] = c;
    return !(c == kOne && s == 0);
}

void frisket_rot_commit(canvas* doc) {
    if (!doc) return;
    save_frisket_only_undo(doc, kRotateUndoCode);
    apply_to_selected(doc, rotate_frisket2);
    done_with_undo();
    g_host.rec_frisket_selection(true);
    paths_changed(doc, any_rendered_selected(doc));
}

int frisket_skew_anchor(short which, const int32_t* b, int32_t* anchor) {
    skew_x_apply = which != 3 && which != 7;
    const int32_t mx = (b[0] + b[2]) / 2, my = (b[1] + b[3]) / 2;
    switch (which) {
        case 1: anchor[0] = b[2], anchor[1] = my; return kCursorSkewHorizontal;
        case 3: anchor[0] = mx, anchor[1] = b[1]; return kCursorSkewVertical;
        case 5: anchor[0] = b[0], anchor[1] = my; return kCursorSkewHorizontal;
        default: anchor[0] = mx, anchor[1] = b[3]; return kCursorSkewVertical;
    }
}

void frisket_skew_factors(const int32_t* A, const int32_t* D, const int32_t* P) {
    skew_anchor[0] = A[0], skew_anchor[1] = A[1];
    if (skew_x_apply) {
        const double den = double(D[0]) - A[0];
        const int32_t fx = den == 0 ? kOne : fixed_ratio(double(P[0]) - A[0], den);
        const int32_t fy = den == 0 ? 0 : fixed_ratio(double(P[1]) - D[1], den);
        skew_x_factor = fx - kOne, skew_y_factor = fy;
    } else {
        const double den = double(D[1]) - A[1];
        const int32_t fx = den == 0 ? 0 : fixed_ratio(double(P[0]) - D[0], den);
        const int32_t fy = den == 0 ? kOne : fixed_ratio(double(P[1]) - A[1], den);
        skew_x_factor = fx, skew_y_factor = fy - kOne;
    }
}

void frisket_skew_commit(canvas* doc) {
    if (!doc || (skew_x_factor == 0 && skew_y_factor == 0)) return;
    save_frisket_only_undo(doc, kSkewUndoCode);
    compute_std_rect(sk_point, skew_frisket, true);
    xform_std_rect();
    std_terminate(doc);
    done_with_undo();
}

void frisket_scale_anchor(short which, const int32_t* b, int32_t* anchor) {
    frisket_hotspot_point(b, (which + 4) % kHotSpots, anchor);
}

void frisket_scale_factors(short which, const int32_t* A, const int32_t* D, const int32_t* P, bool proportional, int32_t* fx,
                           int32_t* fy) {
    const bool x_only = which == 1 || which == 5, y_only = which == 3 || which == 7;
    const double dx = double(D[0]) - A[0], dy = double(D[1]) - A[1];
    *fx = y_only || dx == 0 ? kOne : fixed_ratio(double(P[0]) - A[0], dx);
    *fy = x_only || dy == 0 ? kOne : fixed_ratio(double(P[1]) - A[1], dy);
    if (!proportional) return;
    auto with_sign = [](int32_t magnitude, int32_t sign_of) { return sign_of < 0 ? -std::abs(magnitude) : std::abs(magnitude); };
    if (y_only) *fx = with_sign(*fy, *fx);
    else if (x_only || std::abs(*fx) >= std::abs(*fy)) *fy = with_sign(*fx, *fy);
    else *fx = with_sign(*fy, *fx);
}

void frisket_scale_commit(canvas* doc, const int32_t* anchor, int32_t fx, int32_t fy) {
    if (!doc || (fx == kOne && fy == kOne)) return;
    save_frisket_only_undo(doc, kScaleUndoCode);
    mag_anchor[0] = anchor[0], mag_anchor[1] = anchor[1];
    mag_x_factor = fx, mag_y_factor = fy;
    if (rect_selection(doc)) compute_std_rect(me_point_constrained, magnify_frisket_constrained, false);
    else compute_std_rect(me_point, magnify_frisket, false);
    mag_x_apply = fx != kOne, mag_y_apply = fy != kOne;
    xform_std_rect();
    std_terminate(doc);
    done_with_undo();
    mag_x_factor = mag_y_factor = kOne;
}

// ---- The standard rectangle ----

int32_t my_bounds[4] = {0, 0, 0, 0}, std_bounds[4] = {0, 0, 0, 0};
int32_t std_p1[2] = {0, 0}, std_p2[2] = {0, 0}, std_p3[2] = {0, 0}, std_p4[2] = {0, 0};
frisket_point_xform std_xform = nullptr;
frisket_path_proc std_proc = nullptr;
bool std_do_orient = false;

namespace {
void reset_corners() {
    std_p1[0] = std_bounds[0], std_p1[1] = std_bounds[1];
    std_p2[0] = std_bounds[2], std_p2[1] = std_bounds[1];
    std_p3[0] = std_bounds[2], std_p3[1] = std_bounds[3];
    std_p4[0] = std_bounds[0], std_p4[1] = std_bounds[3];
}
}  // namespace

void compute_std_rect(frisket_point_xform xform, frisket_path_proc proc, bool orient) {
    set_bounds(my_bounds);
    std::copy(my_bounds, my_bounds + 4, std_bounds);
    reset_corners();
    std_xform = xform, std_proc = proc, std_do_orient = orient;
}

void xform_std_rect() {
    reset_corners();
    if (std_xform)
        for (int32_t* p : {std_p1, std_p2, std_p3, std_p4}) std_xform(p);
    auto px = [](int32_t v) { return static_cast<int16_t>((v + kHalf) >> 16); };
    g_host.show_selection_rect(Rect{px(std_p1[1]), px(std_p1[0]), px(std_p3[1]), px(std_p3[0])});
}

void std_terminate(canvas* doc) {
    if (!doc || !std_proc) return;
    apply_to_selected(doc, std_proc);
    trav_q(&doc->friskets, [](frisket* f) -> frisket* {
        frisket_bounds(f);
        if (std_do_orient) orient_frisket(f, kClockwise);
        return nullptr;
    }, false, true);
    set_frisket_hotspot_display(doc, true);
    paths_changed(doc, any_rendered_selected(doc));
    update_rt_corner_info(false);
    GetUndoHost().menu_update();
}

// ---- Oval points ----

void generate_oval_points(int32_t p, const Rect* r, int count, int16_t* out) {
    if (!r || count <= 0 || !out) return;
    const int32_t rx = (int32_t{r->right - r->left} * kOne - p) >> 1, ry = (int32_t{r->bottom - r->top} * kOne - p) >> 1;
    const int32_t cx = int32_t{r->left} * kOne + rx, cy = int32_t{r->top} * kOne + ry;
    const int32_t step = kTwoPi / count;
    for (int i = 0; i < count; ++i) {
        const Fixed theta = i * step;
        const int64_t x = cx + static_cast<int64_t>(std::trunc(double(FracCos(theta) >> 14) * rx / kOne));
        const int64_t y = cy + static_cast<int64_t>(std::trunc(double(FracSin(theta) >> 14) * ry / kOne));
        out[2 * i] = static_cast<int16_t>((y + kHalf) >> 16);
        out[2 * i + 1] = static_cast<int16_t>((x + kHalf) >> 16);
    }
}
