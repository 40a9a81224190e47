#include "document/frisket_smooth.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/fixed_point.h"
#include "core/queue.h"
#include "document/document_host.h"
#include "document/frisket.h"
#include "document/frisket_list.h"
#include "document/frisket_pick.h"
#include "document/items.h"
#include "document/undo_host.h"

int32_t relax_radius = 0xA0000;

namespace {

constexpr int32_t kOne = 0x10000;
constexpr int32_t kHalfPixel = 0x8000;
constexpr int32_t kCollinear = 0xFFF;
constexpr double kPi16 = 3.1416015625;  // pi as the 16.16 value 0x3243F
constexpr int kBusyCursor = 4;

using SmoothPoints = std::vector<frisket_point>;

// How many points a segment of length L contributes (its start and k - 1 more).
int sm_pieces(int32_t length, int32_t r) {
    const int32_t limits[] = {2 * r, 7 * r / 4, 3 * r / 2, 5 * r / 4, r, 3 * r / 4, r / 2, r / 4};
    for (int i = 0; i < 8; ++i)
        if (length > limits[i]) return 9 - i;
    return 1;
}

frisket_point sm_step(const frisket_point& from, int32_t vx, int32_t vy) { return {from.x + vx, from.y + vy}; }

void sm_resample_segment(const frisket_point& a, const frisket_point& b, int32_t r, SmoothPoints* out) {
    out->push_back(a);
    const int32_t dx = b.x - a.x, dy = b.y - a.y;
    const int32_t length = FixedVectorLength(dx, dy);
    const int k = sm_pieces(length, r);
    if (k == 9) {
        const int32_t scale = static_cast<int32_t>(int64_t{r} * kOne / length);
        const int32_t vx = static_cast<int32_t>(int64_t{dx} * scale / kOne), vy = static_cast<int32_t>(int64_t{dy} * scale / kOne);
        out->push_back(sm_step(a, vx / 4, vy / 4));
        out->push_back(sm_step(a, vx / 2, vy / 2));
        out->push_back(sm_step(a, 3 * vx / 4, 3 * vy / 4));
        out->push_back(sm_step(a, vx, vy));
        out->push_back(sm_step(b, -vx, -vy));
        out->push_back(sm_step(b, -3 * vx / 4, -3 * vy / 4));
        out->push_back(sm_step(b, -vx / 2, -vy / 2));
        out->push_back(sm_step(b, -vx / 4, -vy / 4));
        return;
    }
    for (int j = 1; j < k; ++j)
        out->push_back({static_cast<int32_t>((int64_t{k} * a.x + int64_t{j} * dx) / k),
                        static_cast<int32_t>((int64_t{k} * a.y + int64_t{j} * dy) / k)});
}

int32_t sm_weight(int32_t distance, int32_t r) {
    const int64_t ratio = int64_t{distance} * kOne / r;
    const auto angle = static_cast<Fixed>(static_cast<int64_t>(static_cast<double>(ratio) * kPi16));
    const int32_t cosine = FracCos(angle) >> 14;
    return (cosine + kOne) / 2;
}

struct WeightedSum {
    int64_t x = 0, y = 0, w = 0;
    void add(const frisket_point& p, int32_t weight) {
        x += int64_t{p.x} * weight / kOne;
        y += int64_t{p.y} * weight / kOne;
        w += weight;
    }
};

// Adds the points met walking from P_i in one direction until one lies farther than r; answers
// how many were taken.
int sm_walk(const SmoothPoints& p, int i, int direction, int limit, int32_t r, WeightedSum* sum) {
    const int m = static_cast<int>(p.size());
    int taken = 0;
    for (int offset = 0; taken < limit; ++offset) {
        const frisket_point& q = p[static_cast<size_t>(((i + direction * offset) % m + m) % m)];
        const int32_t d = FixedVectorLength(q.x - p[static_cast<size_t>(i)].x, q.y - p[static_cast<size_t>(i)].y);
        if (d > r) break;
        sum->add(q, sm_weight(d, r));
        ++taken;
    }
    return taken;
}

frisket_point sm_mean(const SmoothPoints& p, int i, int32_t r) {
    const int m = static_cast<int>(p.size());
    WeightedSum sum;
    const int back = sm_walk(p, i, -1, m - 1, r, &sum);
    sm_walk(p, i, 1, m - 1 - back, r, &sum);
    sum.add(p[static_cast<size_t>(i)], kOne);
    return {static_cast<int32_t>(sum.x * kOne / sum.w), static_cast<int32_t>(sum.y * kOne / sum.w)};
}

// The previous output point within 1/16 pixel of the line from the one before it to `next`.
bool sm_on_line(const frisket_point& before, const frisket_point& previous, const frisket_point& next) {
    const int32_t dx = next.x - before.x, dy = next.y - before.y;
    const int32_t length = FixedVectorLength(dx, dy);
    if (length == 0) return true;  // the line is a point: the previous point is dropped
    const int64_t ux = int64_t{dx} * kOne / length, uy = int64_t{dy} * kOne / length;
    const int64_t cross = ux * (previous.y - before.y) / kOne - uy * (previous.x - before.x) / kOne;
    return std::llabs(cross) <= kCollinear;
}

void sm_output(SmoothPoints* out, const frisket_point& mean) {
    if (!out->empty()) {
        const frisket_point& last = out->back();
        if (std::abs(mean.x - last.x) < kHalfPixel && std::abs(mean.y - last.y) < kHalfPixel) return;
    }
    if (out->size() >= 2 && sm_on_line((*out)[out->size() - 2], out->back(), mean)) {
        out->back() = mean;
        return;
    }
    out->push_back(mean);
}

}  // namespace

int relax_frisket(frisket* f) {
    if (!f) return 0;
    const int n = f->point_count;
    if (n > 0 && f->points.size() > static_cast<size_t>(n)) {
        SmoothPoints resampled;
        for (int i = 0; i < n; ++i)
            sm_resample_segment(f->points[static_cast<size_t>(i)], f->points[static_cast<size_t>(i + 1)], relax_radius,
                                &resampled);
        SmoothPoints out;
        for (int i = 0; i < static_cast<int>(resampled.size()); ++i) sm_output(&out, sm_mean(resampled, i, relax_radius));
        out.push_back(out.front());
        f->points = std::move(out);
        f->point_count = static_cast<int16_t>(f->points.size() - 1);
    }
    for (queue* e = f->sub_paths.next; e != &f->sub_paths; e = e->next) relax_frisket(frisket::FromQueue(e));
    frisket_bounds(f);
    return 0;
}

void relax_set(canvas* doc) {
    if (!doc || !are_selected_friskets(doc)) return;
    GetDocumentHost().set_cursor(kBusyCursor);
    const bool adjuster = GetFrisketPickHost().path_adjuster_active();
    if (adjuster) set_frisket_hotspot_display(doc, false);
    trav_ss([](frisket* f) -> frisket* {
        relax_frisket(f);
        return nullptr;
    }, false);
    if (adjuster) set_frisket_hotspot_display(doc, true);
    invalidate_friskets();
    change_friskets(doc);
    GetFrisketPickHost().rec_frisket_selection(true);
    GetUndoHost().menu_update();
}
