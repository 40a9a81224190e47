#pragma once
// Copying the pixels and paths of one raster item into another: the shared steps of a layer made
// from the document and of a duplicated layer.
#include "core/rect.h"

class picture;

// Copies the colour raster and each auxiliary raster of `from` that exists (second, fourth, fifth,
// third) over `b`, each picture placed by its origin, under one progress meter; a missing
// auxiliary raster of `to` is made like `from`'s. False when the row buffer cannot be had or the
// user cancelled.
bool copy_picture_rasters(const picture* from, picture* to, const Rect& b);
// The saved selection bounds and the selection paths, moved by the difference of the two
// pictures' pixel positions.
void copy_marquee_and_paths(const picture* from, picture* to);
