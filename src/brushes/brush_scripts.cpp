#include "brushes/brush_scripts.h"

#include "brushes/brush_size.h"
#include "brushes/build_brush.h"
#include "brushes/dab_type.h"
#include "brushes/parameter_controls.h"
#include "brushes/stroke_tokens.h"
#include "scripting/registry.h"

// X(handler): every brush handler, each in the registration slot of its own name.
#define BRUSH_SCRIPT_HANDLERS(X)                                                                  \
  X(proc_conc_slider) X(proc_opacity_slider) X(proc_build) X(proc_dab_type) X(proc_brush_source) \
  X(proc_stroke_type) X(proc_radius_slider) X(proc_max_radius_slider) X(proc_rdelta_slider)       \
  X(proc_min_radius_fraction_slider) X(proc_radius_log_slider) X(proc_stroke_start) X(proc_point)          \
  X(proc_point_6) X(proc_point_9) X(proc_stroke_multipoint) X(proc_stroke_multipoint_6)                 \
  X(proc_stroke_multipoint_9) X(proc_stroke_end)

void install_brush_script_handlers() {
#define BRUSH_INSTALL(handler) install_script_handler(ScriptHandlerSlot::handler, &handler);
  BRUSH_SCRIPT_HANDLERS(BRUSH_INSTALL)
#undef BRUSH_INSTALL
}
