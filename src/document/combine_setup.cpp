#include "document/combine_setup.h"

#include "document/items.h"
#include "raster/combine.h"
#include "raster/rip.h"

void float_combine_setup(picture* item, bool alpha_aware, bool no_mask_view) {
    if (!item) return;
    RIP_instance()->float_combine_setup(item->opacity, item->mask_display != 0, item->composite_method,
                                        item->item_protect != 0, item->item_inverted != 0, item->image_protect != 0,
                                        item->image_inverted != 0, alpha_aware, no_mask_view);
}

void float_combine_setup_shapes(shape* item, ShapePart part) {
    if (!item) return;
    const bool stroke = part == ShapePart::Stroke;
    const uint16_t opacity = stroke ? item->stroke_opacity : item->fill_opacity;
    const int method = stroke ? cruiser_stroke_method(item->flags) : cruiser_fill_method(item->flags);
    RIP_instance()->float_combine_setup_shapes(opacity, static_cast<short>(method));
}

#define FORWARD_SPAN(name)                                       \
    void fc_##name(unsigned* dst, unsigned* src, short count) { \
        if (count > 0 && dst && src) RIP_fc_##name(dst, src, count); \
    }
FORWARD_SPAN(max_mask_flat)
FORWARD_SPAN(max_mask_norm)
FORWARD_SPAN(max_mask_inv)
FORWARD_SPAN(opacity_mask_flat)
FORWARD_SPAN(opacity_mask_norm)
FORWARD_SPAN(opacity_mask_inv)
#undef FORWARD_SPAN

void apply_layer_mask_row(uint32_t* pixels, const uint8_t* mask, int n) {
    for (int i = 0; i < n; ++i) {
        const uint32_t t = pixels[i] >> 24;
        if (t == 255) continue;
        pixels[i] = mask_scaled_transparency(t, mask[i]) << 24 | (pixels[i] & 0x00FFFFFFu);
    }
}
