#pragma once
// A live stroke from the brush tool to the pixels: the drawing target (which picture and mask the
// engine writes into), the redraw extents that bring painted dabs to the screen at most every
// other tick, and draw_first_point, draw_next_point and draw_end, which record every point and
// hand it to the engine. The engine reaches these through its host table (set_drawing_buffer,
// start_undo_stroke_start, finish_batch_draw, output_point_update).
#include <cstdint>

#include "core/rect.h"
#include "engine/brush_records.h"

class canvas;
class picture;
class cruiser;
struct mask_entry;
struct TessaryGlobalContext;
struct TessaryGlobalFunctions;

// ---- Drawing target ----
extern picture* main_drawing_picture;  // the document model owns these two
extern canvas* main_drawing_buffer;
extern mask_entry* main_drawing_mask;
extern bool main_drawing_undo;
extern bool show_brush_caution_icon;
extern bool plugin_floater_base_draw;

bool set_drawing_buffer();
cruiser* get_drawing_buffer();
void clear_drawing_buffer();
bool IsLayerLocked();
void display_brush_caution_icon();

// ---- Redraw extents ----
extern Rect stroke_extents, draw_extents, global_extents;
extern bool stroke_extents_virgin, draw_extents_virgin, global_extents_virgin;
extern uint32_t draw_extents_timestamp;
extern bool draw_in_output_point;

void output_point_update(Rect* dab, short copy, bool force);
void finish_batch_draw();

// ---- Live stroke ----
extern bool stroke_aborted;
extern int16_t stroke_modifiers;

void start_undo_for_painting(short operation);
void start_undo_stroke_start();
void draw_first_point(BrushSavePnt* point, bool unused = false, picture* unused_picture = nullptr, short unused_short = 0);
void draw_next_point(BrushSavePnt* point);
void draw_end();

// Fills the context slots of the drawing target and the redraw timestamp, and host entries 48,
// 57, 74 and 75.
void attach_stroke_host(TessaryGlobalContext& context, TessaryGlobalFunctions& functions);

// What a stroke needs of parts built later. Defaults do the least: wet layers have no wet area,
// nothing is redrawn, options are off, no alert is shown.
struct LiveStrokeDoor {
  // The engine's stroke entries; unset, the points go to the brush engine's stroke pipeline
  // (image-hose strokes paint nothing while no nozzle is loaded).
  void (*brush_first_point)(BrushSavePnt* point) = nullptr;
  void (*brush_next_point)(BrushSavePnt* point) = nullptr;
  void (*brush_draw_end)() = nullptr;
  // Watercolour and liquid-ink layers: unite a dab into the wet area; run the flush steps of the
  // layer (a suspension step, rendering), uniting what changed into `extents`.
  void (*unite_wet_area)(picture* layer, const Rect& dab) = nullptr;
  void (*flush_wet_layer)(picture* layer, Rect& extents, bool timed) = nullptr;
  // The view: redraw an area of the document now.
  void (*draw_picture)(canvas* document, const Rect& area) = nullptr;
  // Digital-wet effects over the stroke's area.
  void (*apply_digital_wet)(picture* target, const Rect& area) = nullptr;
  // Caution alert with a message number (the selection caution is 222 with message 29).
  void (*caution_alert)(short alert, short message) = nullptr;
  // The selection-caution preference (off by default) and "Preserve Transparency".
  bool (*selection_caution_enabled)() = nullptr;
  bool (*preserve_transparency)() = nullptr;
  // Whether a picture's painting is confined to its selection (drawing mode 2), and its
  // selection's bounds in picture coordinates (false: no selection paths rendered).
  bool (*confined_to_selection)(picture* target) = nullptr;
  bool (*selection_bounds)(picture* target, Rect& bounds) = nullptr;
  // The user pressed the cancel keys during the stroke.
  bool (*check_for_user_cancel)() = nullptr;
  // Impasto: make the document's depth state, and show depth (the view's toggle).
  void (*create_impasto)(canvas* document) = nullptr;
  void (*toggle_impasto)(canvas* document) = nullptr;
  // Updates the caution icon's controls (category 19).
  void (*update_caution_controls)() = nullptr;
  // The clone-crosshair preference: show where a cloning stroke samples its source (off).
  bool (*clone_crosshair)() = nullptr;
};
void SetLiveStrokeDoor(const LiveStrokeDoor& door);
// The door in place, so a subsystem can fill its own entries and keep the others'.
const LiveStrokeDoor& GetLiveStrokeDoor();
