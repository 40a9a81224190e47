#include "brushes/dab_profile.h"

#include "brush_script_support.h"
#include "brushes/brush_controls_door.h"
#include "brushes/build_brush.h"
#include "brushes/current_brush.h"
#include "scripting/recording.h"

using namespace brush_controls;

namespace {

constexpr int kFirstOilTip = 8;
constexpr int kSinglePixelDab = 1, kDigitalOilDab = 26;

bool uses_oil_tips(const BrushDefinition& b) {
  return b.is_deformable_brush() || b.dab_type == 24 || b.dab_type == 25 || b.dab_type == kDigitalOilDab;
}

// The classic tip a deformable or digital-oil brush holds in "oil-profile".
short classic_tip_of_oil_profile() {
  return static_cast<short>(bdef.oil_profile < kFirstOilTip ? bdef.oil_profile - 1 : kNoTipShown);
}

// Both controls show the tip, in the order of the control that changed it.
enum class TipOrder : uint8_t { ClassicFirst, OilFirst };
void show_tips(TipOrder order) {
  if (order == TipOrder::OilFirst) push_short(kOilBrushTipCategory, get_oil_profile_value(), false);
  push_short(kBrushTipCategory, get_profile_value(), false);
  if (order == TipOrder::ClassicFirst) push_short(kOilBrushTipCategory, get_oil_profile_value(), false);
}

void finish_tip_change(TipOrder order) {
  dab_preview(false);
  invalidate_ghost();
  show_tips(order);
  standard_build_test(true, false);
  if (bdef.is_deformable_brush()) set_up_stroke_copies();
  variant_preview();
}

bool tip_handler(const brush_script::ShortScript& script, script_proc handler, TipOrder order, short mode,
                 session_channel* channel, char** text) {
  return brush_script::handle_script(script, handler, mode, channel, text, [&](int16_t value) {
    if (order == TipOrder::ClassicFirst) {
      bdef.profile = bdef.oil_profile = value;
      dab_preview(false);
      show_tips(order);
    } else {
      bdef.oil_profile = value;
      show_tips(order);
      dab_preview(false);
    }
    standard_build_test(true, false);
    rec_short_parameter_change(script.number, value);
  });
}

}  // namespace

short get_profile_value() {
  if (bdef.is_deformable_brush()) return classic_tip_of_oil_profile();
  if (bdef.dab_type == kSinglePixelDab || bdef.is_computed_bristle_brush()) return kNoTipShown;
  if (bdef.dab_type == kDigitalOilDab) return classic_tip_of_oil_profile();
  return static_cast<short>(bdef.profile - 1);
}

short get_oil_profile_value() {
  if (!uses_oil_tips(bdef) || bdef.oil_profile < kFirstOilTip) return kNoTipShown;
  return static_cast<short>(bdef.oil_profile - kFirstOilTip);
}

void external_set_profile(short value) {
  if (get_profile_value() == value) return;
  bdef.profile = bdef.oil_profile = value + 1;
  rec_short_parameter_change(kBrushTipParameter, static_cast<short>(value + 1));
  finish_tip_change(TipOrder::ClassicFirst);
}

void external_set_oil_profile(short value) {
  if (get_oil_profile_value() == value) return;
  bdef.oil_profile = value + kFirstOilTip;
  rec_short_parameter_change(kOilBrushTipParameter, static_cast<short>(value + kFirstOilTip));
  finish_tip_change(TipOrder::OilFirst);
}

bool proc_tip(short mode, session_channel* channel, token_header*, char** text, bool) {
  static const brush_script::ShortScript script{
      "brush_tip", kBrushTipParameter, brush_script::ShortForm::Popup, 0, "ScriptParams|pn_tip", 6, 0};
  return tip_handler(script, proc_tip, TipOrder::ClassicFirst, mode, channel, text);
}

bool proc_oil_tip(short mode, session_channel* channel, token_header*, char** text, bool) {
  static const brush_script::ShortScript script{
      "oil_brush_tip", kOilBrushTipParameter, brush_script::ShortForm::Popup, 0, "ScriptParams|pn_oil_tip", 11, 8};
  return tip_handler(script, proc_oil_tip, TipOrder::OilFirst, mode, channel, text);
}
