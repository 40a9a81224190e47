// Tracing the selection mask into paths. The mask is sampled at pixel centres; every cell between
// four centres whose corners straddle 128 gives one or two segments of the 50 % contour. The
// segments are joined into chains by their exactly equal end points (a crossing on a shared cell
// side is computed from the same two values by both cells), a chain that closes becomes a path.
#include "document/selection_trace.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/document_host.h"
#include "document/frisket.h"
#include "document/frisket_list.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/row_buffer.h"
#include "document/selection.h"
#include "document/selection_host.h"
#include "core/memory_blocks.h"
#include "raster/picture_database.h"
#include "platform/alert_numbers.h"

int16_t mask_index = 1;

namespace {

constexpr int kThreshold = 128;
constexpr uint32_t kOutside = 255;
constexpr int32_t kOne = 0x10000;
constexpr int32_t kHalf = 0x8000;
constexpr int kThinPasses = 9;
constexpr int kThinWindow = 10;
// A quarter of a pixel. With half a pixel a run thinned up to a corner swallows the corner's
// short diagonal (the last point of the run lies 0.47 pixel off the chord to the point past the
// corner), and the rendered path then loses the corner pixels: a two-valued mask would not come
// back from its path.
constexpr int32_t kThinTolerance = 0x4000;
constexpr int32_t kNearPoint = 4096;        // 1/16 pixel
constexpr short kStringList = 1;
constexpr short kGroupNameIndex = 302;
constexpr short kProgressTitleIndex = 295;
constexpr short kPathNameIndex = 297;
using Vimbo::Tessary::Utility::kAlertNoMemory;
constexpr short kAlertIncomplete = 296;
constexpr int kPointBlockBytes = 24016;  // room asked before a path's point block

bool same(const frisket_point& a, const frisket_point& b) { return a.x == b.x && a.y == b.y; }
uint64_t key_of(const frisket_point& p) {
    return (uint64_t{static_cast<uint32_t>(p.x)} << 32) | static_cast<uint32_t>(p.y);
}

std::string numbered_name(short index) {
    std::string name;
    GetLayerHost().index_string(kStringList, index, name);
    const std::string number = std::to_string(mask_index);
    if (const auto at = name.find("%d"); at != std::string::npos)
        name.replace(at, 2, number);
    else
        name += number;
    ++mask_index;
    return name;
}

// ---- Thinning ----

// The distance of p from the line a-e along the line's minor axis (slope in 2.30).
int64_t minor_distance(const frisket_point& a, const frisket_point& e, const frisket_point& p) {
    const int64_t dx = int64_t{e.x} - a.x, dy = int64_t{e.y} - a.y;
    if (std::llabs(dx) >= std::llabs(dy)) {
        const int64_t slope = dx ? (dy << 30) / dx : 0;
        return std::llabs(p.y - (a.y + (((int64_t{p.x} - a.x) * slope) >> 30)));
    }
    const int64_t slope = (dx << 30) / dy;
    return std::llabs(p.x - (a.x + (((int64_t{p.y} - a.y) * slope) >> 30)));
}

// Removes the points strictly between a and e when none is more than half a pixel off the line
// a-e, else halves the window and tries each half; windows of 2 steps or fewer stay.
void find_edge(const std::vector<frisket_point>& pts, std::vector<uint8_t>& keep, size_t a, size_t e) {
    if (e - a <= 2) return;
    bool straight = true;
    for (size_t i = a + 1; i < e && straight; ++i) straight = minor_distance(pts[a], pts[e], pts[i]) <= kThinTolerance;
    if (straight) {
        std::fill(keep.begin() + static_cast<ptrdiff_t>(a + 1), keep.begin() + static_cast<ptrdiff_t>(e), uint8_t{0});
        return;
    }
    const size_t m = a + (e - a) / 2;
    find_edge(pts, keep, a, m);
    find_edge(pts, keep, m, e);
}

void thin(std::vector<frisket_point>& pts) {
    std::vector<uint8_t> keep;
    for (int pass = 0; pass < kThinPasses && pts.size() > 2; ++pass) {
        keep.assign(pts.size(), 1);
        for (size_t a = 0; a + 1 < pts.size();) {
            const size_t e = std::min(a + kThinWindow, pts.size() - 1);
            find_edge(pts, keep, a, e);
            a = e;
        }
        size_t n = 0;
        for (size_t i = 0; i < pts.size(); ++i)
            if (keep[i]) pts[n++] = pts[i];
        pts.resize(n);
    }
}

// The points a path keeps: a point within 1/16 pixel of the last kept one goes, and a point
// continuing the straight line through the last two kept ones replaces the last.
std::vector<frisket_point> kept_points(const std::vector<frisket_point>& pts) {
    std::vector<frisket_point> out;
    out.reserve(pts.size());
    for (const frisket_point& p : pts) {
        if (!out.empty()) {
            const frisket_point& last = out.back();
            if (std::abs(int64_t{p.x} - last.x) < kNearPoint && std::abs(int64_t{p.y} - last.y) < kNearPoint) continue;
            if (out.size() >= 2) {
                const frisket_point& before = out[out.size() - 2];
                const int64_t t1 = ((int64_t{last.x} - before.x) * (int64_t{p.y} - before.y)) >> 16;
                const int64_t t2 = ((int64_t{last.y} - before.y) * (int64_t{p.x} - before.x)) >> 16;
                if (t1 == t2) {
                    out.back() = p;
                    continue;
                }
            }
        }
        out.push_back(p);
    }
    // The outline stays closed: its last point is its first.
    if (out.size() >= 2 && !same(out.back(), out.front())) {
        const frisket_point& last = out.back();
        if (std::abs(int64_t{out.front().x} - last.x) < kNearPoint && std::abs(int64_t{out.front().y} - last.y) < kNearPoint)
            out.back() = out.front();
        else
            out.push_back(out.front());
    }
    return out;
}

// ---- One tracing run ----

struct Chain {
    std::deque<frisket_point> pts;
    uint64_t order = 0;  // place in the list of open chains: the lowest is found first
    bool live = false;
};

class Tracer {
public:
    explicit Tracer(frisket* group) : group_(group) {}
    bool data_loss = false;

    void do_edges(int code, int32_t x, int32_t y, int a, int b, int c, int d);
    size_t open_chains() const { return chains_.size() - free_.size(); }

private:
    frisket* group_;
    std::vector<Chain> chains_;
    std::vector<size_t> free_;
    std::unordered_multimap<uint64_t, size_t> ends_;
    uint64_t next_order_ = 0;

    void insert_edge(const frisket_point& p, const frisket_point& q);
    void segment(const frisket_point& p, const frisket_point& q);
    long find_chain(const frisket_point& p, long except) const;
    void forget_end(const frisket_point& p, size_t chain);
    void create_new_edge_list(const frisket_point& p, const frisket_point& q);
    void join(size_t c, size_t d, const frisket_point& shared);
    void retire(size_t c);
    void convert_edge_list_to_frisket(size_t c);
};

long Tracer::find_chain(const frisket_point& p, long except) const {
    long best = -1;
    auto [from, to] = ends_.equal_range(key_of(p));
    for (auto it = from; it != to; ++it) {
        const long c = static_cast<long>(it->second);
        if (c != except && (best < 0 || chains_[static_cast<size_t>(c)].order < chains_[static_cast<size_t>(best)].order)) best = c;
    }
    return best;
}

void Tracer::forget_end(const frisket_point& p, size_t chain) {
    auto [from, to] = ends_.equal_range(key_of(p));
    for (auto it = from; it != to; ++it)
        if (it->second == chain) {
            ends_.erase(it);
            return;
        }
}

void Tracer::retire(size_t c) {
    Chain& ch = chains_[c];
    if (!ch.pts.empty()) {
        forget_end(ch.pts.front(), c);
        if (ch.pts.size() > 1) forget_end(ch.pts.back(), c);
    }
    ch.pts.clear();
    ch.live = false;
    free_.push_back(c);
}

void Tracer::create_new_edge_list(const frisket_point& p, const frisket_point& q) {
    size_t c;
    if (!free_.empty()) {
        c = free_.back();
        free_.pop_back();
    } else {
        chains_.emplace_back();
        c = chains_.size() - 1;
    }
    Chain& ch = chains_[c];
    ch.pts.push_back(p);
    ch.pts.push_back(q);
    ch.order = next_order_++;
    ch.live = true;
    ends_.emplace(key_of(p), c);
    ends_.emplace(key_of(q), c);
}

// Moves the points of chain d into chain c through their shared end (listed twice afterwards).
// The shorter chain's points are the ones copied; the outline and the survivor's place in the
// list are the same either way.
void Tracer::join(size_t c, size_t d, const frisket_point& shared) {
    const uint64_t order = chains_[c].order;
    if (chains_[d].pts.size() > chains_[c].pts.size()) std::swap(c, d);
    Chain& to = chains_[c];
    Chain& from = chains_[d];
    const frisket_point far = same(from.pts.front(), shared) ? from.pts.back() : from.pts.front();
    forget_end(shared, c);
    forget_end(from.pts.front(), d);
    forget_end(from.pts.back(), d);
    if (same(to.pts.back(), shared)) {
        if (same(from.pts.front(), shared))
            to.pts.insert(to.pts.end(), from.pts.begin(), from.pts.end());
        else
            to.pts.insert(to.pts.end(), from.pts.rbegin(), from.pts.rend());
    } else if (same(from.pts.back(), shared)) {
        to.pts.insert(to.pts.begin(), from.pts.begin(), from.pts.end());
    } else {
        to.pts.insert(to.pts.begin(), from.pts.rbegin(), from.pts.rend());
    }
    ends_.emplace(key_of(far), c);
    to.order = order;
    from.pts.clear();
    from.live = false;
    free_.push_back(d);
    if (same(to.pts.front(), to.pts.back())) convert_edge_list_to_frisket(c);
}

void Tracer::insert_edge(const frisket_point& p, const frisket_point& q) {
    // Both ends may be listed by different chains: the first of the two in list order wins.
    long c = find_chain(p, -1);
    const long cq = find_chain(q, -1);
    if (c < 0 || (cq >= 0 && chains_[static_cast<size_t>(cq)].order < chains_[static_cast<size_t>(c)].order)) c = cq;
    if (c < 0) {
        create_new_edge_list(p, q);
        return;
    }
    const size_t ci = static_cast<size_t>(c);
    Chain& ch = chains_[ci];
    frisket_point old_end, new_end;
    if (same(ch.pts.front(), p)) {
        old_end = p, new_end = q;
        ch.pts.push_front(q);
    } else if (same(ch.pts.front(), q)) {
        old_end = q, new_end = p;
        ch.pts.push_front(p);
    } else if (same(ch.pts.back(), p)) {
        old_end = p, new_end = q;
        ch.pts.push_back(q);
    } else {
        old_end = q, new_end = p;
        ch.pts.push_back(p);
    }
    forget_end(old_end, ci);
    ends_.emplace(key_of(new_end), ci);
    if (same(ch.pts.front(), ch.pts.back())) {
        convert_edge_list_to_frisket(ci);
        return;
    }
    const long d = find_chain(new_end, c);
    if (d >= 0) join(ci, static_cast<size_t>(d), new_end);
}

// A segment whose two ends coincide (a crossing exactly on a corner) adds nothing.
void Tracer::segment(const frisket_point& p, const frisket_point& q) {
    if (same(p, q)) return;
    try {
        insert_edge(p, q);
    } catch (const std::bad_alloc&) {
        GetDocumentHost().stop_alert(kAlertNoMemory);
        data_loss = true;
    }
}

void Tracer::do_edges(int code, int32_t x, int32_t y, int a, int b, int c, int d) {
    auto cross = [](int u, int v) { return static_cast<int32_t>(int64_t{kThreshold - u} * kOne / (v - u)); };
    auto top = [&] { return frisket_point{x + cross(a, b), y}; };
    auto left = [&] { return frisket_point{x, y + cross(a, c)}; };
    auto right = [&] { return frisket_point{x + kOne, y + cross(b, d)}; };
    auto bottom = [&] { return frisket_point{x + cross(c, d), y + kOne}; };
    switch (code) {
        case 1: case 14: segment(right(), bottom()); break;
        case 2: case 13: segment(left(), bottom()); break;
        case 3: {
            const frisket_point l = left(), r = right();
            l.y >= r.y ? segment(r, l) : segment(l, r);
            break;
        }
        case 4: case 11: segment(top(), right()); break;
        case 5: case 10: segment(top(), bottom()); break;
        case 6:
            if (std::abs(a - d) >= std::abs(b - c)) {
                segment(top(), left());
                segment(right(), bottom());
            } else {
                segment(top(), right());
                segment(left(), bottom());
            }
            break;
        case 7: case 8: segment(top(), left()); break;
        case 9:
            if (std::abs(b - c) < std::abs(a - d)) {
                segment(top(), left());
                segment(right(), bottom());
            } else {
                segment(top(), right());
                segment(left(), bottom());
            }
            break;
        case 12: {
            const frisket_point l = left(), r = right();
            l.y < r.y ? segment(l, r) : segment(r, l);
            break;
        }
        default: break;
    }
}

bool is_speck(const frisket* f) {
    const double w = (double(f->bounds[2]) - f->bounds[0]) / kOne, h = (double(f->bounds[3]) - f->bounds[1]) / kOne;
    return w < 2.0 && h < 2.0 && w * h < 1.0;
}

void Tracer::convert_edge_list_to_frisket(size_t c) {
    std::vector<frisket_point> pts(chains_[c].pts.begin(), chains_[c].pts.end());
    retire(c);
    thin(pts);
    auto* f = new (std::nothrow) frisket();
    if (!f || !CallMemoryPrep(kPointBlockBytes)) {
        delete f;
        data_loss = true;
        return;
    }
    f->points = kept_points(pts);
    if (f->points.size() < 2) {
        freefrisket(f);
        return;
    }
    f->point_count = static_cast<int16_t>(std::min<size_t>(f->points.size() - 1, 32767));
    f->flags = kFrisketRendered;
    insqueue(group_->sub_paths.prev, f);
    frisket_bounds(f);
    if (is_speck(f)) {
        freefrisket(f);
        return;
    }
    f->name = numbered_name(kPathNameIndex);
}

// ---- Hole nesting ----

const frisket_point* first_point(const frisket* f) { return f->points.empty() ? nullptr : &f->points.front(); }

bool holds(const frisket* outer, const frisket* inner) {
    const frisket_point* p = first_point(inner);
    if (!p) return false;
    const int32_t pt[2] = {p->x, p->y};
    return pt_in_frisket(pt, outer);
}

void make_hole(frisket* outer, frisket* hole) {
    remqueue(hole);
    hole->flags |= kFrisketInverted;
    insqueue(outer->sub_paths.prev, hole);
    orient_frisket(outer, 0);
}

void nest_holes(frisket* group) {
    std::vector<frisket*> members;
    for (queue* q = group->sub_paths.next; q != &group->sub_paths; q = q->next) members.push_back(frisket::FromQueue(q));
    std::vector<uint8_t> moved(members.size(), 0);
    for (size_t i = members.size(); i-- > 0;) {
        if (moved[i]) continue;
        frisket* p = members[i];
        orient_frisket(p, 0);
        bool is_hole = false;
        for (size_t j = i; j-- > 0 && !is_hole;) {
            if (moved[j] || !holds(members[j], p)) continue;
            make_hole(members[j], p);
            moved[i] = 1;
            is_hole = true;
        }
        if (is_hole) continue;
        for (size_t j = i; j-- > 0;) {
            if (moved[j] || !holds(p, members[j])) continue;
            make_hole(p, members[j]);
            moved[j] = 1;
        }
    }
}

double signed_area(const frisket* f) {
    double sum = 0.0;
    const size_t n = f->points.size();
    for (size_t i = 0; i + 1 < n; ++i)
        sum += double(f->points[i].x) * f->points[i + 1].y - double(f->points[i + 1].x) * f->points[i].y;
    if (n >= 2 && !same(f->points.front(), f->points.back()))
        sum += double(f->points.back().x) * f->points.front().y - double(f->points.front().x) * f->points.back().y;
    return sum;
}

int crossings(const frisket* f, int32_t px, int32_t py) {
    int count = 0;
    const size_t n = f->points.size();
    for (size_t i = 0; n >= 2 && i < n; ++i) {
        const frisket_point& a = f->points[i];
        const frisket_point& b = f->points[(i + 1) % n];
        if ((a.y > py) == (b.y > py)) continue;
        const double x = a.x + (double(py) - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y);
        if (px < x) ++count;
    }
    if (f->sub_paths.next)
        for (const queue* q = f->sub_paths.next; q != &f->sub_paths; q = q->next)
            count += crossings(static_cast<const frisket*>(q), px, py);
    return count;
}

// The tracing proper: every cell of the rectangle grown by one pixel up and left, row by row.
void trace_cells(picture* p, const Rect& r, Tracer& t, uint32_t* above, uint32_t* below) {
    const int w = r.right - r.left;
    const LayerHost& lh = GetLayerHost();
    auto load = [&](int row, uint32_t* buf) {
        if (row < r.top || row >= r.bottom) {
            std::fill(buf, buf + w, kOutside << 24);
            return;
        }
        p->pd->pb_get(static_cast<short>(row), r.left, static_cast<short>(w), buf);
    };
    auto value = [&](const uint32_t* buf, int column) -> int {
        return column < r.left || column >= r.right ? int(kOutside) : int(buf[column - r.left] >> 24);
    };
    load(r.top - 1, above);
    for (int row = r.top - 1; row < r.bottom; ++row) {
        load(row + 1, below);
        const int32_t y = row * kOne + kHalf;
        for (int column = r.left - 1; column < r.right; ++column) {
            const int a = value(above, column), b = value(above, column + 1);
            const int c = value(below, column), d = value(below, column + 1);
            const int code = 8 * (a < kThreshold) + 4 * (b < kThreshold) + 2 * (c < kThreshold) + (d < kThreshold);
            if (code != 0 && code != 15) t.do_edges(code, column * kOne + kHalf, y, a, b, c, d);
        }
        std::swap(above, below);
        if (row >= r.top) lh.wk_fraction(static_cast<int32_t>(int64_t{row - r.top + 1} * kOne / (r.bottom - r.top)));
    }
}

}  // namespace

int drp_it(frisket* f) {
    if (!f) return 0;
    if (f->is_group) {
        for (queue* q = f->sub_paths.next; q && q != &f->sub_paths;) {
            queue* following = q->next;
            drp_it(frisket::FromQueue(q));
            q = following;
        }
        return 0;
    }
    if (!(f->flags & kFrisketRepresentative)) return 0;
    freefrisket(f);
    return 1;
}

void delete_all_representatives(picture* p) {
    if (!p || !p->friskets.next) return;
    for (queue* q = p->friskets.next; q != &p->friskets;) {
        queue* following = q->next;
        drp_it(frisket::FromQueue(q));
        q = following;
    }
    delete_null_groups(&p->friskets);
}

void orient_frisket(frisket* f, short direction) {
    if (!f) return;
    if (f->is_group) {
        for (queue* q = f->sub_paths.next; q && q != &f->sub_paths; q = q->next) orient_frisket(frisket::FromQueue(q), direction);
        return;
    }
    const double area = signed_area(f);
    if (area != 0.0 && (area > 0.0) != (direction == 0)) std::reverse(f->points.begin(), f->points.end());
    for (queue* q = f->sub_paths.next; q && q != &f->sub_paths; q = q->next) {
        frisket* s = frisket::FromQueue(q);
        orient_frisket(s, (s->flags & kFrisketInverted) ? static_cast<short>(1 - direction) : direction);
    }
}

bool pt_in_frisket(const int32_t* point, const frisket* f) {
    if (!point || !f || (f->flags & kFrisketNoArea)) return false;
    if (f->is_group) {
        for (const queue* q = f->sub_paths.next; q && q != &f->sub_paths; q = q->next)
            if (pt_in_frisket(point, static_cast<const frisket*>(q))) return true;
        return false;
    }
    if (point[0] < f->bounds[0] || point[0] > f->bounds[2] || point[1] < f->bounds[1] || point[1] > f->bounds[3]) return false;
    return (crossings(f, point[0], point[1]) & 1) != 0;
}

frisket* generate_frisket_from_mask(picture* p, const Rect* rect) {
    if (!p || !rect) return nullptr;
    delete_all_representatives(p);
    const Rect r{std::max<int16_t>(rect->top, 0), std::max<int16_t>(rect->left, 0), std::min<int16_t>(rect->bottom, p->height),
                 std::min<int16_t>(rect->right, p->width)};
    if (r.bottom <= r.top || r.right <= r.left || !p->pd.valid()) return nullptr;
    // The cells run one pixel past the rectangle on each side; the rows are one wider.
    host_row<uint32_t> above(static_cast<size_t>(r.right - r.left)), below(static_cast<size_t>(r.right - r.left));
    if (!above || !below) return nullptr;
    auto* group = new (std::nothrow) frisket();
    if (!group) return nullptr;
    group->is_group = 1;
    group->flags = 0;
    group->name = numbered_name(kGroupNameIndex);
    const LayerHost& lh = GetLayerHost();
    std::string title;
    lh.index_string(kStringList, kProgressTitleIndex, title);
    lh.wk_start(title);
    Tracer t(group);
    trace_cells(p, r, t, above.get(), below.get());
    lh.wk_done();
    frisket_bounds(group);
    const bool data_loss = t.data_loss;
    if (emptyqueue(&group->sub_paths)) {
        freefrisket(group);
        group = nullptr;
    }
    if (data_loss) GetDocumentHost().stop_alert(kAlertIncomplete);
    selection_bounds(p) = Rect{0, 0, p->height, p->width};
    if (group) nest_holes(group);
    return group;
}

frisket* selection_host_default::generate_frisket_from_mask(canvas* doc, const Rect& r) {
    return ::generate_frisket_from_mask(doc, &r);
}
