#pragma once
// Layers as transparency: items turned into pictures, pictures merged into one scrap whose
// transparency is the union of theirs, and a layer's store fitted to its contents.
#include <cstdint>
#include <vector>

class canvas;
class cruiser;
class picture;
class layer;

// Appends one picture per raster source of `items` (layers as they are; text and shapes
// rasterised, those pictures also appended to `temporaries`, which the caller disposes). True
// when anything was appended.
bool rasterize_layers_list(const std::vector<cruiser*>& items, std::vector<picture*>& pictures,
                           std::vector<picture*>& temporaries);
// A new scrap picture covering every entry's bounds with the layers composited over one another
// by plain over at their opacity and item masking (their composite methods are not used); null
// for an empty list, a null first entry or when the scrap cannot be made. The caller disposes it.
layer* merge_alpha_channels(canvas* document, const std::vector<picture*>& pictures);
// One pixel of that merge: layer pixel `s` over scrap pixel `d`.
uint32_t merge_alpha_pixel(uint32_t d, uint32_t s, uint16_t opacity, bool item_protect, bool item_inverted);
// Shrinks a layer's stores to its contents, moving the pixels to the top-left corner.
void convert_layer_to_floater(layer* item);
