#include "document/frisket_widen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/fixed_point.h"
#include "core/queue.h"
#include "document/frisket.h"
#include "document/frisket_bezier.h"
#include "document/frisket_list.h"
#include "document/items.h"
#include "document/selection_trace.h"
#include "document/undo.h"
#include "host/door_ledger.h"

int32_t widen_amount = 0xA0000, contract_amount = 0xA0000, border_amount = 0xA0000;
bool had_memory_error = false;

namespace {

constexpr int32_t kOne = 65536;
constexpr int32_t kNearDuplicate = 256;        // 1/256 pixel
constexpr int32_t kStraightSine = 126;         // about 0.11 degrees
constexpr int64_t kCoordinateLimit = 0x40000000;
constexpr short kUndoCodes[] = {231, 280, 281};
constexpr const char* kTitleKeys[] = {"Title1", "Title2", "Title3"};
constexpr const char* kTextKeys[] = {"Text1", "Text2", "Text3"};

WidenHost g_widen_host;

using Points = std::vector<frisket_point>;

int32_t wd_mul(int64_t a, int64_t b) { return static_cast<int32_t>(a * b / kOne); }

struct Unit {
    int32_t x, y;
};

Unit wd_unit(const frisket_point& from, const frisket_point& to) {
    const int32_t dx = to.x - from.x, dy = to.y - from.y;
    const int32_t length = FixedVectorLength(dx, dy);
    if (length == 0) return {0, 0};
    return {static_cast<int32_t>(int64_t{dx} * kOne / length), static_cast<int32_t>(int64_t{dy} * kOne / length)};
}

// Keeps a point only when it differs from its successor by more than 1/256 pixel; closes the
// outline again when one was dropped.
void wd_drop_near_duplicates(frisket* f) {
    const int n = f->point_count;
    Points kept;
    for (int i = 0; i < n; ++i) {
        const frisket_point& a = f->points[static_cast<size_t>(i)];
        const frisket_point& b = f->points[static_cast<size_t>(i + 1)];
        if (std::abs(a.x - b.x) > kNearDuplicate || std::abs(a.y - b.y) > kNearDuplicate) kept.push_back(a);
    }
    if (static_cast<int>(kept.size()) == n) return;
    if (!kept.empty()) kept.push_back(kept.front());
    f->points = std::move(kept);
    f->point_count = static_cast<int16_t>(f->points.empty() ? 0 : f->points.size() - 1);
}

// The offset outline of the closed polygon `p` (n distinct points, p[n] == p[0]); false when a
// mitre point leaves the coordinate range.
bool wd_offset_points(const Points& p, int n, int32_t d, Points* out) {
    out->assign(static_cast<size_t>(n + 1), frisket_point{0, 0});
    for (int i = 0; i < n; ++i) {
        const frisket_point& v = p[static_cast<size_t>(i)];
        const Unit in = wd_unit(p[static_cast<size_t>(i == 0 ? n - 1 : i - 1)], v);
        const Unit outu = wd_unit(v, p[static_cast<size_t>(i + 1)]);
        const int32_t s = wd_mul(in.x, outu.y) - wd_mul(in.y, outu.x);
        const int32_t c = wd_mul(in.x, outu.x) + wd_mul(in.y, outu.y);
        int64_t x, y;
        if (s >= -kStraightSine && s <= kStraightSine) {
            x = v.x + int64_t{wd_mul(d, outu.y)};
            y = v.y - int64_t{wd_mul(d, outu.x)};
        } else {
            const int64_t t = (int64_t{c - kOne} * kOne) / s;
            x = v.x + int64_t{wd_mul(d, in.y)} - (int64_t{wd_mul(d, in.x)} * t) / kOne;
            y = v.y - int64_t{wd_mul(d, in.x)} - (int64_t{wd_mul(d, in.y)} * t) / kOne;
            if (x >= kCoordinateLimit || x <= -kCoordinateLimit || y >= kCoordinateLimit || y <= -kCoordinateLimit)
                return false;
        }
        (*out)[static_cast<size_t>(i)] = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
    }
    (*out)[static_cast<size_t>(n)] = out->front();
    return true;
}

bool wd_turned(const Points& before, const Points& after, int k) {
    const size_t a = static_cast<size_t>(k), b = a + 1;
    const int64_t ox = before[b].x - before[a].x, oy = before[b].y - before[a].y;
    const int64_t nx = after[b].x - after[a].x, ny = after[b].y - after[a].y;
    return ox * nx + oy * ny <= 0;
}

// Where the lines of edges e1 and e2 cross: t1 along e1 from its start, t2 along e2 from its
// far end back (both in edge lengths); a zero denominator counts as 1.
void wd_cross(const Points& p, int e1, int e2, double* t1, double* t2) {
    const frisket_point &a = p[static_cast<size_t>(e1)], &b = p[static_cast<size_t>(e1 + 1)];
    const frisket_point &c = p[static_cast<size_t>(e2)], &d = p[static_cast<size_t>(e2 + 1)];
    const double rx = double(b.x) - a.x, ry = double(b.y) - a.y, sx = double(c.x) - d.x, sy = double(c.y) - d.y;
    double den = rx * sy - ry * sx;
    if (den == 0) den = kOne;
    const double qx = double(d.x) - a.x, qy = double(d.y) - a.y;
    *t1 = (qx * sy - qy * sx) / den;
    *t2 = (rx * qy - ry * qx) / -den;
}

// Mends each run of collapsed edges by moving the start of the sound edge after it to where
// the sound edges around it meet, then drops the points that start collapsed edges.
void wd_repair(Points* p, int n, const std::vector<bool>& collapsed) {
    int first_sound = 0;
    while (collapsed[static_cast<size_t>(first_sound)]) ++first_sound;
    auto wrap = [n](int k) { return ((k % n) + n) % n; };
    for (int step = 1; step <= n; ++step) {
        const int k = wrap(first_sound + step);
        if (!collapsed[static_cast<size_t>(k)] || collapsed[static_cast<size_t>(wrap(k - 1))]) continue;  // not a run's start
        int run_end = k;
        while (collapsed[static_cast<size_t>(wrap(run_end + 1))]) run_end = wrap(run_end + 1);
        int e1 = wrap(k - 1), e2 = wrap(run_end + 1);
        double t1 = 0, t2 = 0;
        for (int guard = 0; guard < 2 * n; ++guard) {
            wd_cross(*p, e1, e2, &t1, &t2);
            if (t1 < 0) e1 = wrap(e1 - 1);
            else if (t2 < 0) e2 = wrap(e2 + 1);
            else break;
        }
        const frisket_point& a = (*p)[static_cast<size_t>(e1)];
        const frisket_point& b = (*p)[static_cast<size_t>(e1 + 1)];
        const frisket_point meet{static_cast<int32_t>(std::lround(a.x + t1 * (double(b.x) - a.x))),
                                 static_cast<int32_t>(std::lround(a.y + t1 * (double(b.y) - a.y)))};
        (*p)[static_cast<size_t>(e2)] = meet;
        if (e2 == 0) (*p)[static_cast<size_t>(n)] = meet;
    }
    Points kept;
    for (int i = 0; i < n; ++i)
        if (!collapsed[static_cast<size_t>(i)]) kept.push_back((*p)[static_cast<size_t>(i)]);
    kept.push_back(kept.front());
    *p = std::move(kept);
}

int wd_offset_outline(frisket* f, int32_t d) {
    const int n = f->point_count;
    if (n < 1) return kWidenDone;
    Points moved;
    if (!wd_offset_points(f->points, n, d, &moved)) return kWidenFailed;
    std::vector<bool> collapsed(static_cast<size_t>(n));
    int count = 0;
    for (int k = 0; k < n; ++k) count += (collapsed[static_cast<size_t>(k)] = wd_turned(f->points, moved, k)) ? 1 : 0;
    if (count == n) return kWidenVanished;
    if (count > 0) wd_repair(&moved, n, collapsed);
    f->points = std::move(moved);
    f->point_count = static_cast<int16_t>(f->points.size() - 1);
    frisket_to_bezier(f, canvas::main_buffer, true);
    return kWidenDone;
}

}  // namespace

int widen_frisket(frisket* f, int32_t amount, bool) {
    if (!f) return kWidenDone;
    if (f->point_count <= 0 || f->points.size() <= static_cast<size_t>(f->point_count)) {
        if (f->control_point_count <= 0) return kWidenDone;
        bezier_to_frisket(f);
        frisket_bounds(f);
        f->flags = static_cast<uint16_t>((f->flags & ~kFrisketControlPoints) | kFrisketRendered);
    }
    wd_drop_near_duplicates(f);
    int result = wd_offset_outline(f, amount);
    if (result == kWidenVanished || result == kWidenFailed) return result;
    for (queue* e = f->sub_paths.next; e != &f->sub_paths;) {
        frisket* s = frisket::FromQueue(e);
        e = e->next;
        const int r = widen_frisket(s, amount, false);
        if (r == kWidenVanished) {
            freefrisket(s);
        } else if (r == kWidenFailed) {
            result = kWidenFailed;
            break;
        }
    }
    trim_self_intersections(f, nullptr);
    if (f->point_count <= 0 && f->control_point_count <= 0) return kWidenVanished;
    return result;
}

// ---- Loops ----

namespace {

double wd_length(const frisket_point& a, const frisket_point& b) { return std::hypot(double(b.x) - a.x, double(b.y) - a.y); }

bool wd_boxes_apart(const frisket_point& a, const frisket_point& b, const frisket_point& c, const frisket_point& d) {
    return (c.x < std::min(a.x, b.x) && d.x < std::min(a.x, b.x)) || (c.x > std::max(a.x, b.x) && d.x > std::max(a.x, b.x)) ||
           (c.y < std::min(a.y, b.y) && d.y < std::min(a.y, b.y)) || (c.y > std::max(a.y, b.y) && d.y > std::max(a.y, b.y));
}

// Whether segments i and j of the outline cross; the crossing point and its positions (0 at the
// start, 1 at the end). Segments that only share a point do not cross.
bool wd_segments_cross(const Points& p, int i, int j, frisket_point* at, double* a, double* b) {
    const frisket_point &s0 = p[static_cast<size_t>(i)], &s1 = p[static_cast<size_t>(i + 1)];
    const frisket_point &t0 = p[static_cast<size_t>(j)], &t1 = p[static_cast<size_t>(j + 1)];
    if (wd_boxes_apart(s0, s1, t0, t1)) return false;
    const double rx = double(s1.x) - s0.x, ry = double(s1.y) - s0.y, sx = double(t1.x) - t0.x, sy = double(t1.y) - t0.y;
    const double den = rx * sy - ry * sx;
    if (den == 0) return false;
    const double qx = double(t0.x) - s0.x, qy = double(t0.y) - s0.y;
    *a = (qx * sy - qy * sx) / den;
    *b = (qx * ry - qy * rx) / den;
    *at = {static_cast<int32_t>(std::lround(s0.x + *a * rx)), static_cast<int32_t>(std::lround(s0.y + *a * ry))};
    auto same = [at](const frisket_point& q) { return at->x == q.x && at->y == q.y; };
    if (same(t1)) *b = 1;
    if (same(t0)) *b = 0;
    if (same(s1)) *a = 1;
    if (same(s0)) return false;
    return *a > 0 && *a <= 1 && *b > 0 && *b <= 1;
}

// Cuts the loop at the first crossing found; false when the outline crosses itself nowhere.
bool wd_cut_first_loop(frisket* f) {
    Points& p = f->points;
    const int m = f->point_count;
    for (int i = 0; i < m; ++i) {
        for (int j = i + 1; j < m; ++j) {
            frisket_point at{};
            double a = 0, b = 0;
            if (!wd_segments_cross(p, i, j, &at, &a, &b)) continue;
            double inner = (1 - a) * wd_length(p[static_cast<size_t>(i)], p[static_cast<size_t>(i + 1)]) +
                           b * wd_length(p[static_cast<size_t>(j)], p[static_cast<size_t>(j + 1)]);
            for (int k = i + 1; k < j; ++k) inner += wd_length(p[static_cast<size_t>(k)], p[static_cast<size_t>(k + 1)]);
            double total = 0;
            for (int k = 0; k < m; ++k) total += wd_length(p[static_cast<size_t>(k)], p[static_cast<size_t>(k + 1)]);
            Points next;
            if (inner < total - inner) {
                next.assign(p.begin(), p.begin() + i + 1);
                next.push_back(at);
                next.insert(next.end(), p.begin() + j + 1, p.end());
            } else {
                next.push_back(at);
                next.insert(next.end(), p.begin() + i + 1, p.begin() + j + 1);
                next.push_back(at);
            }
            p = std::move(next);
            f->point_count = static_cast<int16_t>(p.size() - 1);
            return true;
        }
    }
    return false;
}

}  // namespace

void trim_self_intersections(frisket* f, int32_t*) {
    if (!f || f->point_count < 3 || f->points.size() <= static_cast<size_t>(f->point_count)) return;
    while (wd_cut_first_loop(f)) {
    }
}

// ---- Lists and the command ----

namespace {

int32_t wd_distance(int type) {
    switch (type) {
        case kWidenGrow: return widen_amount;
        case kWidenContract: return -contract_amount;
        case kWidenBorder: return border_amount;
        default: return 0;
    }
}

void wd_offset_member(queue* q, frisket* p, int type) {
    frisket* c = copy_frisket(p);
    if (!c) return;
    inval_frisket(p);
    orient_frisket(c, 0);
    const int r = widen_frisket(c, wd_distance(type), false);
    if (r == kWidenFailed) had_memory_error = true;
    if (r != kWidenDone) {
        freefrisket(c);
        return;
    }
    if (type == kWidenBorder) {
        p->flags |= kFrisketInverted;
        insqueue(q, c);
    } else {
        insqueue(p, c);
        freefrisket(p);
    }
    bezier_to_frisket(c);
    frisket_bounds(c);
    c->flags |= kFrisketSelected;
    inval_frisket(c);
}

}  // namespace

void widen_queue(queue* q, bool all, int type) {
    if (!q || type < kWidenGrow || type > kWidenBorder) return;
    std::vector<frisket*> members;
    for (queue* e = q->next; e && e != q; e = e->next) members.push_back(frisket::FromQueue(e));
    for (frisket* f : members) {
        const bool takes_part = all || (f->flags & kFrisketSelected);
        if (f->is_group) {
            if (takes_part) widen_queue(&f->sub_paths, true, type);
            else if (f->is_open) widen_queue(&f->sub_paths, false, type);
        } else if (takes_part) {
            wd_offset_member(q, f, type);
        }
    }
}

void SetWidenHost(const WidenHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetWidenHost");
    g_widen_host = host;
}
const WidenHost& GetWidenHost() { return g_widen_host; }

namespace {

// The distance the user accepts for an operation; false when the dialog was left.
bool wd_ask(canvas* doc, short type) {
    if (!g_widen_host.run_dialog) return false;
    for (;;) {
        float pixels = static_cast<float>(widen_amount >> 16);
        if (g_widen_host.run_dialog(kTitleKeys[type], kTextKeys[type], &pixels) != 1) return false;
        const int v = static_cast<int>(pixels);
        if (v >= 1 && v <= std::min<int>(doc->width, doc->height)) {
            const int32_t amount = v * kOne;
            (type == kWidenGrow ? widen_amount : type == kWidenContract ? contract_amount : border_amount) = amount;
            return true;
        }
        if (g_widen_host.message) g_widen_host.message("Widen-Selection", "Warning");
    }
}

}  // namespace

void do_widen(short type, bool interactive) {
    canvas* doc = canvas::main_buffer;
    if (!doc || type < kWidenGrow || type > kWidenBorder) return;
    if (interactive && !wd_ask(doc, type)) return;
    save_frisket_only_undo(doc, kUndoCodes[type]);
    had_memory_error = false;
    widen_queue(&doc->friskets, false, type);
    if (interactive && had_memory_error && g_widen_host.message) g_widen_host.message("Widen-Selection", "WarningMemory");
}
