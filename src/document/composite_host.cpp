#include "document/composite_host.h"

#include <algorithm>
#include <vector>

#include "document/masks.h"
#include "raster/tile.h"

namespace {
CompositeHost g_host;
}

void SetCompositeHost(const CompositeHost& host) { g_host = host; }
const CompositeHost& GetCompositeHost() { return g_host; }

namespace composite_host_default {

// Bit 1 of a layer mask's flag byte is the enabled bit the native file stores.
bool layer_mask_enabled(const layer_mask* mask) { return mask && (mask->flag & 2) != 0; }

const uint8_t* layer_mask_apply_tile(layer_mask* mask, int16_t row, int16_t col, layer*) {
    thread_local std::vector<uint8_t> buffer;
    buffer.assign(static_cast<size_t>(kTileSide) * kMaskTileWidth, 255);
    if (!mask || !mask->db.valid()) return buffer.data();
    const Rect full = mask->GetFullRect();
    const int left = std::max<int>(col, full.left), right = std::min<int>(col + kTileSide, full.right);
    const int top = std::max<int>(row, full.top), bottom = std::min<int>(row + kTileSide, full.bottom);
    for (int y = top; y < bottom && left < right; ++y)
        mask->db->pb_get_mask_packed(static_cast<short>(y - full.top), static_cast<short>(left - full.left),
                                     static_cast<short>(right - left),
                                     &buffer[static_cast<size_t>(y - row) * kMaskTileWidth + (left - col)], false);
    return buffer.data();
}

}  // namespace composite_host_default
