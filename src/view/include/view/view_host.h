#pragma once
// What the document view needs of the modules above it (tools, selection, navigator, grids,
// auto-painting, colour management, features). Each door answers the least by default; the
// application installs the real services at start-up and tests install fakes.
#include <cstdint>
#include <string>

#include "core/door.h"
#include "core/rect.h"
#include "view/view_tree.h"

class canvas;

namespace Vimbo::Neutral {
class QNDrawingContext;
}

namespace Vimbo::Tessary::Document {

class DocEvent;
class EditArea;
class ScrollBar;

// The frame sizes of document windows, set at start-up.
struct WindowStructure {
    int16_t top = 0, left = 0, right = 0, bottom = 0, horizontalEdge = 0;
};

inline constexpr int kNoTool = -1;

// A line from p0 to p1 (16.16 picture points, x then y) in a 0x00RRGGBB colour and a 16.16 width.
using GridLineProc = void (*)(void* context, int* p0, int* p1, unsigned colour, int width);

namespace view_host_default {
inline int no_tool() { return kNoTool; }
inline bool yes() { return true; }
inline bool yes_for(int) { return true; }
// Without a message box the prompt answers "save", so nothing is ever discarded unasked.
inline short save_answer(const std::wstring&, int) { return 1; }
inline ::Rect working_area(bool) { return ::Rect{0, 0, 1080, 1920}; }
inline WindowStructure no_structure() { return {}; }
// Asks the tile manager to free resident tiles for the span buffer.
bool make_room(uint64_t bytes);
void inval_marquee_bits(canvas* document);
// The grid and symmetry planes drawn into a span (view/grid_lines.h).
void render_grid(EditArea* area, uint32_t* pixels, const ::Rect& spanRect);
}  // namespace view_host_default

struct ViewHost {
    // ---- Redrawing ----
    // Marks the selection marquee of the document for redrawing (its outline bitmap is rebuilt
    // at the next draw).
    void (*inval_marquee_bits)(canvas* document) = view_host_default::inval_marquee_bits;
    // Redraws the whole picture of the document at once.
    void (*draw_picture)(canvas* document) = kDoNothing;
    // Switches the fast display on or off.
    void (*use_optimized_display)(bool on) = kDoNothing;
    // The navigator hears that the view's frame moved.
    void (*navigator_frame_moved)() = kDoNothing;
    // The zoom control updates the window and the navigator after a gesture on the area.
    void (*update_after_gesture)(EditArea* area) = kDoNothing;

    // ---- Document questions (default: none of these) ----
    bool (*rulers_shown)(canvas* document) = kDoNothing;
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

    // ---- Document windows ----
    // The window-system factories (null: the neutral classes).
    EditArea* (*create_edit_area)(const View::Rect& frame, canvas& document, DocWindow* window) = nullptr;
    ScrollBar* (*create_scroll_bar)(const View::Rect& frame) = nullptr;
    bool (*show_scroll_bars_preference)() = view_host_default::yes;
    // The largest working area (or, legacy, edit-window) rectangle; the window frame sizes.
    ::Rect (*max_window_rect)(bool legacy) = view_host_default::working_area;
    WindowStructure (*window_structure)() = view_host_default::no_structure;
    void (*send_framework_message)(const char* message) = kDoNothing;
    void (*make_buffer_active)(canvas* document) = kDoNothing;
    void (*erase_ghost)(EditArea* area) = kDoNothing;
    void (*menu_update)() = kDoNothing;
    // The open documents, front first (default: none).
    canvas* (*first_open_document)() = kDoNothing;
    canvas* (*next_open_document)(canvas* document) = kDoNothing;
    // Takes the document out of the open documents and disposes of it (default: nothing).
    void (*close_document)(canvas* document) = kDoNothing;
    // The message box: text and button style; the answer (default: 1, save).
    short (*message_box)(const std::wstring& text, int style) = view_host_default::save_answer;
    // Saves the document in place; false when it failed (default: no file code, fails).
    bool (*write_file)(canvas* document) = kDoNothing;
    void (*add_recent_document)(canvas* document) = kDoNothing;
    void (*close_recent_document)(canvas* document) = kDoNothing;
    // Closing: the tool selector accepts a state change; pending underpainting; a full script
    // playback; the movie's frame; the panels after the last window; the script record.
    bool (*accept_state_change)(int code) = view_host_default::yes_for;
    void (*apply_underpainting)() = kDoNothing;
    bool (*full_playback)() = kDoNothing;
    void (*save_current_frame)(canvas* document) = kDoNothing;
    void (*end_frame_access)(canvas* document) = kDoNothing;
    void (*redo_windows_menu)() = kDoNothing;
    void (*refresh_panels_after_last_window)() = kDoNothing;
    void (*record_close)(bool notCurrent, const std::string& name) = kDoNothing;
    void (*tool_reset_action)() = kDoNothing;
    void (*clear_drawing_buffer)() = kDoNothing;

    // ---- Drawing the view span by span ----
    // Frees memory for the shared span buffer; false when it cannot.
    bool (*make_room)(uint64_t bytes) = view_host_default::make_room;
    // The "high-quality-display" data source (false while the optimised display runs).
    bool (*high_quality_display)() = view_host_default::yes;
    // Auto-painting or underpainting is playing (no grid or guide lines are drawn then).
    bool (*auto_painting)() = kDoNothing;
    // Plug-in layers recompute their pixels in a picture rectangle before it is drawn.
    void (*update_plugin_layers)(canvas* document, const ::Rect& pictureRect) = kDoNothing;
    // Grid, guide and symmetry lines, and the text-layer selection, drawn into a finished span.
    void (*render_grid)(EditArea* area, uint32_t* pixels, const ::Rect& spanRect) = view_host_default::render_grid;
    // The document's layout and golden-ratio grids and its perspective guides, each drawn through
    // `proc` when the document shows them (default: none).
    void (*draw_layout_grid)(const EditArea& area, void* context, GridLineProc proc) = kDoNothing;
    void (*draw_golden_grid)(const EditArea& area, void* context, GridLineProc proc) = kDoNothing;
    void (*draw_perspective_guides)(const EditArea& area, void* context, GridLineProc proc) = kDoNothing;
    void (*render_text_selection)(EditArea* area, uint32_t* pixels, const ::Rect& spanRect) = kDoNothing;
    // Soft-proofing: the document's display transform for a monitor (null: no conversion), and
    // the colour engine's in-place conversion of `rows` rows of pixels.
    void* (*proof_transform)(canvas* document, int monitor) = kDoNothing;
    void (*apply_transform)(void* transform, uint32_t* pixels, int64_t rowBytes, int rows) = kDoNothing;

    // ---- The overlay over the finished picture (default: nothing drawn) ----
    // Marching ants stand still while this answers true.
    bool (*skip_animating_selection)() = kDoNothing;
    // The selection paths' hot spots, the current tool's overlay, the shapes' control points
    // (drawn when the current tool shows them) and a modal delegate's overlay.
    void (*draw_frisket_hotspots)(EditArea* area, Neutral::QNDrawingContext& ctx) = kDoNothing;
    void (*draw_tool_overlay)(Neutral::QNDrawingContext& ctx, EditArea* area) = kDoNothing;
    bool (*shows_control_points)(int toolId) = kDoNothing;
    void (*shapes_update)(EditArea* area, Neutral::QNDrawingContext& ctx) = kDoNothing;
    void (*draw_delegate_overlay)(void* delegate, Neutral::QNDrawingContext& ctx, EditArea* area) = kDoNothing;
    // Switches progress reports off (true) or back (false) while the overlay draws; answers the
    // previous state.
    bool (*suppress_progress)(bool on) = kDoNothing;
};

void SetViewHost(const ViewHost& host);
const ViewHost& GetViewHost();

}  // namespace Vimbo::Tessary::Document
