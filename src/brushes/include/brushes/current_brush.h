#pragma once
// The current brush: the one BrushDefinition every control, script handler and library operation
// edits in place, the 16.16 globals derived from it, the choice of brush object per stroke copy,
// the brush data sources, and small questions over the current brush. Steps that belong to
// modules built later (well, airbrush, media and panel globals, the store procedures, the
// substitution values) are reached through BrushUpdateSteps, whose defaults do nothing.
#include <cstdint>
#include <string>

#include "engine/brush_definition.h"

class IRIP;
struct TessaryGlobalContext;
namespace Vimbo::Tessary::DataBinding {
template <class T>
class DataSource;
}

extern BrushDefinition bdef;
extern BrushDefinition built_bdef;

// X(global, field): 16.16 copies of float fields, in the order update_brush_globals writes them.
#define BRUSH_FLOAT_GLOBALS(X)                                                                    \
  X(global_feature_size, feature_size) X(global_min_feature_size, min_feature_size)               \
  X(global_damping, damping) X(global_min_radius_fraction, min_radius_fraction)                   \
  X(global_radius_log, radius_log) X(global_base_angle, base_angle) X(global_thinness, thinness)  \
  X(global_delta_angle, delta_angle) X(global_min_angle, min_angle) X(global_factor, factor)      \
  X(global_rand_rad, rand_rad) X(global_speckle_scale, speckle_scale)                             \
  X(global_scale_size, scale_size) X(global_direction_angle, direction_angle)                     \
  X(global_direction_bleed, direction_bleed) X(global_direction_color, direction_color)           \
  X(global_direction_depth, direction_depth) X(global_direction_feature, direction_feature)       \
  X(global_direction_flow, direction_flow) X(global_direction_grain, direction_grain)             \
  X(global_direction_jitter, direction_jitter) X(global_direction_opacity, direction_opacity)     \
  X(global_direction_rank, direction_rank)                                                        \
  X(global_direction_resaturation, direction_resaturation)                                        \
  X(global_direction_size, direction_size) X(global_direction_volume, direction_volume)           \
  X(global_grain, grain) X(global_opacity, opacity) X(global_boost, boost)                        \
  X(global_advance, advance) X(global_min_advance, min_advance) X(global_jitter, jitter)          \
  X(global_h_jitter, h_jitter) X(global_s_jitter, s_jitter) X(global_v_jitter, v_jitter)          \
  X(global_contact_angle, contact_angle) X(global_bristle_scale, bristle_scale)                   \
  X(global_turn, turn)
// X(global, field): the deformable-bristle globals, written after the media globals.
#define BRUSH_DEFORMABLE_GLOBALS(X)                                                       \
  X(global_fanness, dm_fanness) X(global_roundness, dm_roundness)                         \
  X(global_profile, dm_profile) X(global_length, dm_length) X(global_rigidity, dm_rigidity) \
  X(global_friction, dm_friction) X(global_height_min, dm_height_min)
// X(global, field): 16-bit fields shifted into 16.16.
#define BRUSH_SHORT_GLOBALS(X)                                                                 \
  X(global_cja, clone_jitter_amount) X(global_cjtt, clone_jitter_time_threshold)               \
  X(global_njitter, njitter) X(global_ncubicintermediates, ncubicintermediates)

#define BRUSH_DECLARE_GLOBAL(global, field) extern int32_t global;
BRUSH_FLOAT_GLOBALS(BRUSH_DECLARE_GLOBAL)
BRUSH_DEFORMABLE_GLOBALS(BRUSH_DECLARE_GLOBAL)
BRUSH_SHORT_GLOBALS(BRUSH_DECLARE_GLOBAL)
#undef BRUSH_DECLARE_GLOBAL
extern int32_t mean_radius_log;
extern int32_t radius_variance;
// The brush tool's cubic in-betweens: the plain count.
extern int32_t g_brush_inbetweens;
// Nesting depth of real dab-type changes.
extern int16_t set_dab_type_counter;
// Drawing flags for the brush caution icon.
extern bool layer_needs_gel;
extern bool layer_needs_lerp;


// The steps of update_brush_globals owned by other parts of the program, in the order they run.
// Each defaults to doing nothing; the owner installs its own.
struct BrushUpdateSteps {
  void (*update_transform)() = nullptr;
  void (*update_brush_well_globals)() = nullptr;
  void (*update_airbrush_control_globals)() = nullptr;
  void (*update_brushctrl_mouse_globals)() = nullptr;
  void (*update_liquid_ink_globals)() = nullptr;
  void (*update_impasto_globals)() = nullptr;
  void (*update_water_globals)() = nullptr;
  void (*update_digital_water_globals)() = nullptr;
  void (*update_oil_globals)() = nullptr;
  void (*update_hard_media_globals)() = nullptr;
  void (*set_pen_type)() = nullptr;
  void (*set_standard_store_level_procs)() = nullptr;
  // The colour-variability panel takes its type and the three jitter values (16.16).
  void (*set_color_variability_panel)(int type, int32_t h, int32_t s, int32_t v) = nullptr;
  void (*inval_method_popup)() = nullptr;
  // The substitute brush, when a substitution is active (null otherwise), and the three
  // substitution values it publishes (maximum-radius log, grain, opacity; 16.16).
  const BrushDefinition* (*substitute_brush)() = nullptr;
  void (*set_substitution_values)(int32_t max_radius_log, int32_t grain, int32_t opacity) = nullptr;
  // Whether a script is being played back in full.
  bool (*full_script_playback)() = nullptr;
  // The stroke module's start-up, after the engine's.
  bool (*init_stroke)() = nullptr;
};
void SetBrushUpdateSteps(const BrushUpdateSteps& steps);
const BrushUpdateSteps& brush_update_steps();

void update_brush_globals();
void set_up_new_brushes();
// Sets up again the current brush object of every stroke copy, in index order.
void set_up_stroke_copies();
bool GetScaleFeatureWithSize();
int get_new_brush_seed();
void set_new_brush_seed(int seed);
bool brush_init(IRIP& raster);
void brush_terminate();
// Makes the variant file at `path` the current brush, until a brush library chooses one; false
// (the brush unchanged) when the file cannot be read cleanly.
bool load_starting_variant(const std::string& path);
float get_brush_area();
int get_brush_profile();
int get_brush_control_flags();
void set_brush_control_flags(int flags);
int get_brush_size_flags();
void set_brush_size_flags(int flags);
bool brush_is_subtractive();
void setup_brush_buildup_cover_flags();
// The 16.16 value rounded to a whole number, as a counted string (at most 255 characters).
void int_report_proc(int32_t value, unsigned char* out, bool unused);

// Points the engine's context at the current brush records (slots bdef and built_bdef).
void attach_current_brush(TessaryGlobalContext& context);

// The brush data sources.
extern Vimbo::Tessary::DataBinding::DataSource<bool> brushToolSnapFeatureToSize;
extern Vimbo::Tessary::DataBinding::DataSource<bool> sBrushMultiCore;
extern Vimbo::Tessary::DataBinding::DataSource<bool> g_UsesFeatureScaling;
extern Vimbo::Tessary::DataBinding::DataSource<bool> g_bdef_ScaleFeatureToSize;
