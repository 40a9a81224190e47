#pragma once
// The three handle drags of a reference layer: scale about the opposite handle, skew one edge,
// rotate about the centre of the layer's bounds. Each call is one mouse event on the main
// document's current layer; every move computes the transform from the one at mouse down, and
// the pixels are re-rendered once, at mouse up, with the set-transform token.
#include <cstdint>

#include "core/qd_point.h"

enum class DragPhase : short { kDown = 0, kMove = 1, kUp = 2 };

inline constexpr short kUndoScaleDragCode = 180, kUndoRotateDragCode = 181, kUndoSkewDragCode = 182;

// One pointer event of a drag: the window point and the same point in document 16.16.
struct DragEvent {
    Point window{0, 0};
    int32_t document[2] = {0, 0};
    bool shift = false;  // proportional scaling, read at mouse down
};

// The tool's services: the cursor and guide snapping of a document point (defaults: nothing).
struct ReferenceDragHost {
    void (*set_cursor)(short id) = [](short) {};
    void (*snap_to_guides)(int32_t point[2]) = [](int32_t*) {};
};
void SetReferenceDragHost(const ReferenceDragHost& host);
const ReferenceDragHost& GetReferenceDragHost();

void floater_adjust_down(const DragEvent& e, DragPhase phase, short handle);
void floater_skew_down(const DragEvent& e, DragPhase phase, short handle);
void floater_rot_down(const DragEvent& e, DragPhase phase);
