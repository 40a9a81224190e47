#include "brushes/brush_control_names.h"

#include <iterator>

#include "brushes/brush_options.h"
#include "brushes/brush_size.h"
#include "brushes/brush_sliders.h"
#include "brushes/current_brush.h"
#include "brushes/expression_controllers.h"
#include "brushes/parameter_controls.h"

namespace {

struct NamedBrushControl {
  std::string_view name;
  BrushControlProcs procs;
};

BrushControlProcs slider_procs(void (*setter)(int), void (*respond)()) { return {setter, respond, nullptr, nullptr}; }
BrushControlProcs check_box_procs(void (*toggle)(short, bool)) { return {nullptr, nullptr, toggle, nullptr}; }
BrushControlProcs popup_procs(void (*choose)(short)) { return {nullptr, nullptr, nullptr, choose}; }

#define BRUSH_NAMED_SLIDER(prefix, setter, handler, number, keyword, type, global, field, kind, category, second, \
                           label, minimum, maximum, control)                                                      \
  {control, slider_procs(&setter, &prefix##_respond_proc)},
#define BRUSH_NAMED_CHECK_BOX(setter, changeproc, handler, number, keyword, category, field, shows, label, control) \
  {control, check_box_procs(&changeproc)},
#define BRUSH_NAMED_POPUP(changeproc, valueproc, handler, field, number, keyword, category, direction, rule, show, \
                          direction_global, label, maximum, control)                                              \
  {control, popup_procs(&changeproc)},

const NamedBrushControl kNamedBrushControls[] = {
    {"Set Brush Opacity", slider_procs(&set_brush_opacity, &opacity_respond_proc)},
    {"Set Brush Grain", slider_procs(&set_brush_grain, &grain_respond_proc)},
    BRUSH_SLIDERS(BRUSH_NAMED_SLIDER) BRUSH_CHECK_BOXES(BRUSH_NAMED_CHECK_BOX)
    {kFeatureInvertAlias, check_box_procs(&feature_size_invert_changeproc)},
    BRUSH_EXPRESSION_POPUPS(BRUSH_NAMED_POPUP)};

#undef BRUSH_NAMED_SLIDER
#undef BRUSH_NAMED_CHECK_BOX
#undef BRUSH_NAMED_POPUP

}  // namespace

BrushControlProcs brush_control_procs(std::string_view name) {
  for (const NamedBrushControl& control : kNamedBrushControls)
    if (control.name == name) return control.procs;
  return {};
}

bool brush_control_fixed(std::string_view name, int32_t value) {
  const BrushControlProcs procs = brush_control_procs(name);
  if (!procs.set_fixed) return false;
  procs.set_fixed(value);
  procs.respond();
  return true;
}

bool brush_control_bool(std::string_view name, bool on) {
  const BrushControlProcs procs = brush_control_procs(name);
  if (!procs.toggle) return false;
  procs.toggle(0, on);
  return true;
}

bool brush_control_short(std::string_view name, short index) {
  const BrushControlProcs procs = brush_control_procs(name);
  if (!procs.choose) return false;
  procs.choose(index);
  return true;
}
