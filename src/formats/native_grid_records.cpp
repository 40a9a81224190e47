// The document's grid, guide, symmetry and clone-source preference records of the native file.
#include "formats/native_grid_records.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "document/items.h"
#include "formats/riff_container.h"
#include "native_bytes.h"

using native_bytes::load;
using native_bytes::store;
using NativeBytes = std::vector<unsigned char>;

namespace {

constexpr double kTwoPi = 2 * M_PI;
constexpr long kPerspectiveSetsAt = 58, kPerspectiveSetSize = 30;

uint8_t LowByte(int32_t v) { return static_cast<uint8_t>(v & 0xFF); }
uint8_t Switch(int32_t v) { return v != 0 ? 1 : 0; }

// An angle brought into 0 to 2 pi by whole turns; a value far out is first reduced in one step
// so a damaged record cannot keep the loop going.
double IntoOneTurn(double angle) {
    if (!std::isfinite(angle)) return 0.0;
    if (std::fabs(angle) > 1024 * kTwoPi) angle = std::fmod(angle, kTwoPi);
    while (angle > kTwoPi) angle -= kTwoPi;
    while (angle < 0) angle += kTwoPi;
    return angle;
}

// ---- records to and from host-order bytes ----

NativeBytes Bytes(const RIFF_Golden_Grid& r) {
    NativeBytes b(kGoldenGridRecordSize, 0);
    store(b, 0, r.enabled);
    store(b, 4, r.orientation);
    store(b, 8, r.size);
    store(b, 16, r.angle);
    store(b, 24, r.grid_shown);
    store(b, 28, r.grid_colour);
    store(b, 32, r.spiral_shown);
    store(b, 36, r.spiral_colour);
    store(b, 40, r.axis_shown);
    store(b, 44, r.axis_colour);
    store(b, 48, r.centre_x);
    store(b, 56, r.centre_y);
    store(b, 64, r.opacity);
    store(b, 66, r.levels);
    return b;
}

RIFF_Golden_Grid GoldenFrom(const NativeBytes& b) {
    RIFF_Golden_Grid r;
    r.enabled = load<int32_t>(b, 0);
    r.orientation = load<int32_t>(b, 4);
    r.size = load<double>(b, 8);
    r.angle = load<double>(b, 16);
    r.grid_shown = load<int32_t>(b, 24);
    r.grid_colour = load<uint32_t>(b, 28);
    r.spiral_shown = load<int32_t>(b, 32);
    r.spiral_colour = load<uint32_t>(b, 36);
    r.axis_shown = load<int32_t>(b, 40);
    r.axis_colour = load<uint32_t>(b, 44);
    r.centre_x = load<double>(b, 48);
    r.centre_y = load<double>(b, 56);
    r.opacity = load<int16_t>(b, 64);
    r.levels = load<int16_t>(b, 66);
    return r;
}

NativeBytes Bytes(const RIFF_Layout_Grid& r) {
    NativeBytes b(kLayoutGridRecordSize, 0);
    store(b, 0, r.enabled);
    store(b, 4, r.columns);
    store(b, 6, r.rows);
    store(b, 8, r.sync);
    store(b, 12, r.size_sync);
    store(b, 16, r.size_v);
    store(b, 24, r.size_h);
    store(b, 32, r.centre_x);
    store(b, 40, r.centre_y);
    store(b, 48, r.angle);
    store(b, 56, r.vertical_shown);
    store(b, 60, r.vertical_colour);
    store(b, 64, r.horizontal_shown);
    store(b, 68, r.horizontal_colour);
    store(b, 72, r.opacity);
    return b;
}

RIFF_Layout_Grid LayoutFrom(const NativeBytes& b) {
    RIFF_Layout_Grid r;
    r.enabled = load<int32_t>(b, 0);
    r.columns = load<int16_t>(b, 4);
    r.rows = load<int16_t>(b, 6);
    r.sync = load<int32_t>(b, 8);
    r.size_sync = load<int32_t>(b, 12);
    r.size_v = load<double>(b, 16);
    r.size_h = load<double>(b, 24);
    r.centre_x = load<double>(b, 32);
    r.centre_y = load<double>(b, 40);
    r.angle = load<double>(b, 48);
    r.vertical_shown = load<int32_t>(b, 56);
    r.vertical_colour = load<uint32_t>(b, 60);
    r.horizontal_shown = load<int32_t>(b, 64);
    r.horizontal_colour = load<uint32_t>(b, 68);
    r.opacity = load<int16_t>(b, 72);
    return r;
}

NativeBytes Bytes(const RIFF_Perspective_Grid_Data& r) {
    NativeBytes b(kPerspectiveRecordSize, 0);
    for (int i = 0; i < 5; ++i) b[std::size_t(i)] = r.flags[i];
    store(b, 6, r.active_set);
    store(b, 10, r.colour_1);
    store(b, 14, r.value_1);
    store(b, 22, r.colour_2);
    store(b, 26, r.value_2);
    store(b, 34, r.value_3);
    store(b, 42, r.colour_3);
    store(b, 46, r.value_4);
    store(b, 54, r.set_count);
    for (int i = 0; i < kPerspectiveSetCount; ++i) {
        const std::size_t at = std::size_t(kPerspectiveSetsAt + kPerspectiveSetSize * i);
        const RIFF_Perspective_Set& s = r.sets[i];
        b[at] = s.on;
        store(b, at + 2, s.word);
        for (int p = 0; p < 3; ++p) {
            store(b, at + 6 + 8 * std::size_t(p), s.points[p][0]);
            store(b, at + 10 + 8 * std::size_t(p), s.points[p][1]);
        }
    }
    return b;
}

// Only the sets the record both declares and holds are read.
RIFF_Perspective_Grid_Data PerspectiveFrom(const NativeBytes& b) {
    RIFF_Perspective_Grid_Data r;
    for (int i = 0; i < 5; ++i) r.flags[i] = b.size() > std::size_t(i) ? b[std::size_t(i)] : 0;
    r.active_set = load<int32_t>(b, 6);
    r.colour_1 = load<uint32_t>(b, 10);
    r.value_1 = load<double>(b, 14);
    r.colour_2 = load<uint32_t>(b, 22);
    r.value_2 = load<double>(b, 26);
    r.value_3 = load<double>(b, 34);
    r.colour_3 = load<uint32_t>(b, 42);
    r.value_4 = load<double>(b, 46);
    r.set_count = load<int32_t>(b, 54);
    const long held = (long(b.size()) - kPerspectiveSetsAt) / kPerspectiveSetSize;
    r.sets_read = int(std::clamp<long>(std::min<long>(r.set_count, held), 0, kPerspectiveSetCount));
    for (int i = 0; i < r.sets_read; ++i) {
        const std::size_t at = std::size_t(kPerspectiveSetsAt + kPerspectiveSetSize * i);
        RIFF_Perspective_Set& s = r.sets[i];
        s.on = b[at];
        s.word = load<int32_t>(b, at + 2);
        for (int p = 0; p < 3; ++p) {
            s.points[p][0] = load<int32_t>(b, at + 6 + 8 * std::size_t(p));
            s.points[p][1] = load<int32_t>(b, at + 10 + 8 * std::size_t(p));
        }
    }
    return r;
}

NativeBytes Bytes(const RIFF_Symmetry_Data& r) {
    NativeBytes b(kSymmetryRecordSize, 0);
    store(b, 0, r.mode);
    store(b, 2, r.painting);
    store(b, 4, r.plane_angle_offset);
    store(b, 12, r.planes_visible);
    store(b, 14, r.planes_colour);
    store(b, 18, r.plane_flags[0]);
    store(b, 20, r.plane_flags[1]);
    store(b, 22, r.segments);
    store(b, 26, r.centre[0]);
    store(b, 34, r.centre[1]);
    return b;
}

RIFF_Symmetry_Data SymmetryFrom(const NativeBytes& b) {
    RIFF_Symmetry_Data r;
    r.mode = load<int16_t>(b, 0);
    r.painting = load<int16_t>(b, 2);
    r.plane_angle_offset = load<double>(b, 4);
    r.planes_visible = load<int16_t>(b, 12);
    r.planes_colour = load<int32_t>(b, 14);
    r.plane_flags[0] = load<int16_t>(b, 18);
    r.plane_flags[1] = load<int16_t>(b, 20);
    r.segments = load<int32_t>(b, 22);
    r.centre[0] = load<double>(b, 26);
    r.centre[1] = load<double>(b, 34);
    return r;
}

NativeBytes Bytes(const RIFF_Clone_Source_Prefs& r) {
    NativeBytes b(kClonePrefsRecordSize, 0);
    b[0] = r.use_source_image;
    b[1] = r.tracing_paper_on;
    store(b, 2, r.tracing_amount);
    return b;
}

RIFF_Clone_Source_Prefs ClonePrefsFrom(const NativeBytes& b) {
    RIFF_Clone_Source_Prefs r;
    r.use_source_image = b[0];
    r.tracing_paper_on = b[1];
    r.tracing_amount = load<float>(b, 2);
    return r;
}

}  // namespace

// ---- filling the records ----

bool SaveGoldenGridSettings(const canvas& doc, RIFF_Golden_Grid* r) {
    const golden_grid_settings& g = doc.golden_grid;
    r->enabled = g.enabled;
    r->orientation = g.orientation;  // sign-extended
    r->size = g.size;
    r->angle = g.angle;
    r->grid_shown = g.grid_shown;
    r->grid_colour = g.grid_colour;
    r->spiral_shown = g.spiral_shown;
    r->spiral_colour = g.spiral_colour;
    r->axis_shown = g.axis_shown;
    r->axis_colour = g.axis_colour;
    r->centre_x = g.centre_x;
    r->centre_y = g.centre_y;
    r->opacity = g.opacity;
    r->levels = g.levels;
    return g.enabled != 0;
}

bool SaveLayoutGridSettings(const canvas& doc, RIFF_Layout_Grid* r) {
    const layout_grid_settings& g = doc.layout_grid;
    r->enabled = g.enabled;
    r->columns = g.columns;
    r->rows = g.rows;
    r->sync = g.sync;
    r->size_sync = g.size_sync;
    r->size_v = g.size_v;
    r->size_h = g.size_h;
    r->centre_x = g.centre_x;
    r->centre_y = g.centre_y;
    r->angle = g.angle;
    r->vertical_shown = g.vertical_shown;
    r->vertical_colour = g.vertical_colour;
    r->horizontal_shown = g.horizontal_shown;
    r->horizontal_colour = g.horizontal_colour;
    r->opacity = g.opacity;
    return g.enabled != 0;
}

bool SavePerspectiveGridSettings(const canvas& doc, RIFF_Perspective_Grid_Data* r) {
    const PerspectiveGuidesData& p = doc.perspective_guides;
    if (!p.stored) return false;
    std::copy(std::begin(p.flags), std::end(p.flags), r->flags);
    r->active_set = p.active_set;
    r->colour_1 = p.colour_1;
    r->value_1 = p.value_1;
    r->colour_2 = p.colour_2;
    r->value_2 = p.value_2;
    r->value_3 = p.value_3;
    r->colour_3 = p.colour_3;
    r->value_4 = p.value_4;
    r->set_count = r->sets_read = kPerspectiveSetCount;
    for (int i = 0; i < kPerspectiveSetCount; ++i) {
        r->sets[i].on = p.sets[i].on;
        r->sets[i].word = p.sets[i].word;
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 2; ++c) r->sets[i].points[k][c] = p.sets[i].points[k][c];
    }
    return true;
}

bool SaveSymmetryPaintingSettings(const canvas& doc, RIFF_Symmetry_Data* r) {
    const CSymmetryData& s = doc.symmetry;
    r->mode = s.mode;
    r->painting = s.symmetrical_painting;
    r->plane_angle_offset = s.plane_angle_offset;
    r->planes_visible = s.planes_visible;
    r->planes_colour = static_cast<int32_t>(s.planes_colour);
    r->plane_flags[0] = s.plane_flags[0];
    r->plane_flags[1] = s.plane_flags[1];
    r->segments = s.segments;
    r->centre[0] = s.centre[0];
    r->centre[1] = s.centre[1];
    return s.symmetrical_painting != 0;
}

bool SaveCloneSourcePrefs(const canvas& doc, RIFF_Clone_Source_Prefs* r) {
    r->use_source_image = doc.clone_prefs.use_source_image;
    r->tracing_paper_on = doc.clone_prefs.tracing_paper_on;
    r->tracing_amount = doc.clone_prefs.tracing_amount;
    return r->use_source_image != 0;
}

// ---- restoring them ----

void RestoreGoldenGridSettings(canvas& doc, const RIFF_Golden_Grid& r) {
    golden_grid_settings& g = doc.golden_grid;
    g.enabled = Switch(r.enabled);
    g.orientation = static_cast<int8_t>(LowByte(r.orientation));
    g.size = r.size;
    g.angle = r.angle;
    g.grid_shown = LowByte(r.grid_shown);
    g.grid_colour = r.grid_colour;
    g.spiral_shown = LowByte(r.spiral_shown);
    g.spiral_colour = r.spiral_colour;
    g.axis_shown = LowByte(r.axis_shown);
    g.axis_colour = r.axis_colour;
    g.centre_x = r.centre_x;
    g.centre_y = r.centre_y;
    g.opacity = r.opacity;
    g.levels = r.levels;
}

void RestoreLayoutGridSettings(canvas& doc, const RIFF_Layout_Grid& r) {
    layout_grid_settings& g = doc.layout_grid;
    g.enabled = Switch(r.enabled);
    g.columns = r.columns;
    g.rows = r.rows;
    g.sync = LowByte(r.sync);
    g.size_sync = LowByte(r.size_sync);
    g.size_v = r.size_v;
    g.size_h = r.size_h;
    g.centre_x = r.centre_x;
    g.centre_y = r.centre_y;
    g.angle = IntoOneTurn(r.angle);
    g.vertical_shown = LowByte(r.vertical_shown);
    g.vertical_colour = r.vertical_colour;
    g.horizontal_shown = LowByte(r.horizontal_shown);
    g.horizontal_colour = r.horizontal_colour;
    g.opacity = r.opacity;
}

void RestorePerspectiveGridSettings(canvas& doc, const RIFF_Perspective_Grid_Data& r) {
    PerspectiveGuidesData& p = doc.perspective_guides;
    p.stored = 1;
    for (int i = 0; i < 5; ++i) p.flags[i] = Switch(r.flags[i]);
    p.active_set = r.active_set;
    p.colour_1 = r.colour_1;
    p.value_1 = static_cast<float>(r.value_1);
    p.colour_2 = r.colour_2;
    p.value_2 = static_cast<float>(r.value_2);
    p.value_3 = static_cast<float>(r.value_3);
    p.colour_3 = r.colour_3;
    p.value_4 = static_cast<float>(r.value_4);
    const int n = std::clamp(r.sets_read, 0, kPerspectiveSetCount);
    for (int i = 0; i < n; ++i) {
        p.sets[i].on = Switch(r.sets[i].on);
        p.sets[i].word = r.sets[i].word;
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 2; ++c) p.sets[i].points[k][c] = r.sets[i].points[k][c];
    }
    p.active_set = std::min<int32_t>(p.active_set, n);
}

void RestoreSymmetryPaintingSettings(canvas& doc, const RIFF_Symmetry_Data& r) {
    CSymmetryData& s = doc.symmetry;
    // Only the modes this program paints with are taken; another leaves the document's own.
    if (r.mode == 0 || r.mode == 1) s.mode = r.mode;
    s.symmetrical_painting = Switch(r.painting);
    s.plane_angle_offset = r.plane_angle_offset;
    s.planes_visible = Switch(r.planes_visible);
    s.planes_colour = static_cast<uint32_t>(r.planes_colour);
    s.plane_flags[0] = Switch(r.plane_flags[0]);
    s.plane_flags[1] = Switch(r.plane_flags[1]);
    s.segments = static_cast<int16_t>(std::clamp<int32_t>(r.segments, std::numeric_limits<int16_t>::min(),
                                                          std::numeric_limits<int16_t>::max()));
    s.centre[0] = r.centre[0];
    s.centre[1] = r.centre[1];
}

void RestoreCloneSourcePrefs(canvas& doc, const RIFF_Clone_Source_Prefs& r) {
    doc.clone_prefs.use_source_image = r.use_source_image;
    doc.clone_prefs.tracing_paper_on = r.tracing_paper_on;
    doc.clone_prefs.tracing_amount = r.tracing_amount;
}

// ---- as settings records of the native file ----

namespace {
constexpr uint32_t kGolden = RiffType("GGIO"), kLayout = RiffType("LGIO"), kPerspective = RiffType("3PPG"),
                   kSymmetry = RiffType("SPIO"), kClonePrefs = RiffType("CSPR"), kCloneName = RiffType("CSCN");
constexpr long kPerspectiveSmallest = kPerspectiveSetsAt + kPerspectiveSetSize;
}  // namespace

bool is_canvas_setting(uint32_t type) {
    for (uint32_t t : {kGolden, kLayout, kPerspective, kSymmetry, kClonePrefs, kCloneName})
        if (t == type) return true;
    return false;
}

bool pack_canvas_setting(canvas* doc, uint32_t type, NativeBytes& out) {
    if (!doc) return false;
    bool keep = false;
    if (type == kGolden) {
        RIFF_Golden_Grid r;
        keep = SaveGoldenGridSettings(*doc, &r);
        out = Bytes(r);
    } else if (type == kLayout) {
        RIFF_Layout_Grid r;
        keep = SaveLayoutGridSettings(*doc, &r);
        out = Bytes(r);
    } else if (type == kPerspective) {
        RIFF_Perspective_Grid_Data r;
        keep = SavePerspectiveGridSettings(*doc, &r);
        if (keep) out = Bytes(r);
    } else if (type == kSymmetry) {
        RIFF_Symmetry_Data r;
        keep = SaveSymmetryPaintingSettings(*doc, &r);
        out = Bytes(r);
    } else if (type == kClonePrefs) {
        // Kept whether or not the source image is in use, so tracing paper and its amount survive.
        RIFF_Clone_Source_Prefs r;
        SaveCloneSourcePrefs(*doc, &r);
        out = Bytes(r);
        keep = true;
    } else if (type == kCloneName) {
        const std::string& name = doc->clone_prefs.current_source_name;
        out.assign(name.begin(), name.end());
        out.push_back(0);
        keep = true;
    }
    return keep;
}

void unpack_canvas_setting(canvas* doc, uint32_t type, const NativeBytes& b) {
    if (!doc) return;
    const long size = long(b.size());
    if (type == kGolden && size == kGoldenGridRecordSize) RestoreGoldenGridSettings(*doc, GoldenFrom(b));
    else if (type == kLayout && size == kLayoutGridRecordSize) RestoreLayoutGridSettings(*doc, LayoutFrom(b));
    else if (type == kPerspective && size >= kPerspectiveSmallest) RestorePerspectiveGridSettings(*doc, PerspectiveFrom(b));
    else if (type == kSymmetry && size == kSymmetryRecordSize) RestoreSymmetryPaintingSettings(*doc, SymmetryFrom(b));
    else if (type == kClonePrefs && size == kClonePrefsRecordSize) RestoreCloneSourcePrefs(*doc, ClonePrefsFrom(b));
    else if (type == kCloneName) doc->clone_prefs.current_source_name = native_bytes::from_utf8z(b.data(), b.size());
}
