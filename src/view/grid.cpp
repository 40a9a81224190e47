#include "view/grid.h"

#include <algorithm>
#include <cstring>

#include "core/fixed_point.h"
#include "host/memory.h"
#include "platform/kv_string.h"
#include "platform/resource_preset.h"
#include "platform/sqlite_db.h"
#include "view/edit_area.h"
#include "view/view_modes.h"

bool grid_tracing = false;
bool grid_snapping = true;

namespace Vimbo::Tessary::Effects {

namespace {

grid_def gGrid;

// Big-endian fields of the stored record, written and read in order.
class RecordWriter {
public:
    explicit RecordWriter(unsigned char* out) : p(out) {}
    void u8(uint8_t v) { *p++ = v; }
    void u16(uint16_t v) {
        u8(static_cast<uint8_t>(v >> 8));
        u8(static_cast<uint8_t>(v));
    }
    void u32(uint32_t v) {
        u16(static_cast<uint16_t>(v >> 16));
        u16(static_cast<uint16_t>(v));
    }
    void f32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u32(bits);
    }

private:
    unsigned char* p;
};

class RecordReader {
public:
    explicit RecordReader(const unsigned char* in) : p(in) {}
    uint8_t u8() { return *p++; }
    uint16_t u16() {
        const uint16_t hi = u8();
        return static_cast<uint16_t>(hi << 8 | u8());
    }
    uint32_t u32() {
        const uint32_t hi = u16();
        return hi << 16 | u16();
    }
    float f32() {
        const uint32_t bits = u32();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }

private:
    const unsigned char* p;
};

void packInto(char** handle) { pack_grid(gGrid, reinterpret_cast<unsigned char*>(*handle)); }

void unpackFrom(char** handle) {
    // A stored record of another size is not ours to read: the settings stay as they are.
    if (GetHandleSize(handle) < kGridRecordBytes) return;
    unpack_grid(reinterpret_cast<const unsigned char*>(*handle), gGrid);
}

// The nearest grid line to v (picture pixels) for offset and spacing, as 16.16.
int snapAxis(int fixed, float offset, float spacing) {
    const double t = (fixed / 65536.0 - offset) / spacing;
    auto n = static_cast<int16_t>(static_cast<int>(t));
    if (t - 0.5 > n)
        ++n;
    else if (n > t + 0.5)
        --n;
    return saturating_fixed((offset + n * static_cast<double>(spacing)), Rounding::kHalfUpTowardZero);
}

int32_t packedPoint(const Point& p) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(p.h)) << 16 | static_cast<uint16_t>(p.v));
}

}  // namespace

const grid_def& global_grid_read() { return gGrid; }
grid_def& global_grid_data() { return gGrid; }

void pack_grid(const grid_def& g, unsigned char out[kGridRecordBytes]) {
    RecordWriter w(out);
    w.f32(g.horizontal_offset);
    w.f32(g.vertical_offset);
    w.f32(g.horizontal_spacing);
    w.f32(g.vertical_spacing);
    w.f32(g.line_thickness);
    w.u32(g.line_colour);
    w.u32(g.paper_colour);
    for (int16_t v : {g.kind, g.horizontal_spacing_unit, g.vertical_spacing_unit, g.line_thickness_unit})
        w.u16(static_cast<uint16_t>(v));
    w.u8(g.transparent_paper);
    w.u8(g.perspective);
    for (const Point& p : {g.vanishing_point, g.edge_point}) {
        w.u16(static_cast<uint16_t>(p.v));
        w.u16(static_cast<uint16_t>(p.h));
    }
    for (uint8_t v : {g.horizontal_lines_shown, g.vertical_lines_shown, g.horizon_shown, g.pad}) w.u8(v);
    w.u16(g.perspective_spacing);
    w.u32(g.horizontal_line_colour);
    w.u32(g.vertical_line_colour);
    w.u8(g.reserved_a[0]);
    w.u8(g.reserved_a[1]);
    w.u16(static_cast<uint16_t>(g.reset_positions));
    w.u32(g.reserved_b);
}

void unpack_grid(const unsigned char in[kGridRecordBytes], grid_def& g) {
    RecordReader r(in);
    g.horizontal_offset = r.f32();
    g.vertical_offset = r.f32();
    g.horizontal_spacing = r.f32();
    g.vertical_spacing = r.f32();
    g.line_thickness = r.f32();
    g.line_colour = r.u32();
    g.paper_colour = r.u32();
    for (int16_t* v : {&g.kind, &g.horizontal_spacing_unit, &g.vertical_spacing_unit, &g.line_thickness_unit})
        *v = static_cast<int16_t>(r.u16());
    g.transparent_paper = r.u8();
    g.perspective = r.u8();
    for (Point* p : {&g.vanishing_point, &g.edge_point}) {
        p->v = static_cast<int16_t>(r.u16());
        p->h = static_cast<int16_t>(r.u16());
    }
    for (uint8_t* v : {&g.horizontal_lines_shown, &g.vertical_lines_shown, &g.horizon_shown, &g.pad}) *v = r.u8();
    g.perspective_spacing = r.u16();
    g.horizontal_line_colour = r.u32();
    g.vertical_line_colour = r.u32();
    g.reserved_a[0] = r.u8();
    g.reserved_a[1] = r.u8();
    g.reset_positions = static_cast<int16_t>(r.u16());
    g.reserved_b = r.u32();
}

}  // namespace Vimbo::Tessary::Effects

using Vimbo::Tessary::Effects::gGrid;

bool is_grid_enabled() { return grid_tracing; }
bool get_perspective_grid_on() { return gGrid.perspective && grid_tracing; }
int32_t get_grid_vanish() { return Vimbo::Tessary::Effects::packedPoint(gGrid.vanishing_point); }
int32_t get_grid_edges() { return Vimbo::Tessary::Effects::packedPoint(gGrid.edge_point); }
int32_t grid_spacing_value() { return static_cast<int32_t>(gGrid.perspective_spacing) << 16; }
uint32_t get_horizontal_grid_color() { return gGrid.horizontal_line_colour; }
uint32_t get_vertical_grid_color() { return gGrid.vertical_line_colour; }
bool get_horizontal_grid_visible() { return gGrid.horizontal_lines_shown != 0; }
bool get_vertical_grid_visible() { return gGrid.vertical_lines_shown != 0; }

void snap_point_to_grid(int* point) {
    using namespace Vimbo::Tessary::Effects;
    if (!grid_tracing || !grid_snapping) return;
    const int kind = gGrid.kind;
    if (kind == kGridRectangle || kind == kGridVerticalLines || kind == kGridDots)
        point[0] = snapAxis(point[0], gGrid.horizontal_offset, gGrid.horizontal_spacing);
    if (kind == kGridRectangle || kind == kGridHorizontalLines || kind == kGridDots)
        point[1] = snapAxis(point[1], gGrid.vertical_offset, gGrid.vertical_spacing);
}

// Without a preset store to reach (no settings folder yet, a headless run) the grid keeps the
// settings it has: the defaults at start, the current ones at quit.
void save_grid_settings() {
    using namespace Vimbo::Tessary::Effects;
    try {
        save_resource(kGridPresetType, TKVStringUTF8(kGridPresetName), kGridRecordBytes, packInto, false);
    } catch (const CppSQLite3Exception&) {
    }
}

void restore_grid_settings() {
    using namespace Vimbo::Tessary::Effects;
    try {
        restore_resource(kGridPresetType, TKVStringUTF8(kGridPresetName), unpackFrom, false);
    } catch (const CppSQLite3Exception&) {
    }
}

// ---- Setters and toggles ----

namespace {

using Vimbo::Tessary::Document::EditArea;
using Vimbo::Tessary::Document::GetViewModesHost;
using Vimbo::Tessary::Document::PerspectiveControl;

// Default colours and spacing of the perspective grid.
constexpr uint32_t kDefaultHorizontalGridColour = 0x008080FF;
constexpr uint32_t kDefaultVerticalGridColour = 0x008000FF;
constexpr uint16_t kResetPerspectiveSpacing = 100;

int32_t gSpacingSlot = 0;  // the spacing slider's value, 16.16

void invalidateCurrentArea() {
    if (EditArea* area = EditArea::GetCurrent()) area->invalidate();
}

// The menus hear the grid's state; every view redraws; tracing paper gives way to a shown grid.
void gridShownChanged() {
    namespace D = Vimbo::Tessary::Document;
    const D::ViewModesHost& host = GetViewModesHost();
    host.update_menu_category(D::kGridMenuCategory, get_perspective_grid_on());
    host.update_menu_category(D::kGridShownMenuCategory, grid_tracing);
    inval_all_buffers();
    if (grid_tracing && is_tracing_paper_on()) toggle_tracing_paper(true, false);
    invalidateCurrentArea();
}

bool setPoint(Point& stored, Point point, PerspectiveControl control) {
    if (stored.h == point.h && stored.v == point.v) return false;
    stored = point;
    GetViewModesHost().perspective_bar_update(control, point.h, point.v);
    invalidateCurrentArea();
    return true;
}

struct LineSide {
    uint32_t Vimbo::Tessary::Effects::grid_def::*colour;
    uint8_t Vimbo::Tessary::Effects::grid_def::*shown;
    short colourCategory;
    short shownCategory;
    PerspectiveControl control;
};
constexpr LineSide kHorizontalSide{&Vimbo::Tessary::Effects::grid_def::horizontal_line_colour,
                                   &Vimbo::Tessary::Effects::grid_def::horizontal_lines_shown,
                                   kHorizontalGridColourCategory, kHorizontalGridShownCategory,
                                   PerspectiveControl::HorizontalColour};
constexpr LineSide kVerticalSide{&Vimbo::Tessary::Effects::grid_def::vertical_line_colour,
                                 &Vimbo::Tessary::Effects::grid_def::vertical_lines_shown,
                                 kVerticalGridColourCategory, kVerticalGridShownCategory,
                                 PerspectiveControl::VerticalColour};

void pushSide(const LineSide& side) {
    const auto& host = GetViewModesHost();
    host.update_void_dispatcher(side.colourCategory, false);
    host.update_bool_dispatcher(side.shownCategory, gGrid.*side.shown != 0, false);
    host.perspective_bar_update(side.control, gGrid.*side.colour, 0);
}

void setSideColour(const LineSide& side, uint32_t colour) {
    if (gGrid.*side.colour == colour) return;
    gGrid.*side.colour = colour;
    invalidateCurrentArea();
    pushSide(side);
}

void setSideVisible(const LineSide& side, bool visible) {
    if ((gGrid.*side.shown != 0) == visible) return;
    gGrid.*side.shown = visible ? 1 : 0;
    invalidateCurrentArea();
    pushSide(side);
}

}  // namespace

void toggle_grid() {
    if (!EditArea::GetCurrent()) return;
    // A shown perspective grid becomes the plain grid; otherwise the grid comes or goes.
    if (gGrid.perspective)
        gGrid.perspective = 0;
    else
        grid_tracing = !grid_tracing;
    gridShownChanged();
}

void set_perspective_grid_on(bool on) {
    if (on == get_perspective_grid_on()) return;
    if (EditArea::GetCurrent()) {
        gGrid.perspective = on ? 1 : 0;
        grid_tracing = on;
        gridShownChanged();
        GetViewModesHost().perspective_bar_update(PerspectiveControl::GridOn, on, 0);
    }
    if (grid_tracing) GetViewModesHost().set_tool(kPerspectiveGridToolId);
}

void toggle_perspective_grid() { set_perspective_grid_on(!get_perspective_grid_on()); }

void toggle_snap_to_grid() { grid_snapping = !grid_snapping; }

bool set_grid_vanish(Point point) { return setPoint(gGrid.vanishing_point, point, PerspectiveControl::VanishingPoint); }
bool set_grid_edges(Point point) { return setPoint(gGrid.edge_point, point, PerspectiveControl::EdgePoint); }

void grid_spacing_changeproc(int value16_16) {
    // Rounded to whole pixels and kept to what the record holds.
    const int64_t whole = (static_cast<int64_t>(value16_16) + 32768) / 65536;
    const auto spacing = static_cast<uint16_t>(std::clamp<int64_t>(whole, 0, UINT16_MAX));
    if (spacing != gGrid.perspective_spacing) gGrid.perspective_spacing = spacing;
    update_grid_spacing(false);
    invalidateCurrentArea();
}

void grid_spacing_changeproc() { grid_spacing_changeproc(gSpacingSlot); }

int32_t* grid_spacing_stuffer(void*) {
    gSpacingSlot = grid_spacing_value();
    return &gSpacingSlot;
}

void set_horizontal_grid_color(unsigned colour) { setSideColour(kHorizontalSide, colour); }
void set_vertical_grid_color(unsigned colour) { setSideColour(kVerticalSide, colour); }
void set_horizontal_grid_visible(bool visible) { setSideVisible(kHorizontalSide, visible); }
void set_vertical_grid_visible(bool visible) { setSideVisible(kVerticalSide, visible); }
void toggle_horizontal_grid_visible() { set_horizontal_grid_visible(!get_horizontal_grid_visible()); }
void toggle_vertical_grid_visible() { set_vertical_grid_visible(!get_vertical_grid_visible()); }

void update_grid_vanish() {
    GetViewModesHost().perspective_bar_update(PerspectiveControl::VanishingPoint, gGrid.vanishing_point.h,
                                              gGrid.vanishing_point.v);
}

void update_grid_edges() {
    GetViewModesHost().perspective_bar_update(PerspectiveControl::EdgePoint, gGrid.edge_point.h, gGrid.edge_point.v);
}

void update_grid_spacing(bool force) {
    const auto& host = GetViewModesHost();
    host.update_fixed_dispatcher(kGridSpacingCategory, grid_spacing_value(), force);
    host.perspective_bar_update(PerspectiveControl::Spacing, gGrid.perspective_spacing, 0);
}

void update_horizontal_grid_color() { pushSide(kHorizontalSide); }
void update_vertical_grid_color() { pushSide(kVerticalSide); }

void PB_update_grid_controls() {
    GetViewModesHost().perspective_bar_update(PerspectiveControl::GridOn, get_perspective_grid_on(), 0);
    update_grid_vanish();
    update_grid_edges();
    update_grid_spacing(true);
    update_horizontal_grid_color();
    update_vertical_grid_color();
}

void toggle_show_vertical_grid(const bool* controlValue) {
    set_vertical_grid_visible(controlValue ? *controlValue : !get_vertical_grid_visible());
}

void toggle_show_horizontal_grid(const bool* controlValue) {
    set_horizontal_grid_visible(controlValue ? *controlValue : !get_horizontal_grid_visible());
}

void reset_perspective_grid() {
    set_horizontal_grid_color(kDefaultHorizontalGridColour);
    set_vertical_grid_color(kDefaultVerticalGridColour);
    set_horizontal_grid_visible(true);
    set_vertical_grid_visible(true);
    grid_spacing_changeproc(int32_t{kResetPerspectiveSpacing} << 16);
}

void reset_grid_position() {
    gGrid.reset_positions = 1;
    invalidateCurrentArea();
}
