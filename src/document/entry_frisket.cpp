#include "document/entry_frisket.h"

#include <algorithm>
#include <new>
#include <vector>

#include "core/queue.h"
#include "document/document_host.h"
#include "document/frisket.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/selection_host.h"
#include "selection_rects.h"

frisket* entry_frisket = nullptr;
int32_t* entry_frisket_pressure = nullptr;
uint8_t* entry_frisket_lines = nullptr;
frisket_point* frisket_ptr = nullptr;
int32_t* frisket_pressure_ptr = nullptr;
uint8_t* frisket_lines_ptr = nullptr;
int16_t frisket_ord = 0;

namespace {

using selection_rects::grown;
using selection_rects::united;

constexpr short kPathNameList = 289, kPathNameIndex = 1;
constexpr int32_t kHalf = 0x8000;
constexpr int kPointGrowth = 2;  // 1.5 window pixels, taken whole
constexpr int kBoundsGrowth = 1;
constexpr int kLastLinePoints = 2;

int32_t g_last_window[2] = {0, 0};

int16_t whole(int32_t fixed) { return static_cast<int16_t>(std::clamp((int64_t{fixed} + kHalf) >> 16, int64_t{-32767}, int64_t{32767})); }

Rect point_rect(const int32_t* w) {
    const int16_t x = whole(w[0]), y = whole(w[1]);
    return Rect{y, x, static_cast<int16_t>(y + 1), static_cast<int16_t>(x + 1)};
}



void invalidate_window(canvas* doc, const Rect& r) {
    if (doc && GetSelectionHost().has_edit_area(doc)) GetSelectionHost().invalidate_window_rect(doc, r);
}

frisket_point to_picture(canvas* doc, const int32_t* window_point) {
    int in[2] = {window_point[0], window_point[1]}, out[2] = {window_point[0], window_point[1]};
    if (doc) doc->_window_fixed_to_picture_fixed(in, out);
    return frisket_point{out[0], out[1]};
}

}  // namespace

std::string next_frisket_name() {
    std::string name;
    GetLayerHost().index_string(kPathNameList, kPathNameIndex, name);
    name += std::to_string(frisket_ord);
    ++frisket_ord;
    return name;
}

bool frisket_init() {
    frisket_term();
    entry_frisket = new (std::nothrow) frisket();
    entry_frisket_pressure = new (std::nothrow) int32_t[kEntryFrisketPoints];
    entry_frisket_lines = new (std::nothrow) uint8_t[kEntryFrisketPoints];
    bool ok = entry_frisket && entry_frisket_pressure && entry_frisket_lines;
    if (ok) {
        try {
            entry_frisket->points.resize(kEntryFrisketPoints);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    if (!ok) {
        frisket_term();
        return false;
    }
    entry_frisket_init();
    return true;
}

void frisket_term() {
    delete entry_frisket;
    delete[] entry_frisket_pressure;
    delete[] entry_frisket_lines;
    entry_frisket = nullptr;
    entry_frisket_pressure = nullptr;
    entry_frisket_lines = nullptr;
    frisket_ptr = nullptr;
    frisket_pressure_ptr = nullptr;
    frisket_lines_ptr = nullptr;
}

void entry_frisket_init() {
    frisket* f = entry_frisket;
    if (!f) return;
    f->flags = 0;
    f->is_group = 0;
    f->control_points.clear();
    f->control_point_count = 0;
    f->point_count = 0;
    free_frisket_queue(&f->sub_paths);
    free_frisket_queue(&f->intersections);
    f->name = next_frisket_name();
    frisket_ptr = nullptr;
    frisket_pressure_ptr = nullptr;
    frisket_lines_ptr = nullptr;
}

void frisket_first_point_pressure(canvas* doc, const int32_t* window_point, int32_t pressure, bool) {
    frisket* f = entry_frisket;
    if (!f || !window_point) return;
    const frisket_point p = to_picture(doc, window_point);
    f->flags |= kFrisketLocked;
    frisket_ptr = f->points.data();
    frisket_pressure_ptr = entry_frisket_pressure;
    frisket_lines_ptr = entry_frisket_lines;
    f->bounds[0] = f->bounds[2] = p.x;
    f->bounds[1] = f->bounds[3] = p.y;
    *frisket_ptr++ = p;
    *frisket_pressure_ptr++ = pressure;
    *frisket_lines_ptr++ = 0;
    f->point_count = 1;
    g_last_window[0] = window_point[0];
    g_last_window[1] = window_point[1];
    invalidate_window(doc, point_rect(window_point));
}

void frisket_next_point_pressure(canvas* doc, const int32_t* window_point, int32_t pressure, bool is_line) {
    frisket* f = entry_frisket;
    if (!f || !window_point || !frisket_lines_ptr || f->point_count == 0 || f->point_count > kEntryFrisketPoints - 1) return;
    const frisket_point p = to_picture(doc, window_point);
    if (p.x < f->bounds[0])
        f->bounds[0] = p.x;
    else if (p.x > f->bounds[2])
        f->bounds[2] = p.x;
    if (p.y < f->bounds[1])
        f->bounds[1] = p.y;
    else if (p.y > f->bounds[3])
        f->bounds[3] = p.y;
    *frisket_ptr++ = p;
    *frisket_pressure_ptr++ = pressure;
    *frisket_lines_ptr++ = is_line ? 1 : 0;
    ++f->point_count;
    invalidate_window(doc, grown(united(point_rect(g_last_window), point_rect(window_point)), kPointGrowth));
    g_last_window[0] = window_point[0];
    g_last_window[1] = window_point[1];
}

void frisket_last_point_mark_line() {
    if (!entry_frisket || !frisket_lines_ptr || entry_frisket->point_count <= 0) return;
    const int n = std::min<int>(kLastLinePoints, entry_frisket->point_count);
    for (int i = 1; i <= n; ++i) frisket_lines_ptr[-i] = 1;
}

void inval_bounds(canvas* doc, const int32_t* bounds) {
    if (!doc || !bounds) return;
    int lo[2] = {bounds[0], bounds[1]}, hi[2] = {bounds[2], bounds[3]};
    Point a{}, b{};
    doc->_picture_fixed_to_window_point(lo, &a);
    doc->_picture_fixed_to_window_point(hi, &b);
    const Rect window{std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
    invalidate_window(doc, grown(window, kBoundsGrowth));
    auto up = [](int32_t v) { return static_cast<int16_t>(std::clamp((int64_t{v} + 0xFFFF) >> 16, int64_t{-32767}, int64_t{32767})); };
    auto down = [](int32_t v) { return static_cast<int16_t>(std::clamp(int64_t{v} >> 16, int64_t{-32767}, int64_t{32767})); };
    const Rect picture_rect{down(bounds[1]), down(bounds[0]), up(bounds[3]), up(bounds[2])};
    GetDocumentHost().inval_back(doc, nullptr, &picture_rect, true, true, nullptr);
}
