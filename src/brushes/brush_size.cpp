#include "brushes/brush_size.h"

#include <cmath>

#include "binding/data_source.h"
#include "brush_script_support.h"
#include "brushes/brush_controls_door.h"
#include "brushes/build_brush.h"
#include "brushes/current_brush.h"
#include "core/fixed_point.h"
#include "engine/brush_object.h"
#include "engine/brush_value_text.h"
#include "engine/brush_variant_xml.h"
#include "engine/host_tables.h"
#include "scripting/playback.h"
#include "scripting/recording.h"

using namespace brush_controls;
using brush_script::SliderScript;

Vimbo::Tessary::SubstitutionValue subst_max_radius_log("brush-substitution-radius", &set_max_radius_log);

namespace {

constexpr int kBrushTool = 1;
constexpr short kFeatureSizeCategory = 44, kParticleSizeCategory = 74;
constexpr float kTinyRadius = 1e-6f, kTinyRadiusStandIn = 2e-6f;
constexpr short kSizeLabel = 51, kPlusMinusLabel = 52, kStepLabel = 53;
constexpr int32_t kSizeMin = 65536, kSizeMax = 49148402, kFractionMax = 65536, kStepMin = 66191,
                  kStepMax = 131072;

BrushSubstitution& substitution() { return BrushSubstitution::instance(); }
float as_float(int32_t value) { return static_cast<float>(value) / 65536.0f; }

int32_t current_max_log() { return substitution().hasSubstitution() ? subst_max_radius_log.get() : pdw_max_radius_log; }

void push_size(bool flag) { push_fixed(kBrushSizeCategory, current_max_log(), flag); }

// -FixLog(f) / 2, or half the maximum log for a fraction of 0.
int32_t variance_of_fraction(int32_t fraction) { return fraction != 0 ? -FixLog(fraction) / 2 : pdw_max_radius_log / 2; }

void radius_from_mean_and_variance() {
  bdef.radius = as_float(FixExp(mean_radius_log + radius_variance));
  bdef.min_radius_fraction = as_float(FixExp(-2 * radius_variance));
  pdw_max_radius_log = mean_radius_log + radius_variance;
}

bool brush_object_without_media(const BrushDefinition& b) { return b.is_computed_brush() && !b.use_deformable_media(); }

bool feature_follows_size(const BrushDefinition& b) {
  return brushToolSnapFeatureToSize.getValue() && !full_playback() && b.use_feature_scaling;
}

// The feature size of a brush object follows a change of one pixel or more.
void rescale_feature(BrushDefinition& main, float old_radius, float new_radius) {
  CBrushGlobals* globals = glbTessary.fBrushGlobals ? *glbTessary.fBrushGlobals : nullptr;
  CBrush* first = globals ? globals->current[0] : nullptr;
  if (!first) return;
  const float previous = old_radius < kTinyRadius ? kTinyRadiusStandIn : old_radius;
  main.feature_size = first->SetUpFeature(previous, new_radius);
  global_feature_size = round_fixed(main.feature_size);
  rec_long_parameter_change(kFeatureSizeParameter, global_feature_size);
  push_fixed(kFeatureSizeCategory, global_feature_size, true);
  push_fixed(kParticleSizeCategory, global_feature_size, true);
}

void set_max_radius_steps(int32_t max_log) {
  if (substitution().hasSubstitution()) {
    if (substitution().getSubstitution()) subst_max_radius_log.set(max_log);
  } else {
    pdw_max_radius_log = max_log;
  }
  push_size(false);
  change_radius(true);
  variant_preview();
}

}  // namespace

float rounded_radius(int32_t max_log) {
  const float exact = as_float(FixExp(max_log));
  char buffer[kBrushTextBufferSize];
  float parsed = 0.0f;
  if (!string_to_float(parsed, format_float(exact, "%5.2f", buffer)) || !(parsed > 0.0f)) return exact;
  return as_float(FixExp(round_fixed(std::log(parsed))));
}

void set_radius(int meanLog) {
  mean_radius_log = meanLog;
  radius_from_mean_and_variance();
  push_size(false);
  change_radius(true);
}

void set_max_radius(int radius) { set_max_radius_steps(FixLog(radius)); }
void set_max_radius_log(int maxLog) { set_max_radius_steps(maxLog); }

void change_radius(bool mayRescale) {
  float old_radius, new_radius;
  if (BrushDefinition* r = substitution().getSubstitution()) {
    old_radius = r->radius;
    new_radius = as_float(FixExp(subst_max_radius_log.get()));
    r->radius = new_radius;
  } else {
    BrushDefinition* main = substitution().getMainBrush();
    old_radius = main ? main->radius : 0.0f;
    new_radius = rounded_radius(pdw_max_radius_log);
    if (main) main->radius = new_radius;
  }
  const int whole_pixels = saturating_round(old_radius - new_radius, Rounding::kTowardZero);
  BrushDefinition* main = substitution().getMainBrush();
  if (whole_pixels != 0 && mayRescale && current_tool() == kBrushTool && main && main->is_computed_brush()) {
    if (feature_follows_size(*main)) rescale_feature(*main, old_radius, new_radius);
    set_up_stroke_copies();
  }
  dab_preview(true);
  push_size(true);
  update_ghost();
}

void size_changeproc() {
  const BrushDefinition* main = substitution().getMainBrush();
  if (main && brush_object_without_media(*main))
    change_radius(true);
  else
    change_radius(main && feature_follows_size(*main));
}

void size_respond_proc() {
  const BrushDefinition* main = substitution().getMainBrush();
  rec_long_parameter_change(kMaxRadiusParameter, main ? round_fixed(main->radius) : 0);
  standard_build_test(true, false);
}

int32_t* size_stuffer(slider* control) {
  if (control) control->value_cell = &pdw_max_radius_log;
  return &pdw_max_radius_log;
}

void set_min_radius_fraction(int fraction) {
  radius_variance = variance_of_fraction(fraction);
  global_min_radius_fraction = fraction;
  bdef.min_radius_fraction = as_float(fraction);
  push_fixed(kBrushSizePlusMinusCategory, fraction, false);
  dab_preview(false);
  invalidate_ghost();
  variant_preview();
}

void plus_minus_size_changeproc() {
  bdef.min_radius_fraction = as_float(global_min_radius_fraction);
  dab_preview(true);
  push_fixed(kBrushSizePlusMinusCategory, global_min_radius_fraction, true);
  invalidate_ghost();
}

void plus_minus_size_respond_proc() {
  bdef.min_radius_fraction = as_float(global_min_radius_fraction);
  rec_long_parameter_change(kMinRadiusFractionParameter, global_min_radius_fraction);
  standard_build_test(true, false);
}

int32_t* plus_minus_size_stuffer(slider* control) {
  if (control) control->value_cell = &global_min_radius_fraction;
  return &global_min_radius_fraction;
}

void set_radius_log(int step) {
  global_radius_log = step;
  bdef.radius_log = as_float(step);
  push_fixed(kBrushSizeStepCategory, step, false);
  dab_preview(false);
  invalidate_ghost();
  variant_preview();
}

void size_delta_changeproc() {
  bdef.radius_log = as_float(global_radius_log);
  change_radius(true);
  push_fixed(kBrushSizeStepCategory, global_radius_log, true);
}

void size_delta_respond_proc() {
  bdef.radius_log = as_float(global_radius_log);
  rec_long_parameter_change(kRadiusLogParameter, global_radius_log);
  standard_build_test(true, false);
}

int32_t* size_delta_stuffer(slider* control) {
  if (control) control->value_cell = &global_radius_log;
  return &global_radius_log;
}

bool proc_radius_slider(short mode, session_channel* channel, token_header*, char** text, bool) {
  static const SliderScript script{"size_slider", kRadiusParameter, kSliderDecimal, kSizeLabel, kSizeMin, kSizeMax};
  int32_t v = 0;
  bool play = false;
  const bool ok = brush_script::slider_mode(script, proc_radius_slider, mode, channel, text, v, play);
  if (!play) return ok;
  const playback_state* state = brush_script::playing_state(text);
  if (state && state->mapped) v = FixLog(brush_script::mapped_scale(FixExp(v), *state));
  set_radius(v);
  // What the program has always recorded again for this old parameter (the maximum log less
  // the log of the stored fraction), kept so re-recorded scripts stay as they were.
  rec_long_parameter_change(kRadiusParameter, pdw_max_radius_log - FixLog(round_fixed(bdef.min_radius_fraction)));
  return true;
}

bool proc_max_radius_slider(short mode, session_channel* channel, token_header*, char** text, bool) {
  static const SliderScript script{"max_size_slider", kMaxRadiusParameter, kSliderDecimal, kSizeLabel, kSizeMin,
                                   kSizeMax};
  int32_t v = 0;
  bool play = false;
  const bool ok = brush_script::slider_mode(script, proc_max_radius_slider, mode, channel, text, v, play);
  if (!play) return ok;
  const playback_state* state = brush_script::playing_state(text);
  if (state && state->mapped) v = brush_script::mapped_scale(v, *state);
  set_max_radius(v);
  rec_long_parameter_change(kMaxRadiusParameter, round_fixed(bdef.radius));
  return true;
}

bool proc_rdelta_slider(short mode, session_channel* channel, token_header*, char** text, bool) {
  static const SliderScript script{"plus_or_minus_size_slider", kRadiusDeltaParameter, kSliderDecimal,
                                   kPlusMinusLabel, 0, kFractionMax};
  int32_t v = 0;
  bool play = false;
  const bool ok = brush_script::slider_mode(script, proc_rdelta_slider, mode, channel, text, v, play);
  if (!play) return ok;
  radius_variance = v;
  bdef.radius = as_float(FixExp(mean_radius_log + v));
  global_min_radius_fraction = FixExp(-2 * v);
  bdef.min_radius_fraction = as_float(global_min_radius_fraction);
  pdw_max_radius_log = mean_radius_log + v;
  push_size(false);
  push_fixed(kBrushSizePlusMinusCategory, global_min_radius_fraction, false);
  dab_preview(true);
  invalidate_ghost();
  rec_long_parameter_change(kRadiusDeltaParameter, v);
  return true;
}

bool proc_min_radius_fraction_slider(short mode, session_channel* channel, token_header*, char** text, bool) {
  static const SliderScript script{"min_radius_fraction_slider", kMinRadiusFractionParameter, kSliderDecimal,
                                   kPlusMinusLabel, 0, kFractionMax};
  int32_t v = 0;
  bool play = false;
  const bool ok = brush_script::slider_mode(script, proc_min_radius_fraction_slider, mode, channel, text, v, play);
  if (!play) return ok;
  set_min_radius_fraction(v);
  rec_long_parameter_change(kMinRadiusFractionParameter, v);
  return true;
}

bool proc_radius_log_slider(short mode, session_channel* channel, token_header*, char** text, bool) {
  static const SliderScript script{"percent_of_size_slider", kRadiusLogParameter, kSliderDecimal, kStepLabel,
                                   kStepMin, kStepMax};
  int32_t v = 0;
  bool play = false;
  const bool ok = brush_script::slider_mode(script, proc_radius_log_slider, mode, channel, text, v, play);
  if (!play) return ok;
  set_radius_log(v);
  rec_long_parameter_change(kRadiusLogParameter, global_radius_log);
  return true;
}
