// The attribute dictionary of the brush variant file: group and attribute numbers, the writing
// order and format of every attribute, the defaults validation stores, set_attribute, and the
// small record operations that belong to the file form.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "brush_attribute_table.h"
#include "core/fixed_point.h"
#include "engine/brush_variant_xml.h"

int32_t pdw_max_radius_log = 0;

namespace brush_attributes {

namespace {

using BD = BrushDefinition;

// ---- Field adaptors: one reader, writer and default store per conversion kind ----

template <auto M>
bool read_float(BD& d, const char* text) {
  return d.string_to_float(d.*M, text, false);
}
template <auto M>
bool read_angle(BD& d, const char* text) {
  return d.string_to_float(d.*M, text, true);
}
template <auto M>
bool read_short(BD& d, const char* text) {
  return d.string_to_short(d.*M, text);
}
template <auto M>
bool read_bool(BD& d, const char* text) {
  return d.string_to_bool(d.*M, text);
}
template <auto M>
bool read_color(BD& d, const char* text) {
  return d.string_to_color(d.*M, text);
}
template <auto M>
bool read_code(BD& d, const char* text) {
  return d.string_to_res_type(d.*M, text);
}
template <auto M>
bool read_hex(BD& d, const char* text) {
  return d.string_to_hex_data((d.*M).bytes, sizeof((d.*M).bytes), text);
}
// Counted strings: the parser hands UTF-8 made from ISO-8859-1, so each character up to U+00FF
// goes back to its byte; a character beyond that has no byte and becomes "?". The text is cut
// at the field's capacity.
template <auto M>
bool read_text(BD& d, const char* text) {
  auto& field = d.*M;
  const int capacity = static_cast<int>(sizeof(field.bytes)) - 1;
  int n = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p && n < capacity;) {
    unsigned code = *p;
    int length = 1;
    if (code >= 0xC0 && code < 0xE0 && (p[1] & 0xC0) == 0x80) {
      code = (code & 0x1F) << 6 | (p[1] & 0x3F);
      length = 2;
    } else if (code >= 0x80) {
      while ((p[length] & 0xC0) == 0x80) ++length;
      code = '?';
    }
    field.bytes[1 + n++] = static_cast<unsigned char>(code > 0xFF ? '?' : code);
    p += length;
  }
  field.bytes[0] = static_cast<unsigned char>(n);
  return true;
}
template <auto M, auto R>
bool read_via(BD& d, const char* text) {
  return (d.*R)(d.*M, text);
}

template <auto M>
const char* write_float(const BD& d, const char* format, char* buffer) {
  return format_float(d.*M, format, buffer);
}
template <auto M>
const char* write_angle(const BD& d, const char* format, char* buffer) {
  return format_float(d.*M * 180.0f / 3.1415927f, format, buffer);
}
template <auto M>
const char* write_short(const BD& d, const char*, char* buffer) {
  std::snprintf(buffer, kBrushTextBufferSize, "%d", d.*M);
  return buffer;
}
template <auto M>
const char* write_bool(const BD& d, const char*, char* buffer) {
  return format_bool(d.*M != 0, buffer);
}
template <auto M>
const char* write_color(const BD& d, const char*, char* buffer) {
  return BD::format_color(d.*M, buffer);
}
template <auto M>
const char* write_code(const BD& d, const char*, char* buffer) {
  return BD::format_res_type(d.*M, buffer);
}
template <auto M>
const char* write_hex(const BD& d, const char*, char* buffer) {
  return BD::format_hex_data((d.*M).bytes, sizeof((d.*M).bytes), buffer);
}
template <auto M>
const char* write_text(const BD& d, const char*, char* buffer) {
  return BD::format_pascal_string((d.*M).bytes, buffer);
}
template <auto M, auto W>
const char* write_via(const BD& d, const char*, char* buffer) {
  return W(d.*M, buffer);
}

template <auto M>
void store(BD& d, double value) {
  using T = std::remove_reference_t<decltype(d.*M)>;
  if constexpr (std::is_arithmetic_v<T>) d.*M = static_cast<T>(value);
}

#define RW_float(m) &read_float<&BD::m>, &write_float<&BD::m>, &store<&BD::m>
#define RW_float_not_written(m) &read_float<&BD::m>, nullptr, &store<&BD::m>
#define RW_angle(m) &read_angle<&BD::m>, &write_angle<&BD::m>, &store<&BD::m>
#define RW_short(m) &read_short<&BD::m>, &write_short<&BD::m>, &store<&BD::m>
#define RW_bool(m) &read_bool<&BD::m>, &write_bool<&BD::m>, &store<&BD::m>
#define RW_bool_not_written(m) &read_bool<&BD::m>, nullptr, &store<&BD::m>
#define RW_color(m) &read_color<&BD::m>, &write_color<&BD::m>, nullptr
#define RW_code(m) &read_code<&BD::m>, &write_code<&BD::m>, nullptr
#define RW_hex(m) &read_hex<&BD::m>, &write_hex<&BD::m>, nullptr
#define RW_text(m) &read_text<&BD::m>, &write_text<&BD::m>, nullptr
#define RW_none(m) nullptr, nullptr, nullptr
#define RW_NAMED(kind, m) \
  &read_via<&BD::m, &BD::string_to_##kind>, &write_via<&BD::m, &BD::format_##kind>, &store<&BD::m>
#define RW_dab_type(m) RW_NAMED(dab_type, m)
#define RW_stroke_type(m) RW_NAMED(stroke_type, m)
#define RW_pen_type(m) RW_NAMED(pen_type, m)
#define RW_brush_source(m) RW_NAMED(brush_source, m)
#define RW_liquid_ink_type(m) RW_NAMED(liquid_ink_type, m)
#define RW_profile(m) RW_NAMED(profile, m)
#define RW_z_drawing_type(m) RW_NAMED(z_drawing_type, m)
#define RW_color_variability_type(m) RW_NAMED(color_variability_type, m)
#define RW_animator(m) RW_NAMED(animator, m)
#define RW_clone_type(m) RW_NAMED(clone_type, m)
#define RW_spring_geometry(m) RW_NAMED(spring_geometry, m)
#define RW_dab_flags(m) RW_NAMED(dab_flags, m)
#define RW_behavior_flags(m) RW_NAMED(behavior_flags, m)
#define RW_pen_control_flags(m) RW_NAMED(pen_control_flags, m)
#define RW_clone_flags(m) RW_NAMED(clone_flags, m)
#define RW_z_drawing_mask(m) RW_NAMED(z_drawing_mask, m)
#define RW_brush_control_flags(m) RW_NAMED(brush_control_flags, m)
#define RW_brush_control_flags2(m) RW_NAMED(brush_control_flags2, m)

// A(group, attribute, number, field, conversion, printf format, when absent, default)
// Written attributes come element by element in the file's order; the attributes that are only
// read follow.
#define BRUSH_VARIANT_ATTRIBUTES(A) \
  A(0, "substitution-table", 143, substitution_table, short, nullptr, Default, -1) \
  A(0, "substitution-index", 144, substitution_index, short, nullptr, Default, -1) \
  A(0, "version-number", 0, version_number, float, "%5.1f", Required, 0) \
  A(0, "variant-name", 1, variant_name, text, nullptr, Required, 0) \
  A(1, "dab-type", 2, dab_type, dab_type, nullptr, Required, 0) \
  A(1, "dab-flags", 3, dab_flags, dab_flags, nullptr, Required, 0) \
  A(1, "brush-source", 4, brush_source, brush_source, nullptr, Required, 0) \
  A(1, "stroke-type", 5, stroke_type, stroke_type, nullptr, Required, 0) \
  A(1, "pen-type", 6, pen_type, pen_type, nullptr, Required, 0) \
  A(1, "liquid-ink-type", 7, liquid_ink_type, liquid_ink_type, nullptr, Required, 0) \
  A(1, "behavior-flags", 8, behavior_flags, behavior_flags, nullptr, Required, 0) \
  A(1, "pen-control-flags", 9, pen_control_flags, pen_control_flags, nullptr, Required, 0) \
  A(2, "radius", 10, radius, float, "%5.2f", Required, 0) \
  A(2, "min-radius-fraction", 11, min_radius_fraction, float, "%5.3f", Required, 0) \
  A(2, "radius-log", 12, radius_log, float, "%5.3f", Required, 0) \
  A(2, "base-angle", 13, base_angle, angle, "%6.1f", Required, 0) \
  A(2, "delta-angle", 14, delta_angle, angle, "%6.1f", Required, 0) \
  A(2, "min-angle", 15, min_angle, angle, "%6.1f", Required, 0) \
  A(2, "thinness", 16, thinness, float, "%5.3f", Required, 0) \
  A(2, "min-x-squeeze", 145, min_x_squeeze, float, "%5.3f", Default, 1.0) \
  A(2, "min-y-squeeze", 146, min_y_squeeze, float, "%5.3f", Default, 1.0) \
  A(2, "max-x-squeeze", 147, max_x_squeeze, float, "%5.3f", Default, 1.0) \
  A(2, "max-y-squeeze", 148, max_y_squeeze, float, "%5.3f", Default, 1.0) \
  A(2, "squeeze-log", 149, squeeze_log, float, "%5.3f", Default, 2.0) \
  A(2, "spread", 17, spread, float, "%6.1f", Required, 0) \
  A(2, "feature-size", 18, feature_size, float, "%5.1f", Required, 0) \
  A(2, "min-feature-size", 19, min_feature_size, float, "%5.3f", Required, 0) \
  A(2, "use-feature-scaling", 182, use_feature_scaling, bool, nullptr, Default, 1) \
  A(2, "profile", 20, profile, profile, nullptr, Required, 0) \
  A(2, "oil-profile", 135, oil_profile, profile, nullptr, Default, 8) \
  A(2, "wet-fringe", 21, wet_fringe, float, "%5.3f", Required, 0) \
  A(2, "factor", 22, factor, float, "%5.3f", Required, 0) \
  A(2, "rand-rad", 23, rand_rad, float, "%5.3f", Required, 0) \
  A(2, "speckle-scale", 24, speckle_scale, float, "%5.1f", Required, 0) \
  A(2, "scale-size", 25, scale_size, float, "%5.3f", Required, 0) \
  A(2, "random-size", 108, random_size, float, "%5.3f", Required, 0) \
  A(2, "bristle-fraction", 110, bristle_fraction, float, "%5.3f", Required, 0) \
  A(2, "bristle-random-size", 111, bristle_random_size, float, "%5.3f", Required, 0) \
  A(2, "use-multicore", 181, use_multicore, bool, nullptr, Computed, 0) \
  A(2, "dm-fanness", 136, dm_fanness, float, "%5.3f", Default, 0.1) \
  A(2, "dm-roundness", 137, dm_roundness, float, "%5.3f", Default, 1.0) \
  A(2, "dm-profile", 138, dm_profile, float, "%5.3f", Default, 1.0) \
  A(2, "dm-length", 139, dm_length, float, "%5.3f", Default, 3.0) \
  A(2, "dm-rigidity", 140, dm_rigidity, float, "%5.3f", Default, 0.5) \
  A(2, "dm-friction", 141, dm_friction, float, "%5.3f", Default, 0.5) \
  A(2, "dm-height_min", 142, dm_height_min, float, "%5.3f", Default, 0.5) \
  A(2, "hardness", 165, hardness, float, "%5.3f", Default, 1.0) \
  A(2, "dab-opacity", 164, dab_opacity, float, "%5.3f", Default, 1.0) \
  A(3, "opacity", 26, opacity, float, "%5.3f", Required, 0) \
  A(3, "fixed-opacity", 160, fixed_opacity, bool, nullptr, Default, 0) \
  A(3, "grain", 27, grain, float, "%5.3f", Required, 0) \
  A(3, "min-grain", 152, min_grain, float, "%5.3f", Default, 0.0) \
  A(3, "max-grain", 153, max_grain, float, "%5.3f", Default, 1.0) \
  A(3, "z-drawing-type", 28, z_drawing_type, z_drawing_type, nullptr, Required, 0) \
  A(3, "z-drawing-mask", 29, z_drawing_mask, z_drawing_mask, nullptr, Required, 0) \
  A(3, "depth", 30, depth, float, "%5.3f", Required, 0) \
  A(3, "smoothing", 31, smoothing, float, "%5.3f", Required, 0) \
  A(3, "plow", 32, plow, float, "%5.3f", Required, 0) \
  A(3, "wet", 33, wet, bool, nullptr, Required, 0) \
  A(3, "post-diffuse", 34, post_diffuse, short, nullptr, Required, 0) \
  A(3, "smoothness", 35, smoothness, float, "%5.3f", Required, 0) \
  A(3, "volume", 36, volume, float, "%5.3f", Required, 0) \
  A(3, "min-volume", 37, min_volume, float, "%5.3f", Required, 0) \
  A(3, "random-volume", 109, random_volume, float, "%5.3f", Required, 0) \
  A(3, "bristle-random-volume", 112, bristle_random_volume, float, "%5.3f", Required, 0) \
  A(3, "wetness", 113, wetness, float, "%6.1f", Default, 38.0) \
  A(3, "pickup", 114, pickup, float, "%5.3f", Default, 0.0) \
  A(3, "dry-rate", 115, dry_rate, float, "%5.3f", Default, 0.03) \
  A(3, "evaporation-threshold", 116, evaporation_threshold, float, "%5.3f", Default, 0.53) \
  A(3, "diffusion-amount", 117, diffusion_amount, float, "%7.2f", Default, 0.87) \
  A(3, "capillary-factor", 118, capillary_factor, float, "%6.3f", Default, 0.005) \
  A(3, "grain-soak-in", 119, grain_soak_in, float, "%5.3f", Default, 0.0) \
  A(3, "diffuse-direction", 120, diffuse_direction, angle, "%6.1f", Default, 4.712389) \
  A(3, "diffuse-direction-amount", 121, diffuse_direction_amount, float, "%5.3f", Default, 0.0) \
  A(3, "diffuse-accurate", 122, diffuse_accurate, bool, nullptr, Default, 1) \
  A(3, "delayed-diffuse", 123, delayed_diffuse, bool, nullptr, Default, 1) \
  A(3, "boost", 134, boost, float, "%5.3f", Default, 0.0) \
  A(3, "transition-start", 150, transition_start, float, "%5.3f", Default, 0.0) \
  A(3, "transition-finish", 151, transition_finish, float, "%5.3f", Default, 1.571) \
  A(3, "oil-load", 124, oil_load, float, "%5.3f", Default, 0.35) \
  A(3, "oil-viscosity", 125, oil_viscosity, float, "%5.3f", Default, 0.2) \
  A(3, "oil-blend", 126, oil_blend, float, "%5.3f", Default, 0.25) \
  A(3, "oil-bristling", 127, oil_bristling, float, "%5.3f", Default, 1.0) \
  A(3, "oil-clumpiness", 128, oil_clumpiness, float, "%5.3f", Default, 0.25) \
  A(3, "oil-trailoff", 129, oil_trailoff, float, "%5.3f", Default, 0.5) \
  A(3, "oil-wetness", 130, oil_wetness, float, "%5.3f", Default, 0.5) \
  A(3, "oil-dirty-mode", 132, oil_dirty_mode, bool, nullptr, Default, 0) \
  A(3, "use-stroke-attributes", 161, use_stroke_attributes, bool, nullptr, Default, 0) \
  A(3, "merge-mode", 162, merge_mode, short, nullptr, Default, 0) \
  A(3, "stroke-opacity", 163, stroke_opacity, float, "%5.3f", Default, 1.0) \
  A(4, "advance", 38, advance, float, "%5.3f", Required, 0) \
  A(4, "min-advance", 39, min_advance, float, "%5.1f", Required, 0) \
  A(4, "continuous-time-deposition", 41, continuous_time_deposition, bool, nullptr, Required, 0) \
  A(4, "flow", 42, flow, float, "%5.1f", Required, 0) \
  A(4, "min-flow", 43, min_flow, float, "%5.1f", Required, 0) \
  A(4, "jitter", 44, jitter, float, "%5.3f", Required, 0) \
  A(4, "damping", 45, damping, float, "%5.3f", Required, 0) \
  A(4, "ncubicintermediates", 46, ncubicintermediates, short, nullptr, Required, 0) \
  A(4, "jitter-strokes", 47, jitter_strokes, bool, nullptr, Required, 0) \
  A(4, "njitter", 48, njitter, short, nullptr, Required, 0) \
  A(4, "pressure-radius", 49, pressure_radius, bool, nullptr, Required, 0) \
  A(4, "contact-angle", 50, contact_angle, float, "%5.1f", Required, 0) \
  A(4, "bristle-scale", 51, bristle_scale, float, "%5.3f", Required, 0) \
  A(4, "turn", 52, turn, float, "%5.3f", Required, 0) \
  A(5, "color-variability-type", 53, color_variability_type, color_variability_type, nullptr, Required, 0) \
  A(5, "h-jitter", 54, h_jitter, float, "%5.3f", Required, 0) \
  A(5, "s-jitter", 55, s_jitter, float, "%5.3f", Required, 0) \
  A(5, "v-jitter", 56, v_jitter, float, "%5.3f", Required, 0) \
  A(5, "ignore-color-set-variability", 184, ignore_color_set_variability, bool, nullptr, Default, 1) \
  A(5, "foreground-color", 57, foreground_color, color, nullptr, Required, 0) \
  A(5, "background-color", 58, background_color, color, nullptr, Required, 0) \
  A(6, "clone-sample", 59, clone_sample, bool, nullptr, Required, 0) \
  A(6, "clone-jitter-amount", 60, clone_jitter_amount, short, nullptr, Required, 0) \
  A(6, "clone-jitter-time-threshold", 61, clone_jitter_time_threshold, short, nullptr, Required, 0) \
  A(6, "clone-type", 62, clone_type, clone_type, nullptr, Required, 0) \
  A(6, "clone-flags", 63, clone_flags, clone_flags, nullptr, Required, 0) \
  A(7, "resat", 64, resat, float, "%5.3f", Required, 0) \
  A(7, "bleed", 65, bleed, float, "%5.3f", Required, 0) \
  A(7, "resat-taper-dist", 66, resat_taper_dist, float, "%7.1f", Required, 0) \
  A(7, "tapering-resat", 67, tapering_resat, bool, nullptr, Required, 0) \
  A(8, "radius-animator", 68, radius_animator, animator, nullptr, Required, 0) \
  A(8, "angle-animator", 69, angle_animator, animator, nullptr, Required, 0) \
  A(8, "feature-size-animator", 70, feature_size_animator, animator, nullptr, Required, 0) \
  A(8, "flow-animator", 71, flow_animator, animator, nullptr, Required, 0) \
  A(8, "jitter-animator", 72, jitter_animator, animator, nullptr, Required, 0) \
  A(8, "opacity-animator", 73, opacity_animator, animator, nullptr, Required, 0) \
  A(8, "grain-animator", 74, grain_animator, animator, nullptr, Required, 0) \
  A(8, "graduation-animator", 75, graduation_animator, animator, nullptr, Required, 0) \
  A(8, "bleed-animator", 76, bleed_animator, animator, nullptr, Required, 0) \
  A(8, "resat-animator", 77, resat_animator, animator, nullptr, Required, 0) \
  A(8, "depth-animator", 78, depth_animator, animator, nullptr, Required, 0) \
  A(8, "rank1-animator", 79, rank1_animator, animator, nullptr, Required, 0) \
  A(8, "rank2-animator", 80, rank2_animator, animator, nullptr, Required, 0) \
  A(8, "rank3-animator", 81, rank3_animator, animator, nullptr, Required, 0) \
  A(8, "volume-animator", 82, volume_animator, animator, nullptr, Required, 0) \
  A(8, "radius-jitter", 186, radius_jitter, float, "%5.3f", Default, 0.0) \
  A(8, "angle-jitter", 187, angle_jitter, float, "%5.3f", Default, 0.0) \
  A(8, "feature-size-jitter", 188, feature_size_jitter, float, "%5.3f", Default, 0.0) \
  A(8, "flow-jitter", 189, flow_jitter, float, "%5.3f", Default, 0.0) \
  A(8, "opacity-jitter", 190, opacity_jitter, float, "%5.3f", Default, 0.0) \
  A(8, "grain-jitter", 191, grain_jitter, float, "%5.3f", Default, 0.0) \
  A(8, "graduation-jitter", 192, graduation_jitter, float, "%5.3f", Default, 0.0) \
  A(8, "depth-jitter", 193, depth_jitter, float, "%5.3f", Default, 0.0) \
  A(8, "radius-jitter-scale", 194, radius_jitter_scale, float, "%5.3f", Default, 0.0) \
  A(8, "angle-jitter-scale", 195, angle_jitter_scale, float, "%5.3f", Default, 0.0) \
  A(8, "feature-size-jitter-scale", 196, feature_size_jitter_scale, float, "%5.3f", Default, 0.0) \
  A(8, "flow-jitter-scale", 197, flow_jitter_scale, float, "%5.3f", Default, 0.0) \
  A(8, "opacity-jitter-scale", 198, opacity_jitter_scale, float, "%5.3f", Default, 0.0) \
  A(8, "grain-jitter-scale", 199, grain_jitter_scale, float, "%5.3f", Default, 0.0) \
  A(8, "graduation-jitter-scale", 200, graduation_jitter_scale, float, "%5.3f", Default, 0.0) \
  A(8, "depth-jitter-scale", 201, depth_jitter_scale, float, "%5.3f", Default, 0.0) \
  A(8, "color-variability-jitter-scale", 202, color_variability_jitter_scale, float, "%5.3f", Default, 0.0) \
  A(8, "min-feature-size-fraction", 203, min_feature_size_fraction, float, "%5.3f", Default, 0.0) \
  A(8, "min-opacity-fraction", 204, min_opacity_fraction, float, "%5.3f", Default, 0.0) \
  A(8, "min-grain-fraction", 205, min_grain_fraction, float, "%5.3f", Default, 0.0) \
  A(8, "min-bleed-fraction", 206, min_bleed_fraction, float, "%5.3f", Default, 0.0) \
  A(8, "min-resat-fraction", 207, min_resat_fraction, float, "%5.3f", Default, 0.0) \
  A(8, "min-depth-fraction", 208, min_depth_fraction, float, "%5.3f", Default, 0.0) \
  A(8, "use-brush-tracking", 155, use_brush_tracking, bool, nullptr, Default, 0) \
  A(8, "brush-tracking-vscale", 156, brush_tracking_vscale, float, "%5.3f", Default, 4.0) \
  A(8, "brush-tracking-vpower", 157, brush_tracking_vpower, float, "%5.3f", Default, 1.39) \
  A(8, "brush-tracking-pscale", 158, brush_tracking_pscale, float, "%5.3f", Default, 1.0) \
  A(8, "brush-tracking-ppower", 159, brush_tracking_ppower, float, "%5.3f", Default, 2.23) \
  A(8, "direction-angle", 83, direction_angle, float, "%5.3f", Default, 0.0) \
  A(8, "direction-bleed", 84, direction_bleed, float, "%5.3f", Default, 0.0) \
  A(8, "direction-color", 85, direction_color, float, "%5.3f", Default, 0.0) \
  A(8, "direction-depth", 86, direction_depth, float, "%5.3f", Default, 0.0) \
  A(8, "direction-feature", 87, direction_feature, float, "%5.3f", Default, 0.0) \
  A(8, "direction-flow", 88, direction_flow, float, "%5.3f", Default, 0.0) \
  A(8, "direction-grain", 89, direction_grain, float, "%5.3f", Default, 0.0) \
  A(8, "direction-jitter", 90, direction_jitter, float, "%5.3f", Default, 0.0) \
  A(8, "direction-opacity", 91, direction_opacity, float, "%5.3f", Default, 0.0) \
  A(8, "direction-rank", 92, direction_rank, float, "%5.3f", Default, 0.0) \
  A(8, "direction-resaturation", 93, direction_resaturation, float, "%5.3f", Default, 0.0) \
  A(8, "direction-size", 94, direction_size, float, "%5.3f", Default, 0.0) \
  A(8, "direction-volume", 95, direction_volume, float, "%5.3f", Default, 0.0) \
  A(8, "mouse-pressure", 96, mouse_pressure, float, "%5.3f", Required, 0) \
  A(8, "mouse-tilt", 97, mouse_tilt, float, "%5.3f", Required, 0) \
  A(8, "mouse-bearing", 98, mouse_bearing, float, "%5.3f", Required, 0) \
  A(8, "mouse-rotation", 183, mouse_rotation, float, "%5.3f", Default, 0.0) \
  A(8, "mouse-wheel", 99, mouse_wheel, float, "%5.3f", Required, 0) \
  A(8, "velocity-bias", 154, velocity_bias, float, "%5.3f", Default, 1.0) \
  A(9, "wetness", 166, lbm_wetness, float, "%5.3f", Default, 0.5) \
  A(9, "viscosity", 172, viscosity, float, "%5.3f", Default, 0.1) \
  A(9, "relaxation", 167, relaxation, float, "%5.3f", Default, 0.25) \
  A(9, "paper-permeability", 169, paper_permeability, float, "%5.3f", Default, 1.0) \
  A(9, "paper-roughness", 168, paper_roughness, float, "%5.3f", Default, 0.5) \
  A(9, "evaporation", 170, evaporation, float, "%5.3f", Default, 0.25) \
  A(9, "paper-absorption", 171, paper_absorption, float, "%5.3f", Default, 0.25) \
  A(9, "granulation", 173, granulation, float, "%5.3f", Default, 0.0) \
  A(9, "fixture-rate", 174, fixture_rate, float, "%5.3f", Default, 0.5) \
  A(9, "pigment-weight", 175, pigment_weight, float, "%5.3f", Default, 0.95) \
  A(9, "blend-rate", 179, blend_rate, float, "%5.3f", Default, 0.75) \
  A(9, "pickup-rate", 176, pickup_rate, float, "%5.3f", Default, 0.2) \
  A(9, "concentration", 177, concentration, float, "%5.3f", Default, 1.0) \
  A(9, "animation-step", 178, animation_step, float, "%5.3f", Default, 3.0) \
  A(9, "use-flowmap-as-source", 180, use_flowmap_as_source, bool, nullptr, Default, 0) \
  A(10, "particle-use-glow", 209, particle_use_glow, bool, nullptr, Default, 0) \
  A(10, "particle-flow-randomize-chaos", 210, particle_flow_randomize_chaos, bool, nullptr, Default, 0) \
  A(10, "particle-count", 211, particle_count, float, "%5.3f", Default, 0.1) \
  A(10, "particle-weight", 212, particle_weight, float, "%5.3f", Default, 1.0) \
  A(10, "particle-weight-jitter", 213, particle_weight_jitter, float, "%5.3f", Default, 0.0) \
  A(10, "particle-damping", 214, particle_damping, float, "%5.3f", Default, 0.1) \
  A(10, "particle-damping-jitter", 215, particle_damping_jitter, float, "%5.3f", Default, 0.0) \
  A(10, "particle-global-noise", 216, particle_global_noise, float, "%5.3f", Default, 0.1) \
  A(10, "particle-local-noise", 217, particle_local_noise, float, "%5.3f", Default, 0.1) \
  A(10, "particle-global-noise-scale", 218, particle_global_noise_scale, float, "%5.3f", Default, 0.5) \
  A(10, "particle-local-noise-scale", 219, particle_local_noise_scale, float, "%5.3f", Default, 0.5) \
  A(10, "particle-wind-strength", 220, particle_wind_strength, float, "%5.3f", Default, 0.0) \
  A(10, "particle-wind-direction", 221, particle_wind_direction, float, "%5.3f", Default, 0.0) \
  A(10, "particle-flowmap", 222, particle_flowmap, float, "%5.3f", Default, 0.0) \
  A(10, "particle-orbit-velocity", 223, particle_orbit_velocity, float, "%5.3f", Default, 0.5) \
  A(10, "particle-orbit-acceleration", 224, particle_orbit_acceleration, float, "%5.3f", Default, 0.5) \
  A(10, "particle-orbit-gravity", 225, particle_orbit_gravity, float, "%5.3f", Default, 0.5) \
  A(10, "particle-emission-jitter", 226, particle_emission_jitter, float, "%5.3f", Default, 1.0) \
  A(10, "particle-emission-lum-sketch", 227, particle_emission_lum_sketch, float, "%5.3f", Default, 0.0) \
  A(10, "particle-emission-grad-sketch", 228, particle_emission_grad_sketch, float, "%5.3f", Default, 0.0) \
  A(10, "particle-spring-stiffness", 229, particle_spring_stiffness, float, "%5.3f", Default, 0.5) \
  A(10, "particle-spring-stiffness-jitter", 230, particle_spring_stiffness_jitter, float, "%5.3f", Default, 0.0) \
  A(10, "particle-spring-length-jitter", 231, particle_spring_length_jitter, float, "%5.3f", Default, 0.0) \
  A(10, "particle-spring-min-length", 232, particle_spring_min_length, float, "%5.3f", Default, 0.25) \
  A(10, "particle-spring-path-opacity", 233, particle_spring_path_opacity, float, "%5.3f", Default, 1.0) \
  A(10, "particle-spring-link-opacity", 234, particle_spring_link_opacity, float, "%5.3f", Default, 1.0) \
  A(10, "particle-spring-geometry", 235, particle_spring_geometry, spring_geometry, nullptr, Default, 2) \
  A(10, "particle-wind-strength-animator", 236, particle_wind_strength_animator, animator, nullptr, Default, 1) \
  A(10, "particle-wind-direction-animator", 237, particle_wind_direction_animator, animator, nullptr, Default, 1) \
  A(10, "particle-global-noise-animator", 238, particle_global_noise_animator, animator, nullptr, Default, 1) \
  A(10, "particle-local-noise-animator", 239, particle_local_noise_animator, animator, nullptr, Default, 1) \
  A(10, "particle-orbit-gravity-animator", 240, particle_orbit_gravity_animator, animator, nullptr, Default, 1) \
  A(10, "particle-emission-jitter-animator", 242, particle_emission_jitter_animator, animator, nullptr, Default, 1) \
  A(10, "particle-spring-stiffness-animator", 241, particle_spring_stiffness_animator, animator, nullptr, Default, 1) \
  A(10, "particle-wind-strength-invert", 243, particle_wind_strength_invert, bool, nullptr, Default, 0) \
  A(10, "particle-wind-direction-invert", 244, particle_wind_direction_invert, bool, nullptr, Default, 0) \
  A(10, "particle-global-noise-invert", 245, particle_global_noise_invert, bool, nullptr, Default, 0) \
  A(10, "particle-local-noise-invert", 246, particle_local_noise_invert, bool, nullptr, Default, 0) \
  A(10, "particle-orbit-gravity-invert", 247, particle_orbit_gravity_invert, bool, nullptr, Default, 0) \
  A(10, "particle-emission-jitter-invert", 249, particle_emission_jitter_invert, bool, nullptr, Default, 0) \
  A(10, "particle-spring-stiffness-invert", 248, particle_spring_stiffness_invert, bool, nullptr, Default, 0) \
  A(11, "pf-identifier", 100, pf_identifier, text, nullptr, Required, 0) \
  A(11, "pf-res-type", 101, pf_res_type, code, nullptr, Required, 0) \
  A(11, "pf-private-data", 102, pf_private_data, hex, nullptr, Required, 0) \
  A(11, "identifier", 103, identifier, text, nullptr, Required, 0) \
  A(11, "res-type", 104, res_type, code, nullptr, Required, 0) \
  A(11, "private-data", 105, private_data, hex, nullptr, Required, 0) \
  A(12, "brush-control-flags", 106, brush_control_flags, brush_control_flags, nullptr, Required, 0) \
  A(12, "brush-control-flags2", 107, brush_control_flags2, brush_control_flags2, nullptr, Required, 0) \
  A(3, "oil-subtractive", 131, oil_subtractive, bool_not_written, nullptr, Default, 0) \
  A(4, "direction", 40, direction, float_not_written, nullptr, Default, 0.0) \
  A(2, "use-feature-map", 185, none, none, nullptr, Nothing, 0) \
  A(2, "min-feature-map", 185, none, none, nullptr, Nothing, 0) \
  A(2, "max-feature-map", 185, none, none, nullptr, Nothing, 0) \
  A(2, "min-feature-rad", 185, none, none, nullptr, Nothing, 0) \
  A(2, "max-feature-rad", 185, none, none, nullptr, Nothing, 0) \
  A(3, "diffuse-direction-accentuation", -1, none, none, nullptr, Nothing, 0) \
  A(8, "bleed-jitter", 185, none, none, nullptr, Nothing, 0) \
  A(8, "resat-jitter", 185, none, none, nullptr, Nothing, 0) \
  A(8, "rank1-jitter", 185, none, none, nullptr, Nothing, 0) \
  A(8, "rank2-jitter", 185, none, none, nullptr, Nothing, 0) \
  A(8, "rank3-jitter", 185, none, none, nullptr, Nothing, 0) \
  A(8, "volume-jitter", 185, none, none, nullptr, Nothing, 0) \
  A(9, "use-flowmap", 185, none, none, nullptr, Nothing, 0) \
  A(9, "flowmap-scale", 185, none, none, nullptr, Nothing, 0) \
  A(9, "flowmap-brightness", 185, none, none, nullptr, Nothing, 0) \
  A(9, "flowmap-contrast", 185, none, none, nullptr, Nothing, 0) \
  A(9, "flowmap-direction", 185, none, none, nullptr, Nothing, 0) \
  A(9, "flowmap-invert", 185, none, none, nullptr, Nothing, 0) \
  A(9, "flowmap-source", 185, none, none, nullptr, Nothing, 0) \
  A(9, "selected-flowmap-id", 185, none, none, nullptr, Nothing, 0) \
  A(13, "brush-hash", 133, none, none, nullptr, Nothing, 0)

const Spec kSpecs[] = {
#define BD_SPEC(group, name, number, member, conv, format, absent, value) \
  {group, name, number, RW_##conv(member), format, Absent::absent, value},
    BRUSH_VARIANT_ATTRIBUTES(BD_SPEC)
#undef BD_SPEC
};
constexpr int kSpecCount = static_cast<int>(sizeof(kSpecs) / sizeof(kSpecs[0]));

// Per group, attribute name to its spec; per number, the spec that fills it.
struct Index {
  std::unordered_map<std::string_view, const Spec*> by_name[kGroupCount];
  const Spec* by_number[kAttributeNumbers] = {};
  Index() {
    for (const Spec& s : kSpecs) {
      by_name[s.group].emplace(s.name, &s);
      if (s.number >= 0 && s.number < kAttributeNumbers && s.read) by_number[s.number] = &s;
    }
  }
};
const Index& index() {
  static const Index instance;
  return instance;
}

// Unknown attribute names leave the code of their group.
constexpr int32_t kUnknownAttributeError[kGroupCount] = {6, 7, 8, 9, 10, 11, 12, 13, 14, 2, 2, 15, 16, 16};

constexpr int16_t kRadius = 10;
constexpr int16_t kFirstClampedTracking = 156;
struct Clamp {
  float low, high;
};
constexpr Clamp kTrackingClamps[] = {{0.0f, 100.0f}, {0.0f, 4.0f}, {0.0f, 1.0f}, {0.01f, 100.0f}};

// The radius of the brush being edited goes through 16.16 so it matches the size controls'
// steps. A radius whose logarithm is not finite is left as read.
void requantise_radius(BD& d) {
  if (&d != BrushSubstitution::instance().getCurrentBrush()) return;
  if (!(d.radius > 0.0f) || !std::isfinite(d.radius)) return;
  pdw_max_radius_log = round_fixed(std::log(d.radius));
  d.radius = static_cast<float>(FixExp(pdw_max_radius_log) * 1.52587890625e-05);
}

}  // namespace

const char* const kGroupNames[kGroupCount] = {
    "format-control-parameters", "brush-type-parameters", "physical-brush-parameters",
    "dab-application-parameters", "stroke-path-parameters", "color-parameters",
    "cloning-parameters", "well-parameters", "realtime-expression-parameters",
    "LBM-watercolor-parameters", "particle-parameters", "plugin-parameters",
    "interface-customization-parameters", "tessary-quenlo"};
const char kRootName[] = "tessary-brush-definition";

const Spec* specs(int& count) {
  count = kSpecCount;
  return kSpecs;
}

const Spec* spec_of_number(int number) {
  if (number < 0 || number >= kAttributeNumbers) return nullptr;
  return index().by_number[number];
}

}  // namespace brush_attributes

using namespace brush_attributes;

bool BrushDefinition::string_to_sub_element_number(const char* name, int16_t& group) {
  for (int g = 0; g < kGroupCount; ++g) {
    if (std::strcmp(name, kGroupNames[g]) == 0) {
      group = static_cast<int16_t>(g);
      return true;
    }
  }
  return false;
}

bool BrushDefinition::string_to_attribute_number(const char* name, int16_t group, int16_t& number) {
  if (group < 0 || group >= kGroupCount) return true;
  const auto& names = index().by_name[group];
  const auto found = names.find(std::string_view(name));
  if (found == names.end()) return error(kUnknownAttributeError[group]), false;
  number = found->second->number;
  return true;
}

bool BrushDefinition::set_attribute(int16_t number, const char* text) {
  if (number == kIgnoredAttribute) return true;
  const Spec* spec = spec_of_number(number);
  if (!spec) return false;
  const bool ok = spec->read(*this, text);
  if (!ok) return false;
  if (number == kRadius) {
    requantise_radius(*this);
  } else if (number >= kFirstClampedTracking && number < kFirstClampedTracking + 4) {
    const Clamp c = kTrackingClamps[number - kFirstClampedTracking];
    float* field = number == 156   ? &brush_tracking_vscale
                   : number == 157 ? &brush_tracking_vpower
                   : number == 158 ? &brush_tracking_pscale
                                   : &brush_tracking_ppower;
    *field = std::fmin(std::fmax(c.low, *field), c.high);
  }
  return true;
}

namespace {

constexpr int kPluginMethodBase = 100;
const char* const kSingleThreadPlugins[] = {
    "ZUB QEM Graphic Print Brush", "ZUB QEM Add Grain Brush", "ZUB QEM Blur Brush",
    "ZUB QEM Comb Brush", "ZUB QEM Relief Brush", "ZUB QEM Sharpen Brush",
    "ZUB QEM Confusion Brush"};

bool is_classic_dab(int32_t dab_type) { return (dab_type >= 0 && dab_type <= 4) || dab_type == 27; }
constexpr uint32_t kPluginBrushFlag = 1u << 8, kPluginFloaterFlag = 1u << 9;

}  // namespace

bool BrushDefinition::get_default_multicore() const {
  switch (dab_type) {
    case 1: case 9: case 10: case 11: case 12: case 13: case 18:
      return false;
    default:
      break;
  }
  if (dab_type >= 5 && dab_type != 27) return true;
  if (pen_type < kPluginMethodBase) return true;
  for (const char* name : kSingleThreadPlugins) {
    const size_t n = std::strlen(name);
    if (identifier.bytes[0] == n && std::memcmp(identifier.bytes + 1, name, n) == 0) return false;
  }
  return true;
}

void BrushDefinition::zero_pcf_plugin_brush() {
  if (is_classic_dab(dab_type) && (pen_control_flags & kPluginBrushFlag)) return;
  std::memset(&identifier, 0, sizeof identifier);
  res_type = 0;
  std::memset(&private_data, 0, sizeof private_data);
}

void BrushDefinition::zero_pcf_plugin_floater() {
  if (is_classic_dab(dab_type) && (pen_control_flags & kPluginFloaterFlag)) return;
  std::memset(&pf_identifier, 0, sizeof pf_identifier);
  pf_res_type = 0;
  std::memset(&pf_private_data, 0, sizeof pf_private_data);
}
