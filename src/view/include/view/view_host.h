#pragma once
// What the document view needs of the modules above it (tools, selection, navigator, grids,
// auto-painting, colour management, features). Each door answers the least by default; the
// application installs the real services at start-up and tests install fakes.
#include <cstdint>

#include "core/door.h"

class canvas;

namespace Vimbo::Tessary::Document {

class DocEvent;

inline constexpr int kNoTool = -1;

namespace view_host_default {
inline int no_tool() { return kNoTool; }
}  // namespace view_host_default

struct ViewHost {
    // ---- Redrawing ----
    // Marks the selection marquee of the document for redrawing.
    void (*inval_marquee_bits)(canvas* document) = kDoNothing;
    // Redraws the whole picture of the document at once.
    void (*draw_picture)(canvas* document) = kDoNothing;
    // Switches the fast display on or off.
    void (*use_optimized_display)(bool on) = kDoNothing;
    // The navigator hears that the view's frame moved.
    void (*navigator_frame_moved)() = kDoNothing;
    // The zoom control updates the window and the navigator after a gesture.
    void (*update_after_gesture)() = kDoNothing;

    // ---- Document questions (default: none of these) ----
    bool (*has_floating_selection)(canvas* document) = kDoNothing;
    bool (*perspective_grid_shown)() = kDoNothing;
    bool (*perspective_guides_visible)(canvas* document) = kDoNothing;
    // The document's own auto-painting settings become current (true) or take the current ones
    // back (false); nothing without settings of its own.
    void (*auto_painting_activate)(canvas* document, bool active) = kDoNothing;
    // The monitor the document's colour management is set for; -1 when it has none enabled.
    int (*colour_managed_monitor)(canvas* document) = [](canvas*) { return -1; };
    // The primary monitor's index.
    int (*primary_monitor)() = kDoNothing;

    // ---- The current tool (default: none) ----
    int (*current_tool_id)() = view_host_default::no_tool;
    bool (*tool_action_active)() = kDoNothing;
    bool (*brush_tracking)() = kDoNothing;
    // The brush variant samples the clone source's colour; the current method category.
    bool (*brush_clone_sample)() = kDoNothing;
    int (*brush_methods_category)() = kDoNothing;
    bool (*multi_color_loading)() = kDoNothing;
    // The eyedropper picks the colour under the event.
    void (*dropper_pick)(const DocEvent& event, bool multiColour) = kDoNothing;
    void (*hide_brush_ghost)() = kDoNothing;
    // Shows and runs the context menu of the tool (kNoTool without one) for the event.
    void (*show_tool_context_menu)(int toolId, const DocEvent& event) = kDoNothing;

    // ---- Edition features (default: none enabled) ----
    bool (*feature)(const char* name) = kDoNothing;
};

void SetViewHost(const ViewHost& host);
const ViewHost& GetViewHost();

}  // namespace Vimbo::Tessary::Document
