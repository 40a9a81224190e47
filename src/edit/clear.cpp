// Edit > Clear: the current mask, the selection of the document, or the current layer's area,
// and on shape layers what the current shape tool deletes.
#include <algorithm>

#include "document/channels.h"
#include "document/document_host.h"
#include "document/floating_items.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/layer_selection.h"
#include "document/masks.h"
#include "document/picture_bounds.h"
#include "document/row_buffer.h"
#include "document/selection.h"
#include "document/undo.h"
#include "edit/clipboard.h"
#include "edit/fill_region.h"
#include "edit/paste.h"
#include "host/door_ledger.h"
#include "raster/picture_database.h"
#include "scripting/recording.h"

namespace {

constexpr uint32_t kTransparentBlack = 0xFF000000u;
constexpr uint8_t kMaskEntryLayerTransparency = 1;
// Tools that act on shapes.
constexpr int16_t kToolLasso = 6, kToolPathAdjuster = 10, kToolPen = 11, kToolQuickCurve = 12, kToolText = 15,
                  kToolDirectSelection = 16, kToolDirectSelection2 = 34;

ClearHost gHost;

int16_t to_short(int v) { return static_cast<int16_t>(v); }
bool preserve_transparency() { return GetFillHost().preserve_transparency && GetFillHost().preserve_transparency(); }

// A selection and the current pixel layer: its area emptied by the current mask entry and the
// preserve-transparency preference.
void clear_layer(canvas* doc, layer* l, bool rectangle, bool record) {
    Rect local = doc->selection_local_rect;
    const mask_entry* e = doc->current_mask;
    const uint32_t paper = static_cast<uint32_t>(doc->paper_colour);
    if (e && e->type == kMaskEntryLayerTransparency) {
        if (record) save_floating_for_undo_inner(doc, &local, true, kTokenClear);
        if (rectangle) clear_selmask_rect(l, &local, true);
        else clear_floater_mask_frisket(l, &local, true);
        if (record) done_with_undo();
        recompute_mask_bounds(l, false);
    } else if (preserve_transparency()) {
        if (record) save_floating_for_undo(doc, &local, kTokenClear);
        fill_floating_selection(doc, &doc->selection_rect, paper);
        if (record) done_with_undo();
    } else {
        if (record) save_floating_for_undo_inner(doc, &local, false, kTokenClear);
        if (rectangle) fill_picture_rect(l, local, kTransparentBlack, true, true);
        else fill_picture_rect_mask(l, local, kTransparentBlack, true);
        if (record) done_with_undo();
        recompute_mask_bounds(l, false);
    }
    inval_picture_rect(doc, &doc->selection_rect);
    doc->changed = true;
}

// No selection, or a layer that is not pixels: the shape tools' deletions.
void clear_item(canvas* doc, cruiser* item) {
    if (!item) return;
    inval_floating_selection(doc, item, nullptr);
    if (item->kind != kItemShape) return;
    const int16_t tool = GetLayerHost().current_tool_number();
    if (tool == kToolDirectSelection || tool == kToolDirectSelection2) {
        if (gHost.kill_control_points) gHost.kill_control_points(true);
    } else if (tool == kToolPen || tool == kToolQuickCurve || tool == kToolLasso) {
        const bool deleted = gHost.delete_last_shapes_point && gHost.delete_last_shapes_point(doc);
        if (!deleted && gHost.kill_control_points) gHost.kill_control_points(true);
    } else if (tool == kToolPathAdjuster) {
        if (gHost.clear_out_frisket) gHost.clear_out_frisket(doc);
    } else {
        if (gHost.do_pixel_delete) gHost.do_pixel_delete(doc);
        if (gHost.rec_backspace) gHost.rec_backspace(false);
        if (tool == kToolText) {
            mask_list_reset();
            flo_reset(false);
        }
    }
}

}  // namespace

void SetClearHost(const ClearHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetClearHost");
    gHost = host;
}
const ClearHost& GetClearHost() { return gHost; }

void clear(canvas* doc, bool record) {
    if (!doc) return;
    if (clipboard_text_editing(doc, kTokenClear)) return;
    const bool previous = temp_suspend_broadcasting();
    bool plain = false, has_layer = false, channel = false, whole = false, rectangle = false;
    is_selection_effect(doc, &plain, &has_layer, &channel, &whole, true, true);
    if (gHost.finish_watercolour) gHost.finish_watercolour();
    const bool selection = is_selection(doc, &rectangle);
    cruiser* item = has_layer ? doc->selected_cruiser : nullptr;
    mask_entry* e = doc->current_mask;
    bool token = false;
    if (e && (e->type == kMaskEntryChannel || e->type == kMaskEntryLayerChannel || e->type == kMaskEntryLayerMask)) {
        const Rect bounds{0, 0, doc->height, doc->width};
        clear_mask_rect(e, &bounds);
    } else if (selection && !item) {
        Rect r = doc->selection_rect;
        if (record) save_for_undo(doc, &r, kTokenClear);
        const uint32_t paper = static_cast<uint32_t>(doc->paper_colour);
        if (rectangle) fill_picture_rect(doc, r, paper, false, true);
        else fill_picture_rect_mask(doc, r, paper, false);
        if (record) done_with_undo();
        inval_picture_rect(doc, &doc->selection_rect);
        doc->changed = true;
    } else if (selection && dynamic_cast<layer*>(item) &&
               (item->kind == kItemRaster || item->kind == kItemWatercolor || item->kind == kItemLiquidInk)) {
        clear_layer(doc, static_cast<layer*>(item), rectangle, record);
        token = true;
    } else {
        clear_item(doc, item);
        token = true;
    }
    temp_resume_broadcasting(previous);
    clipboard_menu_update();
    if (GetClipboardHost().update_thumbnails) GetClipboardHost().update_thumbnails();
    if (token && record) rec_token(kTokenClear);
}

void clear_selmask_rect(picture* p, Rect* r, bool progress) {
    (void)progress;
    if (!p || !r || !p->pd.valid()) return;
    const Rect c{std::max<int16_t>(r->top, 0), std::max<int16_t>(r->left, 0), std::min(r->bottom, p->height), std::min(r->right, p->width)};
    const int w = c.right - c.left;
    if (w <= 0 || c.bottom <= c.top) return;
    host_row<uint32_t> row(static_cast<size_t>(w));
    if (!row) {
        GetDocumentHost().stop_alert(kAlertClipboardNoMemory);
        return;
    }
    for (int y = c.top; y < c.bottom; ++y) {
        p->pd->pb_get(to_short(y), c.left, to_short(w), row.get());
        for (int i = 0; i < w; ++i) row[i] |= kTransparentBlack;
        p->pd->pb_put(to_short(y), c.left, to_short(w), row.get());
    }
}
