// PSD guides and grid, and selection paths as path resources: 26-byte records, a length record
// opening each subpath and one knot record per point, coordinates as 8.24 fractions of the image.
#include "psd_paths.h"

#include <algorithm>
#include <new>

#include "core/queue.h"
#include "document/frisket.h"
#include "document/frisket_list.h"

namespace psd_paths {
namespace {

enum Selector : uint16_t {
    kClosedLength = 0,
    kClosedLinked = 1,
    kClosedUnlinked = 2,
    kOpenLength = 3,
    kOpenLinked = 4,
    kOpenUnlinked = 5,
};
// Knot flags of `frisket_control_point::kind`.
constexpr int32_t kSmoothKnot = 0x10000, kCornerKnot = 0x110000, kUnlinkedKnot = 0x100000;
constexpr uint16_t kBeingBuilt = kFrisketControlPoints;
constexpr size_t kMaxPathName = 63;
constexpr double kFractionOne = 16777216.0;  // 1.0 in 8.24
constexpr double kFixedOne = 65536.0;        // 1.0 in 16.16
constexpr float kGuideUnitsPerPixel = 32.0f;
constexpr int kGuideShift = 11;  // 16.16 to pixels x 32

void put16(std::vector<uint8_t>& b, uint32_t v) { b.push_back(uint8_t(v >> 8)), b.push_back(uint8_t(v)); }
void put32(std::vector<uint8_t>& b, uint32_t v) { put16(b, v >> 16), put16(b, v); }
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
int32_t get32(const uint8_t* p) { return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]); }

// A 16.16 pixel coordinate as an 8.24 fraction of the side, truncated toward zero.
int32_t fraction(int32_t v, int side) {
    double f = double(v) / kFixedOne;
    if (side != 0) f /= side;
    return int32_t(f * kFractionOne);
}

void put_point(std::vector<uint8_t>& b, int32_t x, int32_t y, int rows, int columns) {
    put32(b, uint32_t(fraction(y, rows)));
    put32(b, uint32_t(fraction(x, columns)));
}

void length_record(std::vector<uint8_t>& b, bool closed, size_t count) {
    put16(b, closed ? kClosedLength : kOpenLength);
    put16(b, uint32_t(count));
    b.insert(b.end(), kRecordBytes - 4, 0);
}

// One subpath: Bezier knots when the path has them, else its polygon's vertices as corners.
size_t write_subpath(std::vector<uint8_t>& b, const frisket* f, int rows, int columns) {
    const bool closed = (f->flags & kFrisketBezierClosed) != 0;
    if (f->control_point_count > 0 && !f->control_points.empty()) {
        const size_t n = std::min(size_t(f->control_point_count), f->control_points.size());
        length_record(b, closed, n);
        for (size_t i = 0; i < n; ++i) {
            const frisket_control_point& k = f->control_points[i];
            const frisket_control_point& before = f->control_points[i == 0 ? n - 1 : i - 1];
            const bool unlinked = (k.kind & kUnlinkedKnot) != 0;
            put16(b, closed ? (unlinked ? kClosedUnlinked : kClosedLinked) : (unlinked ? kOpenUnlinked : kOpenLinked));
            put_point(b, before.handle2_x, before.handle2_y, rows, columns);
            put_point(b, k.anchor_x, k.anchor_y, rows, columns);
            put_point(b, k.handle1_x, k.handle1_y, rows, columns);
        }
        return n + 1;
    }
    const size_t n = std::min(size_t(std::max<int>(0, f->point_count)) + 1, f->points.size());
    if (n == 0) return 0;
    length_record(b, closed, n);
    for (size_t i = 0; i < n; ++i) {
        put16(b, kClosedUnlinked);
        for (int j = 0; j < 3; ++j) put_point(b, f->points[i].x, f->points[i].y, rows, columns);
    }
    return n + 1;
}

struct PathWalk {
    int rows, columns;
    uint16_t next_id = kFirstPathResource;
    bool stopped = false;
    std::vector<PathResource> out;

    void path(const frisket* f) {
        if (f->is_group) {
            for (queue* q = f->sub_paths.next; !stopped && q && q != &f->sub_paths; q = q->next)
                path(frisket::FromQueue(q));
            return;
        }
        if (next_id >= kPathWriteEnd) {
            stopped = true;
            return;
        }
        ++next_id;
        PathResource r;
        r.name = f->name;
        write_subpath(r.data, f, rows, columns);
        for (queue* q = f->sub_paths.next; q && q != &f->sub_paths; q = q->next)
            write_subpath(r.data, frisket::FromQueue(q), rows, columns);
        out.push_back(std::move(r));
    }
};

// Even-odd test of a 16.16 point against a path's outline.
bool inside(const frisket_point& p, const frisket* f) {
    bool in = false;
    const size_t n = std::min(size_t(std::max<int>(0, f->point_count)), f->points.size());
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const frisket_point &a = f->points[i], &b = f->points[j];
        if ((a.y > p.y) == (b.y > p.y)) continue;
        const int64_t cross = int64_t(b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x;
        if (p.x < cross) in = !in;
    }
    return in;
}

// The outline through the anchors (the shape module refines it from the control points) and
// the path's bounds.
void build_points(frisket* f) {
    f->points.clear();
    for (const frisket_control_point& k : f->control_points) f->points.push_back({k.anchor_x, k.anchor_y});
    f->points.push_back(f->points.front());
    f->point_count = f->control_point_count;
    frisket_bounds(f);
}

struct PathReader {
    int rows, columns;
    queue* out;
    std::string name;
    frisket* building = nullptr;
    size_t filled = 0;
    std::vector<frisket*> earlier;

    ~PathReader() { delete building; }

    bool start(bool closed, uint16_t count) {
        if (building) return false;
        if (count < 1) return true;  // an empty subpath holds nothing
        building = new (std::nothrow) frisket();
        if (!building) return false;
        building->flags = uint16_t(kBeingBuilt | (closed ? kFrisketBezierClosed : 0));
        building->control_points.assign(count, frisket_control_point{});
        building->control_point_count = int16_t(std::min<int>(count, INT16_MAX));
        building->name = name;
        filled = 0;
        return true;
    }

    bool knot(uint16_t selector, const uint8_t* r) {
        if (!building) return false;
        auto& knots = building->control_points;
        const size_t n = knots.size();
        frisket_control_point& k = knots[filled];
        k.kind = selector == kClosedUnlinked || selector == kOpenUnlinked ? kCornerKnot : kSmoothKnot;
        const int32_t before[2] = {get32(r + 2), get32(r + 6)}, anchor[2] = {get32(r + 10), get32(r + 14)},
                      leaving[2] = {get32(r + 18), get32(r + 22)};
        ps_to_tessary(before, &knots[filled == 0 ? n - 1 : filled - 1], 2, rows, columns);
        ps_to_tessary(anchor, &k, 0, rows, columns);
        ps_to_tessary(leaving, &k, 1, rows, columns);
        if (++filled == n) finish(selector);
        return true;
    }

    void finish(uint16_t last_selector) {
        frisket* f = building;
        building = nullptr;
        if (last_selector == kOpenLinked || last_selector == kOpenUnlinked) f->control_points.back().kind = kSmoothKnot;
        f->flags = uint16_t((f->flags & ~kBeingBuilt) | kFrisketSelected);
        build_points(f);
        insqueue(out->prev, f);
        // A closed subpath inside an earlier one is a hole in it, or holds the earlier ones.
        if (f->flags & kFrisketBezierClosed) {
            bool hole = false;
            for (auto e = earlier.rbegin(); e != earlier.rend() && !hole; ++e)
                if (inside(f->points.front(), *e)) f->flags |= kFrisketInverted, hole = true;
            if (!hole)
                for (frisket* e : earlier)
                    if (inside(e->points.front(), f)) e->flags |= kFrisketInverted;
        }
        earlier.push_back(f);
    }
};

}  // namespace

std::vector<uint8_t> guides_data(const std::vector<int32_t>& vertical, const std::vector<int32_t>& horizontal,
                                 float grid_horizontal, float grid_vertical) {
    std::vector<uint8_t> b;
    put32(b, 1);
    put32(b, uint32_t(int32_t(grid_horizontal * kGuideUnitsPerPixel)));
    put32(b, uint32_t(int32_t(grid_vertical * kGuideUnitsPerPixel)));
    put32(b, uint32_t(vertical.size() + horizontal.size()));
    for (const auto* list : {&vertical, &horizontal})
        for (int32_t position : *list) {
            put32(b, uint32_t(position / (1 << kGuideShift)));
            b.push_back(list == &vertical ? 0 : 1);
        }
    return b;
}

bool read_guides(const uint8_t* data, size_t size, GuidesRead& out) {
    constexpr size_t kHead = 16, kGuide = 5;
    if (size < kHead) return false;
    out.grid_horizontal = get32(data + 4) / int32_t(kGuideUnitsPerPixel);
    out.grid_vertical = get32(data + 8) / int32_t(kGuideUnitsPerPixel);
    const uint32_t count = uint32_t(get32(data + 12));
    if (count > (size - kHead) / kGuide) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* g = data + kHead + size_t(i) * kGuide;
        const int32_t position = int32_t((double(get32(g) / int32_t(kGuideUnitsPerPixel))) * kFixedOne + 0.5);
        (g[4] == 0 ? out.vertical : out.horizontal).push_back(position);
    }
    return true;
}

std::vector<PathResource> path_resources(queue* paths, int rows, int columns, bool* too_many) {
    PathWalk walk{rows, columns};
    if (paths && paths->next)
        for (queue* q = paths->next; q != paths && !walk.stopped; q = q->next) walk.path(frisket::FromQueue(q));
    *too_many = walk.stopped;
    return std::move(walk.out);
}

void ps_to_tessary(const int32_t point[2], frisket_control_point* knot, short which, int rows, int columns) {
    if (!knot) return;
    const int32_t h = int32_t(double(point[1]) * columns / kFractionOne * kFixedOne + 0.5);
    const int32_t v = int32_t(double(point[0]) * rows / kFractionOne * kFixedOne + 0.5);
    switch (which) {
        case 0: knot->anchor_x = h, knot->anchor_y = v; break;
        case 1: knot->handle1_x = h, knot->handle1_y = v; break;
        case 2: knot->handle2_x = h, knot->handle2_y = v; break;
        default: knot->handle2_x = knot->handle2_y = 0; break;
    }
}

bool read_path(const uint8_t* data, size_t size, const std::string& name, int rows, int columns, queue* out) {
    PathReader reader{rows, columns, out, name.substr(0, kMaxPathName)};
    for (size_t at = 0; at + kRecordBytes <= size; at += kRecordBytes) {
        const uint8_t* r = data + at;
        const uint16_t selector = get16(r);
        bool ok = true;
        switch (selector) {
            case kClosedLength:
            case kOpenLength: ok = reader.start(selector == kClosedLength, get16(r + 2)); break;
            case kClosedLinked:
            case kClosedUnlinked:
            case kOpenLinked:
            case kOpenUnlinked: ok = reader.knot(selector, r); break;
            default: break;  // fill rule, clipboard and initial fill records
        }
        if (!ok) return false;
    }
    return true;
}

}  // namespace psd_paths
