#include "view/rulers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "document/items.h"
#include "document/layer_host.h"
#include "platform/string_table.h"
#include "platform/units.h"
#include "view/edit_area.h"
#include "view/qn_drawing.h"
#include "view/qn_resources.h"
#include "view/view_host.h"
#include "view/view_modes.h"

using Vimbo::Tessary::Document::EditArea;

double drawing_increment_no_zoom = 0.0;
double ruler_spacing = 1.0;
int16_t num_sub_ticks = 0;

namespace {

constexpr double kRulerFixedOne = 65536.0;
constexpr int32_t kRulerFixedHalf = 32768;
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

// ---- Drawing ----

namespace {

using Vimbo::Neutral::QNDrawingContext;
using Vimbo::Neutral::QNFont;
using Vimbo::Neutral::QNPoint;
using Vimbo::Neutral::QNRect;

constexpr wchar_t kRulerFontName[] = L"Geneva";
constexpr float kRulerWholeFontSize = 9.0f;
constexpr float kRulerFractionFontSize = 7.0f;
constexpr char kWholeFontKey[] = "WholeFont";
constexpr char kFracFontKey[] = "FracFont";
constexpr int kRulerLabelGap = 2;
constexpr int kRulerFractionBar = 4;
constexpr double kRulerFractionRoom = 50.0;
constexpr double kPixelTickSpacing = 10.0;
constexpr int kPixelTickLength = 4;

// One step of a ruler: its labelled tick, its length in window pixels (negative going back from
// the origin) and its band.
struct RulerStep {
    bool top;
    Rect band;
    double tick;
    double length;
};

QNRect rulerRect(const Rect& r) {
    return QNRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

bool rulerMeets(const Rect& r, const QNDrawingContext& ctx) {
    return rulerRect(r).IntersectsWith(ctx.updateRect);
}

// A tick `length` long at `at` along the ruler, from the band's inner edge inward.
void rulerTick(QNDrawingContext& ctx, const RulerStep& s, double at, int length) {
    if (s.top) {
        const float y = s.band.bottom - 1;
        ctx.DrawLine(QNPoint(static_cast<float>(at), y), QNPoint(static_cast<float>(at), y - length));
    } else {
        const float x = s.band.right - 1;
        ctx.DrawLine(QNPoint(x, static_cast<float>(at)), QNPoint(x - length, static_cast<float>(at)));
    }
}

// The subdivision ticks of a unit: (count, length of tick i). Sets `num_sub_ticks`.
int rulerDivisions(int16_t units, double L, int (*&length)(int)) {
    switch (units) {
    case kRulerPixels: {
        const int n = static_cast<int>(std::floor(L / kPixelTickSpacing));
        length = [](int) { return kPixelTickLength; };
        return n >= 2 ? n : 0;
    }
    case kRulerInches:
        length = [](int i) { return i % 8 == 0 ? 7 : i % 4 == 0 ? 5 : i % 2 == 0 ? 4 : 2; };
        return L / 16 >= kRulerMinimumTickSpacing ? 16 : L / 8 >= kRulerMinimumTickSpacing ? 8 : 4;
    case kRulerCentimetres:
        length = [](int) { return 4; };
        return L / 10 >= kRulerMinimumTickSpacing ? 10 : 5;
    case kRulerPoints:
    case kRulerPicas:
        length = [](int) { return 4; };
        return L / 12 >= kRulerMinimumTickSpacing ? 12 : L / 6 >= kRulerMinimumTickSpacing ? 6 : 3;
    default:
        return 0;
    }
}

void draw_unit(QNDrawingContext& ctx, const RulerStep& s, int16_t units) {
    const int across = s.top ? s.band.bottom - s.band.top - 1 : s.band.right - s.band.left - 1;
    rulerTick(ctx, s, s.tick, across);
    int (*length)(int) = nullptr;
    const int n = rulerDivisions(units, std::fabs(s.length), length);
    num_sub_ticks = static_cast<int16_t>(n);
    for (int i = 1; i < n; ++i) {
        int len = length(i);
        // Inches: the tick's length by its finest division (sixteenths 2, eighths 4, quarters 5, half 7).
        if (units == kRulerInches)
            len = length(i * (16 / n));
        else if (units == kRulerCentimetres && i % 5 == 0)
            len = 6;
        else if ((units == kRulerPoints || units == kRulerPicas) && i % 3 == 0)
            len = 6;
        rulerTick(ctx, s, s.tick + i * s.length / n, len);
    }
}

void draw_ruler_string(QNDrawingContext& ctx, const RulerStep& s, double at, long value) {
    QNFont* font = static_cast<QNFont*>(ctx.QueryUserData(kWholeFontKey));
    if (font) ctx.SetFont(font);
    const std::wstring text = std::to_wstring(value);
    if (s.top) {
        ctx.DrawText(text.c_str(), QNPoint(static_cast<float>(at + kRulerLabelGap), s.band.top), 0.0f);
        return;
    }
    const float line = ctx.MeasureText(L"x").height();
    float y = static_cast<float>(at + kRulerLabelGap);
    for (wchar_t digit : text) {
        const wchar_t one[2] = {digit, 0};
        ctx.DrawText(one, QNPoint(s.band.left, y), 0.0f);
        y += line;
    }
}

void draw_fraction(QNDrawingContext& ctx, const RulerStep& s, double at) {
    QNFont* font = static_cast<QNFont*>(ctx.QueryUserData(kFracFontKey));
    if (font) ctx.SetFont(font);
    if (s.top) {
        const QNRect size = ctx.MeasureText(L"1/2");
        ctx.DrawText(L"1/2", QNPoint(static_cast<float>(at - size.width() / 2), s.band.top), 0.0f);
        return;
    }
    const float line = ctx.MeasureText(L"x").height();
    const float left = s.band.left + 1;
    ctx.DrawText(L"1", QNPoint(left, static_cast<float>(at - line)), 0.0f);
    ctx.DrawLine(QNPoint(left, static_cast<float>(at)),
                 QNPoint(left + kRulerFractionBar, static_cast<float>(at)));
    ctx.DrawText(L"2", QNPoint(left, static_cast<float>(at + 1)), 0.0f);
}

// The labelled step h (in units) of a unit, and the least window spacing between labels.
double rulerLabelledStep(int16_t units) {
    switch (units) {
    case kRulerPixels:
        return 50;
    case kRulerCentimetres:
        return 2;
    case kRulerPoints:
        return 36;
    case kRulerPicas:
        return 6;
    default:
        return 1;
    }
}
double rulerMinimumSpacing(int16_t units) {
    return units == kRulerInches || units == kRulerCentimetres || units == kRulerPicas ? 36.0 : 54.0;
}

} // namespace

void draw_ruler_ticks(EditArea& area, bool top, Rect band, QNDrawingContext& ctx) {
    const canvas& doc = area.GetCanvas();
    const ruler_settings_rec* r = ruler_settings_of(&doc);
    if (!r) return;
    double h = rulerLabelledStep(r->units);
    double p = units2pixels(h, r->units, doc.resolution, 0.0);
    const double z = rulerZoom(area);
    double m = z * p;
    bool fractions = true;
    const double M = rulerMinimumSpacing(r->units);
    if (z < 1.0 && m > 0.0 && M / m > 1.0) {
        const double v = ceilToScaleSequence(M / m);
        h *= v, p *= v, m *= v;
        fractions = false;
    }
    drawing_increment_no_zoom = p;
    if (!(m > 0.0) || !std::isfinite(m)) return;
    int origin[2] = {r->originX, r->originY};
    Point ow{0, 0};
    area.picture_fixed_to_window_point(origin, &ow);
    const double o = top ? ow.h : ow.v;
    const double start = top ? band.left : band.top, end = top ? band.right : band.bottom;
    ctx.SetPen(Vimbo::Neutral::QNPen::BlackPen());
    // Forward from the origin; steps wholly before the band are skipped.
    for (long k = std::max(0L, static_cast<long>(std::floor((start - o) / m))); o + k * m < end; ++k) {
        const RulerStep s{top, band, o + k * m, m};
        draw_unit(ctx, s, r->units);
        draw_ruler_string(ctx, s, s.tick, std::lround(h * k));
        if (r->units == kRulerInches && fractions && m / 2 > kRulerFractionRoom)
            draw_fraction(ctx, s, s.tick + m / 2);
    }
    ruler_spacing = num_sub_ticks > 0 ? units2pixels(h / num_sub_ticks, r->units, doc.resolution, 0.0) : 0.0;
    // Back from the origin while the band starts before it.
    for (long d = std::max(1L, static_cast<long>(std::floor((o - end) / m)));
         start < o && o - (d - 1) * m > start; ++d) {
        const RulerStep s{top, band, o - (d - 1) * m, -m};
        draw_unit(ctx, s, r->units);
        const double far = o - d * m;
        if (far >= start && far < end) draw_ruler_string(ctx, s, far, std::lround(h * d));
    }
    const guide_settings_rec* g = guide_settings_of(&doc);
    if (g && g->guidesShown)
        for (const one_guide_rec* guide : guides_in_order(&doc, top))
            draw_guide_dot(area, guide, top, band, ctx);
}

void draw_ruler(EditArea& area, Rect band, bool top, QNDrawingContext& ctx) {
    ctx.SetBrush(Vimbo::Neutral::QNBrush::WhiteBrush());
    ctx.FillRect(rulerRect(band));
    ctx.SetPen(Vimbo::Neutral::QNPen::BlackPen());
    if (top)
        ctx.DrawLine(QNPoint(band.left, band.bottom - 1), QNPoint(band.right, band.bottom - 1));
    else
        ctx.DrawLine(QNPoint(band.right - 1, band.top), QNPoint(band.right - 1, band.bottom));
    draw_ruler_ticks(area, top, band, ctx);
}

void draw_rulers(EditArea& area, QNDrawingContext& ctx) {
    const EditArea::Rect b = area.getBounds();
    const auto s16 = [](int v) { return static_cast<int16_t>(v); };
    const Rect topBand{0, s16(kRulerBand), s16(kRulerBand), s16(b.width)};
    const Rect leftBand{s16(kRulerBand), 0, s16(b.height), s16(kRulerBand)};
    const bool drawTop = rulerMeets(topBand, ctx), drawLeft = rulerMeets(leftBand, ctx);
    if (drawTop || drawLeft) {
        std::unique_ptr<QNFont> whole(ctx.CreateFont(kRulerFontName, kRulerWholeFontSize, false, false));
        std::unique_ptr<QNFont> fraction(
            ctx.CreateFont(kRulerFontName, kRulerFractionFontSize, false, false));
        ctx.SetUserData(kWholeFontKey, whole.get());
        ctx.SetUserData(kFracFontKey, fraction.get());
        if (drawTop) draw_ruler(area, topBand, true, ctx);
        if (drawLeft) draw_ruler(area, leftBand, false, ctx);
        ctx.SetFont(nullptr);
        ctx.RemoveUserData(kWholeFontKey);
        ctx.RemoveUserData(kFracFontKey);
    }
    const Rect corner{0, 0, s16(kRulerBand), s16(kRulerBand)};
    if (!rulerMeets(corner, ctx)) return;
    ctx.SetBrush(Vimbo::Neutral::QNBrush::WhiteBrush());
    ctx.FillRect(rulerRect(corner));
    ctx.SetPen(Vimbo::Neutral::QNPen::Checkered1Pen());
    ctx.DrawLine(QNPoint(0, 10), QNPoint(14, 10));
    ctx.DrawLine(QNPoint(11, 0), QNPoint(11, 14));
    ctx.SetPen(Vimbo::Neutral::QNPen::BlackPen());
    ctx.DrawLine(QNPoint(0, 14), QNPoint(14, 14));
    ctx.DrawLine(QNPoint(14, 0), QNPoint(14, 14));
    ctx.SetBrush(nullptr);
}
