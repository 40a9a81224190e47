// Depth rows of the flattened output and the impasto shading of its colour rows.
#include <algorithm>
#include <utility>

#include "core/color_math.h"
#include "document/composite_host.h"
#include "document/flatten.h"
#include "flatten_internal.h"
#include "morvane/depth.h"
#include "morvane/impasto.h"

using namespace flatten;

namespace {

inline constexpr int32_t kDepthStrength = 0x78000;  // 7.5 in 16.16

bool has_depth(const picture* p) { return p->dd.valid(); }

bool covers_row(const cruiser* item, int row, int col, int count) {
    return row >= item->bounds.top && row < item->bounds.bottom && col < item->bounds.right &&
           col + count > item->bounds.left;
}

// An item's depth and colour rows at raster (r, c), extended reads, combined into the depth
// row by its method.
void combine_item_depth(picture* p, int raster_row, int raster_col, int count, uint32_t* out) {
    const short r = static_cast<short>(raster_row), c = static_cast<short>(raster_col);
    p->dd->pb_get_extended(r, c, static_cast<short>(count), itembuf);
    if (p->pd.valid())
        p->pd->pb_get_extended(r, c, static_cast<short>(count), itembuf2);
    else
        std::fill(itembuf2, itembuf2 + count, 0u);
    Morvane::depth_combine_setup(p->depth_method);
    Morvane::call_depth_combine_proc(out, itembuf, itembuf2, kDepthStrength, count);
}

// Paint above the impasto covers it: impasto paint raises the coverage where it is opaque, flat
// paint lowers it in proportion to its opacity.
void adjust_coverage(cruiser* item, int row, int col, int count, uint32_t* out) {
    auto* p = dynamic_cast<picture*>(item);
    if (!p || !p->pd.valid()) return;
    const int left = std::max<int>(col, item->bounds.left), right = std::min<int>(col + count, item->bounds.right);
    const int n = right - left;
    p->pd->pb_get_extended(static_cast<short>(row - p->origin_v), static_cast<short>(left - p->origin_h),
                           static_cast<short>(n), itembuf);
    const bool impasto = (item->kind == kItemRaster || item->kind == kItemPlugin) && has_depth(p) && p->depth_method != 0;
    uint32_t* d = out + (left - col);
    for (int i = 0; i < n; ++i) {
        const uint32_t t = itembuf[i] >> 24, cov = d[i] >> 24;
        const uint32_t next = impasto ? std::max(cov, 255 - t) : std::min(cov, t);
        d[i] = next << 24 | (d[i] & 0x00FFFFFFu);
    }
}

// The preview form's target: coverage from the preview's top bytes over its whole extent.
void preview_coverage(picture* t, const uint32_t* preview, int row, int col, int count, uint32_t* out) {
    const int top = t->origin_v, left = std::max<int>(col, t->origin_h);
    const int right = std::min<int>(col + count, t->origin_h + t->width);
    if (row < top || row >= top + t->height || left >= right) return;
    const bool impasto = has_depth(t) && t->depth_method != 0;
    for (int x = left; x < right; ++x) {
        const uint32_t tb = preview[x - col] >> 24, cov = out[x - col] >> 24;
        const uint32_t next = impasto ? std::max(cov, 255 - tb) : std::min(cov, tb);
        out[x - col] = next << 24 | (out[x - col] & 0x00FFFFFFu);
    }
}

// The merged depth row; with a preview, `target` is taken from it instead of its databases.
void depth_row(picture* p, cruiser* stop, int row, int col, int count, uint32_t* out, cruiser* target = nullptr,
               const uint32_t* preview = nullptr) {
    std::fill(out, out + count, Morvane::kEmptyDepth);
    if (!p->hidden() && has_depth(p)) {
        p->dd->pb_get_extended(static_cast<short>(row), static_cast<short>(col), static_cast<short>(count), itembuf);
        Morvane::depth_composite_add(out, itembuf, nullptr, 0, count);
    }
    const CompositeHost& host = GetCompositeHost();
    walk_items(p, stop, [&](cruiser* item) {
        if (item->hidden()) return true;
        auto* pic = dynamic_cast<picture*>(item);
        if (preview && item == target && pic && item->kind == kItemRaster) {
            preview_coverage(pic, preview, row, col, count, out);
            return true;
        }
        if (pic && (item->kind == kItemRaster || item->kind == kItemPlugin) && has_depth(pic))
            combine_item_depth(pic, row - pic->origin_v, col - pic->origin_h, count, out);
        if (!covers_row(item, row, col, count)) return true;
        if (item->kind == kItemShape) {
            auto* s = static_cast<shape*>(item);
            if (s->flags & CRUISER_SHAPE_FILL) host.render_shape_row(s, ShapePart::Fill, row, col, count, out, true);
            if (s->flags & CRUISER_SHAPE_STROKE) host.render_shape_row(s, ShapePart::Stroke, row, col, count, out, true);
        } else if (item->kind == kItemText) {
            host.render_text_row(static_cast<text_cruiser*>(item), row, col, count, out, false);
        } else {
            adjust_coverage(item, row, col, count, out);
        }
        return true;
    });
}

// A picture's own depth row at raster (row, col): the document's added, a layer's combined by
// its method.
void own_depth_row(picture* p, int row, int col, int count, uint32_t* out) {
    std::fill(out, out + count, Morvane::kEmptyDepth);
    if (!has_depth(p)) return;
    if (p->is_document) {
        p->dd->pb_get_extended(static_cast<short>(row), static_cast<short>(col), static_cast<short>(count), itembuf);
        Morvane::depth_composite_add(out, itembuf, nullptr, 0, count);
    } else {
        combine_item_depth(p, row, col, count, out);
    }
}

// The cached two-row shading of a colour row; `build` makes a depth row for (row, first, n).
template <class Build>
void shade_with_cache(const CEmap* emap, int row, int col, int count, uint32_t* out, ImpastoForm form, bool skip_clear,
                      Build&& build) {
    const int c0 = std::max(col - 1, 0);
    const int n = col > 0 ? count + 1 : count;
    if (row > 0 && (lastitemrow != row - 1 || lastitemcol != c0 || lastitemleng < count))
        build(row - 1, c0, n, lastitemdepth);
    build(row, c0, n, itemdepth);
    const int shift = col > 0 ? 1 : 0;
    const uint32_t* d = itemdepth + shift;
    const uint32_t* a = row > 0 ? lastitemdepth + shift : d;
    if (form == ImpastoForm::Opaque)
        Morvane::apply_impasto(emap, out, d, a, count);
    else
        Morvane::apply_impasto_alpha(emap, out, d, a, count, skip_clear);
    lastitemrow = row;
    lastitemcol = c0;
    lastitemleng = count;
    std::swap(itemdepth, lastitemdepth);
}

}  // namespace

namespace flatten {

// The column form: depth columns built pixel by pixel, the previous column cached, each pixel
// shaded from its depth, the depth above it and its left neighbour.
void impasto_column(canvas* doc, cruiser* stop, int row, int col, int count, uint32_t* out) {
    const CEmap* emap = doc->impasto_emap;
    const int r0 = std::max(row - 1, 0);
    const int n = row > 0 ? count + 1 : count;
    auto build = [&](int c, uint32_t* into) {
        for (int i = 0; i < n; ++i) depth_row(doc, stop, r0 + i, c, 1, into + i);
    };
    if (col > 0 && (lastitemcol != col - 1 || lastitemrow != r0 || lastitemleng < count)) build(col - 1, lastitemdepth);
    build(col, itemdepth);
    const int shift = row > 0 ? 1 : 0;
    for (int i = 0; i < count; ++i) {
        const uint32_t d = itemdepth[i + shift];
        const uint32_t t = d >> 24;
        if (t == 0) continue;
        const uint32_t up = i + shift > 0 ? itemdepth[i + shift - 1] : d;
        const uint32_t left = col > 0 ? lastitemdepth[i + shift] : d;
        int16_t normal[2];
        Morvane::impasto_normal(emap, Morvane::depth_height(d), Morvane::depth_height(left), Morvane::depth_height(up),
                                normal);
        const uint32_t shaded = Morvane::impasto_shade(emap, normal, out[i]);
        const uint32_t mixed = t == 255 ? shaded : mix_colors(out[i], shaded, static_cast<unsigned short>(257 * t));
        out[i] = (out[i] & 0xFF000000u) | (mixed & 0x00FFFFFFu);
    }
    lastitemcol = col;
    lastitemrow = r0;
    lastitemleng = count;
    std::swap(itemdepth, lastitemdepth);
}

bool impasto_applies(canvas* doc) { return doc && has_depth(doc) && doc->impasto_on && doc->impasto_emap; }

void impasto_row(canvas* doc, cruiser* stop, int row, int col, int count, uint32_t* out, ImpastoForm form) {
    shade_with_cache(doc->impasto_emap, row, col, count, out, form, true,
                     [&](int r, int c, int n, uint32_t* into) { depth_row(doc, stop, r, c, n, into); });
}

}  // namespace flatten

bool pb_get_depth_composited(picture* p, cruiser* stop, int row, int col, int count, uint32_t* out) {
    if (!p || !out || count <= 0 || count > kCompositeSpanMax || !ready()) return false;
    depth_row(p, stop, row, col, count, out);
    return true;
}

bool pb_get_depth_composited_preview(picture* p, int row, int col, int count, uint32_t* out, cruiser* target,
                                     const uint32_t* preview) {
    if (!p || !out || count <= 0 || count > kCompositeSpanMax || !ready()) return false;
    depth_row(p, nullptr, row, col, count, out, target, preview);
    return true;
}

bool pb_get_layer_rendered(canvas* doc, picture* p, int row, int col, int count, uint32_t* out) {
    if (!doc || !p || !out || count <= 0 || count > kCompositeSpanMax || !p->pd.valid() || !ready()) return false;
    p->pd->pb_get(static_cast<short>(row), static_cast<short>(col), static_cast<short>(count), out);
    const CompositeHost& host = GetCompositeHost();
    if (host.has_wet(p, WetKind::Wet, WetTest::UnlessDry)) {
        host.read_wet_row(p, WetKind::Wet, row, col, count, itemdepth);
        host.apply_wet(p, p->is_document ? WetApply::Document : WetApply::Layer, out, itemdepth, count,
                       host.wet_fringe());
    }
    if (!has_depth(p) || !impasto_applies(doc) || (!p->is_document && p->depth_method == 0)) return true;
    shade_with_cache(doc->impasto_emap, row, col, count, out, ImpastoForm::Alpha, p->is_document != 0,
                     [&](int r, int c, int n, uint32_t* into) { own_depth_row(p, r, c, n, into); });
    return true;
}
