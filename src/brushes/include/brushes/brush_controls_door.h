#pragma once
// What the brush parameter controls reach in parts of the program built later: the update
// dispatch of the palette controls (pushes to numbered update categories and their enable
// states), the brush ghost and the previews, the method lists, the caution indicator, the
// current tool and the engine's brush state. Every slot defaults to doing the least its caller
// needs (nothing, or "no" for a question); tests install fakes through SetBrushControlsDoor.
#include <cstdint>

struct BrushControlsDoor {
  // Show a value on every control of an update category (flag true from change procedures).
  void (*update_fixed_dispatcher)(short category, int32_t value, bool flag) = nullptr;
  void (*update_short_dispatcher)(short category, short value, bool flag) = nullptr;
  void (*update_bool_dispatcher)(short category, bool value, bool flag) = nullptr;
  // Has every control of a category refresh itself.
  void (*update_void_dispatcher)(short category, bool flag) = nullptr;
  void (*enable_disable_objects_in_updt_cat)(short category, bool enable, bool flag) = nullptr;
  void (*enable_disable_bristle_controls)(bool enable, bool flag) = nullptr;
  void (*enable_disable_rake_controls)(bool enable, bool flag) = nullptr;
  void (*enable_disable_wet_controls)(bool enable, bool flag) = nullptr;
  void (*invalidate_brush_ghost)() = nullptr;
  void (*update_brush_ghost)() = nullptr;
  void (*update_variant_preview)(bool force) = nullptr;
  void (*invalidate_dab_preview)(bool flag) = nullptr;
  void (*total_method_update)() = nullptr;
  void (*display_brush_caution_icon)() = nullptr;
  void (*update_plugin_brushes)() = nullptr;
  // The name of the current plug-in brush as a counted string of 256 bytes; false (the
  // default) when there is none.
  bool (*plugin_brush_name)(unsigned char* counted) = nullptr;
  void (*update_transform)() = nullptr;
  // The methods category of the current method (2 is the erasers); default 0.
  int (*get_methods_category)() = nullptr;
  // Whether the engine's pixel well is in use; default no.
  bool (*use_pixel_well)() = nullptr;
  // The current tool's number (1 is the brush tool); default 1.
  int (*current_tool)() = nullptr;
  // Whether the playing script is played back in full; default no.
  bool (*is_full_playback)() = nullptr;
  // The engine's brush state takes a committed opacity or grain (16.16).
  void (*set_brush_state_opacity)(int32_t value) = nullptr;
  void (*set_brush_state_grain)(int32_t value) = nullptr;
};
void SetBrushControlsDoor(const BrushControlsDoor& door);
const BrushControlsDoor& brush_controls_door();

// The door's operations with their defaults.
namespace brush_controls {
void push_fixed(short category, int32_t value, bool flag);
void push_short(short category, short value, bool flag);
void push_bool(short category, bool value, bool flag);
void refresh_category(short category);
void enable_category(short category, bool enable, bool flag = false);
void invalidate_ghost();
void update_ghost();
void variant_preview();
void dab_preview(bool flag);
void method_update();
void caution_icon();
int methods_category();
int current_tool();
bool full_playback();
}  // namespace brush_controls
