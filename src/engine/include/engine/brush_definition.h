#pragma once
// The brush variant record: every setting of one brush variant in one plain record that owns
// no memory and is copied as bytes. Fields are named after their attributes in the variant
// file ("min-radius-fraction" is min_radius_fraction); the watercolour simulation's "wetness"
// is lbm_wetness. The field list below is the one table the record, its comparison and the
// file forms expand.
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <type_traits>

#include "engine/brush_value_text.h"

struct XML_ParserStruct;
struct TBrushDefinitionParserState;

namespace brush_definition_types {
// A counted string: a length byte, then at most N - 1 bytes of text without a terminator.
template <int N>
struct CountedString {
  unsigned char bytes[N];
  int length() const { return bytes[0] < N ? bytes[0] : N - 1; }
};
struct Block44 {
  unsigned char bytes[44];
};
using F32 = float;
using I32 = int32_t;
using U32 = uint32_t;
using I16 = int16_t;
using U16 = uint16_t;
using I8 = int8_t;
using U8 = uint8_t;
using FLAG = uint8_t;  // 0 or 1
using STR64 = CountedString<64>;
using STR32 = CountedString<32>;
using BLOB44 = Block44;
using HANDLE = void*;
}  // namespace brush_definition_types

// X(kind, member, attribute, element, comparison): comparison is Cmp for the fields that
// operator!= looks at, Skip for the others.
#define BRUSH_DEFINITION_FIELDS(X) \
  X(F32, version_number, "version-number", "format-control-parameters", Skip) \
  X(STR64, variant_name, "variant-name", "format-control-parameters", Cmp) \
  X(I32, dab_type, "dab-type", "brush-type-parameters", Cmp) \
  X(U32, dab_flags, "dab-flags", "brush-type-parameters", Cmp) \
  X(I16, brush_source, "brush-source", "brush-type-parameters", Cmp) \
  X(I16, stroke_type, "stroke-type", "brush-type-parameters", Cmp) \
  X(I16, pen_type, "pen-type", "brush-type-parameters", Cmp) \
  X(I16, liquid_ink_type, "liquid-ink-type", "brush-type-parameters", Cmp) \
  X(U32, behavior_flags, "behavior-flags", "brush-type-parameters", Cmp) \
  X(U32, pen_control_flags, "pen-control-flags", "brush-type-parameters", Cmp) \
  X(F32, radius, "radius", "physical-brush-parameters", Cmp) \
  X(F32, min_radius_fraction, "min-radius-fraction", "physical-brush-parameters", Cmp) \
  X(F32, radius_log, "radius-log", "physical-brush-parameters", Cmp) \
  X(F32, base_angle, "base-angle", "physical-brush-parameters", Cmp) \
  X(F32, delta_angle, "delta-angle", "physical-brush-parameters", Cmp) \
  X(F32, min_angle, "min-angle", "physical-brush-parameters", Cmp) \
  X(F32, thinness, "thinness", "physical-brush-parameters", Cmp) \
  X(F32, min_x_squeeze, "min-x-squeeze", "physical-brush-parameters", Cmp) \
  X(F32, min_y_squeeze, "min-y-squeeze", "physical-brush-parameters", Cmp) \
  X(F32, max_x_squeeze, "max-x-squeeze", "physical-brush-parameters", Cmp) \
  X(F32, max_y_squeeze, "max-y-squeeze", "physical-brush-parameters", Cmp) \
  X(F32, squeeze_log, "squeeze-log", "physical-brush-parameters", Cmp) \
  X(F32, transition_start, "transition-start", "dab-application-parameters", Cmp) \
  X(F32, transition_finish, "transition-finish", "dab-application-parameters", Cmp) \
  X(F32, spread, "spread", "physical-brush-parameters", Cmp) \
  X(F32, feature_size, "feature-size", "physical-brush-parameters", Cmp) \
  X(F32, min_feature_size, "min-feature-size", "physical-brush-parameters", Cmp) \
  X(FLAG, use_feature_scaling, "use-feature-scaling", "physical-brush-parameters", Cmp) \
  X(I32, profile, "profile", "physical-brush-parameters", Cmp) \
  X(I32, oil_profile, "oil-profile", "physical-brush-parameters", Cmp) \
  X(F32, wet_fringe, "wet-fringe", "physical-brush-parameters", Cmp) \
  X(F32, factor, "factor", "physical-brush-parameters", Cmp) \
  X(F32, rand_rad, "rand-rad", "physical-brush-parameters", Cmp) \
  X(F32, speckle_scale, "speckle-scale", "physical-brush-parameters", Cmp) \
  X(F32, scale_size, "scale-size", "physical-brush-parameters", Cmp) \
  X(F32, bristle_fraction, "bristle-fraction", "physical-brush-parameters", Cmp) \
  X(F32, random_size, "random-size", "physical-brush-parameters", Cmp) \
  X(F32, bristle_random_size, "bristle-random-size", "physical-brush-parameters", Cmp) \
  X(F32, opacity, "opacity", "dab-application-parameters", Cmp) \
  X(FLAG, fixed_opacity, "fixed-opacity", "dab-application-parameters", Cmp) \
  X(F32, grain, "grain", "dab-application-parameters", Cmp) \
  X(F32, min_grain, "min-grain", "dab-application-parameters", Cmp) \
  X(F32, max_grain, "max-grain", "dab-application-parameters", Cmp) \
  X(I16, z_drawing_type, "z-drawing-type", "dab-application-parameters", Cmp) \
  X(U16, z_drawing_mask, "z-drawing-mask", "dab-application-parameters", Cmp) \
  X(F32, depth, "depth", "dab-application-parameters", Cmp) \
  X(F32, smoothing, "smoothing", "dab-application-parameters", Cmp) \
  X(F32, plow, "plow", "dab-application-parameters", Cmp) \
  X(FLAG, wet, "wet", "dab-application-parameters", Cmp) \
  X(FLAG, diffuse_accurate, "diffuse-accurate", "dab-application-parameters", Cmp) \
  X(I16, post_diffuse, "post-diffuse", "dab-application-parameters", Cmp) \
  X(F32, smoothness, "smoothness", "dab-application-parameters", Cmp) \
  X(F32, volume, "volume", "dab-application-parameters", Cmp) \
  X(F32, min_volume, "min-volume", "dab-application-parameters", Cmp) \
  X(F32, random_volume, "random-volume", "dab-application-parameters", Cmp) \
  X(F32, bristle_random_volume, "bristle-random-volume", "dab-application-parameters", Cmp) \
  X(F32, wetness, "wetness", "dab-application-parameters", Cmp) \
  X(F32, pickup, "pickup", "dab-application-parameters", Cmp) \
  X(F32, dry_rate, "dry-rate", "dab-application-parameters", Cmp) \
  X(F32, evaporation_threshold, "evaporation-threshold", "dab-application-parameters", Cmp) \
  X(F32, diffusion_amount, "diffusion-amount", "dab-application-parameters", Cmp) \
  X(F32, capillary_factor, "capillary-factor", "dab-application-parameters", Cmp) \
  X(F32, grain_soak_in, "grain-soak-in", "dab-application-parameters", Cmp) \
  X(F32, diffuse_direction, "diffuse-direction", "dab-application-parameters", Cmp) \
  X(F32, diffuse_direction_amount, "diffuse-direction-amount", "dab-application-parameters", Cmp) \
  X(FLAG, delayed_diffuse, "delayed-diffuse", "dab-application-parameters", Cmp) \
  X(F32, oil_load, "oil-load", "dab-application-parameters", Cmp) \
  X(F32, oil_viscosity, "oil-viscosity", "dab-application-parameters", Cmp) \
  X(F32, oil_blend, "oil-blend", "dab-application-parameters", Cmp) \
  X(F32, oil_bristling, "oil-bristling", "dab-application-parameters", Cmp) \
  X(F32, oil_clumpiness, "oil-clumpiness", "dab-application-parameters", Cmp) \
  X(F32, oil_wetness, "oil-wetness", "dab-application-parameters", Cmp) \
  X(F32, oil_trailoff, "oil-trailoff", "dab-application-parameters", Cmp) \
  X(FLAG, oil_subtractive, "oil-subtractive", "dab-application-parameters", Cmp) \
  X(FLAG, oil_dirty_mode, "oil-dirty-mode", "dab-application-parameters", Cmp) \
  X(F32, boost, "boost", "dab-application-parameters", Cmp) \
  X(F32, advance, "advance", "stroke-path-parameters", Cmp) \
  X(F32, min_advance, "min-advance", "stroke-path-parameters", Cmp) \
  X(F32, direction, "direction", "stroke-path-parameters", Cmp) \
  X(FLAG, continuous_time_deposition, "continuous-time-deposition", "stroke-path-parameters", Cmp) \
  X(F32, flow, "flow", "stroke-path-parameters", Cmp) \
  X(F32, min_flow, "min-flow", "stroke-path-parameters", Cmp) \
  X(F32, jitter, "jitter", "stroke-path-parameters", Cmp) \
  X(F32, damping, "damping", "stroke-path-parameters", Cmp) \
  X(I16, ncubicintermediates, "ncubicintermediates", "stroke-path-parameters", Cmp) \
  X(I16, njitter, "njitter", "stroke-path-parameters", Cmp) \
  X(FLAG, jitter_strokes, "jitter-strokes", "stroke-path-parameters", Cmp) \
  X(FLAG, pressure_radius, "pressure-radius", "stroke-path-parameters", Cmp) \
  X(F32, contact_angle, "contact-angle", "stroke-path-parameters", Cmp) \
  X(F32, bristle_scale, "bristle-scale", "stroke-path-parameters", Cmp) \
  X(F32, turn, "turn", "stroke-path-parameters", Cmp) \
  X(I16, color_variability_type, "color-variability-type", "color-parameters", Cmp) \
  X(F32, h_jitter, "h-jitter", "color-parameters", Cmp) \
  X(F32, s_jitter, "s-jitter", "color-parameters", Cmp) \
  X(F32, v_jitter, "v-jitter", "color-parameters", Cmp) \
  X(FLAG, ignore_color_set_variability, "ignore-color-set-variability", "color-parameters", Cmp) \
  X(U32, foreground_color, "foreground-color", "color-parameters", Cmp) \
  X(U32, background_color, "background-color", "color-parameters", Cmp) \
  X(FLAG, clone_sample, "clone-sample", "cloning-parameters", Cmp) \
  X(I16, clone_jitter_amount, "clone-jitter-amount", "cloning-parameters", Cmp) \
  X(I16, clone_jitter_time_threshold, "clone-jitter-time-threshold", "cloning-parameters", Cmp) \
  X(U8, clone_type, "clone-type", "cloning-parameters", Cmp) \
  X(U8, clone_flags, "clone-flags", "cloning-parameters", Cmp) \
  X(F32, resat, "resat", "well-parameters", Cmp) \
  X(F32, bleed, "bleed", "well-parameters", Cmp) \
  X(F32, resat_taper_dist, "resat-taper-dist", "well-parameters", Cmp) \
  X(FLAG, tapering_resat, "tapering-resat", "well-parameters", Cmp) \
  X(I8, radius_animator, "radius-animator", "realtime-expression-parameters", Cmp) \
  X(I8, angle_animator, "angle-animator", "realtime-expression-parameters", Cmp) \
  X(I8, feature_size_animator, "feature-size-animator", "realtime-expression-parameters", Cmp) \
  X(I8, flow_animator, "flow-animator", "realtime-expression-parameters", Cmp) \
  X(I8, jitter_animator, "jitter-animator", "realtime-expression-parameters", Cmp) \
  X(I8, opacity_animator, "opacity-animator", "realtime-expression-parameters", Cmp) \
  X(I8, grain_animator, "grain-animator", "realtime-expression-parameters", Cmp) \
  X(I8, graduation_animator, "graduation-animator", "realtime-expression-parameters", Cmp) \
  X(I8, bleed_animator, "bleed-animator", "realtime-expression-parameters", Cmp) \
  X(I8, resat_animator, "resat-animator", "realtime-expression-parameters", Cmp) \
  X(I8, depth_animator, "depth-animator", "realtime-expression-parameters", Cmp) \
  X(I8, rank1_animator, "rank1-animator", "realtime-expression-parameters", Cmp) \
  X(I8, rank2_animator, "rank2-animator", "realtime-expression-parameters", Cmp) \
  X(I8, rank3_animator, "rank3-animator", "realtime-expression-parameters", Cmp) \
  X(I8, volume_animator, "volume-animator", "realtime-expression-parameters", Cmp) \
  X(F32, radius_jitter, "radius-jitter", "realtime-expression-parameters", Cmp) \
  X(F32, angle_jitter, "angle-jitter", "realtime-expression-parameters", Cmp) \
  X(F32, feature_size_jitter, "feature-size-jitter", "realtime-expression-parameters", Cmp) \
  X(F32, flow_jitter, "flow-jitter", "realtime-expression-parameters", Cmp) \
  X(F32, opacity_jitter, "opacity-jitter", "realtime-expression-parameters", Cmp) \
  X(F32, grain_jitter, "grain-jitter", "realtime-expression-parameters", Cmp) \
  X(F32, graduation_jitter, "graduation-jitter", "realtime-expression-parameters", Cmp) \
  X(F32, depth_jitter, "depth-jitter", "realtime-expression-parameters", Cmp) \
  X(F32, radius_jitter_scale, "radius-jitter-scale", "realtime-expression-parameters", Cmp) \
  X(F32, angle_jitter_scale, "angle-jitter-scale", "realtime-expression-parameters", Cmp) \
  X(F32, feature_size_jitter_scale, "feature-size-jitter-scale", "realtime-expression-parameters", Cmp) \
  X(F32, flow_jitter_scale, "flow-jitter-scale", "realtime-expression-parameters", Cmp) \
  X(F32, opacity_jitter_scale, "opacity-jitter-scale", "realtime-expression-parameters", Cmp) \
  X(F32, grain_jitter_scale, "grain-jitter-scale", "realtime-expression-parameters", Cmp) \
  X(F32, graduation_jitter_scale, "graduation-jitter-scale", "realtime-expression-parameters", Cmp) \
  X(F32, depth_jitter_scale, "depth-jitter-scale", "realtime-expression-parameters", Cmp) \
  X(F32, color_variability_jitter_scale, "color-variability-jitter-scale", "realtime-expression-parameters", Cmp) \
  X(F32, min_feature_size_fraction, "min-feature-size-fraction", "realtime-expression-parameters", Cmp) \
  X(F32, min_opacity_fraction, "min-opacity-fraction", "realtime-expression-parameters", Cmp) \
  X(F32, min_grain_fraction, "min-grain-fraction", "realtime-expression-parameters", Cmp) \
  X(F32, min_bleed_fraction, "min-bleed-fraction", "realtime-expression-parameters", Cmp) \
  X(F32, min_resat_fraction, "min-resat-fraction", "realtime-expression-parameters", Cmp) \
  X(F32, min_depth_fraction, "min-depth-fraction", "realtime-expression-parameters", Cmp) \
  X(F32, mouse_pressure, "mouse-pressure", "realtime-expression-parameters", Cmp) \
  X(F32, mouse_tilt, "mouse-tilt", "realtime-expression-parameters", Cmp) \
  X(F32, mouse_bearing, "mouse-bearing", "realtime-expression-parameters", Cmp) \
  X(F32, mouse_rotation, "mouse-rotation", "realtime-expression-parameters", Cmp) \
  X(F32, mouse_wheel, "mouse-wheel", "realtime-expression-parameters", Cmp) \
  X(F32, velocity_bias, "velocity-bias", "realtime-expression-parameters", Cmp) \
  X(STR32, pf_identifier, "pf-identifier", "plugin-parameters", Skip) \
  X(U32, pf_res_type, "pf-res-type", "plugin-parameters", Skip) \
  X(BLOB44, pf_private_data, "pf-private-data", "plugin-parameters", Skip) \
  X(STR32, identifier, "identifier", "plugin-parameters", Skip) \
  X(U32, res_type, "res-type", "plugin-parameters", Skip) \
  X(BLOB44, private_data, "private-data", "plugin-parameters", Skip) \
  X(U32, brush_control_flags, "brush-control-flags", "interface-customization-parameters", Cmp) \
  X(U32, brush_control_flags2, "brush-control-flags2", "interface-customization-parameters", Cmp) \
  X(F32, dm_fanness, "dm-fanness", "physical-brush-parameters", Cmp) \
  X(F32, dm_roundness, "dm-roundness", "physical-brush-parameters", Cmp) \
  X(F32, dm_profile, "dm-profile", "physical-brush-parameters", Cmp) \
  X(F32, dm_length, "dm-length", "physical-brush-parameters", Cmp) \
  X(F32, dm_rigidity, "dm-rigidity", "physical-brush-parameters", Cmp) \
  X(F32, dm_friction, "dm-friction", "physical-brush-parameters", Cmp) \
  X(F32, dm_height_min, "dm-height_min", "physical-brush-parameters", Cmp) \
  X(F32, direction_angle, "direction-angle", "realtime-expression-parameters", Cmp) \
  X(F32, direction_bleed, "direction-bleed", "realtime-expression-parameters", Cmp) \
  X(F32, direction_color, "direction-color", "realtime-expression-parameters", Cmp) \
  X(F32, direction_depth, "direction-depth", "realtime-expression-parameters", Cmp) \
  X(F32, direction_feature, "direction-feature", "realtime-expression-parameters", Cmp) \
  X(F32, direction_flow, "direction-flow", "realtime-expression-parameters", Cmp) \
  X(F32, direction_grain, "direction-grain", "realtime-expression-parameters", Cmp) \
  X(F32, direction_jitter, "direction-jitter", "realtime-expression-parameters", Cmp) \
  X(F32, direction_opacity, "direction-opacity", "realtime-expression-parameters", Cmp) \
  X(F32, direction_rank, "direction-rank", "realtime-expression-parameters", Cmp) \
  X(F32, direction_resaturation, "direction-resaturation", "realtime-expression-parameters", Cmp) \
  X(F32, direction_size, "direction-size", "realtime-expression-parameters", Cmp) \
  X(F32, direction_volume, "direction-volume", "realtime-expression-parameters", Cmp) \
  X(I16, substitution_table, "substitution-table", "format-control-parameters", Cmp) \
  X(I16, substitution_index, "substitution-index", "format-control-parameters", Cmp) \
  X(FLAG, use_brush_tracking, "use-brush-tracking", "realtime-expression-parameters", Cmp) \
  X(F32, brush_tracking_vscale, "brush-tracking-vscale", "realtime-expression-parameters", Cmp) \
  X(F32, brush_tracking_vpower, "brush-tracking-vpower", "realtime-expression-parameters", Cmp) \
  X(F32, brush_tracking_pscale, "brush-tracking-pscale", "realtime-expression-parameters", Cmp) \
  X(F32, brush_tracking_ppower, "brush-tracking-ppower", "realtime-expression-parameters", Cmp) \
  X(FLAG, use_stroke_attributes, "use-stroke-attributes", "dab-application-parameters", Cmp) \
  X(I16, merge_mode, "merge-mode", "dab-application-parameters", Cmp) \
  X(F32, stroke_opacity, "stroke-opacity", "dab-application-parameters", Cmp) \
  X(F32, dab_opacity, "dab-opacity", "physical-brush-parameters", Cmp) \
  X(F32, hardness, "hardness", "physical-brush-parameters", Cmp) \
  X(F32, relaxation, "relaxation", "LBM-watercolor-parameters", Cmp) \
  X(F32, lbm_wetness, "wetness", "LBM-watercolor-parameters", Cmp) \
  X(F32, paper_roughness, "paper-roughness", "LBM-watercolor-parameters", Cmp) \
  X(F32, paper_permeability, "paper-permeability", "LBM-watercolor-parameters", Cmp) \
  X(F32, evaporation, "evaporation", "LBM-watercolor-parameters", Cmp) \
  X(F32, paper_absorption, "paper-absorption", "LBM-watercolor-parameters", Cmp) \
  X(F32, viscosity, "viscosity", "LBM-watercolor-parameters", Cmp) \
  X(F32, granulation, "granulation", "LBM-watercolor-parameters", Cmp) \
  X(F32, fixture_rate, "fixture-rate", "LBM-watercolor-parameters", Cmp) \
  X(F32, pigment_weight, "pigment-weight", "LBM-watercolor-parameters", Cmp) \
  X(F32, pickup_rate, "pickup-rate", "LBM-watercolor-parameters", Cmp) \
  X(F32, concentration, "concentration", "LBM-watercolor-parameters", Cmp) \
  X(F32, animation_step, "animation-step", "LBM-watercolor-parameters", Cmp) \
  X(F32, blend_rate, "blend-rate", "LBM-watercolor-parameters", Cmp) \
  X(FLAG, use_flowmap_as_source, "use-flowmap-as-source", "LBM-watercolor-parameters", Cmp) \
  X(FLAG, particle_use_glow, "particle-use-glow", "particle-parameters", Cmp) \
  X(FLAG, particle_flow_randomize_chaos, "particle-flow-randomize-chaos", "particle-parameters", Cmp) \
  X(F32, particle_count, "particle-count", "particle-parameters", Cmp) \
  X(F32, particle_weight, "particle-weight", "particle-parameters", Cmp) \
  X(F32, particle_weight_jitter, "particle-weight-jitter", "particle-parameters", Cmp) \
  X(F32, particle_damping, "particle-damping", "particle-parameters", Cmp) \
  X(F32, particle_damping_jitter, "particle-damping-jitter", "particle-parameters", Cmp) \
  X(F32, particle_global_noise, "particle-global-noise", "particle-parameters", Cmp) \
  X(F32, particle_local_noise, "particle-local-noise", "particle-parameters", Cmp) \
  X(F32, particle_global_noise_scale, "particle-global-noise-scale", "particle-parameters", Cmp) \
  X(F32, particle_local_noise_scale, "particle-local-noise-scale", "particle-parameters", Cmp) \
  X(F32, particle_wind_strength, "particle-wind-strength", "particle-parameters", Cmp) \
  X(F32, particle_wind_direction, "particle-wind-direction", "particle-parameters", Cmp) \
  X(F32, particle_flowmap, "particle-flowmap", "particle-parameters", Cmp) \
  X(F32, particle_orbit_velocity, "particle-orbit-velocity", "particle-parameters", Cmp) \
  X(F32, particle_orbit_acceleration, "particle-orbit-acceleration", "particle-parameters", Cmp) \
  X(F32, particle_orbit_gravity, "particle-orbit-gravity", "particle-parameters", Cmp) \
  X(F32, particle_emission_jitter, "particle-emission-jitter", "particle-parameters", Cmp) \
  X(F32, particle_emission_lum_sketch, "particle-emission-lum-sketch", "particle-parameters", Cmp) \
  X(F32, particle_emission_grad_sketch, "particle-emission-grad-sketch", "particle-parameters", Cmp) \
  X(F32, particle_spring_stiffness, "particle-spring-stiffness", "particle-parameters", Cmp) \
  X(F32, particle_spring_stiffness_jitter, "particle-spring-stiffness-jitter", "particle-parameters", Cmp) \
  X(F32, particle_spring_length_jitter, "particle-spring-length-jitter", "particle-parameters", Cmp) \
  X(F32, particle_spring_min_length, "particle-spring-min-length", "particle-parameters", Cmp) \
  X(F32, particle_spring_path_opacity, "particle-spring-path-opacity", "particle-parameters", Cmp) \
  X(F32, particle_spring_link_opacity, "particle-spring-link-opacity", "particle-parameters", Cmp) \
  X(I16, particle_spring_geometry, "particle-spring-geometry", "particle-parameters", Cmp) \
  X(I8, particle_wind_strength_animator, "particle-wind-strength-animator", "particle-parameters", Cmp) \
  X(I8, particle_wind_direction_animator, "particle-wind-direction-animator", "particle-parameters", Cmp) \
  X(I8, particle_global_noise_animator, "particle-global-noise-animator", "particle-parameters", Cmp) \
  X(I8, particle_local_noise_animator, "particle-local-noise-animator", "particle-parameters", Cmp) \
  X(I8, particle_spring_stiffness_animator, "particle-spring-stiffness-animator", "particle-parameters", Cmp) \
  X(I8, particle_orbit_gravity_animator, "particle-orbit-gravity-animator", "particle-parameters", Cmp) \
  X(I8, particle_emission_jitter_animator, "particle-emission-jitter-animator", "particle-parameters", Cmp) \
  X(FLAG, particle_wind_strength_invert, "particle-wind-strength-invert", "particle-parameters", Cmp) \
  X(FLAG, particle_wind_direction_invert, "particle-wind-direction-invert", "particle-parameters", Cmp) \
  X(FLAG, particle_global_noise_invert, "particle-global-noise-invert", "particle-parameters", Cmp) \
  X(FLAG, particle_local_noise_invert, "particle-local-noise-invert", "particle-parameters", Cmp) \
  X(FLAG, particle_spring_stiffness_invert, "particle-spring-stiffness-invert", "particle-parameters", Cmp) \
  X(FLAG, particle_orbit_gravity_invert, "particle-orbit-gravity-invert", "particle-parameters", Cmp) \
  X(FLAG, particle_emission_jitter_invert, "particle-emission-jitter-invert", "particle-parameters", Cmp) \
  X(FLAG, use_multicore, "use-multicore", "physical-brush-parameters", Cmp) \
  X(HANDLE, xml_parser, nullptr, nullptr, Skip) \
  X(I32, error_code, nullptr, nullptr, Skip)

// Dab types of "dab-type".
enum BrushDabType : int32_t {
  kDabCircular = 0, kDabSinglePixel = 1, kDabStaticBristle = 2, kDabCaptured = 3, kDabEraser = 4,
  kDabCamelHair = 5, kDabFlat = 6, kDabPaletteKnife = 7, kDabBristleSpray = 8, kDabAirbrush = 9,
  kDabPixelAirbrush = 10, kDabLineAirbrush = 11, kDabProjection = 12, kDabRendered = 13,
  kDabBlendCamelHair = 24, kDabBlendFlat = 25, kDabDigitalOilTool = 26, kDabComputedElliptic = 27,
  kDabSpringParticles = 30,
};

// Bits of "clone-flags".
enum : uint8_t { kCloneObeySourceSelection = 1, kCloneCopySourceSelection = 2, kClone4PtTiling = 4 };
// Bits of "behavior-flags" the engine reads.
enum : uint32_t {
  kBehaviorRandomGrainLookup = 1u << 2,
  kBehaviorRandomCloneLookup = 1u << 4,
  kBehaviorTwoDimensionalWell = 1u << 6,
  kBehaviorResaturationInvert = 1u << 12,
  kBehaviorBleedInvert = 1u << 13,
  kBehaviorMultiColorBrush = 1u << 21,
  kBehaviorDeformableBrush = 1u << 22,
};
// The "Subtract" bit of "z-drawing-mask".
enum : uint16_t { kZDrawColor = 1, kZDrawDepth = 2, kZInvert = 4, kZSubtract = 8 };

struct BrushDefinition {
#define BD_MEMBER(kind, member, attribute, element, cmp) brush_definition_types::kind member;
  BRUSH_DEFINITION_FIELDS(BD_MEMBER)
#undef BD_MEMBER

  // Every field zero and error_code -1: an empty definition.
  BrushDefinition() {
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    error_code = -1;
  }
  BrushDefinition(const BrushDefinition& other) { std::memcpy(static_cast<void*>(this), &other, sizeof(*this)); }
  BrushDefinition& operator=(const BrushDefinition& other) {
    if (this != &other) std::memcpy(static_cast<void*>(this), &other, sizeof(*this));
    return *this;
  }
  ~BrushDefinition() = default;

  // True when "radius" is exactly 0.0.
  bool operator!() const { return radius == 0.0f; }
  // True when any compared field differs: floats by more than 0.00001, the name as a counted
  // string (case matters), everything else on any difference.
  bool operator!=(const BrushDefinition& other) const;

  // Sets "variant-name" from text, cut to 63 bytes.
  void set_variant_name(const char* text);

  // ---- Text of single fields (brush_field_text.cpp). A reader that fails leaves its error
  // number in error_code and returns false; writers fill a caller's buffer and return it. ----
  bool string_to_short(int16_t& field, const char* text);
  bool string_to_float(float& field, const char* text, bool degrees);
  bool string_to_bool(uint8_t& field, const char* text);
  bool string_to_bool(bool& field, const char* text);
  bool string_to_color(uint32_t& field, const char* text);
  static char* format_color(uint32_t value, char* buffer);
  bool string_to_res_type(uint32_t& field, const char* text);
  static char* format_res_type(uint32_t value, char* buffer);
  bool string_to_hex_data(unsigned char* block, uint16_t count, const char* text);
  static char* format_hex_data(const unsigned char* block, uint16_t count, char* buffer);
  static char* format_pascal_string(const unsigned char* counted, char* buffer);
  bool string_to_wstring(std::wstring& field, const char* text);
  static char* format_wide_string(const std::wstring& text, char* buffer);
#define BD_ENUM_MEMBERS(name, type, first, last, error, fallback, offset) \
  bool string_to_##name(type& field, const char* text);                   \
  static char* format_##name(type value, char* buffer);
  BRUSH_TEXT_ENUMERATIONS(BD_ENUM_MEMBERS)
#undef BD_ENUM_MEMBERS
#define BD_FLAG_MEMBERS(name, type, unknown, syntax)    \
  bool string_to_##name(type& field, const char* text); \
  static char* format_##name(type value, char* buffer);
  BRUSH_TEXT_FLAG_SETS(BD_FLAG_MEMBERS)
#undef BD_FLAG_MEMBERS
  static char* format_legacy_plugin_pen_type(int16_t value, char* buffer);
  // Takes a run of letters, digits and "-" (at most 63 kept) and moves the cursor past it.
  static bool getid(const char*& cursor, char* name);
  // Appends "|" (when needed) and the name when value and mask share a bit.
  static void test_append_mask(char* buffer, uint32_t value, uint32_t mask, const char* name);

  // ---- The attribute dictionary of the variant file (brush_attributes.cpp) ----
  bool string_to_sub_element_number(const char* name, int16_t& group);
  bool string_to_attribute_number(const char* name, int16_t group, int16_t& number);
  bool set_attribute(int16_t number, const char* text);
  bool get_default_multicore() const;
  void zero_pcf_plugin_brush();
  void zero_pcf_plugin_floater();
  void error(int32_t code) { error_code = code; }

  // ---- What the brush uses, from a few of its fields (brush_predicates.cpp) ----
#define BRUSH_DEFINITION_PREDICATES(X)                                                          \
  X(is_computed_brush) X(is_eraser) X(is_digital_oil_brush) X(is_water_color_brush)             \
  X(is_liquid_ink_brush) X(is_liquid_ink_bristle_brush) X(is_palette_knife)                     \
  X(is_bristle_spray_brush) X(uses_airbrush_controls) X(uses_brush_source)                      \
  X(use_deformable_media) X(is_deformable_brush) X(is_computed_bristle_brush)                   \
  X(uses_feature_size) X(uses_head_rotation) X(uses_angle_variance) X(uses_jitter)              \
  X(uses_stroke_type) X(uses_hard_media) X(uses_methods) X(uses_resat) X(uses_color_expression) \
  X(uses_grain) X(uses_stroke_attributes) X(uses_squeeze) X(is_LBM) X(is_digital_wet_brush)     \
  X(is_eraser_method) X(is_drop_method) X(is_clone_method) X(is_impasto_color_and_depth)        \
  X(is_impasto_depth_only) X(is_impasto_paper_or_original_luminance_or_weaving_luminance)       \
  X(is_impasto_erase_depth)
#define BD_PREDICATE(name) bool name() const;
  BRUSH_DEFINITION_PREDICATES(BD_PREDICATE)
#undef BD_PREDICATE

  // ---- The variant file (brush_variant_xml.cpp) ----
  std::ostream& save_to_XML(std::ostream& out, bool noDeclaration, bool stampRevision);
  bool open_from_XML(std::istream& in, const std::wstring& fileName);
  bool initialize_XML(TBrushDefinitionParserState& state, const std::wstring& fileName,
                      XML_ParserStruct** parser);
  bool validate_XML(TBrushDefinitionParserState& state);
};

// The 16.16 logarithm of the edited brush's radius, kept by the radius requantisation.
extern int32_t pdw_max_radius_log;

// One entry per field of the record, in record order.
struct BrushDefinitionFieldInfo {
  const char* member;
  const char* attribute;  // null for the two fields the file does not store
  const char* element;
  size_t offset;
  size_t size;
};
extern const BrushDefinitionFieldInfo kBrushDefinitionFields[];
extern const int kBrushDefinitionFieldCount;
