#pragma once
// The expression pop-ups: which input of the stroke drives a brush parameter dab by dab. A
// pop-up stores its controller code (item index + 1) in a byte of bdef, enables the parameter's
// direction slider when the controller is Direction (code 3), and records the code as a short
// parameter. Each pop-up has a change procedure (given the item index), a value procedure (the
// index shown) and a script handler. The invert boxes beside them are in brush_options.h.
#include <cstdint>

struct session_channel;
struct token_header;

// Controller codes of the expression fields.
enum ExpressionCode : int8_t {
  kExpressionNone = 1, kExpressionVelocity, kExpressionDirection, kExpressionPressure, kExpressionWheel,
  kExpressionTilt, kExpressionBearing, kExpressionRotation, kExpressionClone, kExpressionRandom,
  kExpressionSequential,
};
inline constexpr short kExpressionItems = 11;

// How a pop-up's change differs from the common one.
enum class ExpressionRule : uint8_t {
  Common,       // the direction slider follows Direction
  Color,        // Common, and the stroke-level procedures are chosen again
  Jitter,       // no direction slider for projection and rendered dabs
  FeatureSize,  // Common; playback also enables the direction slider
  Rank,         // the direction slider needs an image hose with a rank on Direction
  Flow,         // a repeated index runs again
  Depth,        // a repeated index runs again; the pop-up is not shown again
  Volume,       // chosen through the liquid-ink panel's list
};
// Whether a change shows the new index as a live (dragging) update.
enum class ExpressionShow : uint8_t { Settled, Live };

// X(change procedure, value procedure, handler, code field, parameter, keyword, expression
//   category, direction category, rule, show, direction global shown on playback (or 0), editor
//   label (list-24 item), highest code in the editor, control name)
#define BRUSH_EXPRESSION_POPUPS(X)                                                                                  \
  X(radius_changeproc, radius_valueproc, proc_radius_popup, radius_animator, 19, "expression_palette_radius", 175, \
    37, Common, Settled, &global_direction_size, 526, 10, "Set Expression Size")                                    \
  X(jitter_changeproc, jitter_valueproc, proc_jitter_popup, jitter_animator, 20, "expression_palette_jitter", 169, \
    33, Jitter, Live, nullptr, 527, 10, "Set Expression Jitter")                                                    \
  X(grain_animator_changeproc, grain_valueproc, proc_opacity_popup, grain_animator, 21,                            \
    "expression_palette_penetration", 167, 32, Common, Settled, &global_direction_grain, 528, 10,                  \
    "Set Expression Grain")                                                                                         \
  X(opacity_animator_changeproc, opacity_animator_valueproc, proc_opacity_animator_popup, opacity_animator, 22,    \
    "expression_palette_concentration", 171, 34, Common, Settled, &global_direction_opacity, 529, 10,              \
    "Set Expression Opacity")                                                                                       \
  X(graduation_changeproc, graduation_valueproc, proc_graduation_popup, graduation_animator, 23,                   \
    "expression_palette_color", 159, 28, Color, Live, nullptr, 530, 10, "Set Expression Color")                    \
  X(expr_angle_changeproc, expr_angle_valueproc, proc_angle_popup, angle_animator, 24, "expression_palette_angle", \
    155, 26, Common, Live, nullptr, 531, 10, "Set Expression Angle")                                                \
  X(expr_resat_changeproc, expr_resat_valueproc, proc_resat_popup, resat_animator, 47,                             \
    "expression_palette_resaturation", 173, 36, Common, Settled, nullptr, 532, 10, "Set Expression Resaturation")  \
  X(expr_bleed_changeproc, expr_bleed_valueproc, proc_bleed_popup, bleed_animator, 48, "expression_palette_bleed", \
    157, 27, Common, Settled, nullptr, 533, 10, "Set Expression Bleed")                                             \
  X(feature_size_changeproc, feature_size_valueproc, proc_feature_size_popup, feature_size_animator, 82,           \
    "expression_palette_feature_size", 163, 30, FeatureSize, Live, nullptr, 534, 10, "Set Expression Feature Size") \
  X(flow_changeproc, flow_valueproc, proc_flow_popup, flow_animator, 83, "expression_palette_flow", 165, 31, Flow, \
    Live, &global_direction_flow, 535, 10, "Set Expression Flow")                                                   \
  X(rank1_changeproc, rank1_valueproc, proc_rank1_popup, rank1_animator, 52, "rank_1", 237, 35, Rank, Settled,     \
    nullptr, 536, 11, "Set Nozzle Rank 1")                                                                          \
  X(rank2_changeproc, rank2_valueproc, proc_rank2_popup, rank2_animator, 53, "rank_2", 239, 35, Rank, Settled,     \
    nullptr, 537, 11, "Set Nozzle Rank 2")                                                                          \
  X(rank3_changeproc, rank3_valueproc, proc_rank3_popup, rank3_animator, 54, "rank_3", 241, 35, Rank, Settled,     \
    nullptr, 538, 11, "Set Nozzle Rank 3")                                                                          \
  X(expr_depth_changeproc, expr_depth_valueproc, proc_expr_depth_popup, depth_animator, 114,                       \
    "expression_palette_depth", 161, 29, Depth, Settled, nullptr, 539, 10, "Set Expression Depth")                 \
  X(expr_volume_changeproc, volume_valueproc, proc_volume_popup, volume_animator, 135, "expression_palette_volume", \
    177, 38, Volume, Settled, nullptr, 540, 10, "Set Expression Volume")

#define BRUSH_EXPRESSION_DECLARE(changeproc, valueproc, handler, ...) \
  void changeproc(short index);                                       \
  short valueproc();                                                  \
  bool handler(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
BRUSH_EXPRESSION_POPUPS(BRUSH_EXPRESSION_DECLARE)
#undef BRUSH_EXPRESSION_DECLARE
