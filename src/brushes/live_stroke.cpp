#include "brushes/live_stroke.h"

#include <algorithm>
#include <cstddef>

#include "brushes/brush_controls_door.h"
#include "brushes/clone_points.h"
#include "brushes/current_brush.h"
#include "brushes/image_hose_state.h"
#include "brushes/stroke_tokens.h"
#include "brushes/temporary_stroke_layer.h"
#include "document/document_host.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/masks.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "engine/clone_mapping.h"
#include "engine/host_tables.h"
#include "engine/image_hose.h"
#include "engine/paint_well.h"
#include "engine/pixel_well.h"
#include "engine/stroke.h"
#include "host/door_ledger.h"
#include "host/ticks.h"

// main_drawing_picture and main_drawing_buffer belong to the document model, which forgets a
// picture that goes away.
mask_entry* main_drawing_mask = nullptr;
bool main_drawing_undo = false;
bool show_brush_caution_icon = false;
bool plugin_floater_base_draw = false;

Rect stroke_extents{0, 0, 0, 0}, draw_extents{0, 0, 0, 0}, global_extents{0, 0, 0, 0};
bool stroke_extents_virgin = true, draw_extents_virgin = true, global_extents_virgin = true;
uint32_t draw_extents_timestamp = 0;
bool draw_in_output_point = false;

bool stroke_aborted = false;
int16_t stroke_modifiers = 0;

namespace {

// ---- The engine's stroke entries ----

constexpr int kImageHoseStroke = 3;
constexpr int16_t kOptionKey = 0x800;

// What the engine is handed with every point. Saved-stroke replays (their offsets and colour)
// are not kept yet: strokes are painted as recorded, in the document's mirrored copies.
StrokeParams g_stroke_params;

// Image-hose strokes are handed over only while a nozzle is loaded.
bool hose_without_nozzle() { return bdef.stroke_type == kImageHoseStroke && !nozzle_loaded(); }

bool option_key() { return (stroke_modifiers & kOptionKey) != 0; }

void prepare_stroke_params() {
  g_stroke_params = StrokeParams{};
  g_stroke_params.color = glbTessary.BSR ? glbTessary.BSR->cur_color : 0;
  g_stroke_params.direction = glbTessary.stroke_direc;
}

// The mirror lines of the document painted into (none without a document).
struct MirrorLines {
  int n = 0;
  double* angles = nullptr;
  double base = 0.0;
  double* centre = nullptr;
};
MirrorLines mirror_lines() {
  canvas* doc = main_drawing_buffer;
  if (!doc || doc->mirror_count <= 0) return {};
  return {std::min(doc->mirror_count, canvas::kMaxMirrorLines), doc->mirror_angles, doc->mirror_base_angle,
          doc->mirror_center};
}

void engine_first_point(BrushSavePnt* point) {
  if (hose_without_nozzle()) return;
  prepare_stroke_params();
  if (glbTessary.last_dab_color)
    *glbTessary.last_dab_color = well_init(point, g_stroke_params.color, bdef.clone_sample, false);
  const Point start{static_cast<int16_t>(point->y >> 16), static_cast<int16_t>(point->x >> 16)};
  if (use_pixel_well()) pixel_well_init(start, 0, 0);
  if (use_pixel_well_depth()) pixel_well_depth_init(start, 0, 0);
  const MirrorLines m = mirror_lines();
  BrushEngine_brush_first_point(point, g_stroke_params, structured_clone_params(), option_key(), m.n, m.angles, m.base, m.centre);
}

void engine_next_point(BrushSavePnt* point) {
  if (hose_without_nozzle()) return;
  const MirrorLines m = mirror_lines();
  BrushEngine_brush_next_point(point, g_stroke_params, structured_clone_params(), option_key(), m.n, m.angles, m.base, m.centre);
}

void engine_draw_end() { BrushEngine_brush_draw_end(mirror_lines().n); }

LiveStrokeDoor g_door;

constexpr uint8_t kMaskDocumentChannel = 2, kMaskLayerChannel = 3, kMaskLayerMask = 4;
constexpr uint32_t kTemporaryStrokeLayer = 0x10000;
constexpr uint16_t kDrawDepth = 2;
constexpr short kGel = 1;
constexpr short kPaintOperation = 1;
constexpr int kMultiStroke = 1;
constexpr int kRubberStampTool = 27;
constexpr int kComputedEllipticDabType = 27;
constexpr int kWatercolourDabFirst = 19, kWatercolourDabLast = 23;
constexpr int kSelectionSlack = 10;
constexpr short kSelectionCautionAlert = 222, kSelectionCautionMessage = 29;
constexpr short kUndoFailedAlert = 249;
constexpr int kFlushTicks = 1;  // a timed flush waits until more than this many ticks passed

bool paints_channel_or_mask(const mask_entry* m) {
  return m && (m->type == kMaskDocumentChannel || m->type == kMaskLayerChannel || m->type == kMaskLayerMask);
}

picture* as_picture(cruiser* item) { return dynamic_cast<picture*>(item); }

bool paints_document() { return main_drawing_picture == main_drawing_buffer; }

// Origin of the drawing picture in the document (none when the document itself is painted).
int origin_h() { return main_drawing_picture && !paints_document() ? main_drawing_picture->origin_h : 0; }
int origin_v() { return main_drawing_picture && !paints_document() ? main_drawing_picture->origin_v : 0; }

void unite(Rect& into, bool& virgin, const Rect& r) {
  if (virgin) {
    into = r;
    virgin = false;
    return;
  }
  into.top = std::min(into.top, r.top);
  into.left = std::min(into.left, r.left);
  into.bottom = std::max(into.bottom, r.bottom);
  into.right = std::max(into.right, r.right);
}

// The first stroke on a layer: drop what floats on it, and a subtractive brush turns a fresh
// layer's composite method to Gel.
void prepare_layer(canvas* doc, cruiser* item) {
  picture* layer_picture = as_picture(item);
  if (!layer_picture) return;
  GetDocumentHost().drop_floater_on_layer(doc, layer_picture, false);
  if (layer_picture->floater_flag && !(item->flags & kTemporaryStrokeLayer) && brush_is_subtractive()) {
    layer_picture->composite_method = kGel;
  }
}

// A brush that draws depth needs the depth database of its target, shown.
void prepare_depth(canvas* doc) {
  if (!(bdef.z_drawing_mask & kDrawDepth) || !main_drawing_picture) return;
  if (g_door.create_impasto) g_door.create_impasto(doc);
  if (!main_drawing_picture->dd.get()) GetLayerHost().create_impasto_db(main_drawing_picture);
  if (!doc->impasto_on && g_door.toggle_impasto) g_door.toggle_impasto(doc);
  if (!paints_document() && main_drawing_picture->depth_method == 0) main_drawing_picture->depth_method = 1;
}

void choose_channel_target(canvas* doc, mask_entry* m) {
  main_drawing_mask = m;
  main_drawing_buffer = doc;
  cruiser* current = doc->selected_cruiser;
  picture* target = doc;
  if (m->type != kMaskDocumentChannel && current) {
    target = as_picture(current);
    const bool masked_non_raster =
        current->kind == kItemGroup || current->kind == kItemShape || current->kind == kItemText;
    if (m->type == kMaskLayerMask && masked_non_raster) target = current->mask_cache;
  }
  main_drawing_picture = target ? target : doc;
}

// The layer's bounds grow to cover what was painted, up to the layer's size.
void grow_bounds(picture* p) {
  Rect local{static_cast<int16_t>(p->bounds.top - p->origin_v), static_cast<int16_t>(p->bounds.left - p->origin_h),
             static_cast<int16_t>(p->bounds.bottom - p->origin_v), static_cast<int16_t>(p->bounds.right - p->origin_h)};
  bool empty = local.bottom <= local.top || local.right <= local.left;
  unite(local, empty, draw_extents);
  local.top = std::max<int16_t>(local.top, 0);
  local.left = std::max<int16_t>(local.left, 0);
  local.bottom = std::min<int16_t>(local.bottom, p->height);
  local.right = std::min<int16_t>(local.right, p->width);
  p->bounds = Rect{static_cast<int16_t>(local.top + p->origin_v), static_cast<int16_t>(local.left + p->origin_h),
                   static_cast<int16_t>(local.bottom + p->origin_v), static_cast<int16_t>(local.right + p->origin_h)};
  if (auto* l = dynamic_cast<layer*>(p)) l->bounds_stale() = 1;
}

void flush(bool timed) {
  picture* p = main_drawing_picture;
  canvas* doc = main_drawing_buffer;
  if (!p || !doc) return;
  if (!paints_document()) {
    if ((p->kind == kItemWatercolor || p->kind == kItemLiquidInk) && g_door.flush_wet_layer)
      g_door.flush_wet_layer(p, draw_extents, timed);
    grow_bounds(p);
  }
  const Rect area{static_cast<int16_t>(draw_extents.top + origin_v()), static_cast<int16_t>(draw_extents.left + origin_h()),
                  static_cast<int16_t>(draw_extents.bottom + origin_v()),
                  static_cast<int16_t>(draw_extents.right + origin_h())};
  GetDocumentHost().inval_back(doc, paints_document() ? nullptr : p, &area, false, true, nullptr);
  if (g_door.draw_picture) g_door.draw_picture(doc, area);
  unite(global_extents, global_extents_virgin, draw_extents);
  draw_extents_virgin = true;
  draw_extents_timestamp = static_cast<uint32_t>(TickCount());
}

void apply_digital_wet() {
  if (g_door.apply_digital_wet && main_drawing_picture) g_door.apply_digital_wet(main_drawing_picture, global_extents);
}

void to_picture_coordinates(BrushSavePnt* point) {
  point->x -= origin_h() * 65536;
  point->y -= origin_v() * 65536;
}

// The clone source as found on entry, written back on every exit.
class CloneSourceSaver {
 public:
  CloneSourceSaver() : saved_(glbTessary.clone_source ? *glbTessary.clone_source : nullptr) {}
  ~CloneSourceSaver() {
    if (glbTessary.clone_source) *glbTessary.clone_source = saved_;
  }
  CloneSourceSaver(const CloneSourceSaver&) = delete;
  CloneSourceSaver& operator=(const CloneSourceSaver&) = delete;

 private:
  picture* saved_;
};

// The rubber stamp clones from the document itself while its stroke runs.
void stamp_clones_from_document() {
  if (brush_controls::current_tool() == kRubberStampTool && glbTessary.clone_source)
    *glbTessary.clone_source = canvas::main_buffer;
}

bool clone_source_missing() {
  return bdef.clone_sample && (!glbTessary.clone_source || !*glbTessary.clone_source);
}

bool clone_crosshair() { return g_door.clone_crosshair && g_door.clone_crosshair(); }

// Dab types whose clone methods sample the source at the dab itself.
bool samples_at_dab() {
  const int d = bdef.dab_type;
  return bdef.is_clone_method() && ((d >= 0 && d <= 3) || d == kComputedEllipticDabType);
}

// Keeps the clone marker on the source pixel that the point samples (point in drawing-picture
// coordinates).
void keep_clone_marker_in_step(const BrushSavePnt& point) {
  canvas* doc = canvas::main_buffer;
  if (!doc || !clone_crosshair() || (glbTessary.replaying_stroke && *glbTessary.replaying_stroke)) return;
  if (samples_at_dab() && (bdef.behavior_flags & kBehaviorRandomCloneLookup)) return;
  if (!bdef.clone_sample && !samples_at_dab() && brush_controls::current_tool() != kRubberStampTool) return;
  Point pixel{static_cast<int16_t>(((point.y + 32768) >> 16) + origin_v()),
              static_cast<int16_t>(((point.x + 32768) >> 16) + origin_h())};
  if (canvas* ref = doc->clone_reference; ref && clone_image_cloning_on()) {
    update_clone_marker(static_cast<short>(pixel.h - (doc->width - ref->width) / 2),
                        static_cast<short>(pixel.v - (doc->height - ref->height) / 2), false);
    return;
  }
  Point source{0, 0};
  map_clone_point(&pixel, &source);
  update_clone_marker(source.h, source.v, source.h == pixel.h && source.v == pixel.v);
}

void reset_extents() {
  draw_extents_virgin = global_extents_virgin = stroke_extents_virgin = true;
  draw_extents_timestamp = static_cast<uint32_t>(TickCount());
  stroke_aborted = false;
}

bool outside_grown(const Rect& stroke, Rect bounds) {
  bounds.top -= kSelectionSlack;
  bounds.left -= kSelectionSlack;
  bounds.bottom += kSelectionSlack;
  bounds.right += kSelectionSlack;
  return stroke.bottom <= bounds.top || stroke.top >= bounds.bottom || stroke.right <= bounds.left ||
         stroke.left >= bounds.right;
}

// A stroke confined to a selection that left no mark is worth a word, once, at its end.
void selection_caution() {
  picture* p = main_drawing_picture;
  if (!g_door.confined_to_selection || !g_door.confined_to_selection(p)) return;
  if (brush_controls::full_playback()) return;
  if (!g_door.selection_caution_enabled || !g_door.selection_caution_enabled()) return;
  if (bdef.pen_type >= 34 && bdef.pen_type <= 39) return;
  Rect bounds{0, 0, 0, 0};
  const bool has_paths = g_door.selection_bounds && g_door.selection_bounds(p, bounds);
  if (stroke_extents_virgin) return;
  if ((!has_paths || outside_grown(stroke_extents, bounds)) && g_door.caution_alert)
    g_door.caution_alert(kSelectionCautionAlert, kSelectionCautionMessage);
}

bool preserve_transparency() { return g_door.preserve_transparency && g_door.preserve_transparency(); }

}  // namespace

void SetLiveStrokeDoor(const LiveStrokeDoor& door) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetLiveStrokeDoor");
    g_door = door;
}
const LiveStrokeDoor& GetLiveStrokeDoor() { return g_door; }

bool set_drawing_buffer() {
  canvas* doc = canvas::main_buffer;
  if (!doc) return false;
  mask_entry* m = doc->current_mask;
  cruiser* current = doc->selected_cruiser;
  if (paints_channel_or_mask(m)) {
    choose_channel_target(doc, m);
  } else if (!current) {
    main_drawing_picture = doc;
    main_drawing_mask = m;
    main_drawing_buffer = doc;
  } else if (current->flags & CRUISER_LOCKED) {
    main_drawing_picture = as_picture(current);
    main_drawing_mask = m;
    return false;
  } else {
    main_drawing_picture = as_picture(current) ? as_picture(current) : doc;
    main_drawing_mask = m;
    if (current->kind != kItemPlugin) {
      prepare_layer(doc, current);
      main_drawing_mask = doc->current_mask;
    }
    main_drawing_buffer = doc;
  }
  prepare_depth(doc);
  // A layer takes paint into its transparency unless that is preserved; the document has none.
  if (glbTessary.BSR) glbTessary.BSR->alter_transparency = !paints_document() && !preserve_transparency();
  if (glbTessary.pick_up_underlying_color) *glbTessary.pick_up_underlying_color = 0;
  return true;
}

cruiser* get_drawing_buffer() {
  canvas* doc = canvas::main_buffer;
  if (!doc) return nullptr;
  const mask_entry* m = doc->current_mask;
  cruiser* current = doc->selected_cruiser;
  if (m && m->type == kMaskDocumentChannel) return doc;
  if (m && m->type == kMaskLayerChannel) return current ? current : doc;
  if (m && m->type == kMaskLayerMask && current) {
    const bool masked_non_raster =
        current->kind == kItemGroup || current->kind == kItemShape || current->kind == kItemText;
    return masked_non_raster && current->mask_cache ? current->mask_cache : current;
  }
  return current ? current : doc;
}

void clear_drawing_buffer() {
  main_drawing_picture = nullptr;
  main_drawing_buffer = nullptr;
  main_drawing_mask = nullptr;
}

bool IsLayerLocked() {
  canvas* doc = canvas::main_buffer;
  if (!doc) return true;
  if (paints_channel_or_mask(doc->current_mask)) return false;
  return doc->selected_cruiser && (doc->selected_cruiser->flags & CRUISER_LOCKED);
}

void display_brush_caution_icon() {
  const bool old = show_brush_caution_icon;
  bool shown = false;
  canvas* doc = canvas::main_buffer;
  picture* current = doc ? as_picture(doc->selected_cruiser) : nullptr;
  if (doc && !paints_channel_or_mask(doc->current_mask) && current && current->kind == kItemRaster &&
      !preserve_transparency() && brush_controls::current_tool() == 1) {
    setup_brush_buildup_cover_flags();
    if (!current->floater_flag)
      shown = (layer_needs_lerp && current->composite_method != 0) || (layer_needs_gel && current->composite_method != kGel);
  }
  show_brush_caution_icon = shown;
  if (shown != old && g_door.update_caution_controls) g_door.update_caution_controls();
}

void output_point_update(Rect* dab, short, bool force) {
  if (!dab) return;
  const bool wet = bdef.wet || (bdef.dab_type >= kWatercolourDabFirst && bdef.dab_type <= kWatercolourDabLast);
  if (wet && main_drawing_picture && main_drawing_picture->kind == kItemWatercolor && g_door.unite_wet_area)
    g_door.unite_wet_area(main_drawing_picture, *dab);
  unite(stroke_extents, stroke_extents_virgin, *dab);
  unite(draw_extents, draw_extents_virgin, *dab);
  if (!draw_in_output_point) return;
  if (!force && static_cast<uint32_t>(TickCount()) <= draw_extents_timestamp + kFlushTicks) return;
  flush(true);
}

void finish_batch_draw() {
  if (!draw_extents_virgin) flush(false);
  apply_digital_wet();
}

void start_undo_for_painting(short operation) {
  canvas* doc = main_drawing_buffer;
  if (!doc || !main_drawing_picture) return;
  const bool mask = paints_channel_or_mask(main_drawing_mask);
  if (paints_document()) {
    main_drawing_undo = init_undo(doc, mask, operation, nullptr);
  } else {
    main_drawing_undo = init_floating_undo(doc, dynamic_cast<layer*>(main_drawing_picture), mask, operation, nullptr, true);
  }
}

void start_undo_stroke_start() { start_undo_for_painting(kPaintOperation); }

void draw_first_point(BrushSavePnt* point, bool, picture*, short) {
  CloneSourceSaver saver;
  stamp_clones_from_document();
  if (!point) return;
  mTemporalBuddy.InitBuddy();  // a brush with stroke attributes paints a temporary layer
  if (!set_drawing_buffer()) return;
  to_picture_coordinates(point);
  rec_stroke_start();
  rec_point(point);
  if (bdef.stroke_type == kMultiStroke) {  // Multi copies are painted by the saved-stroke replay
    if (!clone_source_missing() && clone_crosshair()) init_clone_marker();
    return;
  }
  draw_in_output_point = true;
  if (clone_source_missing()) return;
  if (clone_crosshair()) init_clone_marker();
  if (glbTessary.replaying_stroke) *glbTessary.replaying_stroke = false;
  reset_extents();
  (g_door.brush_first_point ? g_door.brush_first_point : engine_first_point)(point);
}

void draw_next_point(BrushSavePnt* point) {
  CloneSourceSaver saver;
  stamp_clones_from_document();
  if (!point || !main_drawing_buffer) return;
  to_picture_coordinates(point);
  rec_point(point);
  keep_clone_marker_in_step(*point);
  if (bdef.stroke_type == kMultiStroke || stroke_aborted) return;
  if (g_door.check_for_user_cancel && g_door.check_for_user_cancel()) {
    stroke_aborted = true;
    return;
  }
  (g_door.brush_next_point ? g_door.brush_next_point : engine_next_point)(point);
}

void draw_end() {
  if (!main_drawing_picture) return;
  CloneSourceSaver saver;
  stamp_clones_from_document();
  rec_stroke_end();
  if (clone_crosshair()) remove_clone_marker();
  if (bdef.stroke_type != kMultiStroke) {
    (g_door.brush_draw_end ? g_door.brush_draw_end : engine_draw_end)();
    if (!draw_extents_virgin) flush(false);
    apply_digital_wet();
    selection_caution();
  }
  global_extents_virgin = true;
  if (undo_errors_in_operation > 0) GetDocumentHost().stop_alert(kUndoFailedAlert);
  done_with_undo();
  mTemporalBuddy.FinalizeBuddy();
}

void attach_stroke_host(TessaryGlobalContext& context, TessaryGlobalFunctions& functions) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("attach_stroke_host");
    context.main_drawing_picture = &main_drawing_picture;
    context.main_drawing_buffer = &main_drawing_buffer;
    context.main_drawing_mask = &main_drawing_mask;
    context.main_drawing_undo = &main_drawing_undo;
    context.main_buffer =
        &canvas::main_buffer; // the current document, whose mask entry the method choice reads
    context.draw_extents_timestamp = &draw_extents_timestamp;
    functions.set_drawing_buffer = &set_drawing_buffer;
    functions.start_undo_stroke_start = &start_undo_stroke_start;
    functions.finish_batch_draw = &finish_batch_draw;
    functions.output_point_update = &output_point_update;
}
