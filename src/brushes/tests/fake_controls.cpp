#include "fake_controls.h"

#include <algorithm>

FakeControls& FakeControls::instance() {
  static FakeControls fake;
  return fake;
}

namespace {
FakeControls& f() { return FakeControls::instance(); }
void add(const std::string& line) { f().log.push_back(line); }
}  // namespace

void FakeControls::install() {
  *this = FakeControls{};
  BrushControlsDoor door;
  door.update_fixed_dispatcher = [](short c, int32_t v, bool flag) {
    add("push " + std::to_string(c) + " " + std::to_string(v) + (flag ? " live" : ""));
  };
  door.update_short_dispatcher = [](short c, short v, bool flag) {
    add("push short " + std::to_string(c) + " " + std::to_string(v) + (flag ? " live" : ""));
  };
  door.update_bool_dispatcher = [](short c, bool v, bool) {
    add("push bool " + std::to_string(c) + " " + (v ? "1" : "0"));
  };
  door.update_void_dispatcher = [](short c, bool) { add("refresh " + std::to_string(c)); };
  door.enable_disable_objects_in_updt_cat = [](short c, bool on, bool) { f().enable_state[c] = on; };
  door.invalidate_brush_ghost = [] { add("ghost"); };
  door.update_brush_ghost = [] { add("ghost size"); };
  door.update_variant_preview = [](bool) { add("variant preview"); };
  door.invalidate_dab_preview = [](bool flag) { add(flag ? "dab preview live" : "dab preview"); };
  door.total_method_update = [] { add("methods"); };
  door.display_brush_caution_icon = [] { add("caution"); };
  door.get_methods_category = [] { return f().methods_category; };
  door.current_tool = [] { return f().tool; };
  door.set_brush_state_opacity = [](int32_t v) { add("state opacity " + std::to_string(v)); };
  door.set_brush_state_grain = [](int32_t v) { add("state grain " + std::to_string(v)); };
  SetBrushControlsDoor(door);
}

bool FakeControls::saw(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }

int FakeControls::state_of(int category) const {
  const auto found = enable_state.find(category);
  return found == enable_state.end() ? -1 : found->second ? 1 : 0;
}
