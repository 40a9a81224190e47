#pragma once
// The on/off options of the brush: the option check boxes (continuous time deposition, random
// grain, the rake's spread bristles and soft edge, random clone source) and the invert boxes of
// the expressions. A check box has a setter (shows the state, records nothing), a change
// procedure (the whole commit: field, recorded change, controls, variant preview) and a script
// handler of a short parameter printed as "checked" / "unchecked".
#include <cstdint>

struct session_channel;
struct token_header;

// What a setter and a playback show: the value given (a short) or the new on/off state.
enum class OptionShows : uint8_t { GivenValue, State };

// X(setter, change procedure, handler, parameter, keyword, update category, field (a byte of bdef
//   or a bit of "behavior-flags"), what is shown, editor label (list-24 item or string key),
//   control name)
#define BRUSH_OPTION_CHECK_BOXES(X)                                                                                \
  X(set_continuous_time_deposition, continuous_time_deposition_changeproc,                                         \
    proc_continuous_time_deposition_check_box, 109, "continuous_time_deposition", 112,                             \
    &BrushDefinition::continuous_time_deposition, State, 13, "Toggle Continuous Time Deposition")                  \
  X(set_random_grain, random_grain_changeproc, proc_random_grain_lookup_check_box, 45, "random_grain", 48, 0x4u,   \
    GivenValue, 12, "Toggle Random Brush Stroke Grain")                                                            \
  X(set_bristle_spread, spread_bristles_changeproc, proc_bristle_spread_check_box, 38, "spread_bristles", 284,     \
    &BrushDefinition::pressure_radius, State, 14, "Toggle Spread Bristles")                                        \
  X(set_edge_soften, soften_edge_changeproc, proc_edge_soften_check_box, 39, "edge_soften", 285, 0x20u, State, 13, \
    "Toggle Soften Rake Bristle Edge")                                                                              \
  X(set_random_cloning_check, random_clone_changeproc, proc_random_cloning_check_box, 46, "random_cloning", 99,    \
    0x10u, GivenValue, 66, "Toggle Random Clone Source")

#define BRUSH_INVERT_BOX(X, name, bit, number, category, label, control)                                       \
  X(set_##name##_invert, name##_invert_changeproc, proc_##name##_invert_check_box, number,                     \
    "expression_" #name "_invert", category, bit, State, label, control)
#define BRUSH_INVERT_BOXES(X)                                                                                     \
  BRUSH_INVERT_BOX(X, size, 0x8u, 85, 176, 12, "Toggle Expression Size Invert")                                   \
  BRUSH_INVERT_BOX(X, jitter, 0x80u, 86, 170, 12, "Toggle Expression Jitter Invert")                              \
  BRUSH_INVERT_BOX(X, opacity, 0x100u, 87, 172, 12, "Toggle Expression Opacity Invert")                           \
  BRUSH_INVERT_BOX(X, grain, 0x200u, 88, 168, 12, "Toggle Expression Grain Invert")                               \
  BRUSH_INVERT_BOX(X, color, 0x400u, 89, 160, 12, "Toggle Expression Color Invert")                               \
  BRUSH_INVERT_BOX(X, angle, 0x800u, 90, 156, 12, "Toggle Expression Angle Invert")                               \
  BRUSH_INVERT_BOX(X, resaturation, 0x1000u, 91, 174, 12, "Toggle Expression Resaturation Invert")                \
  BRUSH_INVERT_BOX(X, bleed, 0x2000u, 92, 158, 12, "Toggle Expression Bleed Invert")                              \
  BRUSH_INVERT_BOX(X, feature_size, 0x4000u, 93, 164, "ScriptParams|pn_expr_feature_size_invert",                 \
                   "Toggle Expression Feature Size Invert")                                                       \
  BRUSH_INVERT_BOX(X, flow, 0x8000u, 94, 166, 12, "Toggle Expression Flow Invert")                                \
  BRUSH_INVERT_BOX(X, depth, 0x10000u, 115, 162, 12, "Toggle Expression Depth Invert")                            \
  BRUSH_INVERT_BOX(X, rank_1, 0x20000u, 116, 238, 12, "Toggle Nozzle Rank 1 Invert")                              \
  BRUSH_INVERT_BOX(X, rank_2, 0x40000u, 117, 240, 12, "Toggle Nozzle Rank 2 Invert")                              \
  BRUSH_INVERT_BOX(X, rank_3, 0x80000u, 118, 242, 12, "Toggle Nozzle Rank 3 Invert")                              \
  BRUSH_INVERT_BOX(X, volume, 0x100000u, 136, 178, 12, "Toggle Expression Volume Invert")

#define BRUSH_CHECK_BOXES(X) BRUSH_OPTION_CHECK_BOXES(X) BRUSH_INVERT_BOXES(X)

#define BRUSH_CHECK_BOX_DECLARE(setter, changeproc, handler, ...) \
  void setter(short value);                                       \
  void changeproc(short unused, bool on);                         \
  bool handler(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
BRUSH_CHECK_BOXES(BRUSH_CHECK_BOX_DECLARE)
#undef BRUSH_CHECK_BOX_DECLARE

// The second name under which the feature-size invert box is reached.
inline constexpr const char* kFeatureInvertAlias = "Toggle Expression Feature Invert";
