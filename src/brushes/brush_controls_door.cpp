#include "brushes/brush_controls_door.h"
#include "host/door_ledger.h"

namespace {
BrushControlsDoor g_door;
}

void SetBrushControlsDoor(const BrushControlsDoor& door) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetBrushControlsDoor");
    g_door = door;
}
const BrushControlsDoor& brush_controls_door() { return g_door; }

namespace brush_controls {

constexpr int kBrushTool = 1;

void push_fixed(short category, int32_t value, bool flag) {
  if (g_door.update_fixed_dispatcher) g_door.update_fixed_dispatcher(category, value, flag);
}
void push_short(short category, short value, bool flag) {
  if (g_door.update_short_dispatcher) g_door.update_short_dispatcher(category, value, flag);
}
void push_bool(short category, bool value, bool flag) {
  if (g_door.update_bool_dispatcher) g_door.update_bool_dispatcher(category, value, flag);
}
void refresh_category(short category) {
  if (g_door.update_void_dispatcher) g_door.update_void_dispatcher(category, false);
}
void enable_category(short category, bool enable, bool flag) {
  if (g_door.enable_disable_objects_in_updt_cat) g_door.enable_disable_objects_in_updt_cat(category, enable, flag);
}
void invalidate_ghost() {
  if (g_door.invalidate_brush_ghost) g_door.invalidate_brush_ghost();
}
void update_ghost() {
  if (g_door.update_brush_ghost) g_door.update_brush_ghost();
}
void variant_preview() {
  if (g_door.update_variant_preview) g_door.update_variant_preview(false);
}
void dab_preview(bool flag) {
  if (g_door.invalidate_dab_preview) g_door.invalidate_dab_preview(flag);
}
void method_update() {
  if (g_door.total_method_update) g_door.total_method_update();
}
void caution_icon() {
  if (g_door.display_brush_caution_icon) g_door.display_brush_caution_icon();
}
int methods_category() { return g_door.get_methods_category ? g_door.get_methods_category() : 0; }
int current_tool() { return g_door.current_tool ? g_door.current_tool() : kBrushTool; }
bool full_playback() { return g_door.is_full_playback && g_door.is_full_playback(); }

}  // namespace brush_controls
