#include <algorithm>
#include <new>

#include "document/combine_setup.h"
#include "document/composite_host.h"
#include "document/document_host.h"
#include "document/masks.h"
#include "flatten_internal.h"
#include "raster/rip.h"

namespace flatten {

uint32_t* itembuf = nullptr;
uint32_t* itembuf2 = nullptr;
uint32_t* itemdepth = nullptr;
uint32_t* lastitemdepth = nullptr;
uint8_t* pLMBuf = nullptr;
int lastitemrow = -1;
int lastitemcol = -1;
int lastitemleng = -1;

bool ready() { return itembuf || composite_init(); }

}  // namespace flatten

using namespace flatten;

bool composite_init() {
    if (itembuf) return true;
    auto* block = new (std::nothrow) uint32_t[4 * static_cast<size_t>(kRowPixels)];
    auto* mask = new (std::nothrow) uint8_t[kRowPixels];
    if (!block || !mask) {
        delete[] block;
        delete[] mask;
        return false;
    }
    itembuf = block;
    itembuf2 = block + kRowPixels;
    itemdepth = block + 2 * kRowPixels;
    lastitemdepth = block + 3 * kRowPixels;
    pLMBuf = mask;
    composite_start();
    return true;
}

void composite_start() { lastitemrow = lastitemcol = lastitemleng = -1; }

void set_buffer_alpha(uint32_t* pixels, uint8_t alpha, int count) {
    if (!pixels) return;
    const uint32_t top = static_cast<uint32_t>(alpha) << 24;
    for (int i = 0; i < count; ++i) pixels[i] = (pixels[i] & 0x00FFFFFFu) | top;
}

namespace {

// How one variant of the row compositor reads the document and treats its items.
struct RowPlan {
    enum class Document : uint8_t { UnlessHidden, Always, Extended };
    Document document = Document::UnlessHidden;
    WetTest document_wet = WetTest::UnlessDry;
    cruiser* stop = nullptr;
    bool masks = true;            // layer masks applied and masked caches used
    bool shape_rasters = true;    // a shape's temporary rasters stand for it when it has them
    bool text_flag = true;        // the text renderer's flag
    bool item_local = false;      // the combine is told item-local positions, not the span's
    bool clear_mask_view = false; // an item's mask view is ignored while its combine is set up
    bool top_byte_rules = true;
    ImpastoForm impasto = ImpastoForm::Alpha;
    bool impasto_on = true;
    CompositeOptions options;
};

bool inside_document(const canvas* doc, int row, int col, int count) {
    return doc && count > 0 && count <= kCompositeSpanMax && row >= 0 && row < doc->height && col >= 0 &&
           col + count <= doc->width;
}

// Applies a picture's wet paint to n pixels of its raster row (row, col).
void apply_wet_row(picture* p, WetTest test, int row, int col, int n, uint32_t* pixels, WetApply how) {
    const CompositeHost& host = GetCompositeHost();
    if (!host.has_wet(p, WetKind::Wet, test)) return;
    host.read_wet_row(p, WetKind::Wet, row, col, n, itemdepth);
    host.apply_wet(p, how, pixels, itemdepth, n, host.wet_fringe());
}

WetApply applier_of(const picture* p) { return p->is_document ? WetApply::Document : WetApply::Layer; }

// The document's row into `out`; false when the document is hidden and was not read.
bool read_document_row(canvas* doc, const RowPlan& plan, int row, int col, int count, uint32_t* out) {
    if (plan.document == RowPlan::Document::UnlessHidden && doc->hidden()) return false;
    if (doc->pd.valid()) {
        if (plan.document == RowPlan::Document::Extended)
            doc->pd->pb_get_extended(static_cast<short>(row), static_cast<short>(col), static_cast<short>(count), out);
        else
            doc->pd->pb_get(static_cast<short>(row), static_cast<short>(col), static_cast<short>(count), out);
    }
    apply_wet_row(doc, plan.document_wet, row, col, count, out, WetApply::Document);
    if (plan.options.clear_background_mask) set_buffer_alpha(out, 255, count);
    return true;
}

// The layer-mask values of n document pixels from (row, left); 255 outside the mask.
void read_layer_mask_row(layer_mask* mask, int row, int left, int n, uint8_t* out) {
    std::fill(out, out + n, 255);
    if (!mask->db.valid()) return;
    const Rect full = mask->GetFullRect();
    if (row < full.top || row >= full.bottom) return;
    const int a = std::max<int>(left, full.left), b = std::min<int>(left + n, full.right);
    if (a >= b) return;
    mask->db->pb_get_mask_packed(static_cast<short>(row - full.top), static_cast<short>(a - full.left),
                                 static_cast<short>(b - a), out + (a - left), false);
}

// Combines one picture's row (clipped to its bounds) into the span; true when something was.
bool combine_picture(picture* item, const RowPlan& plan, bool apply_mask, int row, int col, int count,
                     uint32_t* out) {
    if (row < item->bounds.top || row >= item->bounds.bottom || !item->pd.valid()) return false;
    const int left = std::max<int>(col, item->bounds.left), right = std::min<int>(col + count, item->bounds.right);
    if (left >= right) return false;
    const int n = right - left;
    const int local_row = row - item->origin_v, local_col = left - item->origin_h;
    item->pd->pb_get_extended(static_cast<short>(local_row), static_cast<short>(local_col), static_cast<short>(n),
                              itembuf);
    apply_wet_row(item, WetTest::UnlessDry, local_row, local_col, n, itembuf, applier_of(item));
    if (apply_mask && item->layer_mask && GetCompositeHost().layer_mask_enabled(item->layer_mask)) {
        read_layer_mask_row(item->layer_mask, row, left, n, pLMBuf);
        apply_layer_mask_row(itembuf, pLMBuf, n);
    }
    const uint8_t shown = item->mask_display;
    if (plan.clear_mask_view) item->mask_display = 0;
    float_combine_setup(item, plan.options.alpha_aware, false);
    item->mask_display = shown;
    IRIP* rip = RIP_instance();
    if (plan.item_local)
        rip->SetCombineCoordinates(local_col, local_row);
    else
        rip->SetCombineCoordinates(col, row);
    if (CombineProc proc = rip->GetFloatCombineProc()) proc(out + (left - col), itembuf, static_cast<short>(n));
    return true;
}

void combine_shape(shape* s, const RowPlan& plan, int row, int col, int count, uint32_t* out) {
    const CompositeHost& host = GetCompositeHost();
    const struct {
        layer* raster;
        uint32_t flag;
        ShapePart part;
    } parts[] = {{s->fill_raster, CRUISER_SHAPE_FILL, ShapePart::Fill},
                 {s->stroke_raster, CRUISER_SHAPE_STROKE, ShapePart::Stroke}};
    for (const auto& p : parts) {
        if (plan.shape_rasters && p.raster)
            combine_picture(p.raster, plan, false, row, col, count, out);
        else if (s->flags & p.flag)
            host.render_shape_row(s, p.part, row, col, count, out, false);
    }
}

// The item that is composited for `item`: its masked cache when that is up to date.
cruiser* masked_stand_in(cruiser* item) {
    if (!item->layer_mask || !GetCompositeHost().layer_mask_enabled(item->layer_mask)) return item;
    if (!item->mask_cache) {
        item->mask_cache_dirty = 1;
        return item;
    }
    return item->mask_cache_dirty ? item : item->mask_cache;
}

// Steps 1 to 7 of one merged row; the caller has checked the span.
void composite_row(canvas* doc, const RowPlan& plan, int row, int col, int count, uint32_t* out) {
    std::fill(out, out + count, 0xFFFFFFFFu);
    const bool document_shown = read_document_row(doc, plan, row, col, count, out);
    bool raster_combined = false, liquid_ink = false;
    const bool raster_only = plan.options.raster_only;
    walk_items(doc, plan.stop, [&](cruiser* item) {
        if (item->hidden()) return true;
        if (item->kind == kItemShape) {
            if (!raster_only || (item->flags & CRUISER_TEMP_RASTER)) {
                if (!plan.item_local) RIP_instance()->SetCombineCoordinates(col, row);
                combine_shape(static_cast<shape*>(item), plan, row, col, count, out);
            }
            return true;
        }
        if (item->kind == kItemText) {
            if ((raster_only && !(item->flags & CRUISER_TEMP_RASTER)) || row < item->bounds.top ||
                row >= item->bounds.bottom || col + count <= item->bounds.left || col >= item->bounds.right)
                return true;
            const bool flag = plan.text_flag && !(!document_shown && plan.options.alpha_aware);
            GetCompositeHost().render_text_row(static_cast<text_cruiser*>(item), row, col, count, out, flag);
            return true;
        }
        cruiser* drawn = plan.masks ? masked_stand_in(item) : item;
        auto* p = dynamic_cast<picture*>(drawn);
        if (!p) return true;
        if (combine_picture(p, plan, plan.masks && drawn == item, row, col, count, out)) {
            raster_combined = true;
            if (item->kind == kItemLiquidInk) liquid_ink = true;
        }
        return true;
    });
    if (plan.impasto_on && impasto_applies(doc)) impasto_row(doc, plan.stop, row, col, count, out, plan.impasto);
    if (!plan.top_byte_rules) return;
    if (!document_shown && !plan.options.alpha_aware && !raster_combined)
        set_buffer_alpha(out, 255, count);
    else if (liquid_ink)
        set_buffer_alpha(out, 0, count);
}

}  // namespace

bool pb_get_composited(canvas* doc, int row, int col, int count, uint32_t* out, CompositeOptions options) {
    if (!out || !inside_document(doc, row, col, count) || !ready()) return false;
    RowPlan plan;
    plan.options = options;
    plan.impasto = options.clear_background_mask ? ImpastoForm::Opaque : ImpastoForm::Alpha;
    composite_row(doc, plan, row, col, count, out);
    return true;
}

bool pb_get_composited_extended(canvas* doc, int row, int col, int count, uint32_t* out) {
    if (!doc || !out || count <= 0 || count > kCompositeSpanMax || !ready()) return false;
    std::fill(out, out + count, window_background_color);
    const int left = std::max(col, 0), right = std::min(col + count, static_cast<int>(doc->width));
    if (row < 0 || row >= doc->height || left >= right) return true;
    RowPlan plan;
    plan.impasto = ImpastoForm::Alpha;
    composite_row(doc, plan, row, left, right - left, out + (left - col));
    return true;
}

bool pb_get_composited_below_floater(canvas* doc, cruiser* item, int row, int col, int count, uint32_t* out) {
    if (!out || !inside_document(doc, row, col, count) || !ready()) return false;
    RowPlan plan;
    plan.document = RowPlan::Document::Extended;
    plan.document_wet = WetTest::ContentOnly;
    plan.stop = item;
    plan.masks = false;
    plan.text_flag = false;
    plan.item_local = true;
    plan.top_byte_rules = false;
    plan.impasto = ImpastoForm::Opaque;
    composite_row(doc, plan, row, col, count, out);
    return true;
}

bool pb_get_composited_bitmap(canvas* doc, uint32_t* out, int rows, int cols, const Rect& rect) {
    const int h = rect.bottom - rect.top, w = rect.right - rect.left;
    if (!doc || !out || h <= 0 || w <= 0 || h > rows || w > cols || !inside_document(doc, rect.top, rect.left, w) ||
        rect.bottom > doc->height || !ready())
        return false;
    RowPlan plan;
    plan.document = RowPlan::Document::Always;
    plan.shape_rasters = false;
    plan.text_flag = false;
    plan.item_local = true;
    plan.clear_mask_view = true;
    plan.top_byte_rules = false;
    plan.impasto = ImpastoForm::Opaque;
    for (int y = 0; y < h; ++y)
        composite_row(doc, plan, rect.top + y, rect.left, w, out + static_cast<size_t>(y) * cols);
    return true;
}

bool get_wet_combined(picture* p, int row, int col, int count, uint32_t* out) {
    if (!p || !out || count <= 0 || count > kCompositeSpanMax || !p->pd.valid() || !ready()) return false;
    p->pd->pb_get(static_cast<short>(row), static_cast<short>(col), static_cast<short>(count), out);
    apply_wet_row(p, WetTest::UnlessDry, row, col, count, out, applier_of(p));
    return true;
}

bool get_wet_combined(canvas* doc, int row, int col, int count, uint32_t* out) {
    if (!doc || !out || count <= 0 || count > kCompositeSpanMax || !doc->pd.valid() || !ready()) return false;
    doc->pd->pb_get(static_cast<short>(row), static_cast<short>(col), static_cast<short>(count), out);
    apply_wet_row(doc, WetTest::UnlessDry, row, col, count, out, WetApply::Document);
    return true;
}
