#include "view/rulers.h"

#include <cmath>
#include <cstring>
#include <new>

#include "document/items.h"
#include "document/layer_host.h"
#include "platform/string_table.h"
#include "view/edit_area.h"
#include "view/view_host.h"
#include "view/view_modes.h"

using Vimbo::Tessary::Document::EditArea;

double drawing_increment_no_zoom = 0.0;
double ruler_spacing = 1.0;
int16_t num_sub_ticks = 0;

namespace {

constexpr double kRulerFixedOne = 65536.0;
constexpr int32_t kRulerFixedHalf = 32768;
constexpr double kCentimetresPerInch = 2.54;
constexpr double kPointsPerInch = 72.27;
constexpr double kPicasPerInch = 6.0225;
// Subdivision ticks closer than this many window pixels are not used.
constexpr double kRulerMinimumTickSpacing = 3.0;

// ---- Stored ruler record: offsets of its fields ----
constexpr std::size_t kRulrShown = 0, kRulrSnap = 1, kRulrUnits = 2, kRulrOriginX = 4, kRulrOriginY = 8,
                      kRulrGuidesShown = 12, kRulrSnapToGuides = 13;

double rulerZoom(const EditArea& area) {
    return *area.view_scale / kRulerFixedOne;
}

// Truncation toward zero through a 16-bit integer, as the ruler arithmetic does it.
int16_t rulerTrunc16(double v) {
    return static_cast<int16_t>(static_cast<int32_t>(v));
}

int32_t rulerFixedOf(double pixels) {
    return static_cast<int32_t>(pixels * kRulerFixedOne + 0.5);
}

void rulerChanged(canvas* doc) {
    doc->changed = true;
    Vimbo::Tessary::Document::GetViewHost().menu_update();
}

std::wstring generalString(const char* key) {
    return Vimbo::Tessary::Utility::String::Table::instance()->getString(std::string("General|") + key);
}

template <class T> void rulerPut(std::vector<unsigned char>& out, std::size_t at, T value) {
    std::memcpy(out.data() + at, &value, sizeof value);
}
template <class T> T rulerGet(const unsigned char* data, std::size_t at) {
    T value{};
    std::memcpy(&value, data + at, sizeof value);
    return value;
}

} // namespace

ruler_settings_rec* ruler_settings_of(const canvas* doc) {
    return doc ? static_cast<ruler_settings_rec*>(doc->ruler_settings) : nullptr;
}

void* make_ruler_settings() {
    return new (std::nothrow) ruler_settings_rec();
}

double units2pixels(double value, int16_t units, double resolution) {
    switch (units) {
    case kRulerPixels:
        return value;
    case kRulerInches:
        return value * resolution;
    case kRulerCentimetres:
        return value * resolution / kCentimetresPerInch;
    case kRulerPoints:
        return value * resolution / kPointsPerInch;
    case kRulerPicas:
        return value * resolution / kPicasPerInch;
    default:
        return value;
    }
}

double ceilToScaleSequence(double x) {
    // 1, 2, 5, 10, 20, 50, ...: the factors go 2, 2.5, 2 in turn.
    double v = 1.0;
    for (int step = 0; v < x; ++step)
        v *= step % 3 == 1 ? 2.5 : 2.0;
    return v;
}

double compute_sub_increment(int16_t units, double s, double z) {
    switch (units) {
    case kRulerPixels:
        return s / 10.0;
    case kRulerInches:
        if (z * s / 16.0 >= kRulerMinimumTickSpacing) return s / 16.0;
        return z * s / 8.0 >= kRulerMinimumTickSpacing ? s / 8.0 : s / 4.0;
    case kRulerCentimetres:
        return z * s / 10.0 >= kRulerMinimumTickSpacing ? s / 10.0 : s / 5.0;
    case kRulerPoints:
    case kRulerPicas:
        if (z * s / 12.0 >= kRulerMinimumTickSpacing) return s / 12.0;
        return z * s / 6.0 >= kRulerMinimumTickSpacing ? s / 6.0 : s / 3.0;
    default:
        return 0.1;
    }
}

void snap_to_ruler_ticks(const EditArea& area, int* point) {
    const ruler_settings_rec* r = ruler_settings_of(&area.GetCanvas());
    if (!r || !r->shown || !r->snapToTicks || !point) return;
    const double s = drawing_increment_no_zoom;
    const double u = compute_sub_increment(r->units, s, rulerZoom(area));
    if (s > 0.0 && u > 0.0) {
        const int32_t o = (r->originX + kRulerFixedHalf) >> 16;
        const double d = point[0] / kRulerFixedOne - o;
        const double e = rulerTrunc16(d / s) * s;
        point[0] = rulerFixedOf(o + e + rulerTrunc16((d - e) / u) * u);
    }
    // Without subdivisions the last ruler left no spacing to snap to: y stays.
    const double t = ruler_spacing;
    if (t > 0.0 && std::isfinite(t)) {
        const double f = (point[1] - r->originY) / kRulerFixedOne;
        const double ratio = f / t;
        double q = std::trunc(ratio);
        if (ratio - 0.5 > q)
            q += 1.0;
        else if (q > ratio + 0.5)
            q -= 1.0;
        point[1] = rulerFixedOf(r->originY / kRulerFixedOne + q * t);
    }
}

void set_new_ruler_origin(EditArea& area, Point windowPoint) {
    ruler_settings_rec* r = ruler_settings_of(&area.GetCanvas());
    if (!r) return;
    int fixed[2] = {0, 0};
    area.window_point_to_picture_fixed(&windowPoint, fixed);
    r->originX = fixed[0];
    r->originY = fixed[1];
}

void toggle_rulers() {
    EditArea* area = EditArea::GetCurrent();
    ruler_settings_rec* r = area ? ruler_settings_of(&area->GetCanvas()) : nullptr;
    if (!r) return;
    r->shown = !r->shown;
    area->invalidateOverlay(true);
    area->set_view_transform();
    Vimbo::Tessary::Document::GetViewHost().navigator_frame_moved();
    Vimbo::Tessary::Document::GetViewModesHost().update_bool_dispatcher(kRulersShownCategory, r->shown,
                                                                        false);
    rulerChanged(&area->GetCanvas());
}

void toggle_snap_to_rulers() {
    ruler_settings_rec* r = ruler_settings_of(canvas::main_buffer);
    if (!r) return;
    r->snapToTicks = !r->snapToTicks;
    rulerChanged(canvas::main_buffer);
}

void reset_show_hide_rulers(std::wstring& caption) {
    const ruler_settings_rec* r = ruler_settings_of(canvas::main_buffer);
    caption = generalString(r && r->shown ? "Hide Rulers" : "Show Rulers");
}

std::vector<unsigned char> pack_ruler_guide_prefs(const canvas* doc) {
    const ruler_settings_rec* r = ruler_settings_of(doc);
    if (!r) return {};
    const guide_settings_rec* g = guide_settings_of(doc);
    std::vector<unsigned char> out(kRulerRecordBytes, 0);
    out[kRulrShown] = r->shown ? 1 : 0;
    out[kRulrSnap] = r->snapToTicks ? 1 : 0;
    rulerPut<int16_t>(out, kRulrUnits, r->units);
    rulerPut<int32_t>(out, kRulrOriginX, r->originX);
    rulerPut<int32_t>(out, kRulrOriginY, r->originY);
    out[kRulrGuidesShown] = g && g->guidesShown ? 1 : 0;
    out[kRulrSnapToGuides] = g && g->snapToGuides ? 1 : 0;
    return out;
}

void unpack_ruler_guide_prefs(canvas* doc, const unsigned char* data, std::size_t size) {
    ruler_settings_rec* r = ruler_settings_of(doc);
    if (!r || !data || size < kRulerRecordBytes) return;
    r->shown = data[kRulrShown] != 0;
    r->snapToTicks = data[kRulrSnap] != 0;
    r->units = rulerGet<int16_t>(data, kRulrUnits);
    r->originX = rulerGet<int32_t>(data, kRulrOriginX);
    r->originY = rulerGet<int32_t>(data, kRulrOriginY);
    if (guide_settings_rec* g = guide_settings_of(doc)) {
        g->guidesShown = data[kRulrGuidesShown] != 0;
        g->snapToGuides = data[kRulrSnapToGuides] != 0;
    }
}
