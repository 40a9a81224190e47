#include "brushes/current_brush.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "binding/data_source.h"
#include "core/fixed_point.h"
#include "engine/brush_object.h"
#include "engine/brush_variant_xml.h"
#include "engine/dab_store.h"
#include "engine/host_tables.h"

using Vimbo::Tessary::DataBinding::DataSource;
using Vimbo::Tessary::DataBinding::IDataListener;
using Vimbo::Tessary::DataBinding::IDataSource;

BrushDefinition bdef;
BrushDefinition built_bdef;

#define BRUSH_DEFINE_GLOBAL(global, field) int32_t global = 0;
BRUSH_FLOAT_GLOBALS(BRUSH_DEFINE_GLOBAL)
BRUSH_DEFORMABLE_GLOBALS(BRUSH_DEFINE_GLOBAL)
BRUSH_SHORT_GLOBALS(BRUSH_DEFINE_GLOBAL)
#undef BRUSH_DEFINE_GLOBAL
int32_t mean_radius_log = 0;
int32_t radius_variance = 0;
int32_t g_brush_inbetweens = 0;
int16_t set_dab_type_counter = 0;
bool layer_needs_gel = false;
bool layer_needs_lerp = false;

namespace {

// Initial values before the first update.
struct InitialGlobals {
  InitialGlobals() {
    global_njitter = 10 << 16;
    global_feature_size = 1 << 16;
    global_damping = 1 << 15;
  }
} const g_initial_globals;

// The engine's own steps are in place from the start; the other owners install theirs.
BrushUpdateSteps engine_steps() {
  BrushUpdateSteps steps;
  steps.update_transform = update_transform;
  steps.set_pen_type = set_pen_type;
  steps.set_standard_store_level_procs = set_standard_store_level_procs;
  return steps;
}
BrushUpdateSteps g_steps = engine_steps();

void run(void (*step)()) {
  if (step) step();
}

// Copies a data source's value into a field of bdef whenever it changes.
class BdefFlagListener : public IDataListener {
 public:
  explicit BdefFlagListener(uint8_t BrushDefinition::*field) : field_(field) {}
  void onSourceChanged(const IDataSource* source) override {
    if (const auto* typed = dynamic_cast<const DataSource<bool>*>(source)) bdef.*field_ = typed->getValue();
  }

 private:
  uint8_t BrushDefinition::*field_;
};

}  // namespace

DataSource<bool> brushToolSnapFeatureToSize("brushtool-size-to-feature-and-spacing", true, true);
DataSource<bool> sBrushMultiCore("brush-use-multicore", false);
DataSource<bool> g_UsesFeatureScaling("uses-feature-scaling", false);
DataSource<bool> g_bdef_ScaleFeatureToSize("bdef-scale-feature-to-size", true);

namespace {

struct Listeners {
  BdefFlagListener multicore{&BrushDefinition::use_multicore};
  BdefFlagListener feature_scaling{&BrushDefinition::use_feature_scaling};
  Listeners() {
    sBrushMultiCore.registerForChangeNotifications(&multicore, false);
    g_bdef_ScaleFeatureToSize.registerForChangeNotifications(&feature_scaling, false);
  }
} g_listeners;

constexpr double kPi = 3.14159265358979323846;
constexpr int kImageHose = 3;
constexpr int kPatternOpacity = 5;
constexpr int kRendered = 13;

bool classic_dab(int32_t dab) { return dab < 5 || dab == 27; }

// Methods whose strokes take paint away.
bool subtractive_method(int method) {
  return method == 3 || method == 6 || method == 9 || method == 10 || (method >= 19 && method <= 24) ||
         (method >= 41 && method <= 45);
}

// The gate of the subtractive and build-up questions: image hose strokes and brush objects
// (except rendered dabs of a pattern's opacity) never pass.
bool passes_method_gate() {
  if (bdef.stroke_type == kImageHose) return false;
  if (!classic_dab(bdef.dab_type)) return bdef.dab_type == kRendered && bdef.brush_source == kPatternOpacity;
  return true;
}

void update_radius_logs() {
  const float r = bdef.radius;
  const float f = bdef.min_radius_fraction;
  if (f != 0.0f) {
    const float product = r * f;
    mean_radius_log = round_fixed(static_cast<float>((std::log(r) + std::log(product)) * 0.5));
    radius_variance = round_fixed(static_cast<float>(-(std::log(f) * 0.5)));
  } else {
    mean_radius_log = radius_variance = round_fixed(static_cast<float>(std::log(r) * 0.5));
  }
}

void update_substitution_values() {
  if (!g_steps.substitute_brush || !g_steps.set_substitution_values) return;
  const BrushDefinition* substitute = g_steps.substitute_brush();
  if (!substitute) return;
  g_steps.set_substitution_values(round_fixed(std::log(substitute->radius)), round_fixed(substitute->grain),
                                  round_fixed(substitute->opacity));
}

}  // namespace


void SetBrushUpdateSteps(const BrushUpdateSteps& steps) { g_steps = steps; }
const BrushUpdateSteps& brush_update_steps() { return g_steps; }

void update_brush_globals() {
  run(g_steps.update_transform);
  run(g_steps.update_brush_well_globals);
#define BRUSH_SHORT(global, field) global = static_cast<int32_t>(bdef.field) * 65536;
  BRUSH_SHORT_GLOBALS(BRUSH_SHORT)
#undef BRUSH_SHORT
  g_brush_inbetweens = bdef.ncubicintermediates;
  run(g_steps.update_airbrush_control_globals);
  run(g_steps.update_brushctrl_mouse_globals);
#define BRUSH_FLOAT(global, field) global = round_fixed(bdef.field);
  BRUSH_FLOAT_GLOBALS(BRUSH_FLOAT)
  update_radius_logs();
  run(g_steps.update_liquid_ink_globals);
  run(g_steps.update_impasto_globals);
  run(g_steps.update_water_globals);
  run(g_steps.update_digital_water_globals);
  run(g_steps.update_oil_globals);
  BRUSH_DEFORMABLE_GLOBALS(BRUSH_FLOAT)
#undef BRUSH_FLOAT
  run(g_steps.update_hard_media_globals);
  run(g_steps.set_pen_type);
  run(g_steps.set_standard_store_level_procs);
  rendered_brush_update();
  if (g_steps.set_color_variability_panel)
    g_steps.set_color_variability_panel(bdef.color_variability_type, global_h_jitter, global_s_jitter, global_v_jitter);
  run(g_steps.inval_method_popup);
  update_substitution_values();
}

void set_up_new_brushes() {
  if (bdef.is_computed_brush()) set_up_stroke_copies();
}

void set_up_stroke_copies() {
  CBrushGlobals* globals = glbTessary.fBrushGlobals ? *glbTessary.fBrushGlobals : nullptr;
  if (!globals) return;
  for (CBrush* brush : globals->current)
    if (brush) brush->SetUp();
}

bool GetScaleFeatureWithSize() {
  const bool playing = g_steps.full_script_playback && g_steps.full_script_playback();
  return brushToolSnapFeatureToSize.getValue() && !playing && bdef.use_feature_scaling;
}

int get_new_brush_seed() {
  CBrushGlobals* globals = glbTessary.fBrushGlobals ? *glbTessary.fBrushGlobals : nullptr;
  return globals && globals->random ? globals->random->state : 0;
}

void set_new_brush_seed(int seed) {
  CBrushGlobals* globals = glbTessary.fBrushGlobals ? *glbTessary.fBrushGlobals : nullptr;
  if (globals && globals->random) globals->random->SetSeed(seed);
}

bool brush_init(IRIP& raster) {
  if (!BrushEngine_brush_init(raster)) return false;
  return g_steps.init_stroke ? g_steps.init_stroke() : true;
}

void brush_terminate() { BrushEngine_brush_terminate(); }

bool load_starting_variant(const std::string& path) {
  BrushDefinition variant = bdef;
  if (!read_brush_variant_file(path, variant, BrushVariantAccept::CleanOnly).used) return false;
  bdef = variant;
  update_brush_globals();
  update_transform();
  set_pen_type();
  set_standard_store_level_procs();
  return true;
}

float get_brush_area() {
  double d = bdef.radius;
  switch (bdef.profile) {
    case 1: d *= 0.25; break;
    case 2: case 3: d *= 0.5; break;
    case 4: d *= 0.75; break;
    default: break;
  }
  return static_cast<float>(kPi * d * d * bdef.thinness);
}

int get_brush_profile() { return bdef.profile; }
int get_brush_control_flags() { return static_cast<int>(bdef.brush_control_flags); }
void set_brush_control_flags(int flags) { bdef.brush_control_flags = static_cast<uint32_t>(flags); }
int get_brush_size_flags() { return static_cast<int>(bdef.brush_control_flags2); }
void set_brush_size_flags(int flags) { bdef.brush_control_flags2 = static_cast<uint32_t>(flags); }

bool brush_is_subtractive() { return passes_method_gate() && subtractive_method(bdef.pen_type); }

void setup_brush_buildup_cover_flags() {
  const int method = bdef.pen_type;
  if (!passes_method_gate()) {
    layer_needs_gel = false;
    layer_needs_lerp = true;
  } else if (method >= 64) {
    layer_needs_gel = layer_needs_lerp = false;
  } else if (subtractive_method(method) || (method >= 25 && method <= 29)) {
    layer_needs_gel = true;
    layer_needs_lerp = false;
  } else {
    layer_needs_gel = false;
    layer_needs_lerp = method == 2 || method == 4 || method == 5 || method == 7 || method == 8 || method == 11 ||
                       method == 12 || method == 14;
  }
}

void int_report_proc(int32_t value, unsigned char* out, bool) {
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%d", (value + 32768) >> 16);
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out + 1, text, n);
}

void attach_current_brush(TessaryGlobalContext& context) {
  context.bdef = &bdef;
  context.built_bdef = &built_bdef;
}
