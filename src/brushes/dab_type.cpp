#include "brushes/dab_type.h"

#include <cstdio>
#include <initializer_list>

#include "brushes/brush_controls_door.h"
#include "brushes/build_brush.h"
#include "brushes/current_brush.h"
#include "brushes/parameter_controls.h"
#include "engine/brush_object.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/script_list.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

using namespace brush_controls;

namespace {

constexpr int kImageHose = 3, kRake = 2, kMulti = 1;
constexpr int8_t kAnimatorAngle = 3;
constexpr uint16_t kDrawDepth = 2;
constexpr int kEraserMethodsCategory = 2;

// What the control rules of a selector change ask of the brush, evaluated once per change.
struct Facts {
  int dab;
  bool C, HOSE, RAKE, LIQ, CB, AIR, FS, BS, RES, ANG, JIT, GR, DEF, DM, SQ, HR, CE, DW, LBM, HM, KNIFE;
  bool volume, oil, water, depth, classic_non_pixel, wet;
  bool angle_ctl, graduation_ctl, feature_ctl, flow_ctl, jitter_ctl, grain_ctl, resat_ctl, volume_ctl, bleed_ctl,
      rank_ctl;
  bool bleed_ok;  // not image hose, methods category not 2, not an oil dab
};

bool direction(int8_t animator) { return animator == kAnimatorAngle; }

Facts facts_of(const BrushDefinition& b) {
  Facts f{};
  const int d = f.dab = b.dab_type;
  f.C = b.is_computed_brush();
  f.HOSE = b.stroke_type == kImageHose;
  f.RAKE = b.stroke_type == kRake;
  f.LIQ = b.is_liquid_ink_bristle_brush();
  f.CB = b.is_computed_bristle_brush();
  f.AIR = b.uses_airbrush_controls();
  f.FS = b.uses_feature_size();
  f.BS = b.is_bristle_spray_brush();
  f.RES = b.uses_resat() && methods_category() != kEraserMethodsCategory;
  f.ANG = b.uses_angle_variance();
  f.JIT = b.uses_jitter();
  f.GR = b.uses_grain();
  f.DEF = b.is_deformable_brush();
  f.DM = b.use_deformable_media();
  f.SQ = b.uses_squeeze();
  f.HR = b.uses_head_rotation();
  f.CE = b.uses_color_expression();
  f.DW = b.is_digital_wet_brush();
  f.LBM = b.is_LBM();
  f.HM = b.uses_hard_media();
  f.KNIFE = b.is_palette_knife();
  f.volume = d == 4 || (d >= 14 && d <= 18);
  f.oil = d >= 24 && d <= 26;
  f.water = d >= 19 && d <= 23;
  f.depth = b.z_drawing_mask & kDrawDepth;
  f.classic_non_pixel = d == 0 || d == 3 || d == 4 || d == 27;
  f.wet = b.wet;
  f.angle_ctl = direction(b.angle_animator);
  f.graduation_ctl = direction(b.graduation_animator);
  f.feature_ctl = direction(b.feature_size_animator);
  f.flow_ctl = direction(b.flow_animator);
  f.jitter_ctl = direction(b.jitter_animator);
  f.grain_ctl = direction(b.grain_animator);
  f.resat_ctl = direction(b.resat_animator);
  f.volume_ctl = direction(b.volume_animator);
  f.bleed_ctl = direction(b.bleed_animator);
  f.rank_ctl = direction(b.rank1_animator) || direction(b.rank2_animator) || direction(b.rank3_animator);
  f.bleed_ok = !f.HOSE && methods_category() != kEraserMethodsCategory && !f.oil;
  return f;
}

// One rule: the categories enabled exactly when the condition holds.
struct Rule {
  bool (*when)(const Facts&);
  std::initializer_list<short> categories;
};

void apply(const Facts& f, std::initializer_list<Rule> rules) {
  for (const Rule& r : rules) {
    const bool on = r.when(f);
    for (short c : r.categories) enable_category(c, on);
  }
}

void group(void (*operation)(bool, bool), bool enable, bool flag) {
  if (operation) operation(enable, flag);
}

const std::initializer_list<short> kDeformableCategories = {433, 434, 435, 436, 437, 438, 439, 440};

// The rows of a dab type change before the brush source adjustment.
void dab_rules_before_source(const Facts& f) {
  group(brush_controls_door().enable_disable_bristle_controls, f.dab == 2, false);
  apply(f, {
               {[](const Facts& f) { return !f.KNIFE; }, {81}},
               {[](const Facts& f) { return !f.C && f.dab != 1; }, {82}},
               {[](const Facts& f) { return f.FS; }, {44}},
               {[](const Facts& f) { return f.AIR; }, {74}},
               {[](const Facts& f) { return f.dab >= 11 && f.dab <= 13; }, {84}},
           });
}

void dab_rules_after_source(const Facts& f) {
  apply(f, {
               {[](const Facts& f) { return f.ANG; }, {9, 10, 12}},
               {[](const Facts& f) { return f.ANG && !f.SQ; }, {11}},
               {[](const Facts& f) { return f.ANG || f.HR; }, {155}},
               {[](const Facts& f) { return (f.ANG || f.HR) && f.angle_ctl; }, {26}},
               {[](const Facts& f) { return f.ANG || f.HR; }, {156}},
               {[](const Facts& f) { return f.FS && f.BS; }, {45}},
               {[](const Facts& f) { return f.AIR; }, {75, 56, 46, 55}},
               {[](const Facts& f) { return !f.C || f.LIQ; }, {153, 152}},
               {[](const Facts& f) { return !f.C; }, {41}},
               {[](const Facts& f) { return f.CE; }, {159}},
               {[](const Facts& f) { return !f.HOSE && !f.C && f.graduation_ctl; }, {28}},
               {[](const Facts& f) { return f.CE; }, {160}},
               {[](const Facts& f) { return f.FS; }, {163}},
               {[](const Facts& f) { return f.FS && f.feature_ctl; }, {30}},
               {[](const Facts& f) { return f.AIR; }, {165}},
               {[](const Facts& f) { return f.AIR && f.flow_ctl; }, {31}},
               {[](const Facts& f) { return f.FS; }, {164}},
               {[](const Facts& f) { return f.AIR; }, {166}},
               {[](const Facts& f) { return f.JIT; }, {169}},
               {[](const Facts& f) { return f.JIT && f.jitter_ctl; }, {33}},
               {[](const Facts& f) { return f.JIT; }, {170}},
           });
  group(brush_controls_door().enable_disable_rake_controls, f.RAKE && !f.C, false);
  apply(f, {
               {[](const Facts& f) { return f.DEF || (f.dab != 1 && !f.CB); }, {86}},
               {[](const Facts& f) { return f.DEF || f.oil; }, {398}},
               {[](const Facts& f) { return f.GR; }, {167}},
               {[](const Facts& f) { return f.GR && f.grain_ctl; }, {32}},
               {[](const Facts& f) { return f.GR; }, {168, 48, 47}},
               {[](const Facts& f) { return f.RES; }, {173}},
               {[](const Facts& f) { return f.RES && f.resat_ctl; }, {36}},
               {[](const Facts& f) { return f.RES; }, {174}},
               {[](const Facts& f) { return f.volume; }, {177}},
               {[](const Facts& f) { return f.volume && f.volume_ctl; }, {38}},
               {[](const Facts& f) { return f.volume; }, {178}},
               {[](const Facts& f) { return f.RES; }, {79}},
               {[](const Facts& f) { return f.JIT; }, {151}},
               {[](const Facts& f) { return f.volume; }, {83, 88, 57, 50, 54, 78, 77, 15, 17, 16}},
           });
  group(brush_controls_door().enable_disable_wet_controls, (f.wet || f.water) && !f.LBM, false);
  apply(f, {
               {[](const Facts& f) { return !f.oil; }, {21, 112, 231}},
               {[](const Facts& f) { return f.bleed_ok; }, {13, 157}},
               {[](const Facts& f) { return !f.C && !f.HOSE; }, {327}},
               {[](const Facts& f) { return f.bleed_ok; }, {158}},
               {[](const Facts& f) { return f.DW; }, {346, 347}},
               {[](const Facts& f) { return f.depth; }, {161, 162}},
               {[](const Facts& f) { return f.depth && !f.oil; }, {214, 216}},
               {[](const Facts& f) { return f.depth; }, {217, 213}},
               {[](const Facts& f) { return f.depth && !f.oil; }, {218, 219}},
               {[](const Facts& f) { return f.oil; }, {64, 65, 66, 67, 68, 69, 70, 72, 71}},
               {[](const Facts& f) { return f.C; }, {14}},
               {[](const Facts& f) { return f.DM; }, kDeformableCategories},
               {[](const Facts& f) { return f.HM; }, {474, 475, 476, 477, 478, 479, 480}},
               {[](const Facts& f) { return f.HOSE; }, {238, 240, 242}},
           });
}

// Line airbrushes take colour or a gradient; projections cannot use a pattern's opacity.
void adjust_source_for_dab_type() {
  if (bdef.dab_type == 11 && bdef.brush_source != 0 && bdef.brush_source != 1) set_brush_source(0);
  else if (bdef.dab_type == 12 && bdef.brush_source == 5) set_brush_source(3);
}

void stroke_rules(const Facts& f) {
  group(brush_controls_door().enable_disable_rake_controls, f.RAKE, true);
  if (brush_controls_door().enable_disable_objects_in_updt_cat) {
    brush_controls_door().enable_disable_objects_in_updt_cat(230, bdef.stroke_type == kMulti, true);
    brush_controls_door().enable_disable_objects_in_updt_cat(281, f.RAKE, true);
  }
  apply(f, {
               {[](const Facts& f) { return f.GR; }, {167}},
               {[](const Facts& f) { return f.GR && f.grain_ctl; }, {32}},
               {[](const Facts& f) { return f.GR; }, {168, 48, 47}},
           });
  method_update();
  const bool pixel_well = brush_controls_door().use_pixel_well && brush_controls_door().use_pixel_well();
  apply(f, {
               {[](const Facts& f) { return f.classic_non_pixel || f.oil; }, {155, 156}},
               {[](const Facts& f) { return (f.classic_non_pixel || f.oil) && f.angle_ctl; }, {26}},
               {[](const Facts& f) { return f.classic_non_pixel; }, {9, 10, 12}},
               {[](const Facts& f) { return f.classic_non_pixel && !f.SQ; }, {11}},
               {[](const Facts& f) { return !f.HOSE; }, {148, 149, 150}},
               {[](const Facts& f) { return f.CE; }, {159, 160}},
               {[](const Facts& f) { return !f.HOSE && !f.C && f.graduation_ctl; }, {28}},
               {[](const Facts& f) { return !f.HOSE && f.dab != 11; }, {173, 174, 79}},
               {[](const Facts& f) { return !f.HOSE && f.dab != 11 && f.resat_ctl; }, {36}},
               {[](const Facts& f) { return f.bleed_ok; }, {157, 158, 13}},
               {[](const Facts& f) { return !f.HOSE && f.bleed_ctl; }, {27}},
               {[](const Facts& f) { return !f.KNIFE; }, {81}},
               {[](const Facts& f) { return f.dab != 1 && !f.C && !f.HOSE; }, {82}},
               {[](const Facts& f) { return !f.C && !f.HOSE; }, {41, 327}},
           });
  enable_category(396, !f.C && !f.HOSE && pixel_well);
  apply(f, {
               {[](const Facts& f) { return !f.HOSE; }, {110}},
               {[](const Facts& f) { return f.HOSE; }, {237, 239, 241}},
               {[](const Facts& f) { return f.HOSE && f.rank_ctl; }, {35}},
               {[](const Facts& f) { return f.DM; }, kDeformableCategories},
               {[](const Facts& f) { return f.HOSE; }, {238, 240, 242}},
           });
}

bool read_short(session_channel* channel, int16_t& value) { return read_short_value(channel, value); }

// Modes 0, 1, 2 and 4 of a selector's short parameter; mode 3 returns `play`.
bool selector_mode(short mode, session_channel* channel, char** text, script_proc handler, short number,
                   const char* keyword, int16_t& value, bool& play, void (*list_row)(int offset)) {
  play = false;
  switch (mode) {
    case kScriptRegister:
      register_keyword(keyword, handler);
      register_parameter_number(number, handler, false);
      return true;
    case kScriptParse:
      input_short_parameter(channel, *text, number);
      return true;
    case kScriptPrint: {
      if (!read_short(channel, value)) return false;
      char line[64];
      std::snprintf(line, sizeof line, "%s %d\n", keyword, value);
      script_output(line);
      return true;
    }
    case kScriptPlay:
      if (!read_short(channel, value)) return false;
      play = true;
      return true;
    case kScriptList:
      list_row(get_session_offset(channel));
      return read_short(channel, value);
    default:
      return true;
  }
}

}  // namespace

void set_brush_source(short source) {
  bdef.brush_source = source;
  push_short(kBrushSourceCategory, source, false);
  method_update();
  rec_short_parameter_change(kBrushSourceParameter, source);
  caution_icon();
}

void set_dab_type(short type) {
  if (static_cast<int16_t>(bdef.dab_type) == type) return;
  const short previous = static_cast<short>(bdef.dab_type);
  ++set_dab_type_counter;
  bdef.dab_type = type;
  const Facts f = facts_of(bdef);
  dab_preview(false);
  invalidate_ghost();
  push_short(kDabTypeCategory, type, false);
  dab_rules_before_source(f);
  adjust_source_for_dab_type();
  dab_rules_after_source(f);
  rendered_brush_update();
  method_update();
  if (standard_build_test(true, false) <= 0) {
    rec_short_parameter_change(kDabTypeParameter, type);
    caution_icon();
  } else if (set_dab_type_counter < 2) {
    set_dab_type(previous);
  }
  --set_dab_type_counter;
}

void set_stroke_type(short type) {
  bdef.stroke_type = type;
  standard_build_test(true, false);
  rec_short_parameter_change(kStrokeTypeParameter, type);
  push_short(kStrokeTypeCategory, type, true);
  stroke_rules(facts_of(bdef));
  if (brush_controls_door().update_plugin_brushes) brush_controls_door().update_plugin_brushes();
  caution_icon();
}

void update_dab_types_menu() {}

bool proc_dab_type(short mode, session_channel* channel, token_header*, char** text, bool) {
  int16_t v = 0;
  bool play = false;
  const bool ok = selector_mode(mode, channel, text, proc_dab_type, kDabTypeParameter, "dab_type", v, play,
                                [](int offset) { add_sl_radio_buttons(45, offset, 4); });
  if (!play) return ok;
  set_dab_type(v);
  rec_short_parameter_change(kDabTypeParameter, v);
  push_short(kDabTypeCategory, v, true);
  return true;
}

bool proc_brush_source(short mode, session_channel* channel, token_header*, char** text, bool) {
  int16_t v = 0;
  bool play = false;
  const bool ok = selector_mode(mode, channel, text, proc_brush_source, kBrushSourceParameter, "brush_source", v,
                                play, [](int offset) { add_sl_short("ScriptParams|pn_brush_source", offset, 0, 5); });
  if (!play) return ok;
  set_brush_source(v);
  rec_short_parameter_change(kBrushSourceParameter, v);
  push_short(kBrushSourceCategory, v, true);
  return true;
}

bool proc_stroke_type(short mode, session_channel* channel, token_header*, char** text, bool) {
  int16_t v = 0;
  bool play = false;
  const bool ok = selector_mode(mode, channel, text, proc_stroke_type, kStrokeTypeParameter, "stroke_type", v, play,
                                [](int offset) { add_sl_radio_buttons(41, offset, 4); });
  if (!play) return ok;
  set_stroke_type(v);
  rec_short_parameter_change(kStrokeTypeParameter, v);
  return true;
}
