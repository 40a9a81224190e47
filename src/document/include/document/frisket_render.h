#pragma once
// Scan conversion of selection paths into a picture's selection mask on a 4 x 4 sub-pixel grid
// (even-odd or nonzero winding), with inverted paths removing their area, and the merge of a
// separately rendered (feathered) path into the mask. Main thread only: the scan keeps its state
// at module level.
#include <cstdint>

#include "core/rect.h"

struct queue;
struct frisket;
class picture;
class picture_database;

// Whether partial pixels are kept (antialiasing on) or thresholded at 9 of 16 samples.
extern bool selection_antialiased;

// Renders every rendered path of the queue (groups member by member) and returns in `r` the union
// of the rectangles written. The mask is not cleared first.
void render_frisket_queue(picture* p, queue* paths, Rect* r);
// One path with its sub-paths into the pixel database, or the scratch database; no feather.
void render_frisket(picture* p, frisket* f, bool to_scratch, Rect* r);
int render_frisket_and_feather(picture* p, frisket* f, Rect* r);
// Combines a rendered coverage into a mask over `r` (adding, or removing for an inverted path).
void merge_friskets(picture_database& source, picture_database& target, Rect* r, frisket* f);

// Coverage of c samples of 16 as a 16-bit amount.
uint16_t aa_alpha_value(int16_t c);
uint16_t alpha_value(int16_t c);

// Feathers a rendered mask over a rectangle by a 16.16 radius (the feathering code's entry;
// grows `r` by the feather when asked).
using FeatherRenderingProc = void (*)(Rect* r, int32_t radius, picture* p, bool scratch, bool in_place);
extern FeatherRenderingProc feather_frisket_rendering_proc;
