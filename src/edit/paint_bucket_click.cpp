// The paint bucket's mouse: the click chooses the fill state, a drag limits the search, the
// release fills.
#include <algorithm>

#include "document/channels.h"
#include "document/items.h"
#include "document/seed_fill.h"
#include "document/selection.h"
#include "edit/fill_region.h"
#include "edit/paint_bucket.h"
#include "edit/paint_bucket_options.h"
#include "raster/picture_database.h"
#include "view/doc_event.h"

namespace {

using Vimbo::Tessary::Document::DocEvent;

constexpr uint32_t kLow24 = 0x00FFFFFFu;
constexpr uint32_t kSearchByTransparency = 250;

// Whether the last mouse click went to a layer committed from another kind.
bool gCommitted = false;

int16_t to_short(int v) { return static_cast<int16_t>(v); }
Rect whole(const picture* p) { return Rect{0, 0, p->height, p->width}; }

void cursor(int c) {
    if (GetPaintBucketHost().set_cursor) GetPaintBucketHost().set_cursor(c);
}

bool has_mask_target(canvas* doc) {
    const mask_entry* e = doc->current_mask;
    return e && (e->type == kMaskEntryChannel || e->type == kMaskEntryLayerChannel || e->type == kMaskEntryLayerMask);
}

// The picture the click fills, and its state; false when the click does nothing.
bool choose_target(canvas* doc, bool played) {
    pb_buffer = doc;
    pb_picture = doc;
    gCommitted = false;
    bool rect = false;
    const bool selection = is_selection(doc, &rect);
    if (has_mask_target(doc)) {
        what_to_fill = !selection ? kFillColourRegion : rect ? kFillChannelInRect : kFillChannelInSelection;
        return true;
    }
    if (cruiser* item = doc->selected_cruiser) {
        if (item->kind == kItemGroup) return false;
        if (item->kind != kItemRaster) {
            auto* l = dynamic_cast<layer*>(item);
            const auto commit = GetPaintBucketHost().commit_to_floater;
            if (!commit || !commit(doc, l, !played)) return false;
            gCommitted = true;
        }
        picture* p = doc->floating_picture();
        if (!p || !p->pd.valid()) return false;
        pb_picture = p;
    }
    if (layer_to_fill == 1) what_to_fill = kFillCelRegion;
    else what_to_fill = !selection ? kFillColourRegion : rect ? kFillSelectionRect : kFillSelectionBytes;
    return true;
}

// The search value under the click, deciding how a layer is searched; false when the lock-out
// colour is under it.
bool passes_lockout(canvas* doc, Point at) {
    if (what_to_fill != kFillColourRegion) return true;
    bucketloc = at;
    const int16_t x = std::clamp<int16_t>(at.h, 0, to_short(pb_picture->width - 1));
    const int16_t y = std::clamp<int16_t>(at.v, 0, to_short(pb_picture->height - 1));
    const uint32_t v = choose_layer_search(x, y);
    return has_mask_target(doc) || !do_lockout || (v & kLow24) != (lockout_pix & kLow24);
}

// A window point as a point of `pb_picture`.
Point picture_point_of(canvas* doc, const BucketClick& click) {
    Point p = click.picture_point;
    if (GetPaintBucketHost().snap_to_guides) {
        Point w = click.window_point;
        GetPaintBucketHost().snap_to_guides(doc, &w);
        doc->_window_point_to_picture_point(&w, &p);
    }
    if (!pb_picture->is_document) {
        p.h = to_short(p.h - pb_picture->origin_h);
        p.v = to_short(p.v - pb_picture->origin_v);
    }
    return p;
}

Point window_point_of(canvas* doc, Point document_point) {
    Point w = document_point;
    if (GetPaintBucketHost().picture_to_window) GetPaintBucketHost().picture_to_window(doc, &w);
    else doc->_picture_point_to_window_point(&document_point, &w);
    return w;
}

BucketClick click_of(const DocEvent& event, bool played) {
    BucketClick c;
    c.doc = event.GetCanvas();
    c.window_point = Point{to_short(event.window_point.y), to_short(event.window_point.x)};
    c.picture_point = played ? c.window_point : Point{to_short(event.picture_point.y), to_short(event.picture_point.x)};
    c.played = played;
    return c;
}

}  // namespace

uint32_t choose_layer_search(int16_t x, int16_t y) {
    uint32_t v = pb_picture->pd->GetPixel(y, x);
    if (pb_picture->is_document) return v;
    fill_visible_layer = false;
    const bool preserve = GetFillHost().preserve_transparency && GetFillHost().preserve_transparency();
    search_visibility_mask = !preserve && (v >> 24) >= kSearchByTransparency;
    if (search_visibility_mask) v = vis_mask_xlate[v >> 24];
    return v;
}

bool bucket_click_down(const BucketClick& click) {
    canvas* doc = click.doc;
    if (!doc || !doc->pd.valid() || !choose_target(doc, click.played)) return false;
    Point at;
    if (click.played) {
        at = click.picture_point;
        if (!rt_limit_yet) rt_limit = whole(pb_picture);
    } else {
        rt_limit = whole(pb_picture);
        rt_limit_rect = Rect{click.window_point.v, click.window_point.h, to_short(click.window_point.v + 1),
                             to_short(click.window_point.h + 1)};
        at = picture_point_of(doc, click);
    }
    if (!passes_lockout(doc, at)) return false;
    const bool searched = what_to_fill == kFillColourRegion || what_to_fill == kFillCelRegion;
    if (click.played) {
        fillmain(at.h, at.v, true);
        rec_bucket_click(kTokenBucketClick3, at.h, at.v);
        return false;
    }
    if (searched && !gCommitted) {
        bucketloc = at;
        cursor(kCursorBucketWait);
        return true;
    }
    if (searched) rt_limit = whole(pb_picture);
    else cursor(kCursorBucketFill);
    fillmain(at.h, at.v, true);
    rec_paint_bucket_options();
    if (searched) rec_bucket_limit(rt_limit);
    rec_bucket_click(kTokenBucketClick3, at.h, at.v);
    return false;
}

bool bucket_click_move(const BucketClick& drag) {
    canvas* doc = drag.doc;
    if (!doc || !pb_picture) return false;
    const Point p = picture_point_of(doc, drag);
    const int x0 = bucketloc.h, y0 = bucketloc.v;
    const Rect r{to_short(p.v < y0 ? p.v : 2 * y0 - p.v), to_short(p.h < x0 ? p.h : 2 * x0 - p.h),
                 to_short(p.v < y0 ? 2 * y0 - p.v : p.v), to_short(p.h < x0 ? 2 * x0 - p.h : p.h)};
    if (!(r.left < r.right && r.top < r.bottom)) return false;
    const int dh = pb_picture->is_document ? 0 : pb_picture->origin_h, dv = pb_picture->is_document ? 0 : pb_picture->origin_v;
    const Point a = window_point_of(doc, Point{to_short(r.top + dv), to_short(r.left + dh)});
    const Point b = window_point_of(doc, Point{to_short(r.bottom + dv), to_short(r.right + dh)});
    rt_limit_rect = Rect{a.v, a.h, b.v, b.h};
    rt_limit = r;
    return true;
}

void bucket_click_up(canvas* doc) {
    if (!doc || !pb_picture) return;
    const bool dragged = rt_limit_rect.right - rt_limit_rect.left > kBucketDragSlop ||
                         rt_limit_rect.bottom - rt_limit_rect.top > kBucketDragSlop;
    if (!dragged) rt_limit = whole(pb_picture);
    rt_limit.left = std::max<int16_t>(rt_limit.left, 0);
    rt_limit.top = std::max<int16_t>(rt_limit.top, 0);
    rt_limit.right = std::min(rt_limit.right, pb_picture->width);
    rt_limit.bottom = std::min(rt_limit.bottom, pb_picture->height);
    cursor(kCursorBucketFill);
    fillmain(bucketloc.h, bucketloc.v, true);
    rec_paint_bucket_options();
    rec_bucket_limit(rt_limit);
    rec_bucket_click(kTokenBucketClick3, bucketloc.h, bucketloc.v);
    search_visibility_mask = false;
}

bool bucket_down(const DocEvent& event, bool played) { return bucket_click_down(click_of(event, played)); }
bool bucket_move(const DocEvent& event) { return bucket_click_move(click_of(event, false)); }
void bucket_up(const DocEvent& event) { bucket_click_up(event.GetCanvas()); }
