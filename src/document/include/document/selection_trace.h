#pragma once
// Paths from the selection mask: the 50 % contour of a picture's mask traced with marching
// squares, joined into closed outlines, thinned, with specks dropped and holes nested inside the
// outlines that hold them. Also the two geometric queries on paths the nesting needs.
#include <cstdint>

#include "core/rect.h"

class picture;
struct frisket;

// The running number put into the names of traced groups and paths (starts at 1, only grows).
extern int16_t mask_index;

// Traces the picture's mask inside `r` (clamped to the picture) into a new path group whose
// members are the closed outlines (flag rendered), holes nested as inverted sub-paths. Removes
// the picture's representative paths first and sets its selection bounds to the whole picture.
// Null when the rectangle is empty, memory ran short at the start, or nothing survived; stop
// alert 296 when memory ran out on the way (some outline may be missing).
frisket* generate_frisket_from_mask(picture* p, const Rect* r);
// Removes and frees every representative path of the picture (inside groups too), then every
// group left without members.
void delete_all_representatives(picture* p);
// 1 when the path was a representative plain path and has been freed; groups are walked.
int drp_it(frisket* f);

// Reverses a path's points when the sign of its area does not match `direction` (0: positive
// area in picture coordinates, y down; 1: negative). Inverted sub-paths take the opposite
// direction; a group orients each member.
void orient_frisket(frisket* f, short direction);
// Whether a 16.16 point (x, y) lies inside a path by the even-odd rule over its outline and its
// sub-paths (a group: inside any member). A path with the no-area flag answers false.
bool pt_in_frisket(const int32_t* point, const frisket* f);
