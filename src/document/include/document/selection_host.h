#pragma once
// Services of later modules that the selection and channel code calls: the edit area's overlay
// and path hot spots, menus, alerts, the Channels panel, colour squares and the pen. Every door
// has a default that does the least its caller needs (no edit area, nothing shown); the
// application installs the real ones at start-up, tests their fakes. Never set a door to null.
#include <cstdint>

#include "core/door.h"
#include "core/qd_point.h"
#include "core/rect.h"

class canvas;
class cruiser;
class picture;
class shape;
class text_cruiser;
class DigitalWet;
struct frisket;
enum class LayerOperation : int16_t;
enum class DragTarget : int16_t;

namespace selection_host_default {
// The mask-to-path tracer over the document's mask.
frisket* generate_frisket_from_mask(canvas* doc, const Rect& r);
// The document's own part of a layer operation (drop, delete; duplicating needs the layers).
void run_layer_operation(LayerOperation op, canvas* doc, cruiser* item, bool flag);
cruiser* floater_hit_test(canvas* doc, Point where);
// The layer state's scroll of the older layer list to the current layer.
void flo_accomodate(canvas* doc);
}  // namespace selection_host_default

struct SelectionHost {
    // Whether the document has an edit area (default: none).
    bool (*has_edit_area)(canvas* doc) = kDoNothing;
    // Invalidates the window rectangle of a picture rectangle in the document's edit area.
    void (*invalidate_picture_in_window)(canvas* doc, const Rect& r) = kDoNothing;
    // The visible rectangle of the document's edit area in window pixels; false without one.
    bool (*visible_window_rect)(canvas* doc, Rect* out) = kDoNothing;
    // Invalidates a rectangle of the edit area's window as overlay (window pixels).
    void (*invalidate_window_rect)(canvas* doc, const Rect& window_rect) = kDoNothing;
    // The version of the script being played (default: the current one).
    int (*script_version)() = [] { return 6; };
    // Deselects the document's floating item (the floater code; default nothing).
    void (*deselect_floater)(canvas* doc, bool record) = kDoNothing;
    // Traces the mask inside a rectangle into a path group (null: nothing traced, and the
    // conversion then ends silently).
    frisket* (*generate_frisket_from_mask)(canvas* doc, const Rect& r) = selection_host_default::generate_frisket_from_mask;
    // Turns the document's selection paths (traced from the mask first when there are none) into
    // shapes (the shape code; default nothing).
    void (*convert_friskets_to_shapes)() = kDoNothing;
    // ---- Floating items ----
    // Runs a layer operation through the Layers panel model (its change description stored and
    // the listeners notified as the panel allows).
    void (*run_layer_operation)(LayerOperation op, canvas* doc, cruiser* item, bool flag) =
        selection_host_default::run_layer_operation;
    // Makes room in the layer list for a new floating item.
    void (*flo_accomodate)(canvas* doc) = selection_host_default::flo_accomodate;
    // The property bar's rectangle of the selected items.
    void (*update_floater_rect_info)(const Rect& r, bool) = kDoNothing;
    // Hit tests of the shape code at a picture point: inside the fill, on the outline, and the
    // edit area's own test of a shape neither filled nor stroked.
    bool (*pt_in_shape)(shape* s, Point where) = kDoNothing;
    bool (*pt_in_outline)(shape* s, Point where) = kDoNothing;
    bool (*pt_hit_shape)(canvas* doc, shape* s, Point where) = kDoNothing;
    // The text code's coverage at a point: two values and whether the second counts at any value.
    bool (*compute_text_mask_pixels)(text_cruiser* t, Point where, int* first, int* second) = kDoNothing;
    // Moves a text item, and a raster item's wet paint, by whole pixels.
    void (*translate_text)(text_cruiser* t, short dx, short dy) = kDoNothing;
    void (*translate_wet)(DigitalWet* wet, short dx, short dy) = kDoNothing;
    // The document rectangle of a raster item's wet paint; false when it has none.
    bool (*wet_rect)(DigitalWet* wet, Rect* out) = kDoNothing;
    // ---- The layer adjuster's drag ----
    // Lifts the selected pixels of `source` into a new floating item (the floating-selection
    // code; default: refused, and the drag is abandoned).
    bool (*float_selection)(canvas* doc, picture* source, bool rectangle, bool option) = kDoNothing;
    // The item under a picture point (default: the topmost visible, unlocked item hit there).
    cruiser* (*floater_hit_test)(canvas* doc, Point where) = selection_host_default::floater_hit_test;
    // Where a window point of the document's window lies (default: over its own window).
    DragTarget (*drag_target)(canvas* doc, Point window) = kDoNothing;
    // Copies the selected items into the document under a window point of another window.
    void (*copy_selected_to_window)(canvas* doc, Point window) = kDoNothing;
    // Closes the open groups for a drag and reopens them afterwards.
    void (*close_open_groups)(canvas* doc) = kDoNothing;
    void (*restore_group_states)() = kDoNothing;
    // Draws a window rectangle of the document at once.
    void (*draw_window_rect)(canvas* doc, const Rect& window_rect) = kDoNothing;
    // Makes a tool current (10: the path adjuster).
    void (*set_tool)(short tool) = kDoNothing;
    // The edit area's path hot-spot display.
    void (*hot_spot_display)(bool on) = kDoNothing;
    // A menu update category's value (18: marquee shown).
    void (*update_menu_category)(short category, int value) = kDoNothing;
    // The brush's pen type after the draw mode changed.
    void (*set_pen_type)() = kDoNothing;
    // Note alert of a message list (569 of list 1: the channel limit).
    void (*note_alert)(short list, short index) = kDoNothing;
    // Reloads the Channels panel with the document (null: no document).
    void (*channels_panel_reload)(canvas* doc) = kDoNothing;
    // Resets the Channels panel's selection.
    void (*channels_panel_reset_selection)() = kDoNothing;
    // Colour squares and the grey colour mode after the current mask changed.
    void (*color_squares_update)() = kDoNothing;
    void (*validate_grayscale_color_mode)() = kDoNothing;
    // The property bar's selection rectangle.
    void (*update_selection_rect_info)(const Rect& r, bool) = kDoNothing;
    // The classic mask list's row count (default: rows never scroll).
    int (*mask_list_rows)() = kDoNothing;
    // Script playback's mapping of recorded coordinates when it is on (the scripting code;
    // default: mapping off, values unchanged).
    void (*map_playback_rect)(Rect* r) = kDoNothing;
    void (*map_playback_delta)(int16_t* dx, int16_t* dy) = kDoNothing;
};

void SetSelectionHost(const SelectionHost& host);
const SelectionHost& GetSelectionHost();
