#pragma once
// Temporary raster copies of shapes, and the marks of the items that writers of flattened or
// mixed formats must treat as pixels (CRUISER_TEMP_RASTER).
class picture;

// Gives every eligible shape of the tree its fill and stroke rasters and marks each shape tried;
// the number rendered. `include_hidden`: hidden shapes too.
int rasterize_all_shapes_temporary(picture* p, bool include_hidden);
// Gives raster copies to the visible shapes already marked; the number rendered.
int rasterize_needed_shapes_temporary(picture* p);
// Disposes every shape's raster copies and recomputes the marks.
void release_all_shapes_temporary(picture* p);
// Recomputes the marks, disposing the shapes' copies only when `dispose`; the number of items
// left unmarked.
int mark_cruisers_needing_rasterization(picture* p, bool dispose);
