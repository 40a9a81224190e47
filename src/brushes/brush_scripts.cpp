#include "brushes/brush_scripts.h"

#include "brushes/brush_options.h"
#include "brushes/brush_size.h"
#include "brushes/brush_sliders.h"
#include "brushes/build_brush.h"
#include "brushes/clone_points.h"
#include "brushes/dab_type.h"
#include "brushes/expression_controllers.h"
#include "brushes/parameter_controls.h"
#include "brushes/live_stroke.h"
#include "brushes/stroke_playback.h"
#include "brushes/stroke_tokens.h"
#include "scripting/playback.h"
#include "scripting/registry.h"
#include "scripting/scripting_host.h"

// X(handler): every brush handler, each in the registration slot of its own name.
#define BRUSH_SCRIPT_HANDLERS(X)                                                                  \
  X(proc_conc_slider) X(proc_opacity_slider) X(proc_build) X(proc_dab_type) X(proc_brush_source) \
  X(proc_stroke_type) X(proc_radius_slider) X(proc_max_radius_slider) X(proc_rdelta_slider)       \
  X(proc_min_radius_fraction_slider) X(proc_radius_log_slider) X(proc_stroke_start) X(proc_point)          \
  X(proc_point_6) X(proc_point_9) X(proc_stroke_multipoint) X(proc_stroke_multipoint_6)                 \
  X(proc_stroke_multipoint_9) X(proc_stroke_end) X(proc_clone_click) X(proc_clone_src_add)                 \
  X(proc_clone_dest_add) X(proc_clone_move) X(proc_clone_type) X(proc_obey_source_selection)            \
  X(proc_copy_source_selection) X(proc_4_pt_tiling) X(proc_v7_direction)

void install_brush_script_handlers() {
#define BRUSH_INSTALL(handler) install_script_handler(ScriptHandlerSlot::handler, &handler);
  BRUSH_SCRIPT_HANDLERS(BRUSH_INSTALL)
#define BRUSH_SLIDER_INSTALL(prefix, setter, handler, ...) BRUSH_INSTALL(handler)
  BRUSH_SLIDERS(BRUSH_SLIDER_INSTALL)
#undef BRUSH_SLIDER_INSTALL
#define BRUSH_SHORT_INSTALL(first, second, handler, ...) BRUSH_INSTALL(handler)
  BRUSH_CHECK_BOXES(BRUSH_SHORT_INSTALL)
  BRUSH_EXPRESSION_POPUPS(BRUSH_SHORT_INSTALL)
#undef BRUSH_SHORT_INSTALL
#undef BRUSH_INSTALL
  // Stopping a playback or a recording inside a played stroke ends the stroke; a stroke that
  // goes on into the next movie frame opens its painting undo entry again.
  ScriptingHost host = scripting_host();
  host.stroke_end_playback = [] { stroke_end_playback(global_pbs); };
  host.start_undo_for_painting = [] { start_undo_stroke_start(); };
  SetScriptingHost(host);
}
