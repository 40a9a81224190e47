#include "brushes/color_variability.h"

#include <cmath>
#include <cstdlib>

#include "brush_script_support.h"
#include "brushes/brush_controls_door.h"
#include "brushes/current_brush.h"
#include "core/fixed_point.h"
#include "engine/dab_store.h"
#include "host/door_ledger.h"
#include "platform/indexed_string.h"
#include "platform/kv_string.h"
#include "scripting/recording.h"

using namespace brush_controls;

namespace {

ColorVariabilityDoor g_cvar_door;
// The first type change applies even when the type is the same.
bool g_cvar_first_type_change = true;

constexpr short kHsvType = 0, kRgbType = 1, kImageHoseStroke = 3;
constexpr int32_t kRangeMaximum = 32768;
constexpr int32_t kRangeTolerance = 15;
constexpr short kTitleList = 400, kHsvTitles = 126, kRgbTitles = 129;
constexpr short kCaptionList = 24, kTooltipSuffix = 21;

struct ColorRange {
  int32_t* global;
  float BrushDefinition::*field;
  short category;
  int slider;
  brush_script::SliderScript script;
};

#define BRUSH_COLOR_RANGE_ROW(l, global, field, category, parameter, keyword, label, slider) \
  const ColorRange color_range_##l{&global, &BrushDefinition::field, category, slider,           \
                                   {keyword, parameter, kSliderPercent, label, 0, kRangeMaximum}};
BRUSH_COLOR_VARIABILITY_RANGES(BRUSH_COLOR_RANGE_ROW)
#undef BRUSH_COLOR_RANGE_ROW

void set_up_brush_objects_if_computed() {
  if (bdef.is_computed_brush()) set_up_stroke_copies();
}

void color_squares(bool first, bool second) {
  if (g_cvar_door.color_squares_update) g_cvar_door.color_squares_update(first, second);
}

std::string indexed_text(short list, short item) {
  std::wstring text;
  GetIndexString(text, list, item);
  return w_to_utf8(text);
}

// The name of a range in the tooltip: hue, saturation, value or red, green, blue.
std::string range_name(short type, int slider) {
  if (type == kRgbType) return indexed_text(kCaptionList, static_cast<short>(313 + slider));
  static constexpr short kHsvLists[] = {13, 2, 2}, kHsvItems[] = {5, 79, 80};
  return indexed_text(kHsvLists[slider], kHsvItems[slider]);
}

void relabel_range(const ColorRange& r, short type) {
  const short first = type == kHsvType ? kHsvTitles : kRgbTitles;
  const std::string title = indexed_text(kTitleList, static_cast<short>(first + r.slider));
  const std::string tooltip = range_name(type, r.slider) + " " + indexed_text(kCaptionList, kTooltipSuffix);
  if (g_cvar_door.set_slider_title_in_updt_cat) g_cvar_door.set_slider_title_in_updt_cat(r.category, title);
  if (g_cvar_door.set_slider_label) g_cvar_door.set_slider_label(r.slider, title);
  if (g_cvar_door.set_slider_tt_in_updt_cat) g_cvar_door.set_slider_tt_in_updt_cat(r.category, tooltip);
  if (g_cvar_door.set_slider_tooltip) g_cvar_door.set_slider_tooltip(r.slider, tooltip);
}

void type_steps(short type) {
  g_cvar_first_type_change = false;
  bdef.color_variability_type = type;
  if (g_cvar_door.set_type) g_cvar_door.set_type(type);
  rec_short_parameter_change(kColorVariabilityTypeParameter, type);
  set_standard_store_level_procs();
  color_squares(true, true);
  set_up_brush_objects_if_computed();
}

void set_range(const ColorRange& r, int32_t value) {
  const int32_t stored = saturating_fixed(bdef.*r.field, Rounding::kHalfUpTowardZero);
  if (std::abs(stored - value) <= kRangeTolerance && *r.global == value) return;
  bdef.*r.field = static_cast<float>(value) / 65536.0f;
  *r.global = value;
  set_up_brush_objects_if_computed();
  if (g_cvar_door.set_slider_value) g_cvar_door.set_slider_value(r.slider, value);
  push_fixed(r.category, *r.global, false);
  set_standard_store_level_procs();
}

void respond_range(const ColorRange& r) {
  bdef.*r.field = static_cast<float>(*r.global) / 65536.0f;
  set_up_brush_objects_if_computed();
  push_fixed(r.category, *r.global, true);
  color_squares(true, true);
  rec_long_parameter_change(r.script.number, *r.global);
  set_standard_store_level_procs();
}

bool range_handler(const ColorRange& r, script_proc handler, short mode, session_channel* channel, char** text) {
  return brush_script::handle_script(r.script, handler, mode, channel, text, [&](int32_t value) {
    bdef.*r.field = static_cast<float>(value) / 65536.0f;
    *r.global = value;
    set_up_brush_objects_if_computed();
    push_fixed(r.category, value, false);
    set_standard_store_level_procs();
    color_squares(false, false);
    color_squares(true, false);
    rec_long_parameter_change(r.script.number, value);
  });
}

}  // namespace

void SetColorVariabilityDoor(const ColorVariabilityDoor& door) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetColorVariabilityDoor");
    g_cvar_door = door;
}

void set_color_variability_type(short type) {
  if (!g_cvar_first_type_change && type == bdef.color_variability_type) return;
  type_steps(type);
}

void update_color_variability_labels() {
  const short type = bdef.color_variability_type;
  push_short(kColorVariabilityTypeCategory, type, false);
  const bool enabled = (type == kHsvType || type == kRgbType) && bdef.stroke_type != kImageHoseStroke;
#define BRUSH_COLOR_RANGE_LABEL(l, ...)                      \
  enable_category(color_range_##l.category, enabled);       \
  if (enabled) relabel_range(color_range_##l, type);
  BRUSH_COLOR_VARIABILITY_RANGES(BRUSH_COLOR_RANGE_LABEL)
#undef BRUSH_COLOR_RANGE_LABEL
}

bool proc_color_variability_type(short mode, session_channel* channel, token_header*, char** text, bool) {
  static const brush_script::ShortScript script{"color_variability_type", kColorVariabilityTypeParameter,
                                                brush_script::ShortForm::RadioButtons, 45, nullptr, 4};
  return brush_script::handle_script(script, proc_color_variability_type, mode, channel, text, [](int16_t value) {
    set_color_variability_type(value);
    rec_short_parameter_change(kColorVariabilityTypeParameter, value);
  });
}

#define BRUSH_COLOR_RANGE_DEFINE(l, ...)                                                  \
  void set_cvar_##l(int value) { set_range(color_range_##l, value); }                    \
  void cvar_##l##_respond() { respond_range(color_range_##l); }                          \
  int32_t* pp_cvar_##l##_stuffer(slider* control) {                                      \
    if (control) control->value_cell = color_range_##l.global;                           \
    return color_range_##l.global;                                                       \
  }                                                                                      \
  bool proc_##l##_jitter(short mode, session_channel* channel, token_header*, char** text, bool) { \
    return range_handler(color_range_##l, proc_##l##_jitter, mode, channel, text);      \
  }
BRUSH_COLOR_VARIABILITY_RANGES(BRUSH_COLOR_RANGE_DEFINE)
#undef BRUSH_COLOR_RANGE_DEFINE
