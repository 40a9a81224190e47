#pragma once
// The document's crop rectangle, kept in the block `canvas::crop_info` points to (made on demand
// by the crop operations, read by the crop tool that draws it).
#include <cstdint>

#include "core/rect.h"

struct crop_info {
    Rect crop{0, 0, 0, 0};    // picture pixels, right and bottom exclusive; all zero: none
    Rect window{0, 0, 0, 0};  // the crop rectangle in window coordinates at the last conversion
    uint8_t shown = 0;
    uint8_t spare = 0;
};
