#include "brushes/expression_controllers.h"

#include "brush_script_support.h"
#include "brushes/brush_controls_door.h"
#include "brushes/current_brush.h"
#include "engine/dab_store.h"
#include "scripting/recording.h"

using namespace brush_controls;

namespace {

constexpr int kProjectionDab = 12, kRenderedDab = 13, kImageHoseStroke = 3;

struct ExpressionPopup {
  int8_t BrushDefinition::*code;
  short category, direction_category;
  ExpressionRule rule;
  ExpressionShow show;
  const int32_t* direction_global;
  brush_script::ShortScript script;
};

#define BRUSH_EXPRESSION_ROW(changeproc, valueproc, handler, field, number, keyword, category, direction, rule,   \
                             show, direction_global, label, maximum, control)                                    \
  const ExpressionPopup popup_##handler{&BrushDefinition::field,                                                 \
                                        category,                                                                \
                                        direction,                                                               \
                                        ExpressionRule::rule,                                                    \
                                        ExpressionShow::show,                                                    \
                                        direction_global,                                                        \
                                        {keyword, number, brush_script::ShortForm::Popup, label, nullptr, maximum}};
BRUSH_EXPRESSION_POPUPS(BRUSH_EXPRESSION_ROW)
#undef BRUSH_EXPRESSION_ROW

bool any_rank_on_direction() {
  return bdef.rank1_animator == kExpressionDirection || bdef.rank2_animator == kExpressionDirection ||
         bdef.rank3_animator == kExpressionDirection;
}

// Whether the parameter's direction slider applies after a change to `code`.
bool direction_applies(const ExpressionPopup& p, int code) {
  switch (p.rule) {
    case ExpressionRule::Jitter:
      return bdef.dab_type != kProjectionDab && bdef.dab_type != kRenderedDab && code == kExpressionDirection;
    case ExpressionRule::Rank:
      return bdef.stroke_type == kImageHoseStroke && any_rank_on_direction();
    default:
      return code == kExpressionDirection;
  }
}

// The jitter pop-up sets its direction slider as a settled update; the others as live ones.
bool direction_enable_is_live(const ExpressionPopup& p) { return p.rule != ExpressionRule::Jitter; }

void show_index(const ExpressionPopup& p, int code) {
  push_short(p.category, static_cast<short>(code - 1), p.show == ExpressionShow::Live);
}

// The liquid-ink panel's "brush-expression" list selects the volume controller; its handler
// stores, shows and records the choice only when the selection changes. An index outside the
// list selects nothing, which stores code 0.
void choose_volume_expression(const ExpressionPopup& p, short index) {
  const int selected = index >= 0 && index < kExpressionItems ? index : -1;
  if (selected != bdef.*p.code - 1) {
    const int code = selected + 1;
    bdef.*p.code = static_cast<int8_t>(code);
    show_index(p, code);
    enable_category(p.direction_category, code == kExpressionDirection);
    rec_short_parameter_change(p.script.number, static_cast<short>(code));
  }
  variant_preview();
}

void choose_expression(const ExpressionPopup& p, short index) {
  const int code = index + 1;
  switch (p.rule) {
    case ExpressionRule::Volume:
      choose_volume_expression(p, index);
      return;
    case ExpressionRule::Flow:
      bdef.*p.code = static_cast<int8_t>(code);
      show_index(p, code);
      enable_category(p.direction_category, code == kExpressionDirection, true);
      break;
    case ExpressionRule::Depth:
      bdef.*p.code = static_cast<int8_t>(code);
      enable_category(p.direction_category, code == kExpressionDirection, true);
      break;
    default:
      if (index == bdef.*p.code - 1) return;
      bdef.*p.code = static_cast<int8_t>(code);
      enable_category(p.direction_category, direction_applies(p, code), direction_enable_is_live(p));
      if (p.rule == ExpressionRule::Color) set_standard_store_level_procs();
      rec_short_parameter_change(p.script.number, static_cast<short>(code));
      show_index(p, code);
      variant_preview();
      return;
  }
  rec_short_parameter_change(p.script.number, static_cast<short>(code));
  variant_preview();
}

// Playback stores the low byte of the value as the code and records the value as read.
void play_expression(const ExpressionPopup& p, int16_t value) {
  const int8_t code = static_cast<int8_t>(value & 0xFF);
  bdef.*p.code = code;
  if (p.rule == ExpressionRule::Rank) {
    rec_short_parameter_change(p.script.number, value);
    push_short(p.category, static_cast<short>(code - 1), true);
    return;
  }
  if (p.rule == ExpressionRule::FeatureSize)
    enable_category(p.direction_category, code == kExpressionDirection, true);
  push_short(p.category, static_cast<short>(code - 1), true);
  if (p.direction_global) push_fixed(p.direction_category, *p.direction_global, false);
  rec_short_parameter_change(p.script.number, value);
}

bool expression_handler(const ExpressionPopup& p, script_proc handler, short mode, session_channel* channel,
                        char** text) {
  int16_t value = 0;
  bool play = false;
  const bool ok = brush_script::short_mode(p.script, handler, mode, channel, text, value, play);
  if (play) play_expression(p, value);
  return ok;
}

}  // namespace

#define BRUSH_EXPRESSION_DEFINE(changeproc, valueproc, handler, ...)                      \
  void changeproc(short index) { choose_expression(popup_##handler, index); }             \
  short valueproc() { return static_cast<short>(bdef.*popup_##handler.code - 1); }        \
  bool handler(short mode, session_channel* channel, token_header*, char** text, bool) {  \
    return expression_handler(popup_##handler, handler, mode, channel, text);             \
  }
BRUSH_EXPRESSION_POPUPS(BRUSH_EXPRESSION_DEFINE)
#undef BRUSH_EXPRESSION_DEFINE
