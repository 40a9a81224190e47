#pragma once
// The flattening compositor: the merged image of a document in document pixels, one row (or
// rectangle, or depth row) at a time, straight from the tile databases of the document and its
// items, with wet paint, layer masks and impasto. Export, Copy Merged, printing and previews read
// it. It works in shared static buffers: main thread only, one call at a time.
#include <cstdint>

#include "core/rect.h"

class canvas;
class cruiser;
class picture;

// Longest span one call handles, in pixels.
inline constexpr int kCompositeSpanMax = 16384;

// Allocates the shared buffers (once); false when that fails. The row forms call it themselves.
bool composite_init();
// Empties the impasto row cache; exporters call it before each pass over a document.
void composite_start();

struct CompositeOptions {
    // Shapes and text layers only when marked as temporary rasters.
    bool raster_only = false;
    // Items composited with real transparency (rows with transparency over a hidden document).
    bool alpha_aware = false;
    // The document's mask plane cleared: every top byte of the document row becomes 255.
    bool clear_background_mask = false;
};

// The merged row of `count` pixels at (row, col) into `out`. The span must lie inside the
// document and count be 1 to kCompositeSpanMax; anything else is refused (false, nothing written).
bool pb_get_composited(canvas* doc, int row, int col, int count, uint32_t* out, CompositeOptions options = {});
// The same with every option off, for spans that may reach outside the document: pixels outside
// it get the window background colour.
bool pb_get_composited_extended(canvas* doc, int row, int col, int count, uint32_t* out);
// The merged row of everything below `item` (the document row alone for the bottom-most item).
bool pb_get_composited_below_floater(canvas* doc, cruiser* item, int row, int col, int count, uint32_t* out);
// The merged `rect` into a buffer of `rows` rows of `cols` pixels (rect must lie inside the
// document and fit the buffer).
bool pb_get_composited_bitmap(canvas* doc, uint32_t* out, int rows, int cols, const Rect& rect);
// The merged `rect` with `target`'s pixels taken from `preview` (laid out like `out`); the parts
// outside the document get the window background colour. `whole_layer`: the preview covers the
// target's whole extent and is combined with its combine.
bool pb_get_composited_bitmap_preview(canvas* doc, uint32_t* out, int rows, int cols, const Rect& rect,
                                      const uint32_t* preview, bool whole_layer, cruiser* target);
// The column forms: `count` pixels down column `col` from `row`, inside the document.
bool pb_get_column_composited(canvas* doc, int row, int col, int count, uint32_t* out, bool raster_only);
bool pb_get_column_composited_below_floater(canvas* doc, cruiser* item, int row, int col, int count, uint32_t* out);
// The merged 2 x 2 neighbourhood of everything below `item` at the 16.16 point (x, y): the two
// pixels of the row and of the row below, and the interpolation weights.
bool pb_get_tmap_comp_neighborhood_below_floater(canvas* doc, cruiser* item, int32_t x, int32_t y, uint32_t upper[2],
                                                 uint32_t lower[2], uint16_t* fx, uint16_t* fy);
// One picture's row with its wet paint applied and nothing else; the canvas form applies the
// document's wet paint.
bool get_wet_combined(picture* p, int row, int col, int count, uint32_t* out);
bool get_wet_combined(canvas* doc, int row, int col, int count, uint32_t* out);
// Sets the top byte of `count` pixels.
void set_buffer_alpha(uint32_t* pixels, uint8_t alpha, int count);

// ---- Depth rows and impasto ----
// The merged depth row of a picture's stack (`stop` null: the whole stack).
bool pb_get_depth_composited(picture* p, cruiser* stop, int row, int col, int count, uint32_t* out);
// The same for the whole stack with `target`'s coverage taken from the `preview` row.
bool pb_get_depth_composited_preview(picture* p, int row, int col, int count, uint32_t* out, cruiser* target,
                                     const uint32_t* preview);
// A picture's own row with its wet paint and its own impasto.
bool pb_get_layer_rendered(canvas* doc, picture* p, int row, int col, int count, uint32_t* out);
