#pragma once
// What the tools and the event entry points need of the modules above them (stroke tracking, the
// eyedropper, selection paths, rulers, palettes, script playback, key commands, the framework's
// cursor service). Each door does the least by default; the application installs the real
// services at start-up and tests install fakes.
#include <cstdint>

#include "core/door.h"

class canvas;

namespace Vimbo::Tessary::Document {
class DocEvent;
class EditArea;
}  // namespace Vimbo::Tessary::Document

namespace Vimbo::Tessary::Tools {

struct KeyEvent;

inline constexpr int kNoHotSpot = -1;

namespace tools_host_default {
inline int no_hot_spot(const Document::DocEvent&) { return kNoHotSpot; }
inline int paint_cursor_type() { return 0; }
// Whether the brush tool is tracking a stroke.
bool brush_tracking();
// The window system's keyboard state map.
bool key_is_down(uint16_t keyCode);
// The dropper tool's own pick.
bool droppering();
void dropper_down(const Document::DocEvent& event, bool multiColour, bool picking);
void dropper_move(const Document::DocEvent& event, bool multiColour);
void dropper_up(const Document::DocEvent& event, bool multiColour);
}  // namespace tools_host_default

struct ToolsHost {
    // ---- Display ----
    void (*use_optimized_display)(bool on) = kDoNothing;
    bool (*optimized_display_locked)() = kDoNothing;
    void (*unlock_optimized_display)() = kDoNothing;
    void (*block_thumbnail_updates)() = kDoNothing;
    void (*update_thumbnail_ui)() = kDoNothing;
    void (*refresh_underpainting)() = kDoNothing;

    // ---- Strokes and the eyedropper ----
    bool (*brush_tracking)() = tools_host_default::brush_tracking;
    bool (*droppering)() = tools_host_default::droppering;
    void (*dropper_down)(const Document::DocEvent& event, bool multiColour, bool picking) = tools_host_default::dropper_down;
    void (*dropper_move)(const Document::DocEvent& event, bool multiColour) = tools_host_default::dropper_move;
    void (*dropper_up)(const Document::DocEvent& event, bool multiColour) = tools_host_default::dropper_up;
    bool (*use_multi_color_loading)() = kDoNothing;
    void (*add_recent_brush)() = kDoNothing;

    // ---- Selection paths and layer handles ----
    bool (*frisket_adjusting)() = kDoNothing;
    void (*frisket_adjust_move)(const Document::DocEvent& event) = kDoNothing;
    // Ends a path-point drag (and clears the dragging state).
    void (*frisket_adjust_end)(Document::EditArea* area) = kDoNothing;
    // The selection-path hot spot or selected-layer handle under the event (kNoHotSpot: none).
    int (*path_hot_spot)(const Document::DocEvent& event) = tools_host_default::no_hot_spot;
    int (*layer_handle)(const Document::DocEvent& event) = tools_host_default::no_hot_spot;
    // The space-bar and other system-wide replacements (0: none).
    int (*system_wide_replacement)(const Document::DocEvent& event) = kDoNothing;

    // ---- Rulers, palettes, menus ----
    bool (*rulers_shown)(canvas* document) = kDoNothing;
    void (*ruler_hit)(const Document::DocEvent& event) = kDoNothing;
    void (*menu_update)() = kDoNothing;
    void (*info_mouse_point)(int x, int y) = kDoNothing;
    void (*navigator_xy)(int y, int x) = kDoNothing;
    void (*update_void_dispatcher)(int category, bool now) = kDoNothing;

    // ---- Keys ----
    // The open semi-modal dialog's share of document events (false: not taken, or none open).
    bool (*semi_modal_open)() = kDoNothing;
    bool (*semi_modal_mouse_down)(const Document::DocEvent& event) = kDoNothing;
    bool (*semi_modal_mouse_up)(const Document::DocEvent& event) = kDoNothing;
    bool (*semi_modal_mouse_move)(const Document::DocEvent& event) = kDoNothing;
    bool (*semi_modal_key_down)(const Document::DocEvent& event, int keyCode) = kDoNothing;
    bool (*semi_modal_key_up)(const Document::DocEvent& event, int keyCode) = kDoNothing;
    bool (*full_playback)() = kDoNothing;
    void (*script_stop)() = kDoNothing;
    void (*update_private_scrap)() = kDoNothing;
    bool (*feature)(const char* name) = kDoNothing;
    void (*edit_key)(KeyEvent& key, unsigned short extra) = kDoNothing;
    // Whether a classic virtual key is held (the keyboard state map).
    bool (*key_is_down)(uint16_t keyCode) = tools_host_default::key_is_down;
    // The current layer of the document is a selected text layer; a menu is being tracked.
    bool (*text_layer_selected)(canvas* document) = kDoNothing;
    bool (*menu_tracking)() = kDoNothing;

    // ---- The framework's cursor service ----
    bool (*framework_loaded)() = kDoNothing;
    void (*show_cursor_id)(int id) = kDoNothing;
    void (*show_cursor)(bool show) = kDoNothing;
    void (*transform_cursor)(int id, unsigned* value, float angle) = kDoNothing;
    // Preferences of the painting cursor: the single-pixel value (read and reset), the enhanced
    // brush ghost, the cursor type.
    int (*single_pixel_cursor)() = kDoNothing;
    void (*set_single_pixel_cursor)(int value) = kDoNothing;
    bool (*enhanced_brush_ghost)() = kDoNothing;
    int (*paint_cursor_type)() = tools_host_default::paint_cursor_type;
};

void SetToolsHost(const ToolsHost& host);
const ToolsHost& GetToolsHost();

}  // namespace Vimbo::Tessary::Tools
