#include "document/frisket_bezier.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "document/document_host.h"
#include "document/draw_mode.h"
#include "document/items.h"
#include "document/selection_host.h"
#include "platform/utility_strings.h"
#include "raster/tile_manager.h"

std::vector<frisket_point> bezarray;
int16_t bezcount = 0;
namespace bezier_fit {
save_point_bezier* points = nullptr;
int16_t npoints = 0;
}  // namespace bezier_fit
uint8_t fbez_data_loss = 0;

using bezier_fit::npoints;
using bezier_fit::points;

namespace {

constexpr double kUnit = 65536.0;
constexpr int kMaxDepth = 12;
constexpr int kWindowMargin = 4;
constexpr int32_t kNearDuplicate = 0x1000;
constexpr double kCos45 = 0.7071, kCos10 = 0.98481, kCos70 = 0.342;
constexpr double kMaxAcross = 1.5;
constexpr double kNoError = 1000000.0;
constexpr int kWeightPower = 32;
bool bez_locked = false;

int32_t to_fixed(double v) { return static_cast<int32_t>(v * kUnit + 0.5); }
double t(double v) { return std::trunc(v); }

// ---- The evaluator: subdivision until the control points lie within the tolerance of the chord ----

double chord_distance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay, len = std::hypot(dx, dy);
    if (len == 0) return std::hypot(px - ax, py - ay);
    return std::abs((px - ax) * dy - (py - ay) * dx) / len;
}

void subdivide(const double* c, double tolerance, int depth) {
    const bool flat = chord_distance(c[2], c[3], c[0], c[1], c[6], c[7]) <= tolerance &&
                      chord_distance(c[4], c[5], c[0], c[1], c[6], c[7]) <= tolerance;
    if (flat || depth >= kMaxDepth) {
        bezarray.push_back(frisket_point{static_cast<int32_t>(std::lround(c[6])), static_cast<int32_t>(std::lround(c[7]))});
        return;
    }
    double l[8], r[8];
    for (int k = 0; k < 2; ++k) {
        const double p01 = (c[k] + c[2 + k]) / 2, p12 = (c[2 + k] + c[4 + k]) / 2, p23 = (c[4 + k] + c[6 + k]) / 2;
        const double p012 = (p01 + p12) / 2, p123 = (p12 + p23) / 2, mid = (p012 + p123) / 2;
        l[k] = c[k], l[2 + k] = p01, l[4 + k] = p012, l[6 + k] = mid;
        r[k] = mid, r[2 + k] = p123, r[4 + k] = p23, r[6 + k] = c[6 + k];
    }
    subdivide(l, tolerance, depth + 1);
    subdivide(r, tolerance, depth + 1);
}

// The polyline of record i's segment (to record i + 1, the last to record 0).
void flatten_record(const frisket* f, int i) {
    const frisket_control_point& c = f->control_points[static_cast<size_t>(i)];
    const frisket_control_point& z = f->control_points[static_cast<size_t>((i + 1) % f->control_point_count)];
    const int32_t p0[2] = {c.anchor_x, c.anchor_y}, c1[2] = {c.handle1_x, c.handle1_y}, c2[2] = {c.handle2_x, c.handle2_y},
                  p3[2] = {z.anchor_x, z.anchor_y};
    bezeval(p0, c1, c2, p3, kBezierTolerance);
}

bool has_control_points(const frisket* f) {
    return f->control_point_count > 0 && static_cast<int>(f->control_points.size()) >= f->control_point_count;
}

// Marks a pass over the control points (0x4000); answers whether this pass set the mark.
bool lock_control_points(frisket* f) {
    if (f->flags & kFrisketControlPointsLocked) return false;
    f->flags |= kFrisketControlPointsLocked;
    return true;
}
void unlock_control_points(frisket* f, bool locked_here) {
    if (locked_here) f->flags &= static_cast<uint16_t>(~kFrisketControlPointsLocked);
}

template <class F>
void each_sub_path(frisket* f, F fn) {
    for (queue* q = f->sub_paths.next; q && q != &f->sub_paths;) {
        queue* next = q->next;
        fn(frisket::FromQueue(q));
        q = next;
    }
}

// ---- The fitting ----

save_point_bezier& P(int i) {
    const int n = npoints;
    return points[((i % n) + n) % n];
}
double dot_at(int i) { return P(i).in_dx * P(i).out_dx + P(i).in_dy * P(i).out_dy; }

void remove_point(frisket* f, int i) {
    f->points.erase(f->points.begin() + i);
    --f->point_count;
}

void clean_polygon(frisket* f) {
    int m = f->point_count + 1;
    if (static_cast<int>(f->points.size()) < m) return;
    for (int i = 0; i < m - 1;) {
        const frisket_point a = f->points[static_cast<size_t>(i)], b = f->points[static_cast<size_t>(i + 1)];
        if (std::abs(b.x - a.x) <= kNearDuplicate && std::abs(b.y - a.y) <= kNearDuplicate) {
            remove_point(f, i);
            --m;
        } else {
            ++i;
        }
    }
    for (int i = 0; i < m - 2;) {
        const frisket_point p = f->points[static_cast<size_t>(i)], q = f->points[static_cast<size_t>(i + 1)],
                            r = f->points[static_cast<size_t>(i + 2)];
        if (t((q.x - p.x) / kUnit * (r.y - q.y)) == t((r.x - q.x) / kUnit * (q.y - p.y))) {
            remove_point(f, i + 1);
            --m;
        } else {
            ++i;
        }
    }
}

void mark_straight_segments(const frisket* f, int n, bool strict) {
    const double T = t((int64_t{f->bounds[2]} - f->bounds[0] + f->bounds[3] - f->bounds[1]) / 2) / kUnit / 3;
    auto deviation = [](const save_point_bezier& a, const save_point_bezier& b, const save_point_bezier& c) {
        double d = std::abs((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x));
        if (b.length > 0) d /= b.length;
        return d;
    };
    for (int j = 0; j < n; ++j) {
        save_point_bezier& p = P(j);
        if (p.length > T) {
            p.line_after = 1;
            continue;
        }
        const double d1 = deviation(P(j - 1), p, P(j + 1)), d2 = deviation(p, P(j + 1), P(j + 2));
        if (strict ? d1 >= 2 && d2 >= 2 : d1 >= 0.1 && d2 >= 0.1 && std::abs(d1 - d2) >= 2.5) p.line_after = 1;
    }
}

bool fit_one(frisket* f, picture* p, bool strict) {
    clean_polygon(f);
    const int n = f->point_count;
    if (n < 1 || static_cast<int>(f->points.size()) < n + 1) return true;
    const size_t bytes = sizeof(save_point_bezier) * static_cast<size_t>(n + 1);
    std::vector<save_point_bezier> array;
    if (!ITileManager::instance()->memory_prep(bytes)) return false;
    try {
        array.resize(static_cast<size_t>(n + 1));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int i = 0; i <= n; ++i) {
        array[static_cast<size_t>(i)].x = f->points[static_cast<size_t>(i)].x / kUnit;
        array[static_cast<size_t>(i)].y = f->points[static_cast<size_t>(i)].y / kUnit;
        if (i > 0) {
            save_point_bezier& prev = array[static_cast<size_t>(i - 1)];
            prev.length = std::hypot(array[static_cast<size_t>(i)].x - prev.x, array[static_cast<size_t>(i)].y - prev.y);
        }
    }
    npoints = static_cast<int16_t>(n);
    points = array.data();
    mark_straight_segments(f, n, strict);
    convert_to_splines(f, points, static_cast<short>(n), true, p);
    points = nullptr;
    return true;
}

void fit(frisket* f, picture* p, bool strict) {
    if (!f->is_group && !fit_one(f, p, strict)) {
        fbez_data_loss = 1;
        return;
    }
    each_sub_path(f, [p](frisket* s) { fit(s, p, false); });
}

// Steps A to G: directions, corners, straight ends, bevels, tangents, bends and weights.
void shape_points(int n) {
    for (int i = 0; i < n; ++i) {
        save_point_bezier &a = P(i - 1), &b = P(i);
        float dx = static_cast<float>(b.x - a.x), dy = static_cast<float>(b.y - a.y);
        const float len = std::sqrt(dx * dx + dy * dy);
        if (len > 0) dx /= len, dy /= len;
        b.in_dx = dx, b.in_dy = dy;
        a.out_dx = dx, a.out_dy = dy;
    }
    for (int i = 0; i < n; ++i) P(i).corner = dot_at(i) <= 0;
    for (int i = 0; i < n; ++i) {
        const double e = dot_at(i), g = dot_at(i + 1), h = dot_at(i - 1);
        if (e > 0 && e < kCos45 && (g > kCos10 || P(i + 1).corner) && (h > kCos10 || P(i - 1).corner)) P(i).corner = 1;
        if (P(i).line_after) {
            if (e < kCos10) P(i).corner = 1;
            if (g < kCos10) P(i + 1).corner = 1;
        }
    }
    for (int i = 0; i < n; ++i) {
        const double L = 3 * P(i).length, e = dot_at(i), g = dot_at(i + 1);
        if ((L <= P(i - 1).length || L <= P(i + 1).length) && e > 0 && e < kCos70 && g > 0 && g < kCos70)
            P(i).corner = P(i).line_after = P(i + 1).corner = 1;
    }
    for (int i = 0; i < n; ++i) {
        save_point_bezier& q = P(i);
        if (q.corner) continue;
        float x = static_cast<float>((q.in_dx + q.out_dx) / 2), y = static_cast<float>((q.in_dy + q.out_dy) / 2);
        const float len = std::sqrt(x * x + y * y);
        if (len > 0) x /= len, y /= len;
        q.in_dx = q.out_dx = x;
        q.in_dy = q.out_dy = y;
    }
    std::vector<double> bend(static_cast<size_t>(n)), weight(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const save_point_bezier &a = P(i), &b = P(i + 1);
        bend[static_cast<size_t>(i)] = static_cast<float>(a.out_dx * b.in_dy - a.out_dy * b.in_dx);
        const double c = static_cast<float>(a.out_dx * b.in_dx + a.out_dy * b.in_dy);
        weight[static_cast<size_t>(i)] = c < 0 ? 0 : std::pow(c, kWeightPower);
    }
    auto at = [n](const std::vector<double>& v, int i) { return v[static_cast<size_t>(((i % n) + n) % n)]; };
    for (int i = 0; i < n; ++i) {
        P(i).bend = at(bend, i - 1) / 4 + at(bend, i) / 2 + at(bend, i + 1) / 4;
        P(i).length = at(weight, i - 1) / 4 + at(weight, i) / 2 + at(weight, i + 1) / 4;
    }
}

// An inflection at the straightest point: the weight (in `length`) above both neighbours' and
// the bend's sign opposite to a neighbour's.
bool inflection(int i) {
    const save_point_bezier &a = P(i - 1), &b = points[i], &c = points[i + 1];
    const bool straightest = b.length > a.length && b.length > c.length;
    auto opposite = [](double u, double v) { return (u < 0 && v > 0) || (u > 0 && v < 0); };
    return straightest && (opposite(b.bend, a.bend) || opposite(b.bend, c.bend));
}

// Exactly one of x and y passes strictly monotonically through the three points.
bool one_monotone(int i) {
    const save_point_bezier &a = points[i - 1], &b = points[i], &c = points[i + 1];
    const bool mx = (a.x < b.x && b.x < c.x) || (a.x > b.x && b.x > c.x);
    const bool my = (a.y < b.y && b.y < c.y) || (a.y > b.y && b.y > c.y);
    return mx != my;
}

void emit_segments(frisket* f, int n) {
    points[n] = points[0];
    int s = 0;
    for (int i = 1; i < n - 1; ++i) {
        if (points[i - 1].line_after) {
            if (s != i - 1) makespline(f, static_cast<short>(s), static_cast<short>(i - 1));
            makeline(f, static_cast<short>(i - 1));
            s = i;
        } else if (inflection(i) || points[i].corner || one_monotone(i)) {
            makespline(f, static_cast<short>(s), static_cast<short>(i));
            s = i;
        }
    }
    const int last = n - 1;
    const bool ends_straight = points[last].corner || points[last].line_after;
    if (n >= 2 && points[last - 1].line_after) {
        // The straight segment before the last point is always made (fitting up to it first).
        if (s != last - 1) makespline(f, static_cast<short>(s), static_cast<short>(last - 1));
        makeline(f, static_cast<short>(last - 1));
        makeline(f, static_cast<short>(last));
    } else if (ends_straight) {
        // Whether or not the last point is an inflection, a corner or a straight stretch after
        // it closes with a line.
        makespline(f, static_cast<short>(s), static_cast<short>(last));
        makeline(f, static_cast<short>(last));
    } else {
        makespline(f, static_cast<short>(s), 0);
    }
}

void append_record(frisket* f, double ax, double ay, double h1x, double h1y, double h2x, double h2y) {
    f->control_points.push_back(frisket_control_point{kBezierPointKind, to_fixed(ax), to_fixed(ay), to_fixed(h1x), to_fixed(h1y),
                                                      to_fixed(h2x), to_fixed(h2y)});
    f->control_point_count = static_cast<int16_t>(f->control_points.size());
}

}  // namespace

// ---- The evaluator ----

bool init_bez() {
    if (bezarray.capacity() == 0) bezarray.reserve(1u << kMaxDepth);
    return true;
}
void lock_bez() { bez_locked = true; }
void unlock_bez() { bez_locked = false; }

void bezeval(const int32_t* p0, const int32_t* c1, const int32_t* c2, const int32_t* p3, int32_t tolerance) {
    bezarray.clear();
    bezarray.push_back(frisket_point{p0[0], p0[1]});
    const double c[8] = {double(p0[0]), double(p0[1]), double(c1[0]), double(c1[1]),
                         double(c2[0]), double(c2[1]), double(p3[0]), double(p3[1])};
    subdivide(c, tolerance, 0);
    bezarray.back() = frisket_point{p3[0], p3[1]};
    bezcount = static_cast<int16_t>(bezarray.size());
}

// ---- Conversions ----

void bezier_to_frisket(frisket* f) {
    if (!f) return;
    if (!f->is_group) {
        if (!has_control_points(f) || !init_bez()) return;
        const bool locked = lock_control_points(f);
        lock_bez();
        int total = 0;
        for (int i = 0; i < f->control_point_count; ++i) {
            flatten_record(f, i);
            total += bezcount - 1;
        }
        std::vector<frisket_point> polygon;
        try {
            polygon.reserve(static_cast<size_t>(total + 1));
        } catch (const std::bad_alloc&) {
            unlock_bez();
            unlock_control_points(f, locked);
            return;
        }
        for (int i = 0; i < f->control_point_count; ++i) {
            flatten_record(f, i);
            polygon.insert(polygon.end(), bezarray.begin(), bezarray.end() - 1);
        }
        polygon.push_back(polygon.front());
        unlock_bez();
        f->points = std::move(polygon);
        f->point_count = static_cast<int16_t>(total);
        f->flags &= static_cast<uint16_t>(~(kFrisketControlPoints | kFrisketRepresentative));
        unlock_control_points(f, locked);
    }
    each_sub_path(f, [](frisket* s) { bezier_to_frisket(s); });
}

void bezier_segments(frisket* f, void (*piece)(int* a, int* b, short j)) {
    if (!f || !piece || !has_control_points(f) || !init_bez()) return;
    const bool locked = lock_control_points(f);
    lock_bez();
    for (int i = 0; i < f->control_point_count; ++i) {
        flatten_record(f, i);
        for (int j = 0; j + 1 < bezcount; ++j) {
            int a[2] = {bezarray[static_cast<size_t>(j)].x, bezarray[static_cast<size_t>(j)].y};
            int b[2] = {bezarray[static_cast<size_t>(j + 1)].x, bezarray[static_cast<size_t>(j + 1)].y};
            piece(a, b, static_cast<short>(j));
        }
    }
    unlock_bez();
    unlock_control_points(f, locked);
}

namespace {

// Crossings of the polyline edges with the ray from p towards growing x.
int crossings(frisket* f, const int* p) {
    int count = 0;
    const bool locked = lock_control_points(f);
    lock_bez();
    for (int i = 0; i < f->control_point_count; ++i) {
        flatten_record(f, i);
        for (int j = 0; j + 1 < bezcount; ++j) {
            frisket_point hi = bezarray[static_cast<size_t>(j)], lo = bezarray[static_cast<size_t>(j + 1)];
            if (hi.y < lo.y) std::swap(hi, lo);
            if (hi.y == lo.y || (hi.x < p[0] && lo.x < p[0]) || p[1] < lo.y || p[1] > hi.y || p[1] == lo.y) continue;
            if (hi.x > p[0] && lo.x > p[0]) {
                ++count;
                continue;
            }
            const auto a = static_cast<int64_t>((p[0] - double(hi.x)) / kUnit * (double(lo.y) - hi.y));
            const auto b = static_cast<int64_t>((p[1] - double(hi.y)) / kUnit * (double(lo.x) - hi.x));
            if (a - b > 0) ++count;
        }
    }
    unlock_bez();
    unlock_control_points(f, locked);
    return count;
}

}  // namespace

bool point_inside_bezier(frisket* f, int* point) {
    if (!f || !point) return false;
    if (f->is_group) {
        for (queue* q = f->sub_paths.next; q && q != &f->sub_paths; q = q->next)
            if (point_inside_bezier(frisket::FromQueue(q), point)) return true;
        return false;
    }
    if (!has_control_points(f) || !(f->flags & kFrisketBezierClosed) || !init_bez()) return false;
    if (crossings(f, point) % 2 == 0) return false;
    for (queue* q = f->sub_paths.next; q && q != &f->sub_paths; q = q->next)
        if (point_inside_bezier(frisket::FromQueue(q), point)) return false;
    return true;
}

void bezier_frisket_bounds(frisket* f, int* bounds) {
    null_bounds(bounds);
    if (!f || !has_control_points(f)) return;
    const int n = f->control_point_count;
    for (int i = 0; i < n; ++i) {
        const frisket_control_point& c = f->control_points[static_cast<size_t>(i)];
        int anchor[2] = {c.anchor_x, c.anchor_y};
        add_point_to_bounds(anchor, bounds);
        if (i == n - 1 && !(f->flags & kFrisketBezierClosed)) break;
        int h1[2] = {c.handle1_x, c.handle1_y}, h2[2] = {c.handle2_x, c.handle2_y};
        const frisket_control_point& z = f->control_points[static_cast<size_t>((i + 1) % n)];
        int end[2] = {z.anchor_x, z.anchor_y};
        add_point_to_bounds(h1, bounds);
        add_point_to_bounds(h2, bounds);
        add_point_to_bounds(end, bounds);
    }
}

bool bezier_frisket_rect(FixedToWindow to_window, void* context, frisket* f, Rect* out) {
    if (!f || !out || !to_window || !has_control_points(f)) return true;
    int b[4];
    bezier_frisket_bounds(f, b);
    if (b[0] > b[2] || b[1] > b[3]) return true;
    const Point corners[4] = {to_window(b[0], b[1], context), to_window(b[2], b[1], context), to_window(b[2], b[3], context),
                              to_window(b[0], b[3], context)};
    Rect r{corners[0].v, corners[0].h, corners[0].v, corners[0].h};
    for (const Point& c : corners) {
        r.top = std::min(r.top, c.v), r.bottom = std::max(r.bottom, c.v);
        r.left = std::min(r.left, c.h), r.right = std::max(r.right, c.h);
    }
    *out = Rect{static_cast<int16_t>(r.top - kWindowMargin), static_cast<int16_t>(r.left - kWindowMargin),
                static_cast<int16_t>(r.bottom + kWindowMargin), static_cast<int16_t>(r.right + kWindowMargin)};
    return false;
}

void frisket_to_bezier(frisket* f, picture* p, bool strict) {
    if (f) fit(f, p, strict);
}

void convert_to_splines(frisket* f, save_point_bezier* array, short n, bool, picture* p) {
    save_point_bezier* const saved = points;
    const int16_t saved_n = npoints;
    points = array, npoints = n;
    f->control_points.clear();
    f->control_point_count = 0;
    f->flags &= static_cast<uint16_t>(~kFrisketControlPointsLocked);
    f->flags |= kFrisketBezierClosed;
    if (n >= 2) {
        shape_points(n);
        emit_segments(f, n);
    }
    f->flags |= kFrisketSelected | kFrisketControlPoints;
    bezier_frisket_bounds(f, f->bounds);
    auto* doc = dynamic_cast<canvas*>(p);
    const SelectionHost& host = GetSelectionHost();
    if (doc && host.has_edit_area(doc) && f->bounds[0] <= f->bounds[2]) {
        const Rect r{static_cast<int16_t>(f->bounds[1] >> 16), static_cast<int16_t>(f->bounds[0] >> 16),
                     static_cast<int16_t>((f->bounds[3] + 0xFFFF) >> 16), static_cast<int16_t>((f->bounds[2] + 0xFFFF) >> 16)};
        host.invalidate_picture_in_window(doc, r);
        GetDocumentHost().inval_back(doc, nullptr, &r, true, true, nullptr);
    }
    fri_reset(true);
    points = saved, npoints = saved_n;
}

void makeline(frisket* f, short k) {
    const save_point_bezier& a = points[k];
    const save_point_bezier& z = points[k + 1 == npoints ? 0 : k + 1];
    append_record(f, a.x, a.y, a.x, a.y, z.x, z.y);
}

void makespline(frisket* f, short a, short b) {
    const int e = b == 0 ? npoints : b;
    const save_point_bezier &A = points[a], &Z = points[e];
    double bends = 0;
    for (int j = a + 1; j < e; ++j) bends += std::abs(points[j].bend);
    const int mid = (a + e) / 2;
    auto split = [&] {
        makespline(f, a, static_cast<short>(mid));
        makespline(f, static_cast<short>(mid), b);
    };
    if (bends > std::numbers::pi / 2) return split();
    const float d0x = static_cast<float>(A.out_dx), d0y = static_cast<float>(A.out_dy);
    const float d3x = static_cast<float>(Z.in_dx), d3y = static_cast<float>(Z.in_dy);
    float cx = static_cast<float>(Z.x - A.x), cy = static_cast<float>(Z.y - A.y);
    double best = kNoError, bestW = 0, bestY = 0, bestAcross = 0;
    bool found = false;
    for (int j = a + 1; j < e; ++j) {
        const save_point_bezier& q = points[j];
        const float ux = static_cast<float>(q.in_dx), uy = static_cast<float>(q.in_dy);
        float W = static_cast<float>(((A.x - q.x) * uy - (A.y - q.y) * ux) * (4.0 / 3.0));
        if (const float den = d0y * ux - d0x * uy; den != 0) W /= den;
        float Y = static_cast<float>(((Z.x - q.x) * uy - (Z.y - q.y) * ux) * (4.0 / 3.0));
        if (const float den = uy * d3x - ux * d3y; den != 0) Y /= den;
        float mx = cx - (W * d0x + Y * d3x) / 2, my = cy - (W * d0y + Y * d3y) / 2;
        if (const float ml = std::sqrt(mx * mx + my * my); ml != 0) mx /= ml, my /= ml;
        const float bx = static_cast<float>((A.x + Z.x) / 2 + 0.375 * (W * d0x - Y * d3x));
        const float by = static_cast<float>((A.y + Z.y) / 2 + 0.375 * (W * d0y - Y * d3y));
        const float ox = static_cast<float>(q.x) - bx, oy = static_cast<float>(q.y) - by;
        const float across = std::abs(my * ox - mx * oy), along = std::abs(my * oy + mx * ox);
        if (W >= 0 && Y >= 0 && across + along < best) {
            best = across + along, bestW = W, bestY = Y, bestAcross = across;
            found = true;
        }
    }
    const float M = std::sqrt(cx * cx + cy * cy);
    double W = bestW, Y = bestY;
    if (!found) {
        W = Y = M / 3;
    } else if (bestAcross > kMaxAcross) {
        return split();
    }
    if (M != 0) cx /= M, cy /= M;
    if ((cx * d0x + cy * d0y) * W > M || (cx * d3x + cy * d3y) * Y > M) return split();
    append_record(f, A.x, A.y, A.x + W * d0x, A.y + W * d0y, Z.x - Y * d3x, Z.y - Y * d3y);
}

int make_terminal_point(frisket* f, short k) {
    const save_point_bezier& a = points[k];
    append_record(f, a.x, a.y, a.x, a.y, a.x, a.y);
    f->control_points.back().kind = kTerminalPointKind;
    return 0;
}

void set_control_points(frisket* f, short on) {
    if (!f) return;
    if (!on) {
        f->flags &= static_cast<uint16_t>(~kFrisketControlPoints);
    } else if (has_control_points(f) && !f->points.empty()) {
        f->flags |= kFrisketControlPoints;
        f->flags &= static_cast<uint16_t>(~kFrisketRendered);
    }
    each_sub_path(f, [on](frisket* s) { set_control_points(s, on); });
}
