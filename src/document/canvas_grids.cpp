#include "document/canvas_grids.h"

#include <algorithm>
#include <iterator>

#include "document/items.h"
#include "document/undo_entry.h"

namespace {

// The golden grid's orientation after a flip: each row gives the orientation after a
// horizontal flip, then after a vertical one.
constexpr int8_t kFlippedOrientation[8][2] = {{4, 6}, {5, 7}, {6, 4}, {7, 5}, {0, 2}, {1, 3}, {2, 0}, {3, 1}};

// Where each grid sits: the fields a flip, pad or rotation changes, in the record's order.
enum GoldenSlot { kGoldenOrientation, kGoldenSize, kGoldenAngle, kGoldenCentreX, kGoldenCentreY };
enum LayoutSlot { kLayoutSizeV, kLayoutSizeH, kLayoutCentreX, kLayoutCentreY, kLayoutAngle };

void golden_to_record(const golden_grid_settings& g, double (&v)[7]) {
    v[kGoldenOrientation] = g.orientation;
    v[kGoldenSize] = g.size;
    v[kGoldenAngle] = g.angle;
    v[kGoldenCentreX] = g.centre_x;
    v[kGoldenCentreY] = g.centre_y;
}

void golden_from_record(golden_grid_settings& g, const double (&v)[7]) {
    g.orientation = static_cast<int8_t>(v[kGoldenOrientation]);
    g.size = v[kGoldenSize];
    g.angle = v[kGoldenAngle];
    g.centre_x = v[kGoldenCentreX];
    g.centre_y = v[kGoldenCentreY];
}

void layout_to_record(const layout_grid_settings& g, double (&v)[11], int16_t& word) {
    v[kLayoutSizeV] = g.size_v;
    v[kLayoutSizeH] = g.size_h;
    v[kLayoutCentreX] = g.centre_x;
    v[kLayoutCentreY] = g.centre_y;
    v[kLayoutAngle] = g.angle;
    word = g.size_sync;
}

void layout_from_record(layout_grid_settings& g, const double (&v)[11], int16_t word) {
    g.size_v = v[kLayoutSizeV];
    g.size_h = v[kLayoutSizeH];
    g.centre_x = v[kLayoutCentreX];
    g.centre_y = v[kLayoutCentreY];
    g.angle = v[kLayoutAngle];
    g.size_sync = static_cast<uint8_t>(word);
}

}  // namespace

void FlipGoldenGrid(canvas* doc, bool horizontal) {
    if (!doc || !doc->golden_grid.enabled) return;
    golden_grid_settings& g = doc->golden_grid;
    if (horizontal) g.centre_x = -g.centre_x;
    else g.centre_y = -g.centre_y;
    if (g.orientation >= 0 && g.orientation < 8) g.orientation = kFlippedOrientation[g.orientation][horizontal ? 0 : 1];
}

void FlipLayoutGrid(canvas* doc, bool horizontal) {
    if (!doc || !doc->layout_grid.enabled) return;
    layout_grid_settings& g = doc->layout_grid;
    if (horizontal) g.centre_x = -g.centre_x;
    else g.centre_y = -g.centre_y;
}

namespace {

// The picture's size before a pad, kept to 16 bits as the picture's own sizes are.
struct PadSizes {
    double oldW, oldH, W, H;
};
PadSizes pad_sizes(const canvas* doc, short top, short left, short bottom, short right) {
    const int16_t oldW = static_cast<int16_t>(doc->width - left - right);
    const int16_t oldH = static_cast<int16_t>(doc->height - top - bottom);
    return {double(oldW), double(oldH), double(doc->width), double(doc->height)};
}

void pad_centre(double& cx, double& cy, const PadSizes& s, short top, short left) {
    cx = (left + s.oldW * (cx + 0.5)) / s.W - 0.5;
    cy = (top + s.oldH * (cy + 0.5)) / s.H - 0.5;
}

}  // namespace

void PadGoldenGrid(canvas* doc, short top, short left, short bottom, short right) {
    if (!doc || !doc->golden_grid.enabled || doc->width < 1 || doc->height < 1) return;
    golden_grid_settings& g = doc->golden_grid;
    const PadSizes s = pad_sizes(doc, top, left, bottom, right);
    g.size = g.orientation % 2 == 0 ? g.size * s.oldW / s.W : g.size * s.oldH / s.H;
    pad_centre(g.centre_x, g.centre_y, s, top, left);
}

void PadLayoutGrid(canvas* doc, short top, short left, short bottom, short right) {
    if (!doc || !doc->layout_grid.enabled || doc->width < 1 || doc->height < 1) return;
    layout_grid_settings& g = doc->layout_grid;
    const PadSizes s = pad_sizes(doc, top, left, bottom, right);
    g.size_h = g.size_h * s.oldW / s.W;
    g.size_v = g.size_v * s.oldH / s.H;
    // Sizes kept equal cannot stay so once they differ (or one is not a number).
    if (g.size_sync && !(g.size_v == g.size_h)) g.size_sync = 0;
    pad_centre(g.centre_x, g.centre_y, s, top, left);
}

void save_grids_for_undo(canvas* doc, picture_data_swap* record) {
    if (!doc || !record) return;
    record->has_golden_grid = doc->golden_grid.enabled != 0;
    record->golden_grid_flag = doc->golden_grid.enabled;
    if (record->has_golden_grid) golden_to_record(doc->golden_grid, record->golden_grid);
    record->has_layout_grid = doc->layout_grid.enabled != 0;
    record->layout_grid_flag = doc->layout_grid.enabled;
    if (record->has_layout_grid) layout_to_record(doc->layout_grid, record->layout_grid, record->layout_grid_word);
}

void exchange_grids_for_undo(canvas* doc, picture_data_swap* record) {
    if (!doc || !record) return;
    if (record->has_golden_grid) {
        double now[7] = {};
        golden_to_record(doc->golden_grid, now);
        golden_from_record(doc->golden_grid, record->golden_grid);
        std::copy(std::begin(now), std::end(now), record->golden_grid);
    }
    if (record->has_layout_grid) {
        double now[11] = {};
        int16_t word = 0;
        layout_to_record(doc->layout_grid, now, word);
        layout_from_record(doc->layout_grid, record->layout_grid, record->layout_grid_word);
        std::copy(std::begin(now), std::end(now), record->layout_grid);
        record->layout_grid_word = word;
    }
}
