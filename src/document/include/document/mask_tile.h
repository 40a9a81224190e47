#pragma once
// The mask counterpart of RasterizeTile: resamples one tile of an 8-bit mask (channel or layer
// mask, stored four tile columns to a 960-byte row) through the view transform with
// nearest-pixel sampling, and shows it as grey, as grey combined like a layer, or as a tinted
// overlay in the channel's colour.
#include <cstdint>

#include "core/affine.h"
#include "core/geometry.h"
#include "core/rect.h"

enum MaskRasterizeMode : int16_t {
    kMaskGrey = 5,              // opaque grey m
    kMaskGreyTransfer = 6,      // opaque grey alpha[m]
    kMaskLayer = 7,             // grey m with transparency m, combined
    kMaskLayerTransfer = 8,     // opaque grey alpha[m], combined
    kMaskOverlay = 9,           // tint where m is below 255
    kMaskOverlayInverse = 10,   // tint where m is above 0
};

// The overlay weight of modes 9 and 10 for a mask byte: the 16-bit mixing weight of the colour.
uint16_t mask_overlay_weight(int16_t mode, uint8_t m, uint16_t opacity);

// `mask` points at this tile's quarter of the stored rows (already advanced by (column & 3) x
// 240 bytes); `rowLength` is the stored row in bytes (960). `span` must hold the width of
// windowRect for modes 7 and 8. Codes other than 5 to 10 draw nothing.
void RasterizeMaskTile(int16_t mode, const COffsetAffine2D& transform, const Rect& windowRect,
                       const CFixedPoint2& picturePoint, const uint8_t* mask, const Rect& tileRect, int16_t rowLength,
                       const Rect& validRect, uint32_t* dest, const Rect& destRect, uint32_t* span, uint32_t colour,
                       uint16_t opacity);
