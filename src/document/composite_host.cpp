#include "document/composite_host.h"

#include "document/channels.h"
#include "document/items.h"
#include "document/layer_masks.h"
#include "document/load_selection.h"
#include "document/masks.h"
#include "host/door_ledger.h"

namespace {
CompositeHost g_host;
}

void SetCompositeHost(const CompositeHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetCompositeHost");
    g_host = host;
}
const CompositeHost& GetCompositeHost() { return g_host; }

namespace composite_host_default {

bool layer_mask_enabled(const layer_mask* mask) { return mask && mask->enabled(); }

const uint8_t* layer_mask_apply_tile(layer_mask* mask, int16_t row, int16_t col, layer* buddy) {
    return mask ? mask->GetApplyTile(row, col, buddy) : nullptr;
}

void layer_mask_cover_oversize(cruiser* item, const Rect& bounds, bool force) {
    ::layer_mask_cover_oversize(item, bounds, force);
}

bool mask_visible(const user_mask* mask) { return mask && mask->visible != 0; }
bool layer_mask_shown(const layer_mask* mask) { return mask && mask->visible != 0; }
bool is_layer_mask_visible(picture* p) { return ::is_layer_mask_visible(p); }
user_mask* get_visible_user_mask(picture* p) { return ::get_visible_user_mask(p); }

bool is_layer_mask_selected(cruiser* item, canvas* doc) { return layer_mask::IsLayerMaskSelected(item, doc); }

void load_mask_to_selection(canvas* doc, mask_entry* entry, int16_t op) { ::load_mask_to_selection(doc, entry, op); }
void select_layer_transparency(canvas* doc, picture* p, int16_t op) { ::select_layer_transparency(doc, p, op); }

}  // namespace composite_host_default
