#pragma once
// The eight transform handles of a selected item (corners even, edge midpoints odd, counter-
// clockwise from the bottom-left corner): their document points, the hit test against a window
// point, the squares drawn for the current layer and the window area they cover.
#include <cstdint>

#include "core/qd_point.h"
#include "core/rect.h"

class canvas;
class cruiser;
class shape;
class text_cruiser;

enum LayerHandle : short {
    kHandleBottomLeft = 0, kHandleLeft, kHandleTopLeft, kHandleTop,
    kHandleTopRight, kHandleRight, kHandleBottomRight, kHandleBottom, kHandleCount
};

// The frames of shapes and text come from their own modules (defaults: none, no handles).
struct LayerHandleHost {
    // The shape's 16.16 frame x1, y1, x2, y2.
    bool (*shape_frame)(shape* s, int32_t out[4]) = [](shape*, int32_t*) { return false; };
    // The text's display bounds as floats: left, top, right, bottom.
    bool (*text_display_bounds)(text_cruiser* t, float out[4]) = [](text_cruiser*, float*) { return false; };
};
void SetLayerHandleHost(const LayerHandleHost& host);
const LayerHandleHost& GetLayerHandleHost();

// The eight handle points of an item in document 16.16 coordinates, by handle index; false when
// the item has no handles (hidden and locked items are the callers' to refuse).
bool floater_handle_points(cruiser* item, int32_t points[kHandleCount][2]);
// The first selected item of the main document (selection walk order) with a handle under the
// window point decides; hidden and locked items are skipped. True with the index when hit.
bool rt_floater_hotspots(canvas* doc, Point window_point, short* index);
// The 7 x 7 window squares of the current layer's handles in drawing order; their number (0 for
// no current layer, a hidden one, or one without handles).
int floater_handle_squares(canvas* doc, Rect out[kHandleCount]);
// The window area the current layer's handles and the drags' feedback may cover; `r` is left as
// it is when the current layer has no handles.
void transformed_floater_handles_rect(canvas* doc, Rect& r);
