#pragma once
// The slider families of the brush beyond opacity, grain and size: the dab's squeeze and
// angles, bristles, spacing and placement, clone randomness, the rake, the direction angles of
// the expressions, feature size, damping, cubic in-betweens, boost and the deformable bristles.
// Each family keeps its 16.16 global, its field of bdef and the controls of its update
// categories in step, and records, prints, parses and plays its script parameter. Every family
// is one row of the tables below; the tables expand into the named operations, the control
// names and the behaviour, so a family is never written twice.
#include <cstdint>

#include "brushes/parameter_controls.h"

// How a family's roles refresh the program (see brush_sliders.cpp for the steps of each).
enum class SliderKind : uint8_t {
  Squeeze,     // the dab transform while dragging; rebuild on release
  Angle,       // the transform and ghost while dragging; rebuild on release
  AngleRange,  // the transform when set; rebuild on release
  Bristle,     // setting commits at once (records); rebuild and ghost on release
  ScaleSize,   // setting commits at once (records); rebuild on release
  Plain,       // shown and recorded, nothing rebuilt
  Mapped,      // Plain, and a mapped playback scales the value
  Placement,   // Plain, and the stroke-level procedures are chosen again
  WholeClone,  // a 16-bit field; an unchanged whole number changes nothing
  Whole,       // a 16-bit field shown as a whole number in 16.16
  Count,       // a 16-bit count shown as a plain number; also the engine's in-between count
  Feature,     // the rendered brush objects are set up again
  MinFeature,  // Plain without the variant preview
  Deformable,  // deformable-bristle brush objects are set up again; release records only
};

inline constexpr int32_t kFixedHundredth = 655;  // 1/100 in 16.16, rounded
inline constexpr int32_t kFixedTenth = 6554;     // 1/10 in 16.16, rounded

// X(prefix, setter, handler, parameter, keyword, text type, global, field, kind, category,
//   second category or 0, editor label (list-24 item or string key), minimum, maximum, control name)
// The change procedure, respond procedure and stuffer are prefix_changeproc,
// prefix_respond_proc and prefix_stuffer.
#define BRUSH_SHAPE_SLIDERS(X)                                                                                     \
  X(squeeze, set_thinness, proc_thinness_slider, 31, "thinness_slider", kSliderPercent, global_thinness, thinness, \
    Squeeze, 11, 0, 54, kFixedHundredth, 65536, "Set Brush Angle Squeeze")                                        \
  X(angle, set_base_angle, proc_base_angle_slider, 28, "base_angle_slider", kSliderDegrees, global_base_angle,     \
    base_angle, Angle, 9, 0, 55, 0, 411776, "Set Brush Angle")                                                     \
  X(angle_range, set_delta_angle, proc_delta_angle_slider, 29, "delta_angle_slider", kSliderDegrees,               \
    global_delta_angle, delta_angle, AngleRange, 10, 0, 56, 0, 205888, "Set Brush Angle Range")                    \
  X(angle_delta, set_min_angle, proc_min_angle_slider, 30, "angle_delta_slider", kSliderDegrees, global_min_angle, \
    min_angle, AngleRange, 12, 0, 57, 0, 205888, "Set Brush Angle Step")                                           \
  X(clumpiness, set_clumpiness, proc_clumpiness_slider, 60, "clumpiness_slider", kSliderPercent, global_rand_rad,  \
    rand_rad, Bristle, 5, 0, 58, 0, 65536, "Set Bristle Clumpiness")                                               \
  X(thickness, set_thickness, proc_thickness_slider, 59, "thickness_slider", kSliderPercent, global_factor,        \
    factor, Bristle, 8, 0, 59, 0, 65536, "Set Bristle Thickness")                                                  \
  X(hair_scale, set_hair_scale, proc_hair_scale_slider, 61, "hair_scale_slider", kSliderDecimal,                   \
    global_speckle_scale, speckle_scale, Bristle, 6, 0, 60, 65536, 655360, "Set Bristle Hair Scale")               \
  X(scale_size, set_scale_size, proc_scale_size_slider, 62, "scale_size_slider", kSliderPercent,                   \
    global_scale_size, scale_size, ScaleSize, 7, 0, 61, 0, 65536, "Set Bristle Scale Size")                        \
  X(spacing_size, set_advance, proc_advance_slider, 9, "advance_slider", kSliderDecimal, global_advance, advance,  \
    Plain, 153, 0, 18, kFixedHundredth, 131072, "Set Dab Spacing Size")                                            \
  X(min_spacing, set_min_advance, proc_min_advance_slider, 10, "min_advance_slider", kSliderDecimal,               \
    global_min_advance, min_advance, Mapped, 152, 0, 19, kFixedTenth, 1310720, "Set Dab Min Spacing")              \
  X(placement, set_jitter, proc_jitter_slider, 8, "jitter_slider", kSliderDecimal, global_jitter, jitter,          \
    Placement, 151, 0, 20, 0, 262144, "Set Dab Placement Randomness")                                              \
  X(clone_loc, set_cja, proc_cja_slider, 14, "clone_jitter_amount_slider", kSliderDecimal, global_cja,             \
    clone_jitter_amount, WholeClone, 97, 0, 21, 0, 3276800, "Set Clone Location Randomness")                       \
  X(clone_time, set_cjtt, proc_cjtt_slider, 15, "clone_jitter_time_slider", kSliderDecimal, global_cjtt,           \
    clone_jitter_time_threshold, WholeClone, 100, 0, 22, 0, 983040, "Set Clone Time Randomness")                   \
  X(contact_angle, set_contact_angle, proc_contact_angle_slider, 41, "contact_slider", kSliderDegrees,             \
    global_contact_angle, contact_angle, Plain, 283, 0, 23, 0, 205888, "Set Rake Contact Angle")                   \
  X(bristle_scale, set_bristle_scale, proc_bristle_scale_slider, 42, "bristle_scale_slider", kSliderPercent,       \
    global_bristle_scale, bristle_scale, Plain, 282, 0, 24, 0, 1638400, "Set Rake Brush Scale")                    \
  X(turn, set_turn, proc_turn_slider, 43, "turn_angle_slider", kSliderPercent, global_turn, turn, Plain, 286, 0,   \
    25, 0, 131072, "Set Rake Turn Amount")                                                                         \
  X(njitter, set_njitter, proc_njitter_slider, 11, "n_njitter_slider", kSliderDecimal, global_njitter, njitter,    \
    Whole, 230, 281, 26, 131072, 1966080, "Set Bristle Number")

// The direction angles, in the order of their fields; the older combined direction value
// plays into each of them in this order.
#define BRUSH_DIRECTION_SLIDER(X, name, title, number, category)                                               \
  X(direction_##name, set_direction_##name, proc_direction_##name##_slider, number,                            \
    "direction_" #name "_slider", kSliderDegrees, global_direction_##name, direction_##name, Plain, category, 0, \
    "ScriptParams|pn_direction_" #name "_slider", 0, 411776, "Set Direction " #title)
#define BRUSH_DIRECTION_SLIDERS(X)                                                                               \
  BRUSH_DIRECTION_SLIDER(X, angle, Angle, 152, 26)                                                                      \
  BRUSH_DIRECTION_SLIDER(X, bleed, Bleed, 153, 27)                                                                      \
  X(direction_color, set_direction_color, proc_direction_color_slider, 154, "direction_color_slider",            \
    kSliderPercent, global_direction_color, direction_color, Plain, 28, 0, 27, 0, 65536, "Set Direction Color") \
  BRUSH_DIRECTION_SLIDER(X, depth, Depth, 155, 29)                                                                      \
  BRUSH_DIRECTION_SLIDER(X, feature, Feature, 156, 30)                                                                    \
  BRUSH_DIRECTION_SLIDER(X, flow, Flow, 157, 31)                                                                       \
  BRUSH_DIRECTION_SLIDER(X, grain, Grain, 158, 32)                                                                      \
  BRUSH_DIRECTION_SLIDER(X, jitter, Jitter, 159, 33)                                                                     \
  BRUSH_DIRECTION_SLIDER(X, opacity, Opacity, 160, 34)                                                                    \
  BRUSH_DIRECTION_SLIDER(X, rank, Rank, 161, 35)                                                                       \
  BRUSH_DIRECTION_SLIDER(X, resaturation, Resaturation, 162, 36)                                                               \
  BRUSH_DIRECTION_SLIDER(X, size, Size, 163, 37)                                                                       \
  BRUSH_DIRECTION_SLIDER(X, volume, Volume, 164, 38)

#define BRUSH_DEFORMABLE_SLIDER(X, name, title, field, number, category, type)                               \
  X(name, set_##name, proc_##name##_slider, number, #name "_slider", type, global_##name, field, Deformable, \
    category, 0, "ScriptParams|pn_" #name "_slider", kFixedHundredth, 65536, "Set Brush DM " #title)
#define BRUSH_FEATURE_SLIDERS(X)                                                                                   \
  X(feature_size, set_feature_size, proc_feature_size_slider, 103, "feature_size_slider", kSliderDecimal,          \
    global_feature_size, feature_size, Feature, 44, 74, "ScriptParams|pn_feature_size_slider", 0, 1310720,         \
    "Set Feature Size")                                                                                            \
  X(damping, set_damping, proc_damping_slider, 104, "damping_slider", kSliderPercent, global_damping, damping,     \
    Plain, 21, 0, 27, 0, 65536, "Set Damping")                                                                     \
  X(ncubicintermediates, set_ncubicintermediates, proc_ncubicintermediates_slider, 111, "n_multi_slider",          \
    kSliderDecimal, global_ncubicintermediates, ncubicintermediates, Count, 231, 0,                                \
    "ScriptParams|pn_ncubicintermediates_slider", 131072, 1966080, "Set N Cubic Intermediates")                    \
  X(min_feature_size, set_min_feature_size, proc_min_feature_size_slider, 134, "min_feature_size_slider",          \
    kSliderPercent, global_min_feature_size, min_feature_size, MinFeature, 54, 0, 488, 0, 65536,                   \
    "Set Brush Min Feature Size")                                                                                  \
  X(boost, set_boost, proc_boost_slider, 175, "boost_slider", kSliderPercent, global_boost, boost, Plain, 14, 0,   \
    "ScriptParams|pn_boost_slider", 0, 65536, "Set Boost")                                                         \
  BRUSH_DEFORMABLE_SLIDER(X, fanness, Fanness, dm_fanness, 180, 434, kSliderPercent)                                        \
  BRUSH_DEFORMABLE_SLIDER(X, roundness, Roundness, dm_roundness, 181, 435, kSliderPercent)                                    \
  BRUSH_DEFORMABLE_SLIDER(X, profile, Profile, dm_profile, 182, 436, kSliderPercent)                                        \
  BRUSH_DEFORMABLE_SLIDER(X, length, Length, dm_length, 183, 437, kSliderDecimal)                                          \
  BRUSH_DEFORMABLE_SLIDER(X, rigidity, Rigidity, dm_rigidity, 184, 438, kSliderPercent)                                      \
  BRUSH_DEFORMABLE_SLIDER(X, friction, Friction, dm_friction, 185, 439, kSliderPercent)                                      \
  BRUSH_DEFORMABLE_SLIDER(X, height_min, Height Min, dm_height_min, 186, 440, kSliderPercent)

#define BRUSH_SLIDERS(X) BRUSH_SHAPE_SLIDERS(X) BRUSH_DIRECTION_SLIDERS(X) BRUSH_FEATURE_SLIDERS(X)

#define BRUSH_SLIDER_DECLARE(prefix, setter, handler, ...)                                                     \
  void setter(int value);                                                                                      \
  void prefix##_changeproc();                                                                                  \
  void prefix##_respond_proc();                                                                                \
  int32_t* prefix##_stuffer(slider* control);                                                                  \
  bool handler(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
BRUSH_SLIDERS(BRUSH_SLIDER_DECLARE)
#undef BRUSH_SLIDER_DECLARE

// The older combined direction value (parameter 110): played into all thirteen direction angles.
bool proc_v7_direction(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
inline constexpr short kCombinedDirectionParameter = 110;
