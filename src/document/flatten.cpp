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
    WetTest item_wet = WetTest::UnlessDry;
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
    // The preview form: `target`'s pixels come from `preview` (laid out like the output run).
    cruiser* target = nullptr;
    const uint32_t* preview = nullptr;
    bool whole_layer = false;
};

bool inside_document(const canvas* doc, int row, int col, int count) {
    return doc && count > 0 && count <= kCompositeSpanMax && row >= 0 && row < doc->height && col >= 0 &&
           col + count <= doc->width;
}

// `n` values along the run's axis from (row, col) of a database.
void read_run(IPictureDatabase* db, Axis axis, bool extended, int row, int col, int n, uint32_t* out) {
    const short r = static_cast<short>(row), c = static_cast<short>(col), k = static_cast<short>(n);
    if (axis == Axis::Row)
        extended ? db->pb_get_extended(r, c, k, out) : db->pb_get(r, c, k, out);
    else
        extended ? db->pb_get_column_extended(r, c, k, out) : db->pb_get_column(r, c, k, out);
}

// Applies a picture's wet paint to n pixels of its raster from (row, col) along the axis.
void apply_wet_run(picture* p, WetTest test, Axis axis, int row, int col, int n, uint32_t* pixels, WetApply how) {
    const CompositeHost& host = GetCompositeHost();
    if (!host.has_wet(p, WetKind::Wet, test)) return;
    if (axis == Axis::Row)
        host.read_wet_row(p, WetKind::Wet, row, col, n, itemdepth);
    else
        host.read_wet_column(p, WetKind::Wet, row, col, n, itemdepth);
    host.apply_wet(p, how, pixels, itemdepth, n, host.wet_fringe());
}

WetApply applier_of(const picture* p) { return p->is_document ? WetApply::Document : WetApply::Layer; }

// The part [first, last) of the run that lies inside `b`, along the run; false when none.
bool clip_run(const Run& run, const Rect& b, int* first, int* last) {
    if (run.axis == Axis::Row) {
        if (run.row < b.top || run.row >= b.bottom) return false;
        *first = std::max<int>(run.col, b.left);
        *last = std::min<int>(run.col + run.count, b.right);
    } else {
        if (run.col < b.left || run.col >= b.right) return false;
        *first = std::max<int>(run.row, b.top);
        *last = std::min<int>(run.row + run.count, b.bottom);
    }
    return *first < *last;
}

// The document position of the run's pixel at `at` along it.
void position_of(const Run& run, int at, int* row, int* col) {
    *row = run.axis == Axis::Row ? run.row : at;
    *col = run.axis == Axis::Row ? at : run.col;
}

// The document's run into `out`; false when the document is hidden and was not read.
bool read_document_run(canvas* doc, const RowPlan& plan, const Run& run, uint32_t* out) {
    if (plan.target == doc && plan.preview) {
        std::copy(plan.preview, plan.preview + run.count, out);
        return true;
    }
    if (plan.document == RowPlan::Document::UnlessHidden && doc->hidden()) return false;
    if (doc->pd.valid())
        read_run(doc->pd, run.axis, plan.document == RowPlan::Document::Extended, run.row, run.col, run.count, out);
    apply_wet_run(doc, plan.document_wet, run.axis, run.row, run.col, run.count, out, WetApply::Document);
    if (plan.options.clear_background_mask) set_buffer_alpha(out, 255, run.count);
    return true;
}

// Sets up an item's combine and combines `n` pixels of `pixels` into the run at `first`.
void combine_into(picture* item, const RowPlan& plan, const Run& run, int first, int n, const uint32_t* pixels,
                  uint32_t* out) {
    int row, col;
    position_of(run, first, &row, &col);
    const uint8_t shown = item->mask_display;
    if (plan.clear_mask_view) item->mask_display = 0;
    float_combine_setup(item, plan.options.alpha_aware, false);
    item->mask_display = shown;
    IRIP* rip = RIP_instance();
    if (plan.item_local)
        rip->SetCombineCoordinates(col - item->origin_h, row - item->origin_v);
    else
        rip->SetCombineCoordinates(run.col, run.row);
    if (CombineProc proc = rip->GetFloatCombineProc())
        proc(out + (first - run.start()), const_cast<uint32_t*>(pixels), static_cast<short>(n));
}

// Combines one picture's run (clipped to its bounds) into the output; true when something was.
bool combine_picture(picture* item, const RowPlan& plan, bool apply_mask, const Run& run, uint32_t* out) {
    int first, last;
    if (!item->pd.valid() || !clip_run(run, item->bounds, &first, &last)) return false;
    const int n = last - first;
    int row, col;
    position_of(run, first, &row, &col);
    const int local_row = row - item->origin_v, local_col = col - item->origin_h;
    read_run(item->pd, run.axis, true, local_row, local_col, n, itembuf);
    apply_wet_run(item, plan.item_wet, run.axis, local_row, local_col, n, itembuf, applier_of(item));
    if (apply_mask && run.axis == Axis::Row && item->layer_mask &&
        GetCompositeHost().layer_mask_enabled(item->layer_mask)) {
        item->layer_mask->get_row(row, first, n, pLMBuf);
        apply_layer_mask_row(itembuf, pLMBuf, n);
    }
    combine_into(item, plan, run, first, n, itembuf, out);
    return true;
}

// The preview form's target: its pixels come from the preview instead of its databases.
bool combine_preview_target(canvas* doc, picture* t, const RowPlan& plan, const Run& run, uint32_t* out) {
    const uint32_t* pv = plan.preview;  // pv[x - base]: the preview at document position x along the run
    const int base = run.start();
    int first, last;
    if (plan.whole_layer) {
        const Rect extent{t->origin_v, t->origin_h, static_cast<int16_t>(t->origin_v + t->height),
                          static_cast<int16_t>(t->origin_h + t->width)};
        if (!clip_run(run, extent, &first, &last)) return false;
        combine_into(t, plan, run, first, last - first, pv + (first - base), out);
        return true;
    }
    if (!clip_run(run, t->bounds, &first, &last)) return false;
    const int n = last - first;
    if (t->mask_display || (doc->current_mask && doc->current_mask->type == 1)) {
        std::copy(pv + (first - base), pv + (last - base), out + (first - base));
        return true;
    }
    int row, col;
    position_of(run, first, &row, &col);
    read_run(t->pd, run.axis, true, row - t->origin_v, col - t->origin_h, n, itembuf2);
    for (int i = 0; i < n; ++i) itembuf[i] = (pv[first - base + i] & 0x00FFFFFFu) | (itembuf2[i] & 0xFF000000u);
    combine_into(t, plan, run, first, n, itembuf, out);
    return true;
}

// Shapes and text, for a column one pixel at a time through the row renderers.
void render_vector(cruiser* item, ShapePart part, const Run& run, uint32_t* out, bool flag) {
    const CompositeHost& host = GetCompositeHost();
    auto render = [&](int row, int col, int n, uint32_t* at) {
        if (item->kind == kItemShape)
            host.render_shape_row(static_cast<shape*>(item), part, row, col, n, at, false);
        else
            host.render_text_row(static_cast<text_cruiser*>(item), row, col, n, at, flag);
    };
    if (run.axis == Axis::Row) {
        render(run.row, run.col, run.count, out);
        return;
    }
    for (int i = 0; i < run.count; ++i) render(run.row + i, run.col, 1, out + i);
}

void combine_shape(shape* s, const RowPlan& plan, const Run& run, uint32_t* out) {
    const struct {
        layer* raster;
        uint32_t flag;
        ShapePart part;
    } parts[] = {{s->fill_raster, CRUISER_SHAPE_FILL, ShapePart::Fill},
                 {s->stroke_raster, CRUISER_SHAPE_STROKE, ShapePart::Stroke}};
    for (const auto& p : parts) {
        if (plan.shape_rasters && p.raster)
            combine_picture(p.raster, plan, false, run, out);
        else if (s->flags & p.flag)
            render_vector(s, p.part, run, out, false);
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

// Steps 1 to 7 of one merged run; the caller has checked it.
void composite_run(canvas* doc, const RowPlan& plan, const Run& run, uint32_t* out) {
    std::fill(out, out + run.count, 0xFFFFFFFFu);
    const bool document_shown = read_document_run(doc, plan, run, out);
    bool raster_combined = false, liquid_ink = false;
    const bool raster_only = plan.options.raster_only;
    walk_items(doc, plan.stop, [&](cruiser* item) {
        if (item->hidden()) return true;
        const bool vector = item->kind == kItemShape || item->kind == kItemText;
        if (vector && raster_only && !(item->flags & CRUISER_TEMP_RASTER)) return true;
        if (item->kind == kItemShape) {
            if (!plan.item_local) RIP_instance()->SetCombineCoordinates(run.col, run.row);
            combine_shape(static_cast<shape*>(item), plan, run, out);
            return true;
        }
        if (item->kind == kItemText) {
            int first, last;
            if (clip_run(run, item->bounds, &first, &last))
                render_vector(item, ShapePart::Fill, run, out,
                              plan.text_flag && !(!document_shown && plan.options.alpha_aware));
            return true;
        }
        cruiser* drawn = plan.masks ? masked_stand_in(item) : item;
        auto* p = dynamic_cast<picture*>(drawn);
        if (!p) return true;
        const bool combined = item == plan.target && plan.preview
                                  ? combine_preview_target(doc, p, plan, run, out)
                                  : combine_picture(p, plan, plan.masks && drawn == item, run, out);
        if (combined) {
            raster_combined = true;
            if (item->kind == kItemLiquidInk) liquid_ink = true;
        }
        return true;
    });
    if (plan.impasto_on && impasto_applies(doc)) {
        if (run.axis == Axis::Row)
            impasto_row(doc, plan.stop, run.row, run.col, run.count, out, plan.impasto);
        else
            impasto_column(doc, plan.stop, run.row, run.col, run.count, out);
    }
    if (!plan.top_byte_rules) return;
    if (!document_shown && !plan.options.alpha_aware && !raster_combined)
        set_buffer_alpha(out, 255, run.count);
    else if (liquid_ink)
        set_buffer_alpha(out, 0, run.count);
}

void composite_row(canvas* doc, const RowPlan& plan, int row, int col, int count, uint32_t* out) {
    composite_run(doc, plan, Run{row, col, count, Axis::Row}, out);
}

// The plan of the forms that read below an item or down columns: no masks, no top-byte rules.
RowPlan plain_plan(cruiser* stop) {
    RowPlan plan;
    plan.stop = stop;
    plan.masks = false;
    plan.text_flag = false;
    plan.item_local = true;
    plan.top_byte_rules = false;
    plan.impasto = ImpastoForm::Opaque;
    return plan;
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
    RowPlan plan = plain_plan(item);
    plan.document = RowPlan::Document::Extended;
    plan.document_wet = WetTest::ContentOnly;
    composite_row(doc, plan, row, col, count, out);
    return true;
}

bool pb_get_column_composited(canvas* doc, int row, int col, int count, uint32_t* out, bool raster_only) {
    if (!doc || !out || count <= 0 || count > kCompositeSpanMax || col < 0 || col >= doc->width || row < 0 ||
        row + count > doc->height || !ready())
        return false;
    RowPlan plan = plain_plan(nullptr);
    plan.document = RowPlan::Document::Always;
    plan.document_wet = plan.item_wet = WetTest::ContentOnly;
    plan.options.raster_only = raster_only;
    composite_run(doc, plan, Run{row, col, count, Axis::Column}, out);
    return true;
}

bool pb_get_column_composited_below_floater(canvas* doc, cruiser* item, int row, int col, int count, uint32_t* out) {
    if (!doc || !out || count <= 0 || count > kCompositeSpanMax || col < 0 || col >= doc->width || row < 0 ||
        row + count > doc->height || !ready())
        return false;
    RowPlan plan = plain_plan(item);
    plan.document = RowPlan::Document::Extended;
    plan.document_wet = plan.item_wet = WetTest::ContentOnly;
    composite_run(doc, plan, Run{row, col, count, Axis::Column}, out);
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

bool pb_get_composited_bitmap_preview(canvas* doc, uint32_t* out, int rows, int cols, const Rect& rect,
                                      const uint32_t* preview, bool whole_layer, cruiser* target) {
    const int h = rect.bottom - rect.top, w = rect.right - rect.left;
    if (!doc || !out || !preview || h <= 0 || w <= 0 || h > rows || w > cols || w > kCompositeSpanMax || !ready())
        return false;
    RowPlan plan = plain_plan(nullptr);
    plan.document = RowPlan::Document::Always;
    plan.document_wet = plan.item_wet = WetTest::UnlessDry;
    plan.shape_rasters = false;
    plan.target = target;
    plan.whole_layer = whole_layer;
    const int left = std::max<int>(rect.left, 0), right = std::min<int>(rect.right, doc->width);
    for (int y = 0; y < h; ++y) {
        uint32_t* line = out + static_cast<size_t>(y) * cols;
        const int row = rect.top + y;
        std::fill(line, line + w, window_background_color);
        if (row < 0 || row >= doc->height || left >= right) continue;
        plan.preview = preview + static_cast<size_t>(y) * cols + (left - rect.left);
        composite_row(doc, plan, row, left, right - left, line + (left - rect.left));
    }
    return true;
}

bool get_wet_combined(picture* p, int row, int col, int count, uint32_t* out) {
    if (!p || !out || count <= 0 || count > kCompositeSpanMax || !p->pd.valid() || !ready()) return false;
    p->pd->pb_get(static_cast<short>(row), static_cast<short>(col), static_cast<short>(count), out);
    apply_wet_run(p, WetTest::UnlessDry, Axis::Row, row, col, count, out, applier_of(p));
    return true;
}

bool get_wet_combined(canvas* doc, int row, int col, int count, uint32_t* out) {
    if (!doc || !out || count <= 0 || count > kCompositeSpanMax || !doc->pd.valid() || !ready()) return false;
    doc->pd->pb_get(static_cast<short>(row), static_cast<short>(col), static_cast<short>(count), out);
    apply_wet_run(doc, WetTest::UnlessDry, Axis::Row, row, col, count, out, WetApply::Document);
    return true;
}
