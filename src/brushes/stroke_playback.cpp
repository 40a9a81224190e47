#include "brushes/stroke_playback.h"

#include "brushes/build_brush.h"
#include "brushes/current_brush.h"
#include "brushes/live_stroke.h"
#include "document/channels.h"
#include "document/items.h"
#include "document/masks.h"
#include "document/undo.h"
#include "engine/dab_store.h"
#include "engine/host_tables.h"
#include "engine/pen_set.h"
#include "host/door_ledger.h"
#include "host/ticks.h"
#include "platform/file_types.h"
#include "platform/kv_string.h"
#include "scripting/playback.h"
#include "scripting/scripting_host.h"

bool plugin_floater_locked = false;

namespace {

StrokePlaybackDoor g_door;

constexpr int kImageHoseStroke = 3;
constexpr int kOilMethod = 30;
constexpr int kFirstWetMethod = 22, kLastWetMethod = 29;
constexpr int kFirstDigitalWetMethod = 41, kLastDigitalWetMethod = 45;
constexpr int kEraserDab = 4, kComputedEllipticDab = 27;
constexpr uint8_t kSelectionMask = 1;

// Alerts of the stroke start: a message and its string, or a message alone.
constexpr short kStrokeMessage = 111;
constexpr short kNoCloneSourceString = 110, kWetOnChannelString = 218, kNotOnWatercolourString = 130;
constexpr short kLiquidInkOnChannelAlert = 625, kNotOnLiquidInkAlert = 627, kDigitalWetOnChannelAlert = 643;
constexpr short kHiddenMaskAlert = 301, kGroupLayerAlert = 219, kNoTargetAlert = 606, kPluginBrushAlert = 588;
constexpr short kNozzleCaution = 222, kNoNozzleString = 136, kNozzleCautionType = 5;
constexpr short kAbortAnswer = 2, kConfirmAnswer = 1;
constexpr short kNoClonesAlertType = 1;

canvas* document() { return canvas::main_buffer; }

bool classic_dab() { return bdef.dab_type < kEraserDab || bdef.dab_type == kComputedEllipticDab; }

bool is_watercolour_brush() {
  if (bdef.is_water_color_brush()) return true;
  if (!classic_dab()) return false;
  const int m = bdef.pen_type;
  return (bdef.stroke_type != kImageHoseStroke && m >= kFirstWetMethod && m <= kLastWetMethod) || m == kOilMethod;
}

bool channel_or_mask_current() {
  const mask_entry* m = document() ? document()->current_mask : nullptr;
  return m && m->type >= 1 && m->type <= 4;
}

cruiser* current_layer() { return document() ? document()->selected_cruiser : nullptr; }
bool current_layer_is(int16_t kind) { return current_layer() && current_layer()->kind == kind; }

bool refuse(short alert) {
  stop_alert(alert);
  return false;
}
bool refuse(short message, short index) {
  stop_alert(message, index, TKVStringUTF8(), 0);
  return false;
}

// Steps of the start that can end it; each answers false after its alert.
bool clone_source_ready(playback_state* state) {
  const bool clones = bdef.is_clone_method() || bdef.clone_sample;
  if (!clones || (glbTessary.clone_source && *glbTessary.clone_source)) return true;
  if (stop_alert(kStrokeMessage, kNoCloneSourceString, TKVStringUTF8(), kNoClonesAlertType) == kAbortAnswer) {
    aborted = 1;
    return false;
  }
  state->stroke_skip = 1;
  return true;
}

bool wet_layer_ready() {
  if (is_watercolour_brush()) {
    if (channel_or_mask_current()) return refuse(kStrokeMessage, kWetOnChannelString);
    if (current_layer_is(kItemWatercolor)) return true;
    const bool oil = classic_dab() && bdef.pen_type == kOilMethod;
    return g_door.new_water_color_layer && g_door.new_water_color_layer(oil);
  }
  if (current_layer_is(kItemWatercolor)) return refuse(kStrokeMessage, kNotOnWatercolourString);
  return true;
}

bool liquid_ink_layer_ready() {
  if (bdef.is_eraser()) return true;
  if (bdef.is_liquid_ink_brush()) {
    if (channel_or_mask_current()) return refuse(kLiquidInkOnChannelAlert);
    if (current_layer_is(kItemLiquidInk)) return true;
    return g_door.new_liquid_ink_layer && g_door.new_liquid_ink_layer();
  }
  if (current_layer_is(kItemLiquidInk)) return refuse(kNotOnLiquidInkAlert);
  return true;
}

bool media_ready() {
  const int m = bdef.pen_type;
  const bool digital_wet = m >= kFirstDigitalWetMethod && m <= kLastDigitalWetMethod;
  if (digital_wet && bdef.stroke_type != kImageHoseStroke && channel_or_mask_current())
    return refuse(kDigitalWetOnChannelAlert);
  mask_entry* mask = document() ? document()->current_mask : nullptr;
  if (mask && !mask_is_visible(mask) && mask->type != kSelectionMask) return refuse(kHiddenMaskAlert);
  return true;
}

bool nozzle_ready() {
  if (bdef.stroke_type != kImageHoseStroke) return true;
  if (g_door.nozzle_loaded && g_door.nozzle_loaded()) return true;
  const short answer = g_door.caution_alert ? g_door.caution_alert(kNozzleCaution, kNoNozzleString, kNozzleCautionType) : 0;
  if (answer != kConfirmAnswer) return false;
  if (g_door.open_nozzle) g_door.open_nozzle();
  return g_door.nozzle_loaded && g_door.nozzle_loaded();
}

bool committed_kind(const cruiser* item) {
  if (!item) return false;
  const auto* l = dynamic_cast<const layer*>(item);
  return item->kind == kItemShape || item->kind == kItemText || (l && l->reference_kind != 0);
}

// A shape, text or reference layer is committed into an image layer first; only an image layer
// is painted.
void commit_paint_target(playback_state* state) {
  cruiser* target = get_drawing_buffer();
  if (!committed_kind(target)) return;
  if (g_door.commit_to_floater) g_door.commit_to_floater(target);
  target = get_drawing_buffer();
  if (!target || target->kind != kItemRaster || committed_kind(target)) state->stroke_skip = 1;
}

bool plugin_target_ready(playback_state* state) {
  cruiser* target = get_drawing_buffer();
  if (target && target->kind == kItemPlugin) {
    if (plugin_floater_locked) {
      if (g_door.pf_lock) g_door.pf_lock(target);
    } else {
      if (g_door.commit_to_floater) g_door.commit_to_floater(target);
      target = get_drawing_buffer();
      if (!target || target->kind != kItemRaster) state->stroke_skip = 1;
    }
  }
  if (!g_door.plugin_brush_is_active || !g_door.plugin_brush_is_active() || !target) return true;
  const bool painted_kind =
      target->kind == kItemRaster || target->kind == kItemWatercolor || target->kind == kItemLiquidInk;
  canvas* doc = main_drawing_buffer ? main_drawing_buffer : document();
  if (painted_kind && doc && doc->current_mask && doc->current_mask->type != 0) return refuse(kPluginBrushAlert);
  return true;
}

// Recorded coordinates into the target: the reference-rectangle mapping when the script set it,
// then the paint layer's origin (the live stroke takes it off again).
void place(const playback_state* state, BrushSavePnt& p) {
  if (state->mapped) {
    int xy[2] = {p.x, p.y};
    xform_fixed_pnt(const_cast<playback_state*>(state), xy);
    p.x = xy[0];
    p.y = xy[1];
  }
  if (main_drawing_picture && main_drawing_buffer && main_drawing_picture != main_drawing_buffer) {
    p.x += main_drawing_picture->origin_h * 65536;
    p.y += main_drawing_picture->origin_v * 65536;
  }
}

bool paint(playback_state* state, BrushSavePnt p) {
  place(state, p);
  if (!state->stroke_first_point) {
    draw_next_point(&p);
    return true;
  }
  if (!test_brush_buffers_allocated()) return refuse(kAlertNoMemory);
  draw_first_point(&p, false, nullptr, 0);
  state->stroke_first_point = 0;
  return true;
}

// While frames are saved during playback, a long stroke moves on to the next frame between its
// points: the frame's undo entry is closed, the frame saved, and the stroke's entry opened anew.
// A skipped stroke has no entry of its own: the frames still advance, but no entry is opened that
// its end would never close.
void advance_frame_inside_stroke(playback_state* state) {
  if (!save_frames_on_playback) return;
  const uint32_t now = static_cast<uint32_t>(TickCount());
  if (now < state->last_frame_ticks + static_cast<uint32_t>(frame_time_delta)) return;
  if (!state->stroke_skip) done_with_undo();
  scripting_host().frame_page_up();
  if (!state->stroke_skip) start_undo_stroke_start();
  if (state->mapped) scripting_host().new_frame_select_all();
  state->last_frame_ticks = static_cast<uint32_t>(TickCount());
}

}  // namespace

void SetStrokePlaybackDoor(const StrokePlaybackDoor& door) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetStrokePlaybackDoor");
    g_door = door;
}
const StrokePlaybackDoor& GetStrokePlaybackDoor() { return g_door; }

bool stroke_start_playback(playback_state* state) {
  if (!state) return false;
  state->stroke_active = 1;
  state->stroke_first_point = 1;
  state->stroke_skip = 0;
  if (g_door.switch_to_substitution) g_door.switch_to_substitution();
  if (pdef_modified()) {
    build_current_dab();
    standard_build_test(true, false);
    if (pdef_modified()) state->stroke_skip = 1;
  }
  if (!clone_source_ready(state) || !wet_layer_ready() || !liquid_ink_layer_ready() || !media_ready() ||
      !nozzle_ready())
    return false;
  if (current_layer_is(kItemGroup)) return refuse(kGroupLayerAlert);
  if (!set_drawing_buffer()) return refuse(kNoTargetAlert);
  commit_paint_target(state);
  set_pen_type();
  return plugin_target_ready(state);
}

bool stroke_points_playback(playback_state* state, const BrushSavePnt* points, int count) {
  if (!state || !points || count < 1) return false;
  if (!state->stroke_skip && !paint(state, points[0])) return false;
  for (int i = 1; i < count; ++i) {
    BrushSavePnt p = points[i];
    place(state, p);
    if (!state->stroke_skip) draw_next_point(&p);
    if (i < count - 1) advance_frame_inside_stroke(state);
  }
  return true;
}

void stroke_end_playback(playback_state* state) {
  if (!state) return;
  state->stroke_active = 0;
  if (!state->stroke_skip) draw_end();
  if (plugin_floater_locked) {
    if (g_door.pf_unlock) g_door.pf_unlock(get_drawing_buffer());
    plugin_floater_locked = false;
  }
}

bool stroke_end_token_playback(playback_state* state) {
  stroke_end_playback(state);
  if (g_door.switch_to_main) g_door.switch_to_main();
  return true;
}
