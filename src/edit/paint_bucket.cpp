// The paint bucket's click, drag and fill dispatcher.
#include "edit/paint_bucket.h"

#include <algorithm>

#include "binding/data_source.h"
#include "binding/data_source_registry.h"
#include "binding/names.h"
#include "core/flood.h"
#include "document/channels.h"
#include "document/document_host.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/picture_bounds.h"
#include "document/seed_fill.h"
#include "document/selection.h"
#include "document/undo.h"
#include "edit/fill_region.h"
#include "edit/paint_bucket_options.h"
#include "host/door_ledger.h"
#include "platform/file_types.h"
#include "raster/picture_database.h"
#include "view/doc_event.h"

Point bucketloc{0, 0};
Rect rt_limit_rect{0, 0, 0, 0};
int16_t gseedx = 0, gseedy = 0;

namespace {

constexpr uint32_t kLow24 = 0x00FFFFFFu;
constexpr int kInsideSelection = 128;

// How one fill ended.
enum class Outcome { kStopped, kNothing, kPainted, kFailed };

PaintBucketHost gHost;

void set_cursor(int cursor) {
    if (gHost.set_cursor) gHost.set_cursor(cursor);
    else GetDocumentHost().set_cursor(cursor);
}

void alert(short number, short index = 0) {
    if (gHost.stop_alert) gHost.stop_alert(number, index);
    else GetDocumentHost().stop_alert(number);
}

uint32_t current_fill_colour() {
    if (gHost.fill_colour) return gHost.fill_colour();
    using namespace Vimbo::Tessary::DataBinding;
    IDataSource* s = DataSourceRegistry::instance()->find(ByteString(DataSourceNames::kSelectedPaintBucketColor), false);
    if (auto* colour = dynamic_cast<DataSource<uint32_t>*>(s)) return colour->getValue();
    return 0;
}

bool preserve() { return GetFillHost().preserve_transparency && GetFillHost().preserve_transparency(); }
bool filling_layer() { return pb_picture && !pb_picture->is_document; }
int16_t to_short(int v) { return static_cast<int16_t>(v); }

// A channel, layer channel or layer mask chosen in the document's mask list.
mask_entry* mask_target(canvas* doc) {
    mask_entry* e = doc ? doc->current_mask : nullptr;
    if (!e || (e->type != kMaskEntryChannel && e->type != kMaskEntryLayerChannel && e->type != kMaskEntryLayerMask)) return nullptr;
    return e;
}

// A document rectangle in `pb_picture` coordinates.
Rect in_picture(Rect r) {
    if (!filling_layer()) return r;
    const int dh = pb_picture->origin_h, dv = pb_picture->origin_v;
    return Rect{to_short(r.top - dv), to_short(r.left - dh), to_short(r.bottom - dv), to_short(r.right - dh)};
}

Rect in_document(Rect r) {
    if (!filling_layer()) return r;
    const int dh = pb_picture->origin_h, dv = pb_picture->origin_v;
    return Rect{to_short(r.top + dv), to_short(r.left + dh), to_short(r.bottom + dv), to_short(r.right + dh)};
}

bool seed_in_selection_bytes(int16_t x, int16_t y) {
    canvas* doc = pb_buffer;
    const int dx = x + (filling_layer() ? pb_picture->origin_h : 0), dy = y + (filling_layer() ? pb_picture->origin_v : 0);
    if (!doc->pd.valid() || dx < 0 || dy < 0 || dx >= doc->width || dy >= doc->height) return false;
    return static_cast<int>(doc->pd->GetPixel(to_short(dy), to_short(dx)) >> 24) < kInsideSelection;
}

bool point_in(const Rect& r, int16_t x, int16_t y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// ---- The searches ----

// Ends a search: a search that ran out of memory fills nothing (alert 11).
bool search_complete(bool out_of_memory) {
    if (flood_dialog_up) {
        GetLayerHost().wk_done();
        flood_dialog_up = false;
    }
    if (!out_of_memory) return true;
    disposebitset();
    set_cursor(kCursorNormal);
    alert(kAlertNoMemory);
    return false;
}

// The colour search and its paint.
Outcome colour_fill(int16_t x, int16_t y) {
    if (!zerobitset()) {
        set_cursor(kCursorNormal);
        alert(kAlertNoMemory);
        return Outcome::kStopped;
    }
    prepare_seed(x, y);
    const int result = flood_search(x, y);
    if (!search_complete(result != 0 && !aborted)) return Outcome::kStopped;
    const bool ok = fill_to_user_mask || (fill_antialias == 0 && fill_feather == 0) ? fillbitset() : feather_fillbitset();
    disposebitset();
    return ok ? Outcome::kPainted : Outcome::kFailed;
}

Outcome cel_fill(int16_t x, int16_t y) {
    match_type = kMatchThreshold;
    if (!zerobitset()) {
        set_cursor(kCursorNormal);
        alert(kAlertNoMemory);
        return Outcome::kStopped;
    }
    seed_fill_search(x, y);
    if (!search_complete(seed_fill_out_of_memory)) return Outcome::kStopped;
    const bool ok = fill_to_user_mask ? fillbitset() : cel_fillbitset();
    disposebitset();
    return ok ? Outcome::kPainted : Outcome::kFailed;
}

// Where states 1 and 5 fill when the seed is judged against the selection paths (token 52):
// 0 nothing, 1 the whole document (inverted for state 1 unless paths draw), 2 the selection.
int path_rule(canvas* doc, int16_t x, int16_t y) {
    const bool paths = !emptyqueue(&doc->friskets);
    const bool bytes = mask_selection(doc) != 0;
    const bool drawing = paths_rendered(doc) != 0;
    if (bytes || !paths) return bytes ? 1 : 0;
    const int32_t fixed[2] = {(x + (filling_layer() ? pb_picture->origin_h : 0)) * 65536,
                              (y + (filling_layer() ? pb_picture->origin_v : 0)) * 65536};
    const bool in_path = gHost.pt_in_frisket_queue && gHost.pt_in_frisket_queue(doc, fixed);
    if (!drawing) return in_path ? 0 : 1;
    return in_path ? 2 : 0;
}

// The rectangle and selection states; the painted rectangle goes into `totrect`.
Outcome rectangle_fill(int16_t x, int16_t y, bool by_bytes) {
    canvas* doc = pb_buffer;
    const Rect doc_bounds = in_picture(Rect{0, 0, doc->height, doc->width});
    const Rect sel_bounds = in_picture(selection_bounds(doc));
    bool rect_sel = false;
    const bool has_sel = is_selection(doc, &rect_sel);
    const Rect sel_rect = in_picture(doc->selection_rect);
    auto paint = [&](bool ok, const Rect& r) {
        totrect = r;
        return ok ? Outcome::kPainted : Outcome::kFailed;
    };
    const bool inside = seed_in_selection_bytes(x, y);
    switch (what_to_fill) {
        case kFillSelectionBytes: {
            const int where = by_bytes ? (inside ? 2 : 1) : path_rule(doc, x, y);
            if (where == 0) return Outcome::kNothing;
            if (where == 2) return paint(fillfrisket(pb_picture, sel_bounds, false, 1.0, false, kUndoBucketFill), sel_bounds);
            const bool invert = by_bytes || paths_rendered(doc) == 0;
            return paint(fillfrisket(pb_picture, doc_bounds, invert, 1.0, false, kUndoBucketFill), doc_bounds);
        }
        case kFillSelectionRect:
            if (has_sel && rect_sel) {
                if (point_in(sel_rect, x, y)) return paint(fillselection(pb_picture, sel_rect, 1.0, false, kUndoBucketFill), sel_rect);
                totrect = doc_bounds;
                return paint(filloutsideselection(sel_rect), doc_bounds);
            }
            return paint(fillselection(pb_picture, doc_bounds, 1.0, false, kUndoBucketFill), doc_bounds);
        case kFillChannelInSelection: {
            const int where = by_bytes ? (inside ? 2 : 0) : path_rule(doc, x, y);
            if (where == 0) return Outcome::kNothing;
            const Rect r = where == 2 ? sel_bounds : doc_bounds;
            return paint(fillmask(pb_picture, r, 1.0, false, kUndoBucketFill, true), r);
        }
        case kFillChannelInRect:
            if (!(has_sel && rect_sel && point_in(sel_rect, x, y))) return Outcome::kNothing;
            return paint(fillmask(pb_picture, sel_rect, 1.0, false, kUndoBucketFill, false), sel_rect);
        default: return paint(fillselection(pb_picture, doc_bounds, 1.0, false, kUndoBucketFill), doc_bounds);
    }
}

void after_fill() {
    canvas* doc = pb_buffer;
    done_with_undo();
    const Rect r = in_document(totrect);
    inval_picture_rect(doc, &r);
    doc->changed = true;
    if (filling_layer() && !preserve()) recompute_mask_bounds(static_cast<layer*>(pb_picture), false);
    if (gHost.menu_update) gHost.menu_update();
}

}  // namespace

void SetPaintBucketHost(const PaintBucketHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetPaintBucketHost");
    gHost = host;
}
const PaintBucketHost& GetPaintBucketHost() { return gHost; }

int16_t fillmain(int16_t x, int16_t y, bool by_selection_bytes) {
    canvas* doc = pb_buffer;
    if (!doc || !pb_picture || !pb_picture->pd.valid() || pb_picture->width <= 0 || pb_picture->height <= 0) return 0;
    fill_mds = mask_target(doc);
    fill_to_user_mask = fill_mds != nullptr;
    gseedx = x;
    gseedy = y;
    set_cursor(kCursorBusy);
    fill_pix = current_fill_colour() & kLow24;
    x = std::clamp<int16_t>(x, 0, to_short(pb_picture->width - 1));
    y = std::clamp<int16_t>(y, 0, to_short(pb_picture->height - 1));
    if (FillWith::gValue == 1 && !clone_source) {
        set_cursor(kCursorNormal);
        alert(kAlertNoCloneSource, kNoCloneSourceIndex);
        return 0;
    }
    Outcome result;
    switch (what_to_fill) {
        case kFillColourRegion: result = colour_fill(x, y); break;
        case kFillCelRegion: result = cel_fill(x, y); break;
        default: result = rectangle_fill(x, y, by_selection_bytes); break;
    }
    if (result == Outcome::kFailed && !aborted) alert(kAlertNoMemory);
    if (result == Outcome::kPainted) after_fill();
    // How a layer was searched belongs to this click only.
    search_visibility_mask = false;
    set_cursor(kCursorNormal);
    return result == Outcome::kStopped ? 0 : 1;
}

void init_bucket_palette() {
    slider_fill_feather = fill_feather * kFixedOne;
    slider_fill_tolerance = fill_tolerance * kFixedOne;
    if (const auto push = GetBucketHost().update_long) {
        push(kCategoryBucketFeather, slider_fill_feather, false);
        push(kCategoryBucketTolerance, slider_fill_tolerance, false);
        push(kCategoryBucketAntialias, fill_antialias, false);
    }
}
