#pragma once
// Playing recorded strokes back: the stroke-start checks and preparations, each recorded point
// mapped into the current document and painted through the live stroke functions
// (draw_first_point, draw_next_point, draw_end), so undo and redraw behave as for a stroke the
// user paints; and the stroke end, also when the user stops the playback inside a stroke.
#include "brushes/brush_substitution.h"
#include "brushes/image_hose_state.h"
#include "engine/brush_records.h"

class cruiser;
struct playback_state;

// Set while a plug-in layer is locked for the played stroke (the plug-in layers set it).
extern bool plugin_floater_locked;

// Stroke start (token 1); false stops the playback.
bool stroke_start_playback(playback_state* state);
// The points of one point or multipoint token, as decoded (unmapped); false stops the playback.
bool stroke_points_playback(playback_state* state, const BrushSavePnt* points, int count);
// Stroke end (token 3): ends the stroke, then switches back to the main brush.
bool stroke_end_token_playback(playback_state* state);
// Ends an open played stroke; nothing without a state. Stopping a playback or a recording
// inside a stroke calls it too.
void stroke_end_playback(playback_state* state);

// What playback needs of parts built later. The brush substitution switches default to the
// real ones; the other defaults do the least: no wet or liquid-ink layer can be made (the
// stroke start then stops with its alert), layers are not committed, the nozzle is the image hose's own,
// plug-in brushes and layers are absent, and the caution question is answered 0 (not
// confirmed).
struct StrokePlaybackDoor {
  void (*switch_to_substitution)() = &switch_to_substitute_brush;
  void (*switch_to_main)() = &switch_to_main_brush;
  // A new watercolour layer near the current one (oil: the oil method's layer); false on failure.
  bool (*new_water_color_layer)(bool oil) = nullptr;
  bool (*new_liquid_ink_layer)() = nullptr;
  // Commits a shape, text or reference layer into an ordinary image layer.
  void (*commit_to_floater)(cruiser* item) = nullptr;
  // The image hose: whether a nozzle is loaded, and the nozzle open dialog.
  bool (*nozzle_loaded)() = &::nozzle_loaded;
  void (*open_nozzle)() = &structured_clone_open;
  // Plug-in layers and brushes.
  void (*pf_lock)(cruiser* item) = nullptr;
  void (*pf_unlock)(cruiser* item) = nullptr;
  bool (*plugin_brush_is_active)() = nullptr;
  // A caution alert of a message and string with an alert type; answers the button.
  short (*caution_alert)(short message, short index, short type) = nullptr;
};
void SetStrokePlaybackDoor(const StrokePlaybackDoor& door);
// The door in place (the brush tool shares its layer and nozzle services).
const StrokePlaybackDoor& GetStrokePlaybackDoor();
