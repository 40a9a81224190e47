#include "brushes/brush_sliders.h"

#include "brush_script_support.h"
#include "brushes/brush_controls_door.h"
#include "brushes/build_brush.h"
#include "brushes/current_brush.h"
#include "engine/dab_store.h"
#include "scripting/playback.h"
#include "scripting/recording.h"

using namespace brush_controls;

namespace {

// The refresh steps a role runs, in order; End closes a list.
enum class SliderStep : uint8_t {
  End,
  SkipUnchanged,  // stop when the global and the whole-number field already hold the value
  Global,
  Field,
  Transform,
  Push,
  Ghost,
  Preview,
  Record,
  Rebuild,
  DabPreview,
  StoreProcs,
  RenderedObjects,
  DeformableObjects,
  Respond,  // the respond procedure's steps, run by setters that commit at once
};
constexpr int kMaxSliderSteps = 7;
struct SliderSteps {
  SliderStep steps[kMaxSliderSteps];
};
struct SliderRoles {
  SliderSteps set, change, respond;
  bool scale_when_mapped;
};

using S = SliderStep;
// Indexed by SliderKind, in its order.
constexpr SliderRoles kSliderRoles[] = {
    // Squeeze
    {{S::Global, S::Field, S::Push, S::Ghost, S::Preview},
     {S::Field, S::Transform, S::Push},
     {S::Field, S::Record, S::Rebuild, S::DabPreview},
     false},
    // Angle
    {{S::Global, S::Field, S::Transform, S::Push, S::Ghost, S::Preview},
     {S::Field, S::Transform, S::Push, S::Ghost},
     {S::Field, S::Record, S::Push, S::Rebuild, S::DabPreview},
     false},
    // AngleRange
    {{S::Global, S::Field, S::Transform, S::Push, S::Ghost, S::Preview},
     {S::Field, S::Push},
     {S::Field, S::Record, S::Rebuild, S::DabPreview},
     false},
    // Bristle
    {{S::Global, S::Field, S::Push, S::Respond, S::Preview},
     {S::Field, S::Push},
     {S::Field, S::Record, S::Rebuild, S::DabPreview, S::Ghost},
     false},
    // ScaleSize
    {{S::Global, S::Field, S::Push, S::Respond, S::Preview}, {S::Field, S::Push}, {S::Field, S::Record, S::Rebuild}, false},
    // Plain
    {{S::Global, S::Field, S::Push, S::Preview}, {S::Field, S::Push}, {S::Field, S::Record, S::Push}, false},
    // Mapped
    {{S::Global, S::Field, S::Push, S::Preview}, {S::Field, S::Push}, {S::Field, S::Record, S::Push}, true},
    // Placement
    {{S::Global, S::Field, S::Push, S::StoreProcs, S::Preview},
     {S::Field, S::Push},
     {S::Field, S::Record, S::Push},
     false},
    // WholeClone
    {{S::SkipUnchanged, S::Global, S::Field, S::Push, S::Preview},
     {S::SkipUnchanged, S::Field, S::Push},
     {S::Record, S::Push},
     false},
    // Whole
    {{S::Global, S::Field, S::Push, S::Preview}, {S::Field, S::Push}, {S::Record, S::Push}, false},
    // Count
    {{S::Global, S::Field, S::Push, S::Preview}, {S::Field, S::Push}, {S::Record, S::Push}, false},
    // Feature
    {{S::Field, S::Global, S::RenderedObjects, S::Push, S::Preview},
     {S::Field, S::Push},
     {S::Field, S::RenderedObjects, S::Record, S::Push},
     false},
    // MinFeature
    {{S::Global, S::Field, S::Push}, {S::Field, S::Push}, {S::Field, S::Record, S::Push}, false},
    // Deformable
    {{S::Global, S::Field, S::DeformableObjects, S::Push, S::Ghost, S::Preview},
     {S::Field, S::Transform, S::Push},
     {S::Field, S::Record},
     false},
};
static_assert(sizeof(kSliderRoles) / sizeof(kSliderRoles[0]) == static_cast<int>(SliderKind::Deformable) + 1);

// A family's field: a float holding global / 65536, or a 16-bit whole number.
struct SliderField {
  float BrushDefinition::*real = nullptr;
  int16_t BrushDefinition::*whole = nullptr;
};
constexpr SliderField slider_field(float BrushDefinition::*real) { return {real, nullptr}; }
constexpr SliderField slider_field(int16_t BrushDefinition::*whole) { return {nullptr, whole}; }
constexpr short slider_label(int entry) { return static_cast<short>(entry); }
constexpr short slider_label(const char*) { return 0; }
constexpr const char* slider_key(int) { return nullptr; }
constexpr const char* slider_key(const char* key) { return key; }

struct SliderFamily {
  int32_t* global;
  SliderField field;
  SliderKind kind;
  short category, second_category;
  brush_script::SliderScript script;
};

#define BRUSH_SLIDER_FAMILY(prefix, setter, handler, number, keyword, type, global, field, kind, category, second, \
                            label, minimum, maximum, control)                                                      \
  const SliderFamily slider_##prefix{&global,                                                                      \
                                     slider_field(&BrushDefinition::field),                                        \
                                     SliderKind::kind,                                                             \
                                     category,                                                                     \
                                     second,                                                                       \
                                     {keyword, number, type, slider_label(label), minimum, maximum,                \
                                      slider_key(label)}};
BRUSH_SLIDERS(BRUSH_SLIDER_FAMILY)
#undef BRUSH_SLIDER_FAMILY

const SliderRoles& roles_of(const SliderFamily& f) { return kSliderRoles[static_cast<int>(f.kind)]; }

// The whole number of a 16.16 value, (x + 32768) >> 16: arithmetic for signed fields, logical
// for the unsigned bristle number.
int32_t slider_whole(const SliderFamily& f, int32_t x) {
  const int64_t half_up = static_cast<int64_t>(x) + 32768;
  if (f.kind == SliderKind::Whole) return static_cast<uint16_t>(static_cast<uint32_t>(half_up) >> 16);
  return static_cast<int16_t>(half_up >> 16);
}

int32_t slider_field_whole(const SliderFamily& f) {
  if (!f.field.whole) return 0;
  const int16_t stored = bdef.*f.field.whole;
  return f.kind == SliderKind::Whole ? static_cast<uint16_t>(stored) : stored;
}

void write_slider_field(const SliderFamily& f, int32_t x) {
  if (f.field.real) {
    bdef.*f.field.real = static_cast<float>(x) * (1.0f / 65536.0f);
    return;
  }
  bdef.*f.field.whole = static_cast<int16_t>(slider_whole(f, x));
  if (f.kind == SliderKind::Count) g_brush_inbetweens = slider_whole(f, x);
}

// Controls show the global of a float family and the stored whole number of the others.
void push_slider(const SliderFamily& f, bool live) {
  if (f.kind == SliderKind::Count) {
    push_short(f.category, static_cast<short>(slider_field_whole(f)), live);
    return;
  }
  const int32_t shown = f.field.real ? *f.global : slider_field_whole(f) * 65536;
  push_fixed(f.category, shown, live);
  if (f.second_category) push_fixed(f.second_category, shown, live);
}

void slider_transform() {
  if (brush_controls_door().update_transform)
    brush_controls_door().update_transform();
  else
    update_transform();
}

// The bristle, knife, spray and bristle-blend dab types carry a deformable head.
bool has_deformable_head(const BrushDefinition& b) {
  if (!(b.behavior_flags & kBehaviorDeformableBrush)) return false;
  switch (b.dab_type) {
    case 5: case 6: case 7: case 8: case 14: case 15: case 16: case 17:
    case 19: case 20: case 21: case 22: case 24: case 25:
      return true;
    default:
      return false;
  }
}

void run_slider_steps(const SliderFamily& f, const SliderSteps& list, int32_t value, bool live);

bool run_slider_step(const SliderFamily& f, SliderStep step, int32_t value, bool live) {
  switch (step) {
    case S::End: return false;
    case S::SkipUnchanged: return !(*f.global == value && slider_field_whole(f) == slider_whole(f, value));
    case S::Global: *f.global = value; break;
    case S::Field: write_slider_field(f, value); break;
    case S::Transform: slider_transform(); break;
    case S::Push: push_slider(f, live); break;
    case S::Ghost: invalidate_ghost(); break;
    case S::Preview: variant_preview(); break;
    case S::Record: rec_long_parameter_change(f.script.number, *f.global); break;
    case S::Rebuild: standard_build_test(true, false); break;
    case S::DabPreview: dab_preview(true); break;
    case S::StoreProcs: set_standard_store_level_procs(); break;
    case S::RenderedObjects: set_up_new_brushes(); break;
    case S::DeformableObjects:
      if (has_deformable_head(bdef)) set_up_stroke_copies();
      break;
    case S::Respond: run_slider_steps(f, roles_of(f).respond, *f.global, false); break;
  }
  return true;
}

void run_slider_steps(const SliderFamily& f, const SliderSteps& list, int32_t value, bool live) {
  for (SliderStep step : list.steps)
    if (!run_slider_step(f, step, value, live)) return;
}

void set_slider(const SliderFamily& f, int32_t value) { run_slider_steps(f, roles_of(f).set, value, false); }
void change_slider(const SliderFamily& f) { run_slider_steps(f, roles_of(f).change, *f.global, true); }
void respond_slider(const SliderFamily& f) { run_slider_steps(f, roles_of(f).respond, *f.global, false); }

// Playback: the setter's steps with the value read, then the value recorded.
void play_slider_value(const SliderFamily& f, int32_t value, char** text) {
  if (roles_of(f).scale_when_mapped) {
    const playback_state* state = brush_script::playing_state(text);
    if (state && state->mapped) value = brush_script::mapped_scale(value, *state);
  }
  set_slider(f, value);
  rec_long_parameter_change(f.script.number, value);
}

bool slider_handler(const SliderFamily& f, script_proc handler, short mode, session_channel* channel, char** text) {
  int32_t value = 0;
  bool play = false;
  const bool ok = brush_script::slider_mode(f.script, handler, mode, channel, text, value, play);
  if (play) play_slider_value(f, value, text);
  return ok;
}

#define BRUSH_DIRECTION_FAMILY(prefix, ...) &slider_##prefix,
const SliderFamily* const kDirectionFamilies[] = {BRUSH_DIRECTION_SLIDERS(BRUSH_DIRECTION_FAMILY)};
#undef BRUSH_DIRECTION_FAMILY

}  // namespace

#define BRUSH_SLIDER_DEFINE(prefix, setter, handler, ...)                                                \
  void setter(int value) { set_slider(slider_##prefix, value); }                                         \
  void prefix##_changeproc() { change_slider(slider_##prefix); }                                         \
  void prefix##_respond_proc() { respond_slider(slider_##prefix); }                                      \
  int32_t* prefix##_stuffer(slider* control) {                                                           \
    if (control) control->value_cell = slider_##prefix.global;                                           \
    return slider_##prefix.global;                                                                       \
  }                                                                                                      \
  bool handler(short mode, session_channel* channel, token_header*, char** text, bool) {                 \
    return slider_handler(slider_##prefix, handler, mode, channel, text);                                \
  }
BRUSH_SLIDERS(BRUSH_SLIDER_DEFINE)
#undef BRUSH_SLIDER_DEFINE

bool proc_v7_direction(short mode, session_channel* channel, token_header*, char** text, bool) {
  static const brush_script::SliderScript script{"direction_slider", kCombinedDirectionParameter, kSliderPercent,
                                                 27, 0, 65536};
  int32_t value = 0;
  bool play = false;
  const bool ok = brush_script::slider_mode(script, proc_v7_direction, mode, channel, text, value, play);
  if (play)
    for (const SliderFamily* f : kDirectionFamilies) play_slider_value(*f, value, text);
  return ok;
}
