#pragma once
// Rectangle and oval selections: the drag shared by the two selection tools (anchor, Shift and
// Option at mouse down choosing add or subtract, pressed again later constraining to a square or
// drawing from the centre), the finishers that turn a drag into a selection, and the making of a
// rectangle selection.
#include <cstdint>

#include "core/qd_point.h"
#include "core/rect.h"

class canvas;
class picture;

// Modifier flags of a mouse event.
enum : uint16_t {
    kModCommand = 0x0100,
    kModShift = 0x0200,
    kModOption = 0x0800,
    kModControl = 0x1000,
    kModMask = 0x1B00,
};

// One mouse event of a selection drag: the picture point under the mouse and the modifiers.
struct SelectionDragEvent {
    Point where;
    uint16_t flags = 0;
};

// The drag state each of the two tools keeps from call to call.
struct SelectionDrag {
    int16_t style = 0;  // 0 replace, 1 add, 2 subtract
    uint8_t shiftUp = 1, optionUp = 1, shiftAfter = 0, optionAfter = 0;
    Rect old_selrect{0, 0, 0, 0};
    Rect anchorRect{0, 0, 0, 0};
    Rect preview{0, 0, 0, 0};
    bool sel = false;
};
extern Point select_anchor;

using SelectionFinisher = void (*)(const SelectionDragEvent& e, canvas* doc, const Rect& old, bool had_selection,
                                   short style);
// Phase 0 mouse down, 1 drag, 2 mouse up (calls the finisher), 3 a modifier changed. Returns 1.
int handleSelection(const SelectionDragEvent& e, short tool_style, int phase, SelectionDrag& drag, SelectionFinisher finish);
int sel_down(const SelectionDragEvent& e, short style, int phase);
int sel_oval_down(const SelectionDragEvent& e, short style, int phase);
// The finishers: a drag wider or taller than max(4, zoom) window pixels becomes a selection;
// a click gives back the old rectangle and deselects.
void SelRectFinisher(const SelectionDragEvent& e, canvas* doc, const Rect& old, bool had_selection, short style);
void SelOvalFinisher(const SelectionDragEvent& e, canvas* doc, const Rect& old, bool had_selection, short style);

// Makes `rect` the selection combined with the present one by `mode` (0 replace, 1 add,
// 2 subtract, 3 intersect); records token 25. Returns 1, or 0 when nothing could be made.
int make_rect_selection(canvas* doc, const Rect* rect, short mode, bool undo);
// The same for the oval inscribed in `rect` (antialiased edge).
int make_oval_selection(canvas* doc, const Rect* rect, short mode, bool undo);
// Clamps a point so that a size x size box at it stays inside the picture.
void scissor(picture* p, Point* pt, short size);

// Select the visible part of the document's window (nothing without an edit area or on a
// rotated view).
void sel_window(canvas* doc);
// The rectangle of aspect ratio `ratio` (width : height) from `anchor` toward `point`, kept
// inside `bounds` (far edges exclusive); `centred` makes the anchor its centre. `pixel` (the
// caller's picture pixels per screen pixel) does not change the limits, which are exact in
// picture pixels.
void constrain_rect(const Point* anchor, const Point* point, Rect* out, const Rect* bounds, short pixel, double ratio,
                    bool centred);
// Picture pixels per screen pixel: 1 at a zoom of 1.0 or more, else 1 / zoom rounded.
int screen_pixel_picture_width(const canvas* doc);
// Invalidates the document's selection_window_rect grown by 2 window pixels.
void remove_marquee(canvas* doc);

inline constexpr int16_t kTokenRectangleSelection = 25;
