#include "view/grid.h"

#include <cstring>

#include "host/memory.h"
#include "platform/kv_string.h"
#include "platform/resource_preset.h"
#include "platform/sqlite_db.h"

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
    return static_cast<int>((offset + n * static_cast<double>(spacing)) * 65536.0 + 0.5);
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
