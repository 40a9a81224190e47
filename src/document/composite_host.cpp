#include "document/composite_host.h"

#include <algorithm>
#include <vector>

#include "document/channels.h"
#include "document/items.h"
#include "document/load_selection.h"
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

bool mask_visible(const user_mask* mask) { return mask && mask->visible != 0; }
bool layer_mask_shown(const layer_mask* mask) { return mask && mask->visible != 0; }
bool is_layer_mask_visible(picture* p) { return ::is_layer_mask_visible(p); }
user_mask* get_visible_user_mask(picture* p) { return ::get_visible_user_mask(p); }

bool is_layer_mask_selected(cruiser* item, canvas* doc) {
    const mask_entry* e = doc ? doc->current_mask : nullptr;
    return item && item->layer_mask && e && e->type == kMaskEntryLayerMask && e->mask == item->layer_mask;
}

void load_mask_to_selection(canvas* doc, mask_entry* entry, int16_t op) { ::load_mask_to_selection(doc, entry, op); }
void select_layer_transparency(canvas* doc, picture* p, int16_t op) { ::select_layer_transparency(doc, p, op); }

}  // namespace composite_host_default
