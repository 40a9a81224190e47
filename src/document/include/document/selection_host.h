#pragma once
// Services of later modules that the selection and channel code calls: the edit area's overlay
// and path hot spots, menus, alerts, the Channels panel, colour squares and the pen. Every door
// has a default that does the least its caller needs (no edit area, nothing shown); the
// application installs the real ones at start-up, tests their fakes. Never set a door to null.
#include <cstdint>

#include "core/door.h"
#include "core/rect.h"

class canvas;
class picture;
struct frisket;

struct SelectionHost {
    // Whether the document has an edit area (default: none).
    bool (*has_edit_area)(canvas* doc) = kDoNothing;
    // Invalidates the window rectangle of a picture rectangle in the document's edit area.
    void (*invalidate_picture_in_window)(canvas* doc, const Rect& r) = kDoNothing;
    // Invalidates a rectangle of the edit area's window as overlay (window pixels).
    void (*invalidate_window_rect)(canvas* doc, const Rect& window_rect) = kDoNothing;
    // The version of the script being played (default: the current one).
    int (*script_version)() = [] { return 6; };
    // Deselects the document's floating item (the floater code; default nothing).
    void (*deselect_floater)(canvas* doc, bool record) = kDoNothing;
    // Traces the mask inside a rectangle into a path group (the mask-to-path code; default none,
    // and the conversion then ends silently).
    frisket* (*generate_frisket_from_mask)(canvas* doc, const Rect& r) = kDoNothing;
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
};

void SetSelectionHost(const SelectionHost& host);
const SelectionHost& GetSelectionHost();
