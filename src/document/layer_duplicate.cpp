// Deep copies of layer-tree items for copy, paste, Duplicate Layer, flips and the commit of wet
// layers.
#include "document/layer_duplicate.h"

#include "document/items.h"
#include "document/layer_masks.h"
#include "document/layer_tree.h"
#include "document/picture_factory.h"
#include "host/door_ledger.h"
#include "layer_rasters.h"

namespace {

LayerCopyHost gCopyHost;

constexpr int kFloatingMargin = 50;
constexpr short kReferenceOwned = 1;  // a reference layer holding a use of its source

bool is_raster_kind(int16_t kind) { return kind == kItemRaster || kind == kItemWatercolor || kind == kItemLiquidInk; }

Rect moved(const Rect& r, int dh, int dv) {
    return Rect{static_cast<int16_t>(r.top + dv), static_cast<int16_t>(r.left + dh), static_cast<int16_t>(r.bottom + dv),
                static_cast<int16_t>(r.right + dh)};
}

// The child rectangle under a moved copy: the child's bounds by the parent's offset to `rect`.
Rect child_rect(const cruiser* parent, const cruiser* child, const Rect& rect) {
    return moved(child->bounds, rect.left - parent->bounds.left, rect.top - parent->bounds.top);
}

// Copies `from`'s children first to last onto the end of `into`; false when one cannot be copied.
bool copy_children(const cruiser_group* from, cruiser_group* into, const Rect* rect) {
    for (queue* q = from->children.next; q != &from->children; q = q->next) {
        auto* child = static_cast<cruiser*>(base_cruiser::FromQueue(q));
        const Rect r = rect ? child_rect(from, child, *rect) : Rect{};
        cruiser* copy = duplicate_cruiser(child, rect ? &r : nullptr);
        if (!copy) return false;
        insqueue(into->children.prev, copy);
    }
    return true;
}

// The empty copy of a raster item, placed so that its raster starts at the bounds' corner.
layer* make_raster_copy(layer* target, picture* item, const Rect* rect) {
    const Rect& b = item->bounds;
    const Rect area = rect ? *rect : b;
    const int16_t rows = static_cast<int16_t>(b.bottom - b.top), width = static_cast<int16_t>(b.right - b.left);
    const uint32_t fill = item->pd.valid() ? item->pd->background : 0;
    layer* copy = nullptr;
    if (item->kind == kItemLiquidInk) copy = gCopyHost.create_liquid_ink_layer(canvas::main_buffer, area);
    else if (item->kind == kItemWatercolor) copy = gCopyHost.create_watercolor_layer(canvas::main_buffer, area);
    else if (rect) copy = make_floating_picture(canvas::main_buffer, *rect, fill, false, kFloatingMargin, kFloatingMargin, true);
    else if (target) copy = make_picture_scrap(target, rows, width, fill, true);
    else copy = make_picture_scrap(rows, width, fill, true);
    if (!copy) return nullptr;
    copy->kind = item->kind;
    copy->bounds = b;
    copy->origin_h = static_cast<int16_t>(b.left - copy->content_h);
    copy->origin_v = static_cast<int16_t>(b.top - copy->content_v);
    return copy;
}

void copy_attributes(const picture* item, picture* copy) {
    copy->item_inverted = item->item_inverted;
    copy->item_protect = item->item_protect;
    copy->opacity = item->opacity;
    copy->image_protect = item->image_protect;
    copy->image_inverted = item->image_inverted;
    copy->mask_present = item->mask_present;
    copy->composite_method = item->composite_method;
    copy->depth_method = item->depth_method;
    copy_marquee_and_paths(item, copy);
}

// A reference layer's copy shares its source and holds a use of it.
void copy_reference(const picture* item, picture* copy) {
    auto* from = dynamic_cast<const layer*>(item);
    auto* to = dynamic_cast<layer*>(copy);
    if (!to) return;
    if (!from || from->reference_kind == 0) {
        to->reference_kind = 0;
        return;
    }
    to->reference_kind = from->reference_kind;
    to->reference_source = from->reference_source;
    for (int i = 0; i < 12; ++i) to->reference_transform[i] = from->reference_transform[i];
    // The retain-mask word; the interpolation word keeps what the copy was made with.
    to->reference_words[1] = from->reference_words[1];
    if (from->reference_kind == kReferenceOwned)
        if (auto* source = dynamic_cast<picture*>(from->reference_source)) ++source->use_count;
}

cruiser* duplicate_raster(layer* target, picture* item, const Rect* rect) {
    // The item's own pixel position of its bounds follows its origin.
    item->content_h = static_cast<int16_t>(item->bounds.left - item->origin_h);
    item->content_v = static_cast<int16_t>(item->bounds.top - item->origin_v);
    layer* copy = make_raster_copy(target, item, rect);
    if (!copy) return nullptr;
    if (!copy_picture_rasters(item, copy, item->bounds)) {
        dispose_picture_scrap(copy);
        return nullptr;
    }
    copy_attributes(item, copy);
    copy_reference(item, copy);
    if (!copy_children(item, copy, rect)) {
        dispose_picture_scrap(copy);
        return nullptr;
    }
    if (!item->note.empty()) copy->note = item->note;
    if (item->kind == kItemWatercolor || item->kind == kItemLiquidInk) {
        if (auto* from = dynamic_cast<layer*>(item)) gCopyHost.copy_wet_fields(from, copy);
        if (item->kind == kItemWatercolor) copy->composite_method = 1;
        copy->kind = item->kind;
    }
    return copy;
}

cruiser* duplicate_group(cruiser_group* item, const Rect* rect) {
    compute_group_rect(item);
    cruiser_group* copy = make_empty_cruiser_group();
    if (!copy) return nullptr;
    if (!copy_children(item, copy, rect)) {
        copy->Dispose();
        return nullptr;
    }
    if (!item->note.empty()) copy->note = item->note;
    copy->open = item->open;
    return copy;
}

}  // namespace

void SetLayerCopyHost(const LayerCopyHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetLayerCopyHost");
    gCopyHost = host;
}
const LayerCopyHost& GetLayerCopyHost() { return gCopyHost; }

cruiser* duplicate_cruiser(cruiser* item, const Rect* rect) { return duplicate_cruiser(nullptr, item, rect); }

cruiser* duplicate_cruiser(layer* target_layer, cruiser* item, const Rect* rect) {
    if (!item) return nullptr;
    if (target_layer && (rect || (item->kind != kItemRaster && item->kind != kItemWatercolor))) return nullptr;
    canvas* doc = canvas::main_buffer;
    if (!doc) rect = nullptr;
    cruiser* copy = nullptr;
    if (is_raster_kind(item->kind)) {
        if (auto* p = dynamic_cast<picture*>(item)) copy = duplicate_raster(target_layer, p, rect);
    } else if (item->kind == kItemGroup) {
        copy = duplicate_group(static_cast<cruiser_group*>(item), rect);
    } else if (item->kind == kItemShape) {
        copy = gCopyHost.copy_shape(static_cast<shape*>(item));
    } else if (item->kind == kItemText) {
        copy = gCopyHost.copy_text(static_cast<text_cruiser*>(item));
    } else if (item->kind == kItemPlugin) {
        copy = gCopyHost.copy_plugin(item);
    }
    if (!copy) return nullptr;
    copy->bounds = item->bounds;
    copy->name = item->name;
    copy_layer_mask(doc, item, copy, doc ? doc->bounds : item->bounds);
    return copy;
}
