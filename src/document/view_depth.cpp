// The depth view: the impasto heights of the visible area drawn into a window-sized depth buffer
// for the edit area's lighting.
#include <algorithm>

#include "document/canvas_transforms.h"
#include "document/composite_host.h"
#include "document/display_state.h"
#include "document/items.h"
#include "document/layer_tree.h"
#include "document/view_tile.h"
#include "morvane/depth.h"
#include "morvane/impasto.h"
#include "raster/rip.h"
#include "view_internal.h"

using namespace view;

namespace {

constexpr int32_t kMinDepthScanPixels = 960;
constexpr int32_t kUnitScale = 0x10000;

Rect moved(const Rect& r, int dh, int dv) {
    return Rect{static_cast<int16_t>(r.top + dv), static_cast<int16_t>(r.left + dh), static_cast<int16_t>(r.bottom + dv),
                static_cast<int16_t>(r.right + dh)};
}

const uint32_t* tile_pixels(IPictureDatabase* db, int row, int col) {
    if (!db || col >= db->tiles_across || row >= db->tiles_down) return nullptr;
    ITile* t = db->load_tile(static_cast<short>(col), static_cast<short>(row), false, false, false);
    return t ? t->data : nullptr;
}

// Draws the tiles of a picture's part `want` (its own pixels) placed at (origin_h, origin_v).
void depth_tiles(const Pass& p, picture* pic, const Rect& want, int origin_h, int origin_v, bool grow, int16_t mode,
                 bool with_colour) {
    if (empty(want)) return;
    const Rect document{0, 0, p.doc->height, p.doc->width};
    for (int r = std::max(want.top / kTileSide, 0); r <= (want.bottom - 1) / kTileSide; ++r) {
        for (int c = std::max(want.left / kTileSide, 0); c <= (want.right - 1) / kTileSide; ++c) {
            Rect part, local, win;
            if (!tile_part(pic, r, c, want, &part, &local)) continue;
            Rect placed = intersect(moved(part, origin_h, origin_v), document);
            if (empty(placed)) continue;
            p.ct->picture_rect_to_window_rect(&placed, &win);
            if (grow) win = Rect{static_cast<int16_t>(win.top - 1), static_cast<int16_t>(win.left - 1),
                                 static_cast<int16_t>(win.bottom + 1), static_cast<int16_t>(win.right + 1)};
            win = intersect(win, p.window);
            if (empty(win)) continue;
            const uint32_t* depth = tile_pixels(pic->dd.get(), r, c);
            if (!depth) continue;
            const uint32_t* colour = with_colour ? tile_pixels(pic->pd.get(), r, c) : nullptr;
            if (with_colour && !colour) continue;
            CFixedPoint2 src = window_source_point(*p.ct, win.left, win.top);
            src.x -= origin_h * 65536;
            src.y -= origin_v * 65536;
            const Rect tile{static_cast<int16_t>(r * kTileSide), static_cast<int16_t>(c * kTileSide),
                            static_cast<int16_t>((r + 1) * kTileSide), static_cast<int16_t>((c + 1) * kTileSide)};
            RasterizeTile(mode, p.ct->to_picture, win, src.x, src.y, depth, nullptr, nullptr, nullptr, tile, kTileSide,
                          local, p.pixels, p.window, get_ppof_buf(), colour, nullptr, nullptr, nullptr, nullptr,
                          kUnitScale, false, nullptr, nullptr, nullptr, nullptr);
        }
    }
}

}  // namespace

bool canvas::ImageDepth(uint32_t* window_pixels, Rect& window_rect, CanvasTransforms& transforms, bool keep_background,
                        picture* pic, bool) {
    const CompositeHost& host = GetCompositeHost();
    if (!pic) pic = this;
    const int W = window_rect.right - window_rect.left;
    if (!window_pixels || W <= 0 || window_rect.bottom <= window_rect.top) return keep_background;
    Pass p(this, pic, window_pixels, window_rect, &transforms);
    const PassStart start = begin_pass(p, std::max(kMinDepthScanPixels, 2 * W + 4), Morvane::kEmptyDepth, keep_background);
    if (start == PassStart::NoScanBuffer) return true;
    if (start == PassStart::NothingSeen) return keep_background;
    if (!pic->hidden() && pic->dd.valid()) depth_tiles(p, pic, p.visible, 0, 0, true, kRasterCanvasDepth, false);

    int16_t drag_h = 0, drag_v = 0;
    host.drag_delta(&drag_h, &drag_v);
    CruiserIterator it(&pic->children, false, true);
    while (cruiser* item = it.next_item()) {
        if (item->hidden() || item->kind == kItemGroup || item->kind == kItemText) continue;
        const bool dragged = item->selected || it.inherited_selected;
        const int dh = dragged ? drag_h : 0, dv = dragged ? drag_v : 0;
        const Rect bounds = intersect(moved(item->bounds, dh, dv), p.visible);
        if (empty(bounds)) continue;
        if (item->kind == kItemShape) {
            COffsetAffine2D to_window = transforms.to_window;
            to_window.Translate(CFixedVector2(-window_rect.left * 65536, -window_rect.top * 65536));
            if (dragged) to_window.TranslateSource(CFixedVector2(-dh * 65536, -dv * 65536));
            const int h = window_rect.bottom - window_rect.top;
            const Rect clip{0, 0, static_cast<int16_t>(h), static_cast<int16_t>(W)};
            auto* s = static_cast<shape*>(item);
            if (s->flags & CRUISER_SHAPE_FILL) host.screen_render_shape(s, ShapePart::Fill, to_window, window_pixels, h, W, clip);
            if (s->flags & CRUISER_SHAPE_STROKE)
                host.screen_render_shape(s, ShapePart::Stroke, to_window, window_pixels, h, W, clip);
            continue;
        }
        auto* item_pic = dynamic_cast<picture*>(item);
        if (!item_pic || !item_pic->dd.valid()) continue;
        Morvane::depth_combine_setup(item_pic->depth_method);
        const int oh = item_pic->origin_h + dh, ov = item_pic->origin_v + dv;
        depth_tiles(p, item_pic, moved(bounds, -oh, -ov), oh, ov, false, kRasterLayerDepth,
                    item_pic->depth_method == Morvane::kDepthReplace);
    }
    return keep_background;
}
