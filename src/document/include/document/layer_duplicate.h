#pragma once
// Deep copies of layer-tree items: a new, unlinked item of the same kind with its own pixels and
// auxiliary rasters, attributes, selection paths, reference data, children, note, name and layer
// mask. Callers link the copy into a tree, select it and record it for undo.
#include "core/rect.h"

class canvas;
class cruiser;
class layer;
class shape;
class text_cruiser;

// The kinds whose copies are made by their own modules (wet layers, shapes, text, plug-in
// layers). Each answers null until its module installs it.
struct LayerCopyHost {
    layer* (*create_watercolor_layer)(canvas* doc, Rect area) = [](canvas*, Rect) -> layer* { return nullptr; };
    layer* (*create_liquid_ink_layer)(canvas* doc, Rect area) = [](canvas*, Rect) -> layer* { return nullptr; };
    // The fields a wet layer kind adds to a plain layer.
    void (*copy_wet_fields)(const layer* from, layer* to) = [](const layer*, layer*) {};
    cruiser* (*copy_shape)(shape* item) = [](shape*) -> cruiser* { return nullptr; };
    cruiser* (*copy_text)(text_cruiser* item) = [](text_cruiser*) -> cruiser* { return nullptr; };
    cruiser* (*copy_plugin)(cruiser* item) = [](cruiser*) -> cruiser* { return nullptr; };
};
void SetLayerCopyHost(const LayerCopyHost& host);
const LayerCopyHost& GetLayerCopyHost();

// The copy of `item`, or null (no item, no memory, a failed picture, a cancelled progress meter;
// everything made so far is released). With `rect` and a main document the raster copy is made
// over `rect` and children are moved by the offset from the item's top-left corner to `rect`'s;
// the copy's bounds stay the item's own. With `target_layer` the copy's raster is made for that
// layer: only raster and watercolour items without `rect`.
cruiser* duplicate_cruiser(cruiser* item, const Rect* rect = nullptr);
cruiser* duplicate_cruiser(layer* target_layer, cruiser* item, const Rect* rect = nullptr);
