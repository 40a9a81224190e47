#pragma once
// The layer adjuster's drag: mouse down picks (or floats, inside the selection) the item to move,
// nothing moves until the pointer has broken away by 5 window pixels, the drag previews the
// moved bounds, and mouse up moves every selected item with one undo step and token 32.
#include <cstdint>

#include "core/qd_point.h"
#include "core/rect.h"

class canvas;
class cruiser;

// One mouse event of a layer drag: the window point and the modifier flags.
struct LayerDragEvent {
    Point window;
    uint16_t flags = 0;
};

// Where the pointer is during a drag.
enum class DragTarget : int16_t { OwnWindow, NoWindow, OtherDocument };

// The drag state kept from call to call.
struct FloaterDrag {
    Point mouse_down_window{0, 0};
    canvas* mouse_down_canvas = nullptr;
    cruiser* draggingFloater = nullptr;
    Rect originalSelectionRect{0, 0, 0, 0};
    Rect previousSelectionRect{0, 0, 0, 0};
    int16_t insetX = 0, insetY = 0;
    Point anchorPoint{0, 0};
    Point previousCursorPoint{0, 0};
    int16_t inset = -1;  // computed on first use
    bool success = false;
    bool didDuplicate = false;
    bool layerFloatingHappend = false;
    bool didBreakAway = false;
    bool isDraggingTextShadow = false;
};
extern FloaterDrag g_floater_drag;
extern int16_t drag_delta_x, drag_delta_y;

// Phase 0 mouse down, 1 drag, 2 mouse up. Returns 1.
int handle_drag(const LayerDragEvent& e, int phase);
// Whether a picture point lies in the active selection; `rectangle` tells a rectangle selection.
bool in_a_selection(canvas* doc, Point where, bool* rectangle);
// The topmost visible item hit at a picture point by the rules of the hit list (a locked item
// too: the drag refuses to move it).
cruiser* floater_at(canvas* doc, Point where);
