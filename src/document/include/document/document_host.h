#pragma once
// Services of later subsystems that the document model calls (invalidation, alerts, cursors,
// selection paths, masks, the wet simulation, panels). The application installs the real ones at
// start-up and tests their fakes. Rule for every door here: it has a default that does the least
// its caller needs, and callers call it without testing it. Never set a door to null.
#include <cstdint>

#include "core/door.h"
#include "core/qd_point.h"
#include "core/rect.h"

struct queue;
class canvas;
class cruiser;
class picture;
class Mip;
class DigitalWet;

// The defaults of the doors that do work of their own.
// The Layers panel's type of an item (the real one serves as the door's default).
int GetCruiserType(cruiser* item);

// The selection code's drop of a floating selection into its layer, the door's default.
bool drop_floater_on_layer(canvas* doc, picture* item, bool keep);

namespace document_host_default {
void dispose_mask_params(picture* p);
void free_frisket_queue(queue* q);
void copy_frisket_queue(queue* dst, queue* src);
void translate_frisket_queue(queue* q, int32_t dx, int32_t dy);
inline bool accept_state_change(int) { return true; }
// The Show Layer Indicators option (layer_state.cpp).
bool display_item_marquee();
}  // namespace document_host_default

struct DocumentHost {
    // Invalidates an area of the document's view (default: nothing to redraw).
    void (*inval_back)(canvas* doc, cruiser* floater, const Rect* r, bool, bool, const Rect*) = kDoNothing;
    // Stop alert by number (default: ignored).
    void (*stop_alert)(short id) = kDoNothing;
    // Application cursor by number; 4 busy, -1 normal (default: ignored).
    void (*set_cursor)(int id) = kDoNothing;
    // Selection paths (default: the path list's own functions).
    void (*free_frisket_queue)(queue* q) = document_host_default::free_frisket_queue;
    void (*copy_frisket_queue)(queue* dst, queue* src) = document_host_default::copy_frisket_queue;
    void (*translate_frisket_queue)(queue* q, int32_t dx, int32_t dy) = document_host_default::translate_frisket_queue;
    // Channels and the document's mask list (default: the channel code's own disposal).
    void (*dispose_mask_params)(picture* p) = document_host_default::dispose_mask_params;
    // The pattern currently taken from the library, which becomes the clone source when the
    // clone source goes (default: none).
    picture* (*current_library_pattern)() = kDoNothing;
    // Whether an item's marquee is shown (default: the Show Layer Indicators option).
    bool (*display_item_marquee)() = document_host_default::display_item_marquee;
    // The floating-selection class of an item (9: a floating selection not yet dropped) and its
    // drop into its layer (defaults: never a floating selection; nothing dropped).
    int (*get_cruiser_type)(cruiser* item) = GetCruiserType;
    bool (*drop_floater_on_layer)(canvas* doc, picture* item, bool) = ::drop_floater_on_layer;
    // Closing an entry: underpainting and the navigator (defaults: nothing to do).
    void (*apply_underpainting)() = kDoNothing;
    void (*invalidate_navigator)() = kDoNothing;
    // The wet simulation: whether its wet layer was created by the current step (default no).
    bool (*is_new_oil_layer)() = kDoNothing;
    // Whether auto-painting is generating strokes (area averaging is then off; default no).
    bool (*autopaint_generating)() = kDoNothing;
    // The current tool's permission for undo and redo (default: granted).
    bool (*accept_state_change)(int change) = document_host_default::accept_state_change;
    // Redraws the whole edit area of a document when it has one (default: no view to redraw).
    void (*redraw_document)(canvas* doc) = kDoNothing;
    // After undo or redo: the Layers panel or the thumbnails (defaults: nothing to refresh).
    void (*layers_changed)(canvas* doc) = kDoNothing;
    void (*thumbnail_dirty)(canvas* doc) = kDoNothing;
    // The document window's local-to-global conversion of a point, in place (default: no window,
    // the point unchanged).
    void (*local_to_global)(canvas* doc, Point* point) = kDoNothing;
    // Progress of a long operation as a fraction, shown when asked; true when the user cancelled
    // (default: never cancelled).
    bool (*wk_fraction)(float fraction, bool show) = kDoNothing;
    // Owned objects of other subsystems (defaults: none are ever attached).
    void (*delete_digital_wet)(DigitalWet* wet) = kDoNothing;
};

void SetDocumentHost(const DocumentHost& host);
const DocumentHost& GetDocumentHost();

// The window background colour of the view (its top byte is forced opaque where used).
extern uint32_t window_background_color;
