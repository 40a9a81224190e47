#pragma once
// The inner step of the view compositor: resamples one tile through the view transform into
// the display pixels of a window rectangle, and according to the mode writes them, combines
// them with the current layer-combine procedure, hands depth to the wet-paint framework, shades
// the display with impasto lighting, or paints the checkerboard of a hidden canvas.
#include <cstdint>

#include "core/affine.h"
#include "core/rect.h"

class ITileControl;

enum RasterizeMode : int16_t {
    kRasterCanvas = 0,
    kRasterChecker = 1,
    kRasterCanvasTransfer = 2,
    kRasterLayer = 3,
    kRasterLayerTransfer = 4,
    kRasterCanvasDepth = 11,
    kRasterLayerDepth = 12,
    kRasterImpasto = 13,
};

void RasterizeTile(int16_t mode, const COffsetAffine2D& transform, const Rect& windowRect, int32_t pictureX,
                   int32_t pictureY, const uint32_t* tile, const uint32_t* rightTile, const uint32_t* lowerTile,
                   const uint32_t* lowerRightTile, Rect tileRect, int16_t rowLength, Rect validRect, uint32_t* dest,
                   const Rect& destRect, uint32_t* span, const void* second, const uint8_t* maskTile,
                   const uint8_t* maskRight, const uint8_t* maskLower, const uint8_t* maskLowerRight, int32_t zoom,
                   bool highQuality, ITileControl* control, ITileControl* rightControl, ITileControl* lowerControl,
                   ITileControl* lowerRightControl);

// Combines a span of n pixels into the display through the calling thread's layer-combine
// procedure, first telling it the window position (x, y) of the row; nothing without combine state.
void CombineViewSpan(uint32_t* dst, uint32_t* span, int n, int x, int y);

// Size of the four-wide sampler arrays (grows by doubling to the widest row).
extern int32_t g_alloc_span_size;
