// Layers as transparency: lists of items turned into pictures, pictures merged into one scrap
// whose transparency is the union of theirs, loading that into the selection, and fitting a
// layer's store to its contents.
#include "document/layer_transparency.h"

#include <algorithm>
#include <vector>

#include "document/composite_host.h"
#include "document/composite_methods.h"
#include "document/items.h"
#include "document/masks.h"
#include "document/picture_bounds.h"
#include "document/picture_factory.h"
#include "raster/tile.h"

bool rasterize_layers_list(const std::vector<cruiser*>& items, std::vector<picture*>& pictures,
                           std::vector<picture*>& temporaries) {
    const CompositeHost& host = GetCompositeHost();
    const size_t before = pictures.size();
    auto add = [&](layer* made) {
        if (!made) return;
        pictures.push_back(made);
        temporaries.push_back(made);
    };
    for (cruiser* item : items) {
        if (!item) continue;
        if (auto* l = dynamic_cast<layer*>(item)) {
            pictures.push_back(l);
        } else if (auto* t = dynamic_cast<text_cruiser*>(item)) {
            layer *body = nullptr, *shadow = nullptr;
            if (host.rasterize_text(t, &body, &shadow)) {
                add(body);
                add(shadow);
            }
        } else if (auto* s = dynamic_cast<shape*>(item)) {
            layer *fill = nullptr, *stroke = nullptr;
            if (host.rasterize_shape(s, &fill, &stroke)) {
                add(fill);
                add(stroke);
            }
        }
    }
    return pictures.size() > before;
}

uint32_t merge_alpha_pixel(uint32_t d, uint32_t s, uint16_t opacity, bool item_protect, bool item_inverted) {
    const uint32_t t = s >> 24;
    const uint32_t a = !item_protect ? 255u : item_inverted ? t : 255u - t;
    const uint32_t h = (a * opacity + 0x8000u) >> 16;
    if (h == 0) return d;
    if (h == 255 || (d >> 24) == 255) return (255u - h) << 24 | (s & 0x00FFFFFFu);
    const uint32_t e = 255u - (d >> 24);
    uint32_t W, X;
    if (e == 255) {
        X = 257u * h;
        W = 255u;
    } else {
        W = h + (((255u - h) * e * 257u) >> 16);
        X = (h << 16) / W;
    }
    uint32_t out = (255u - W) << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int32_t cd = static_cast<int32_t>((d >> shift) & 255), cs = static_cast<int32_t>((s >> shift) & 255);
        const int32_t c = cd + (((cs - cd) * static_cast<int32_t>(X) + 0x3FFF) >> 16);
        out |= static_cast<uint32_t>(std::clamp(c, 0, 255)) << shift;
    }
    return out;
}

namespace {

Rect union_of(Rect a, const Rect& b) {
    return Rect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
                std::max(a.right, b.right)};
}

// Composites one layer's rows into the scrap that covers `covered`.
void merge_layer(layer* scrap, const Rect& covered, layer* l) {
    const Rect b = l->bounds;
    const int w = b.right - b.left;
    if (w <= 0 || b.bottom <= b.top || !l->pd.valid()) return;
    const CompositeHost& host = GetCompositeHost();
    std::vector<uint32_t> src(static_cast<size_t>(w)), wet(static_cast<size_t>(w)), dst(static_cast<size_t>(w));
    const bool wet_paint = host.has_wet(l, WetKind::Wet, WetTest::UnlessDry);
    for (int y = b.top; y < b.bottom; ++y) {
        const short r = static_cast<short>(y - l->origin_v), c = static_cast<short>(b.left - l->origin_h);
        l->pd->pb_get_extended(r, c, static_cast<short>(w), src.data());
        if (wet_paint) {
            host.read_wet_row(l, WetKind::Wet, r, c, w, wet.data());
            host.apply_wet(l, l->is_document ? WetApply::Document : WetApply::Layer, src.data(), wet.data(), w,
                           host.wet_fringe());
        }
        const short sr = static_cast<short>(y - covered.top), sc = static_cast<short>(b.left - covered.left);
        scrap->pd->pb_get(sr, sc, static_cast<short>(w), dst.data());
        for (int i = 0; i < w; ++i)
            dst[i] = merge_alpha_pixel(dst[i], src[i], l->opacity, l->item_protect != 0, l->item_inverted != 0);
        scrap->pd->pb_put(sr, sc, static_cast<short>(w), dst.data());
    }
}

}  // namespace

layer* merge_alpha_channels(canvas*, const std::vector<picture*>& pictures) {
    if (pictures.empty() || !pictures.front()) return nullptr;
    Rect covered = pictures.front()->bounds;
    for (picture* p : pictures)
        if (p) covered = union_of(covered, p->bounds);
    const int h = covered.bottom - covered.top, w = covered.right - covered.left;
    if (h <= 0 || w <= 0 || h > 32767 || w > 32767) return nullptr;
    layer* scrap = make_picture_scrap(static_cast<int16_t>(h), static_cast<int16_t>(w), 0xFF000000u, true);
    if (!scrap) return nullptr;
    scrap->origin_h = covered.left;
    scrap->origin_v = covered.top;
    for (picture* p : pictures) {
        auto* l = dynamic_cast<layer*>(p);
        if (!l) continue;
        merge_layer(scrap, covered, l);
    }
    scrap->bounds = covered;
    return scrap;
}

namespace {

// The colour database and the depth, wet and fourth databases that hold content.
std::vector<IPictureDatabase*> live_stores(layer* item) {
    std::vector<IPictureDatabase*> out;
    for (picture_database* h : {&item->pd, &item->dd, &item->wd, &item->fd})
        if (h->valid()) out.push_back(h->get());
    return out;
}

void move_rows_up(IPictureDatabase* db, int dy, int rows, int width, std::vector<uint32_t>& buf) {
    for (int i = 0; i < rows; ++i) {
        db->pb_get(static_cast<short>(i + dy), 0, static_cast<short>(width), buf.data());
        db->pb_put(static_cast<short>(i), 0, static_cast<short>(width), buf.data());
    }
    std::fill(buf.begin(), buf.begin() + width, db->background);
    for (int i = rows; i < rows + dy; ++i) db->pb_put(static_cast<short>(i), 0, static_cast<short>(width), buf.data());
}

void move_columns_left(IPictureDatabase* db, int dx, int columns, int height, std::vector<uint32_t>& buf) {
    for (int j = 0; j < columns; ++j) {
        db->pb_get_column(0, static_cast<short>(j + dx), static_cast<short>(height), buf.data());
        db->pb_put_column(0, static_cast<short>(j), static_cast<short>(height), buf.data());
    }
    std::fill(buf.begin(), buf.begin() + height, db->background);
    for (int j = columns; j < columns + dx; ++j)
        db->pb_put_column(0, static_cast<short>(j), static_cast<short>(height), buf.data());
}

int tiles_for(int pixels) { return (pixels + kTileSide - 1) / kTileSide; }

}  // namespace

void convert_layer_to_floater(layer* item) {
    if (!item || !item->pd.valid()) return;
    recompute_mask_bounds(item, false);
    const Rect b = item->bounds;
    const int bh = b.bottom - b.top, bw = b.right - b.left;
    const int dx = b.left - item->origin_h, dy = b.top - item->origin_v;
    // Bounds outside the store (nothing to fit, or a store already narrower) leave it alone.
    if (bh <= 0 || bw <= 0 || dx < 0 || dy < 0 || dy + bh > item->height || dx + bw > item->width) return;
    item->content_h = static_cast<int16_t>(dx);
    item->content_v = static_cast<int16_t>(dy);
    std::vector<uint32_t> buf;
    buf.resize(static_cast<size_t>(std::max(item->width, item->height)));
    const auto stores = live_stores(item);
    for (IPictureDatabase* db : stores) {
        if (dy > 0) move_rows_up(db, dy, bh, item->width, buf);
        if (dx > 0) move_columns_left(db, dx, bw, bh, buf);
    }
    item->width = static_cast<int16_t>(bw);
    item->height = static_cast<int16_t>(bh);
    item->origin_h = b.left;
    item->origin_v = b.top;
    item->floater_flag = 0;
    const int extra_rows = item->pd->tiles_down - tiles_for(bh), extra_cols = item->pd->tiles_across - tiles_for(bw);
    if (extra_rows > 0 || extra_cols > 0)
        for (IPictureDatabase* db : stores)
            db->resize_database(0, 0, static_cast<short>(-std::max(extra_rows, 0)),
                                static_cast<short>(-std::max(extra_cols, 0)));
}

bool select_layer_or_group_transparency(canvas* document, cruiser* item, mask_operation op) {
    if (!document || op < kMaskReplace || op > kMaskIntersect) return false;
    const CompositeHost& host = GetCompositeHost();
    const std::vector<cruiser*>& selected = document->GetSelectedLayers();
    std::vector<cruiser*> work;
    if (selected.size() >= 2 || (item && item->kind == kItemGroup)) {
        work = selected;
    } else if (item && item->layer_mask && host.is_layer_mask_selected(item, document)) {
        mask_entry entry;
        entry.type = kMaskEntryLayerMask;
        entry.owner = item;
        entry.mask = item->layer_mask;
        host.load_mask_to_selection(document, &entry, op);
        return true;
    } else if (auto* p = dynamic_cast<picture*>(item)) {
        if (p == document || p->is_document) return false;
        host.select_layer_transparency(document, p, op);
        return true;
    } else if (item) {
        work.push_back(item);
    }
    std::vector<picture*> pictures, temporaries;
    bool loaded = false;
    if (rasterize_layers_list(work, pictures, temporaries)) {
        if (layer* scrap = merge_alpha_channels(document, pictures)) {
            host.select_layer_transparency(document, scrap, op);
            scrap->Dispose();
            loaded = true;
        }
    }
    for (picture* t : temporaries) dispose_picture(t);
    return loaded;
}
