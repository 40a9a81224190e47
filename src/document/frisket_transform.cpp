#include "document/frisket_transform.h"

#include <algorithm>

#include "core/queue.h"
#include "document/frisket.h"
#include "document/frisket_list.h"

int32_t trans_delta[2] = {0, 0};
int32_t oldcenter[2] = {0, 0}, newcenter[2] = {0, 0}, x_factor = 0x10000, y_factor = 0x10000;
int32_t ff_axis = 0;
bool ff_horizontal = false;
int32_t rot_anchor[2] = {0, 0}, rot_matrix[4] = {0x10000, 0, 0, 0x10000};
int32_t frisket_oldcenter_x = 0, frisket_oldcenter_y = 0, frisket_center_x = 0, frisket_center_y = 0;
int32_t frisket_xx = 0x10000, frisket_yx = 0, frisket_xy = 0, frisket_yy = 0x10000;
bool skew_x_apply = false;
int32_t skew_anchor[2] = {0, 0}, skew_x_factor = 0, skew_y_factor = 0;
bool mag_x_apply = false, mag_y_apply = false;
int32_t mag_anchor[2] = {0, 0}, mag_x_factor = 0x10000, mag_y_factor = 0x10000;

namespace {

constexpr double kOne = 65536.0;
constexpr int32_t kHalfPixel = 0x8000;
constexpr int32_t kPixelMask = ~0xFFFF;

// factor * d / 65536, truncated toward zero (the conversion truncates), kept in 32 bits.
int32_t t(int64_t factor, int64_t d) {
    const double v = static_cast<double>(factor) * static_cast<double>(d) / kOne;
    return static_cast<int32_t>(static_cast<int64_t>(std::clamp(v, -2147483648.0, 2147483647.0)));
}

int32_t sum(int64_t a, int64_t b, int64_t c = 0) {
    return static_cast<int32_t>(std::clamp<int64_t>(a + b + c, INT32_MIN, INT32_MAX));
}

int32_t on_pixel(int32_t v) { return static_cast<int32_t>((static_cast<int64_t>(v) + kHalfPixel) & kPixelMask); }

void apply_to_control_point(frisket_control_point& c, frisket_point_fn fn) {
    int32_t* pairs[3][2] = {{&c.anchor_x, &c.anchor_y}, {&c.handle1_x, &c.handle1_y}, {&c.handle2_x, &c.handle2_y}};
    for (auto& pair : pairs) {
        int32_t p[2] = {*pair[0], *pair[1]};
        fn(p);
        *pair[0] = p[0];
        *pair[1] = p[1];
    }
}

void process_list(queue* list, frisket_point_fn fn) {
    if (!list || !list->next) return;
    for (queue* q = list->next; q != list; q = q->next) process_frisket(frisket::FromQueue(q), fn);
}

// The path functions that rebuild the bounds: the walk, the representative flag cleared.
void transform_path(frisket* f, frisket_point_fn fn) {
    if (!f) return;
    process_frisket(f, fn);
    f->flags &= static_cast<uint16_t>(~kFrisketRepresentative);
    frisket_bounds(f);
}

// Moves the rendered plain paths of a list; a group's bounds become those of its rendered members.
bool translate_rendered(queue* list) {
    bool any = false;
    if (!list || !list->next) return any;
    for (queue* q = list->next; q != list; q = q->next) {
        frisket* f = frisket::FromQueue(q);
        if (f->is_group) {
            if (translate_rendered(&f->sub_paths)) {
                compute_frisket_queue_bounds(&f->sub_paths, f->bounds);
                any = true;
            }
        } else if (f->flags & kFrisketRendered) {
            translate_frisket(f, trans_delta);
            any = true;
        }
    }
    return any;
}

}  // namespace

void te_point(int32_t* p) {
    p[0] = sum(p[0], trans_delta[0]);
    p[1] = sum(p[1], trans_delta[1]);
}

void sf_point(int32_t* p) {
    const int32_t x = sum(newcenter[0], t(x_factor, int64_t{p[0]} - oldcenter[0]));
    const int32_t y = sum(newcenter[1], t(y_factor, int64_t{p[1]} - oldcenter[1]));
    p[0] = x;
    p[1] = y;
}

void flip_point(int32_t* p) {
    int32_t& v = ff_horizontal ? p[0] : p[1];
    v = sum(2 * int64_t{ff_axis}, -int64_t{v});
}

void re_point(int32_t* p) {
    const int64_t dx = int64_t{p[0]} - rot_anchor[0], dy = int64_t{p[1]} - rot_anchor[1];
    const int32_t x = sum(rot_anchor[0], t(rot_matrix[0], dx), t(rot_matrix[1], dy));
    const int32_t y = sum(rot_anchor[1], t(rot_matrix[2], dx), t(rot_matrix[3], dy));
    p[0] = x;
    p[1] = y;
}

void ro_pt(int32_t* p) {
    const int64_t dx = int64_t{p[0]} - frisket_oldcenter_x, dy = int64_t{p[1]} - frisket_oldcenter_y;
    const int32_t x = sum(frisket_center_x, t(frisket_xx, dx), t(frisket_yx, dy));
    const int32_t y = sum(frisket_center_y, t(frisket_xy, dx), t(frisket_yy, dy));
    p[0] = x;
    p[1] = y;
}

void sk_point(int32_t* p) {
    const int64_t d = skew_x_apply ? int64_t{p[0]} - skew_anchor[0] : int64_t{p[1]} - skew_anchor[1];
    const int32_t x = sum(p[0], t(skew_x_factor, d));
    const int32_t y = sum(p[1], t(skew_y_factor, d));
    p[0] = x;
    p[1] = y;
}

void me_point(int32_t* p) {
    if (mag_x_apply) p[0] = sum(mag_anchor[0], t(mag_x_factor, int64_t{p[0]} - mag_anchor[0]));
    if (mag_y_apply) p[1] = sum(mag_anchor[1], t(mag_y_factor, int64_t{p[1]} - mag_anchor[1]));
}

void me_point_constrained(int32_t* p) {
    me_point(p);
    if (mag_x_apply) p[0] = on_pixel(p[0]);
    if (mag_y_apply) p[1] = on_pixel(p[1]);
}

void process_frisket(frisket* f, frisket_point_fn fn) {
    if (!f || !fn) return;
    if (f->is_group) {
        process_list(&f->sub_paths, fn);
        return;
    }
    if (f->point_count > 0 && !f->points.empty()) {
        const bool locked_here = !(f->flags & kFrisketLocked);
        f->flags |= kFrisketLocked;
        const size_t n = std::min(f->points.size(), static_cast<size_t>(f->point_count) + 1);
        for (size_t i = 0; i < n; ++i) {
            int32_t p[2] = {f->points[i].x, f->points[i].y};
            fn(p);
            f->points[i] = {p[0], p[1]};
        }
        if (locked_here) f->flags &= static_cast<uint16_t>(~kFrisketLocked);
    }
    if (f->control_point_count > 0 && !f->control_points.empty()) {
        const bool locked_here = !(f->flags & kFrisketControlPointsLocked);
        f->flags |= kFrisketControlPointsLocked;
        const size_t n = std::min(f->control_points.size(), static_cast<size_t>(f->control_point_count));
        for (size_t i = 0; i < n; ++i) apply_to_control_point(f->control_points[i], fn);
        if (locked_here) f->flags &= static_cast<uint16_t>(~kFrisketControlPointsLocked);
    }
    process_list(&f->sub_paths, fn);
}

void translate_frisket(frisket* f, const int32_t* delta) {
    if (!f || !delta) return;
    trans_delta[0] = delta[0];
    trans_delta[1] = delta[1];
    process_frisket(f, te_point);
    f->bounds[0] = sum(f->bounds[0], delta[0]);
    f->bounds[2] = sum(f->bounds[2], delta[0]);
    f->bounds[1] = sum(f->bounds[1], delta[1]);
    f->bounds[3] = sum(f->bounds[3], delta[1]);
}

void trans_frisket(frisket* f) { transform_path(f, te_point); }
void rotate_frisket2(frisket* f) { transform_path(f, re_point); }
void skew_frisket(frisket* f) { transform_path(f, sk_point); }
void magnify_frisket(frisket* f) { transform_path(f, me_point); }
void magnify_frisket_constrained(frisket* f) { transform_path(f, me_point_constrained); }

void scale_frisket_queue(queue* list, const int32_t* old_center, int32_t xfactor, int32_t yfactor, const int32_t* new_center) {
    if (!list || !list->next || !old_center || !new_center) return;
    oldcenter[0] = old_center[0], oldcenter[1] = old_center[1];
    newcenter[0] = new_center[0], newcenter[1] = new_center[1];
    x_factor = xfactor, y_factor = yfactor;
    for (queue* q = list->next; q != list; q = q->next) {
        process_frisket(frisket::FromQueue(q), sf_point);
        frisket_bounds(frisket::FromQueue(q));
    }
}

void flip_frisket_queue(queue* list, int32_t axis, bool horizontal) {
    if (!list || !list->next) return;
    ff_axis = axis;
    ff_horizontal = horizontal;
    for (queue* q = list->next; q != list; q = q->next) transform_path(frisket::FromQueue(q), flip_point);
}

void rotate_frisket_queue(queue* list) { process_list(list, ro_pt); }

void translate_frisket_queue(queue* q, int32_t dx, int32_t dy) {
    trans_delta[0] = dx;
    trans_delta[1] = dy;
    translate_rendered(q);
}
