#include "document/layer_handles.h"

#include <algorithm>
#include <cmath>

#include "core/fixed_point.h"
#include "document/items.h"
#include "document/layer_selection.h"
#include "document/layer_tree.h"
#include "document/reference_layers.h"
#include "host/door_ledger.h"

namespace {

LayerHandleHost gHandleHost;

// The search's state, handed to the per-item visitor (main thread only).
Point fs_point{0, 0};
canvas* fs_area = nullptr;
short success_index = -1;

constexpr short kHitOrder[kHandleCount] = {kHandleTopLeft, kHandleTopRight, kHandleBottomLeft, kHandleBottomRight,
                                           kHandleTop, kHandleLeft, kHandleRight, kHandleBottom};
constexpr short kDrawOrder[kHandleCount] = {kHandleTopLeft, kHandleTop, kHandleTopRight, kHandleLeft,
                                            kHandleBottomLeft, kHandleBottom, kHandleRight, kHandleBottomRight};
constexpr int kSquareBefore = 3, kSquareAfter = 4, kAreaBefore = 27, kAreaAfter = 28;

void set(int32_t points[kHandleCount][2], short index, int32_t x, int32_t y) {
    points[index][0] = x;
    points[index][1] = y;
}

// The frame of an integer rectangle: corners on its last pixels, midpoints keeping their half.
void rect_frame(const Rect& b, int32_t points[kHandleCount][2]) {
    const int32_t l = b.left << 16, t = b.top << 16, r = (b.right - 1) << 16, bo = (b.bottom - 1) << 16;
    const int32_t mx = ((b.left + b.right) << 16) >> 1, my = ((b.top + b.bottom) << 16) >> 1;
    set(points, kHandleTopLeft, l, t);
    set(points, kHandleTopRight, r, t);
    set(points, kHandleBottomLeft, l, bo);
    set(points, kHandleBottomRight, r, bo);
    set(points, kHandleTop, mx, t);
    set(points, kHandleLeft, l, my);
    set(points, kHandleRight, r, my);
    set(points, kHandleBottom, mx, bo);
}

// Corners given: the midpoints are the averages of their neighbours.
void corner_frame(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t points[kHandleCount][2]) {
    set(points, kHandleTopLeft, x1, y1);
    set(points, kHandleTopRight, x2, y1);
    set(points, kHandleBottomLeft, x1, y2);
    set(points, kHandleBottomRight, x2, y2);
    set(points, kHandleTop, (x1 + x2) / 2, y1);
    set(points, kHandleLeft, x1, (y1 + y2) / 2);
    set(points, kHandleRight, x2, (y1 + y2) / 2);
    set(points, kHandleBottom, (x1 + x2) / 2, y2);
}


Point window_of(canvas* doc, const int32_t point[2]) {
    int32_t in[2] = {point[0], point[1]};
    Point out{0, 0};
    doc->_picture_fixed_to_window_point(in, &out);
    return out;
}

Rect square_at(Point p) {
    return Rect{static_cast<int16_t>(p.v - kSquareBefore), static_cast<int16_t>(p.h - kSquareBefore),
                static_cast<int16_t>(p.v + kSquareAfter), static_cast<int16_t>(p.h + kSquareAfter)};
}

bool inside(Point p, const Rect& r) { return p.v >= r.top && p.v < r.bottom && p.h >= r.left && p.h < r.right; }

void floater_handle_search(cruiser* item) {
    if (success_index >= 0 || !fs_area || !item) return;
    if (item->flags & (CRUISER_HIDDEN | CRUISER_LOCKED)) return;
    int32_t points[kHandleCount][2];
    if (!floater_handle_points(item, points)) return;
    for (short index : kHitOrder) {
        if (inside(fs_point, square_at(window_of(fs_area, points[index])))) {
            success_index = index;
            return;
        }
    }
}

cruiser* shown_current(canvas* doc) {
    cruiser* item = doc ? doc->selected_cruiser : nullptr;
    return item && !item->hidden() ? item : nullptr;
}

}  // namespace

void SetLayerHandleHost(const LayerHandleHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetLayerHandleHost");
    gHandleHost = host;
}
const LayerHandleHost& GetLayerHandleHost() { return gHandleHost; }

bool floater_handle_points(cruiser* item, int32_t points[kHandleCount][2]) {
    if (!item) return false;
    if (item->kind == kItemGroup) {
        if (!is_group_of_all_shapes(static_cast<cruiser_group*>(item))) return false;
        rect_frame(item->bounds, points);
        return true;
    }
    if (item->kind == kItemShape) {
        int32_t f[4];
        if (!gHandleHost.shape_frame(static_cast<shape*>(item), f)) return false;
        corner_frame(f[0], f[1], f[2], f[3], points);
        return true;
    }
    if (item->kind == kItemText) {
        float b[4];
        if (!gHandleHost.text_display_bounds(static_cast<text_cruiser*>(item), b)) return false;
        corner_frame(round_fixed(b[0]), round_fixed(b[1]), round_fixed(b[2]), round_fixed(b[3]), points);
        return true;
    }
    auto* l = dynamic_cast<layer*>(item);
    auto* source = l ? dynamic_cast<picture*>(l->reference_source) : nullptr;
    if (!l || l->kind != kItemRaster || !l->pd.valid() || l->reference_kind != kReferenceLayer || !source)
        return false;
    rect_frame(source->bounds, points);
    const ref_trans t = get_ref_transform(l);
    for (int i = 0; i < kHandleCount; ++i) reference_to_instance(&t, points[i]);
    return true;
}

bool rt_floater_hotspots(canvas* doc, Point window_point, short* index) {
    if (!doc) return false;
    fs_point = window_point;
    fs_area = doc;
    success_index = -1;
    for_all_selected_floaters_on_canvas(doc, floater_handle_search);
    fs_area = nullptr;
    if (success_index < 0) return false;
    *index = success_index;
    return true;
}

int floater_handle_squares(canvas* doc, Rect out[kHandleCount]) {
    cruiser* item = shown_current(doc);
    int32_t points[kHandleCount][2];
    if (!item || !floater_handle_points(item, points)) return 0;
    int n = 0;
    for (short index : kDrawOrder) out[n++] = square_at(window_of(doc, points[index]));
    return n;
}

void transformed_floater_handles_rect(canvas* doc, Rect& r) {
    cruiser* item = shown_current(doc);
    int32_t points[kHandleCount][2];
    if (!item || !floater_handle_points(item, points)) return;
    int top = 32767, left = 32767, bottom = -32768, right = -32768;
    for (short index : {kHandleTopLeft, kHandleTopRight, kHandleBottomLeft, kHandleBottomRight}) {
        const Point p = window_of(doc, points[index]);
        top = std::min<int>(top, p.v);
        left = std::min<int>(left, p.h);
        bottom = std::max<int>(bottom, p.v);
        right = std::max<int>(right, p.h);
    }
    auto c = [](int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); };
    r = Rect{c(top - kAreaBefore), c(left - kAreaBefore), c(bottom + kAreaAfter), c(right + kAreaAfter)};
}
