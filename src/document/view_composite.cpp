// The view compositor: the document's raster, its visible items, wet paint, layer masks and
// channel displays resampled tile by tile through the view transform into a window band.
#include <algorithm>

#include "document/canvas_transforms.h"
#include "document/combine_setup.h"
#include "document/composite_host.h"
#include "document/display_state.h"
#include "document/document_host.h"
#include "document/items.h"
#include "document/layer_tree.h"
#include "document/mask_tile.h"
#include "document/masks.h"
#include "document/view_tile.h"
#include "raster/rip.h"
#include "view_internal.h"

bool unity_transfer = true;
bool view_direct_path = true;
int view_direct_threads = 1;

using namespace view;

CFixedPoint2 view::window_source_point(const CanvasTransforms& ct, int16_t h, int16_t v) {
    CFixedPoint2 origin;
    const Point zero{0, 0};
    ct.window_point_to_picture_fixed(&zero, &origin);
    int a, b, c, d;
    ct.to_picture.Fetch(&a, &b, &c, &d, nullptr, nullptr, nullptr, nullptr);
    // Wrapped like the transform's own sums: only the low 32 bits of a far point matter.
    const auto step = [](int32_t base, int64_t along) {
        return static_cast<int32_t>(static_cast<uint32_t>(base) + static_cast<uint32_t>(along));
    };
    return CFixedPoint2(step(origin.x, int64_t{h} * a + int64_t{v} * c), step(origin.y, int64_t{h} * b + int64_t{v} * d));
}

namespace {

// The scan buffer holds a window row: items are resampled into it before they are combined.
constexpr int32_t kMinScanPixels = 480;

// The window pixels of a picture rectangle (grown by one pixel for the base picture and the
// overlays), clipped to the window; false when nothing is left.
bool window_part(const Pass& p, const Rect& picture_part, bool grow, Rect* out) {
    Rect r = picture_part;
    p.ct->picture_rect_to_window_rect(&r, out);
    if (grow) *out = Rect{static_cast<int16_t>(out->top - 1), static_cast<int16_t>(out->left - 1),
                          static_cast<int16_t>(out->bottom + 1), static_cast<int16_t>(out->right + 1)};
    *out = intersect(*out, p.window);
    return !empty(*out);
}

// The 16.16 picture point of the window rectangle's top-left, relative to an item's origin.
CFixedPoint2 source_point(const Pass& p, const Rect& win, int origin_h, int origin_v) {
    CFixedPoint2 pp = window_source_point(*p.ct, win.left, win.top);
    pp.x -= origin_h * 65536;
    pp.y -= origin_v * 65536;
    return pp;
}

Rect tile_rect(int row, int col) {
    return Rect{static_cast<int16_t>(row * kTileSide), static_cast<int16_t>(col * kTileSide),
                static_cast<int16_t>((row + 1) * kTileSide), static_cast<int16_t>((col + 1) * kTileSide)};
}

// The tile range of a rectangle of a picture's own pixels.
struct TileRange {
    int row0, row1, col0, col1;  // inclusive
};
TileRange range_of(const Rect& r) {
    return TileRange{r.top / kTileSide, (r.bottom - 1) / kTileSide, r.left / kTileSide, (r.right - 1) / kTileSide};
}

void rasterize(const Pass& p, int16_t mode, const Rect& win, const CFixedPoint2& src, const TileSet& tiles,
               int row, int col, const Rect& local, const uint8_t* mask) {
    RasterizeTile(mode, p.ct->to_picture, win, src.x, src.y, tiles.px[kSelf], tiles.px[kRight], tiles.px[kLower],
                  tiles.px[kLowerRight], tile_rect(row, col), kTileSide, local, p.pixels, p.window, get_ppof_buf(),
                  nullptr, mask, nullptr, nullptr, nullptr, p.zoom, p.interpolate, tiles.slot[kSelf],
                  tiles.slot[kRight], tiles.slot[kLower], tiles.slot[kLowerRight]);
}

// The mask tile (column c) of an 8-bit mask database: this tile's quarter of the stored rows.
const uint8_t* mask_tile(IPictureDatabase* db, int row, int col) {
    if (!db || col / 4 >= db->tiles_across || row >= db->tiles_down) return nullptr;
    ITile* t = db->load_tile(static_cast<short>(col / 4), static_cast<short>(row), false, false, false);
    return t ? reinterpret_cast<const uint8_t*>(t->data) + (col % 4) * kTileSide : nullptr;
}

void rasterize_mask(const Pass& p, int16_t mode, const Rect& win, const CFixedPoint2& src, const uint8_t* mask,
                    int row, int col, const Rect& local, uint32_t colour, uint16_t opacity) {
    RasterizeMaskTile(mode, p.ct->to_picture, win, src, mask, tile_rect(row, col), kMaskTileWidth, local, p.pixels,
                      p.window, get_ppof_buf(), colour, opacity);
}

// ---- The base picture ----

struct BaseState {
    layer* buddy = nullptr;
    bool transfer = false;
    bool channel_alone = false;
    user_mask* channel = nullptr;
    bool onion_skin = false;  // movie onion skins asked for, with a frame stack to take them from
};

// Movie onion skins: the frames around the current one would be blended into the base tile (and
// its neighbours when interpolating) here. What they should show is not settled, so the hook
// leaves the tiles as they are.
bool combineOnionSkin(canvas*, TileSet&, int, int, const Rect&, bool) { return true; }

void iterateOverTiles(const Pass& p, const BaseState& s) {
    const TileRange t = range_of(p.visible);
    const bool hidden = p.pic->hidden();
    const int edge = kTileSide - neighbour_margin(p.zoom);
    TileSet tiles;
    for (int r = t.row0; r <= t.row1; ++r) {
        for (int c = t.col0; c <= t.col1; ++c) {
            Rect part, local, win;
            if (!tile_part(p.pic, r, c, p.visible, &part, &local) || !window_part(p, part, true, &win)) continue;
            const CFixedPoint2 src = source_point(p, win, 0, 0);
            if (s.channel_alone) {
                const uint8_t* m = mask_tile(s.channel->db.get(), r, c);
                const bool through_tables = s.transfer && !p.doc->selected_cruiser;
                if (m) rasterize_mask(p, through_tables ? kMaskGreyTransfer : kMaskGrey, win, src, m, r, c, local,
                                      0xFF0000, 0x8000);
                continue;
            }
            if (hidden) {
                rasterize(p, kRasterChecker, win, src, tiles, r, c, local, nullptr);
                continue;
            }
            if (!loadTiles(p.pic->pd.get(), r, c, local, p.interpolate, p.zoom, false, tiles)) continue;
            CombineBuddyData(p.pic, nullptr, s.buddy, tiles, r, c, edge, local, p.interpolate, p.zoom);
            DisplayWetData(p.pic, tiles, r, c, edge, local, false, p.interpolate, p.zoom);
            if (s.onion_skin) combineOnionSkin(p.doc, tiles, r, c, local, p.interpolate);
            const bool through_tables = s.transfer && !p.doc->selected_cruiser;
            rasterize(p, through_tables ? kRasterCanvasTransfer : kRasterCanvas, win, src, tiles, r, c, local, nullptr);
            tiles.unlock();
        }
    }
}

// ---- Items ----

struct LayerDraw {
    picture* item = nullptr;   // the picture drawn (the item, or its masked cache)
    layer* buddy = nullptr;
    int origin_h = 0, origin_v = 0;
    Rect local_visible{0, 0, 0, 0};  // in the item's own pixels
    bool mask_alone = false;         // the item's mask is drawn in its place
    user_mask* channel = nullptr;    // the mask shown alone
    int16_t mode = kRasterLayer;
};

// The grey of a mask drawn alone: the item's own layer mask through its apply tile, any other
// channel from its database.
const uint8_t* alone_mask(const LayerDraw& d, int r, int c) {
    if (d.channel == d.item->layer_mask)
        return GetCompositeHost().layer_mask_apply_tile(d.item->layer_mask,
                                                        static_cast<int16_t>(r * kTileSide + d.item->origin_v),
                                                        static_cast<int16_t>(c * kTileSide + d.item->origin_h), d.buddy);
    return mask_tile(d.channel->db.get(), r, c);
}

void iterateOverLayerTiles(const Pass& p, const LayerDraw& d) {
    if (empty(d.local_visible)) return;
    const CompositeHost& host = GetCompositeHost();
    const TileRange t = range_of(d.local_visible);
    const int edge = kTileSide - neighbour_margin(p.zoom);
    const bool keep_clear = d.buddy || has_wet_content(d.item);
    const bool masked = d.item->layer_mask && host.layer_mask_enabled(d.item->layer_mask);
    const Rect document{0, 0, p.doc->height, p.doc->width};
    TileSet tiles;
    for (int r = std::max(t.row0, 0); r <= t.row1; ++r) {
        for (int c = std::max(t.col0, 0); c <= t.col1; ++c) {
            Rect part, local, win;
            if (!tile_part(d.item, r, c, d.local_visible, &part, &local)) continue;
            Rect placed{static_cast<int16_t>(part.top + d.origin_v), static_cast<int16_t>(part.left + d.origin_h),
                        static_cast<int16_t>(part.bottom + d.origin_v), static_cast<int16_t>(part.right + d.origin_h)};
            placed = intersect(placed, document);
            if (empty(placed) || !window_part(p, placed, false, &win)) continue;
            const CFixedPoint2 src = source_point(p, win, d.origin_h, d.origin_v);
            if (d.mask_alone) {
                if (const uint8_t* m = alone_mask(d, r, c))
                    rasterize_mask(p, d.mode == kRasterLayerTransfer ? kMaskLayerTransfer : kMaskLayer, win, src, m, r,
                                   c, local, 0, 0xFFFF);
                continue;
            }
            if (!loadTiles(d.item->pd.get(), r, c, local, p.interpolate, p.zoom, !keep_clear, tiles)) continue;
            CombineBuddyData(d.item, dynamic_cast<layer*>(d.item), d.buddy, tiles, r, c, edge, local, p.interpolate,
                             p.zoom);
            DisplayWetData(d.item, tiles, r, c, edge, local, true, p.interpolate, p.zoom);
            const uint8_t* coverage =
                masked ? host.layer_mask_apply_tile(d.item->layer_mask, static_cast<int16_t>(r * kTileSide + d.item->origin_v),
                                                    static_cast<int16_t>(c * kTileSide + d.item->origin_h), d.buddy)
                       : nullptr;
            rasterize(p, d.mode, win, src, tiles, r, c, local, coverage);
            tiles.unlock();
        }
    }
}

// The masked cache drawn in place of an item that cannot apply its layer mask tile by tile, or
// the item itself when none can be had.
picture* drawn_picture(cruiser* item) {
    const CompositeHost& host = GetCompositeHost();
    auto* l = dynamic_cast<layer*>(item);
    const bool needs_cache = item->kind == kItemShape || item->kind == kItemPlugin || item->kind == kItemLiquidInk ||
                             item->kind == kItemText || (l && l->reference_kind > 0);
    if (!needs_cache || !item->layer_mask || !host.layer_mask_enabled(item->layer_mask))
        return dynamic_cast<picture*>(item);
    if (!item->mask_cache) item->mask_cache_dirty = 1;
    if (!item->mask_cache || item->mask_cache_dirty) item->CreateLMCache();
    picture* cache = item->mask_cache;
    if (!cache || cache == item) return dynamic_cast<picture*>(item);
    cache->layer_mask = item->layer_mask;
    cache->mask_display = item->mask_display;
    return cache;
}

struct ItemContext {
    bool layer_mask_shown = false;
    bool transfer = false;
    int16_t drag_h = 0, drag_v = 0;
};

// Step 5: the item's drawing bounds in document pixels, moved by a drag under way.
Rect drawing_bounds(const Pass& p, const ItemContext& ctx, cruiser* item, picture* drawn, layer* buddy, bool dragged) {
    const CompositeHost& host = GetCompositeHost();
    Rect b = item->bounds;
    if (drawn && drawn->layer_mask && host.layer_mask_visible(drawn->layer_mask) && drawn->mask_display) {
        b = Rect{0, 0, p.doc->height, p.doc->width};
    } else if (drawn && drawn->kind == kItemRaster && has_wet_content(drawn)) {
        Rect wet;
        if (host.wet_rect(drawn, &wet)) b = Rect{std::min(b.top, wet.top), std::min(b.left, wet.left),
                                                 std::max(b.bottom, wet.bottom), std::max(b.right, wet.right)};
    } else if (buddy) {
        b = Rect{std::min(b.top, buddy->bounds.top), std::min(b.left, buddy->bounds.left),
                 std::max(b.bottom, buddy->bounds.bottom), std::max(b.right, buddy->bounds.right)};
    }
    if (dragged) b = Rect{static_cast<int16_t>(b.top + ctx.drag_v), static_cast<int16_t>(b.left + ctx.drag_h),
                          static_cast<int16_t>(b.bottom + ctx.drag_v), static_cast<int16_t>(b.right + ctx.drag_h)};
    if (p.interpolate) {
        b.top = static_cast<int16_t>(b.top - 1);
        b.left = static_cast<int16_t>(b.left - 1);
    }
    return intersect(b, p.visible);
}

// Shapes and text layers are drawn straight into the window buffer.
void draw_vector(const Pass& p, const ItemContext& ctx, cruiser* item, bool dragged) {
    const CompositeHost& host = GetCompositeHost();
    COffsetAffine2D to_window = p.ct->to_window;
    to_window.Translate(CFixedVector2(-p.window.left * 65536, -p.window.top * 65536));
    if (dragged) to_window.TranslateSource(CFixedVector2(-ctx.drag_h * 65536, -ctx.drag_v * 65536));
    const int h = p.window.bottom - p.window.top, w = p.window.right - p.window.left;
    const Rect clip{0, 0, static_cast<int16_t>(h), static_cast<int16_t>(w)};
    if (item->kind == kItemShape) {
        auto* s = static_cast<shape*>(item);
        if (s->flags & CRUISER_SHAPE_FILL) host.screen_render_shape(s, ShapePart::Fill, to_window, p.pixels, h, w, clip);
        if (s->flags & CRUISER_SHAPE_STROKE)
            host.screen_render_shape(s, ShapePart::Stroke, to_window, p.pixels, h, w, clip);
    } else {
        host.screen_render_text(static_cast<text_cruiser*>(item), to_window, p.pixels, h, w, clip);
    }
}

void draw_raster(const Pass& p, const ItemContext& ctx, cruiser* item, picture* drawn, layer* buddy, const Rect& bounds,
                 bool dragged) {
    const CompositeHost& host = GetCompositeHost();
    canvas* doc = p.doc;
    const uint8_t saved = drawn->mask_display;
    const bool current_mask = doc->current_mask && drawn->layer_mask && doc->current_mask->mask == drawn->layer_mask;
    drawn->mask_display = drawn->layer_mask && host.layer_mask_visible(drawn->layer_mask) && current_mask &&
                                  item == doc->selected_cruiser
                              ? 1
                              : 0;
    if (drawn->layer_mask) host.layer_mask_cover_oversize(drawn, Rect{0, 0, doc->height, doc->width}, false);
    float_combine_setup(drawn, false, false);
    LayerDraw d;
    d.item = drawn;
    d.buddy = buddy;
    d.origin_h = drawn->origin_h + (dragged ? ctx.drag_h : 0);
    d.origin_v = drawn->origin_v + (dragged ? ctx.drag_v : 0);
    d.local_visible = Rect{static_cast<int16_t>(bounds.top - d.origin_v), static_cast<int16_t>(bounds.left - d.origin_h),
                           static_cast<int16_t>(bounds.bottom - d.origin_v),
                           static_cast<int16_t>(bounds.right - d.origin_h)};
    d.mode = ctx.transfer && item == doc->selected_cruiser ? kRasterLayerTransfer : kRasterLayer;
    if (drawn->mask_display) {
        d.channel = host.get_visible_user_mask(drawn);
        d.mask_alone = d.channel != nullptr;
    }
    iterateOverLayerTiles(p, d);
    drawn->mask_display = saved;
}

void draw_items(const Pass& p, CruiserIterator& it, const ItemContext& ctx) {
    const CompositeHost& host = GetCompositeHost();
    canvas* doc = p.doc;
    while (cruiser* item = it.next_item()) {
        layer* buddy = (item->flags & CRUISER_HAS_BUDDY) ? it.next_real_picture() : nullptr;
        if (item->flags & CRUISER_IS_BUDDY) continue;
        const bool gated = ctx.layer_mask_shown ? item != doc->selected_cruiser : doc->mask_display_alone != 0;
        if (gated) {
            if (item->kind != kItemGroup && item->kind != kItemShape && item->kind != kItemText && item->layer_mask)
                host.layer_mask_cover_oversize(item, Rect{0, 0, doc->height, doc->width}, false);
            continue;
        }
        if (item->hidden()) continue;
        picture* drawn = drawn_picture(item);
        const bool dragged = item->selected || it.inherited_selected;
        const Rect bounds = drawing_bounds(p, ctx, item, drawn, buddy, dragged);
        if (empty(bounds)) continue;
        if (drawn) {
            draw_raster(p, ctx, item, drawn, buddy, bounds, dragged);
        } else if (item->kind == kItemShape || (item->kind == kItemText && static_cast<text_cruiser*>(item)->text)) {
            draw_vector(p, ctx, item, dragged);
        }
    }
}

// ---- The direct path ----

Rect shifted(const Rect& r, int dh, int dv) {
    return Rect{static_cast<int16_t>(r.top + dv), static_cast<int16_t>(r.left + dh), static_cast<int16_t>(r.bottom + dv),
                static_cast<int16_t>(r.right + dh)};
}
bool same(const Rect& a, const Rect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// The window pixels showing a rectangle of picture pixels. The view's own mapping rounds outward
// at the right and bottom, where the tile walk's sample bounds cut the extra pixels; false when
// it reaches past the top or left, where they would not be cut.
bool exact_window_part(const Pass& p, const Rect& picture_part, int ox, int oy, Rect* out) {
    Rect r = picture_part, mapped;
    p.ct->picture_rect_to_window_rect(&r, &mapped);
    const Rect exact = shifted(picture_part, -ox, -oy);
    if (mapped.top != exact.top || mapped.left != exact.left || mapped.bottom < exact.bottom ||
        mapped.right < exact.right)
        return false;
    *out = intersect(exact, p.window);
    return true;
}

// A raster layer drawn by the direct path, added to `planes`; false when the layer needs the tile
// walk (masks, a temporary stroke layer, wet paint, a transfer table, a cache of its own).
bool direct_layer(const Pass& p, const ItemContext& ctx, cruiser* item, bool dragged, int ox, int oy,
                  std::vector<DirectPlane>& planes) {
    if (item->kind != kItemRaster || item->layer_mask || (item->flags & CRUISER_HAS_BUDDY)) return false;
    picture* drawn = drawn_picture(item);
    // (A layer without a layer mask is drawn with its mask display off; one that has it on is left
    // to the tile walk, which turns it off while drawing.)
    if (!drawn || drawn != item || !drawn->pd || drawn->mask_display || has_wet_content(drawn)) return false;
    if (ctx.transfer && item == p.doc->selected_cruiser) return false;
    const Rect bounds = drawing_bounds(p, ctx, item, drawn, nullptr, dragged);
    if (empty(bounds)) return true;
    const int oh = drawn->origin_h + (dragged ? ctx.drag_h : 0), ov = drawn->origin_v + (dragged ? ctx.drag_v : 0);
    const Rect raster{0, 0, drawn->height, drawn->width};
    const Rect placed = intersect(shifted(intersect(shifted(bounds, -oh, -ov), raster), oh, ov),
                                  Rect{0, 0, p.doc->height, p.doc->width});
    if (empty(placed)) return true;
    DirectPlane plane;
    if (!exact_window_part(p, placed, ox, oy, &plane.window)) return false;
    if (empty(plane.window)) return true;
    plane.pic = drawn;
    plane.item = drawn;
    plane.dx = ox - oh;
    plane.dy = oy - ov;
    plane.skip_clear = true;
    planes.push_back(plane);
    return true;
}

// The planes of a pass the direct path can draw: the base picture, then every raster layer in
// drawing order; false when anything on the way needs the tile walk.
bool direct_planes(const Pass& p, const BaseState& s, CruiserIterator it, const ItemContext& ctx,
                   std::vector<DirectPlane>& planes) {
    if (s.buddy || s.transfer || s.channel_alone || s.onion_skin || p.pic->hidden() || has_wet_content(p.pic))
        return false;
    // Items are only gated (with the side effects that brings) while a mask is shown.
    if (ctx.layer_mask_shown || p.doc->mask_display_alone) return false;
    const CFixedPoint2 origin = window_source_point(*p.ct, 0, 0);
    const int ox = origin.x >> 16, oy = origin.y >> 16;
    // The base covers the window wherever the picture lies under it (the part of the picture
    // the pass found seen must hold all of that).
    DirectPlane base;
    base.window = intersect(shifted(Rect{0, 0, p.pic->height, p.pic->width}, -ox, -oy), p.window);
    if (!same(intersect(shifted(p.visible, -ox, -oy), base.window), base.window)) return false;
    base.pic = p.pic;
    base.dx = ox;
    base.dy = oy;
    planes.push_back(base);
    while (cruiser* item = it.next_item()) {
        if (item->flags & CRUISER_IS_BUDDY) continue;
        if (item->hidden()) continue;
        if (!direct_layer(p, ctx, item, item->selected || it.inherited_selected, ox, oy, planes)) return false;
    }
    return direct_fits(planes);
}

// ---- Channel overlays ----

void iterateOverMaskTiles(const Pass& p) {
    const CompositeHost& host = GetCompositeHost();
    const TileRange t = range_of(p.visible);
    for (int r = t.row0; r <= t.row1; ++r) {
        for (int c = t.col0; c <= t.col1; ++c) {
            Rect part, local, win;
            if (!tile_part(p.pic, r, c, p.visible, &part, &local) || !window_part(p, part, true, &win)) continue;
            const CFixedPoint2 src = source_point(p, win, 0, 0);
            for (queue* q = p.doc->channels.next; q && q != &p.doc->channels; q = q->next) {
                auto* channel = static_cast<user_mask*>(q);
                if (!host.user_mask_visible(channel)) continue;
                if (const uint8_t* m = mask_tile(channel->db.get(), r, c))
                    rasterize_mask(p, kMaskOverlay, win, src, m, r, c, local, channel->display_color,
                                   channel->display_opacity);
            }
        }
    }
}

}  // namespace

bool canvas::Image(uint32_t* window_pixels, Rect& window_rect, CanvasTransforms& transforms, bool keep_background,
                   picture* pic, bool interpolate) {
    const CompositeHost& host = GetCompositeHost();
    if (!pic) pic = this;
    const int W = window_rect.right - window_rect.left;
    if (!window_pixels || W <= 0 || window_rect.bottom <= window_rect.top) return keep_background;
    user_mask* channel = host.get_visible_user_mask(this);
    BaseState base;
    base.transfer = !unity_transfer && pic == this;
    base.channel_alone = mask_display && mask_display_alone && !mask_display_overlay && channel && !pic->hidden();
    base.channel = channel;
    base.onion_skin = host.onion_skinning() && frame_stack && !pic->hidden();
    const bool overlay = mask_display && !mask_display_alone && mask_display_overlay;
    Pass p(this, pic, window_pixels, window_rect, &transforms);
    p.interpolate = interpolate;
    p.zoom = zoom > 0 ? zoom : 0x10000;
    // The direct path fills the background only where the picture does not cover the window.
    const bool direct = view_direct_path && !overlay && direct_view(p);
    const PassStart start =
        begin_pass(p, std::max(kMinScanPixels, W + 2), window_background_color, keep_background || direct);
    if (start == PassStart::NoScanBuffer) return true;
    const auto fill_background = [&] {
        if (direct && !keep_background)
            std::fill(window_pixels, window_pixels + static_cast<size_t>(window_rect.bottom - window_rect.top) * W,
                      window_background_color);
    };
    if (start == PassStart::NothingSeen) {
        fill_background();
        return keep_background;
    }

    CruiserIterator it(&pic->children, false, true);
    if (pic->flags & CRUISER_HAS_BUDDY) base.buddy = it.next_real_picture();
    ItemContext ctx;
    ctx.layer_mask_shown = host.is_layer_mask_visible(this);
    ctx.transfer = base.transfer;
    host.drag_delta(&ctx.drag_h, &ctx.drag_v);
    if (direct) {
        std::vector<DirectPlane> planes;
        if (direct_planes(p, base, it, ctx, planes)) {
            draw_direct(p, planes, keep_background ? nullptr : &window_background_color);
            return keep_background;
        }
        fill_background();
    }
    iterateOverTiles(p, base);
    draw_items(p, it, ctx);
    if (overlay && !pic->hidden()) iterateOverMaskTiles(p);
    return keep_background;
}
