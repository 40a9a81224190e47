#include "brushes/parameter_controls.h"

#include "brush_script_support.h"

#include "binding/data_source.h"
#include "brushes/brush_controls_door.h"
#include "brushes/current_brush.h"
#include "core/fixed_point.h"
#include "engine/brush_variant_xml.h"
#include "scripting/playback.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/script_list.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

using Vimbo::Tessary::DataBinding::DataSource;
using Vimbo::Tessary::DataBinding::IDataListener;
using Vimbo::Tessary::DataBinding::IDataSource;
using namespace brush_controls;
using brush_script::SliderScript;

namespace Vimbo::Tessary {

struct SubstitutionValue::Binding : IDataListener {
  Binding(const char* name, void (*on_change)(int)) : source(name, 0), on_change(on_change) {
    source.registerForChangeNotifications(this, false);
  }
  ~Binding() override { source.unregisterForChangeNotifications(this); }
  void onSourceChanged(const IDataSource*) override {
    value = source.getValue();
    if (on_change) on_change(value);
  }
  DataSource<int> source;
  void (*on_change)(int);
  int value = 0;
};

SubstitutionValue::SubstitutionValue(const char* source_name, void (*on_outside_change)(int))
    : binding_(std::make_unique<Binding>(source_name, on_outside_change)) {}
SubstitutionValue::~SubstitutionValue() = default;

void SubstitutionValue::set(int value) {
  binding_->value = value;
  binding_->source.setValue(value, binding_.get());
}

int SubstitutionValue::get() const { return binding_->value; }

void SubstitutionValue::set_from_outside(int value) { binding_->source.setValue(value, nullptr); }

}  // namespace Vimbo::Tessary

Vimbo::Tessary::SubstitutionValue subst_opacity("brush-substitution-opacity", &set_brush_opacity);
Vimbo::Tessary::SubstitutionValue subst_grain("brush-substitution-grain", &set_brush_grain);

namespace {

constexpr float kOneOver65536 = 1.0f / 65536.0f;
constexpr int32_t kSliderMax = 65536;

float as_float(int32_t value) { return static_cast<float>(value) * kOneOver65536; }

BrushSubstitution& substitution() { return BrushSubstitution::instance(); }

// The substitution-aware store of the setters: with a substitution set, the substituted record
// takes the value through its substitution value and the global keeps its own.
void store_substituted(int value, int32_t& global, float BrushDefinition::*field,
                       Vimbo::Tessary::SubstitutionValue& subst) {
  if (substitution().hasSubstitution()) {
    if (BrushDefinition* r = substitution().getSubstitution()) {
      subst.set(value);
      r->*field = as_float(subst.get());
    }
    return;
  }
  global = value;
  if (BrushDefinition* main = substitution().getMainBrush()) main->*field = as_float(value);
}

void change_substituted(int32_t global, float BrushDefinition::*field, Vimbo::Tessary::SubstitutionValue& subst,
                        short category) {
  if (BrushDefinition* current = substitution().getCurrentBrush()) current->*field = as_float(global);
  if (BrushDefinition* r = substitution().getSubstitution()) r->*field = as_float(subst.get());
  push_fixed(category, global, true);
}

float read_substituted(int32_t global, float BrushDefinition::*field) {
  if (substitution().hasSubstitution())
    if (const BrushDefinition* r = substitution().getSubstitution()) return r->*field;
  return as_float(global);
}

}  // namespace

bool read_long_value(session_channel* channel, int32_t& value) {
  return session_get_bytes(channel, reinterpret_cast<char*>(&value), 4, kPayloadLongs3) == kReadOk;
}

bool read_short_value(session_channel* channel, int16_t& value) {
  return session_get_bytes(channel, reinterpret_cast<char*>(&value), 2, kPayloadShorts) == kReadOk;
}

namespace brush_script {

// The common modes of a long slider parameter. Mode 3 returns true with `value` read for the
// caller to play; `play` tells the caller to do so.
bool slider_mode(const SliderScript& s, script_proc handler, short mode, session_channel* channel, char** text,
                 int32_t& value, bool& play) {
  play = false;
  switch (mode) {
    case kScriptRegister:
      register_keyword(s.keyword, handler);
      register_parameter_number(s.number, handler, true);
      return true;
    case kScriptParse:
      input_long_parameter(channel, *text, s.number, s.type);
      return true;
    case kScriptPrint:
      if (!read_long_value(channel, value)) return false;
      output_slider_change(s.keyword, value, s.type);
      return true;
    case kScriptPlay:
      if (!read_long_value(channel, value)) return false;
      play = true;
      return true;
    case kScriptList: {
      const int offset = get_session_offset(channel);
      if (s.key)
        add_sl_slider_fixed(s.key, offset, s.minimum, s.maximum, 0, 0);
      else
        add_sl_slider_fixed(s.label, offset, s.minimum, s.maximum, 0, 0);
      return read_long_value(channel, value);
    }
    default:
      return true;
  }
}

bool short_mode(const ShortScript& s, script_proc handler, short mode, session_channel* channel, char** text,
                int16_t& value, bool& play) {
  play = false;
  switch (mode) {
    case kScriptRegister:
      register_keyword(s.keyword, handler);
      register_parameter_number(s.number, handler, false);
      return true;
    case kScriptParse:
      if (s.form == ShortForm::CheckBox)
        input_checkbox(channel, *text, s.number);
      else
        input_short_parameter(channel, *text, s.number);
      return true;
    case kScriptPrint:
      if (!read_short_value(channel, value)) return false;
      if (s.form == ShortForm::CheckBox)
        output_check_box(s.keyword, value);
      else
        output_popup(s.keyword, value);
      return true;
    case kScriptPlay:
      if (!read_short_value(channel, value)) return false;
      play = true;
      return true;
    case kScriptList: {
      const int offset = get_session_offset(channel);
      if (s.form == ShortForm::CheckBox) {
        if (s.key)
          add_sl_check_box(s.key, offset);
        else
          add_sl_check_box(s.label, offset);
      } else if (s.form == ShortForm::RadioButtons) {
        add_sl_radio_buttons(s.label, offset, s.maximum);
      } else if (s.key) {
        add_sl_short(s.key, offset, s.minimum, s.maximum);
      } else {
        add_sl_short(s.label, offset, s.minimum, s.maximum);
      }
      return read_short_value(channel, value);
    }
    default:
      return true;
  }
}

playback_state* playing_state(char** text) {
  auto* state = reinterpret_cast<playback_state*>(text);
  return state ? state : global_pbs;
}

int32_t mapped_scale(int32_t value, const playback_state& state) {
  return saturating_round(static_cast<double>(value) * state.scale_x / 65536.0, Rounding::kTowardZero);
}

}  // namespace brush_script

namespace {

// What differs between the opacity and grain families.
struct SubstitutedFamily {
  int32_t* global;
  float BrushDefinition::*field;
  Vimbo::Tessary::SubstitutionValue* subst;
  short category;
  short parameter;
  // Opacity shows the value given; grain shows its (possibly unchanged) global.
  bool push_given_value;
};

const SubstitutedFamily kOpacity{&global_opacity, &BrushDefinition::opacity, &subst_opacity,
                                 kOpacityCategory, kOpacityParameter, true};
const SubstitutedFamily kGrain{&global_grain, &BrushDefinition::grain, &subst_grain, kGrainCategory,
                               kGrainParameter, false};

void set_family(const SubstitutedFamily& f, int value) {
  store_substituted(value, *f.global, f.field, *f.subst);
  push_fixed(f.category, f.push_given_value ? value : *f.global, false);
  variant_preview();
}

// Playback: the setter's steps, then the change recorded with the global and shown once more.
bool play_family(const SubstitutedFamily& f, const SliderScript& script, script_proc handler, short mode,
                 session_channel* channel, char** text) {
  int32_t value = 0;
  bool play = false;
  const bool ok = brush_script::slider_mode(script, handler, mode, channel, text, value, play);
  if (!play) return ok;
  set_family(f, value);
  rec_long_parameter_change(f.parameter, *f.global);
  push_fixed(f.category, *f.global, false);
  return true;
}

}  // namespace

void set_brush_opacity(int value) { set_family(kOpacity, value); }

void opacity_changeproc() {
  change_substituted(global_opacity, &BrushDefinition::opacity, subst_opacity, kOpacityCategory);
}

void opacity_respond_proc() {
  int32_t value = global_opacity;
  if (BrushDefinition* current = substitution().getCurrentBrush()) current->opacity = as_float(value);
  if (substitution().hasSubstitution()) {
    if (BrushDefinition* r = substitution().getSubstitution()) {
      r->opacity = as_float(subst_opacity.get());
      value = subst_opacity.get();
    }
  }
  rec_long_parameter_change(kOpacityParameter, value);
  if (brush_controls_door().set_brush_state_opacity) brush_controls_door().set_brush_state_opacity(value);
}

int32_t* opacity_stuffer(slider* control) {
  if (control) control->value_cell = &global_opacity;
  return &global_opacity;
}

bool proc_conc_slider(short mode, session_channel* channel, token_header*, char** text, bool) {
  static const SliderScript script{"concentration_slider", kOpacityParameter, kSliderPercent, 40, 0, kSliderMax};
  return play_family(kOpacity, script, proc_conc_slider, mode, channel, text);
}

float get_brush_opacity() { return read_substituted(global_opacity, &BrushDefinition::opacity); }

void set_brush_grain(int value) { set_family(kGrain, value); }

void grain_changeproc() { change_substituted(global_grain, &BrushDefinition::grain, subst_grain, kGrainCategory); }

void grain_respond_proc() {
  if (BrushDefinition* current = substitution().getCurrentBrush()) current->grain = as_float(global_grain);
  rec_long_parameter_change(kGrainParameter, global_grain);
  if (brush_controls_door().set_brush_state_grain) brush_controls_door().set_brush_state_grain(global_grain);
}

int32_t* grain_stuffer(slider* control) {
  if (control) control->value_cell = &global_grain;
  return &global_grain;
}

bool proc_opacity_slider(short mode, session_channel* channel, token_header*, char** text, bool) {
  static const SliderScript script{"penetration_slider", kGrainParameter, kSliderPercent, 39, 0, kSliderMax};
  return play_family(kGrain, script, proc_opacity_slider, mode, channel, text);
}

float get_brush_grain() { return read_substituted(global_grain, &BrushDefinition::grain); }
