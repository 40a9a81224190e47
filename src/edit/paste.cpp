// Paste, Paste In Place and Paste into New Image.
#include "edit/paste.h"

#include <algorithm>
#include <string>

#include "document/channels.h"
#include "document/current_layer.h"
#include "document/document_host.h"
#include "document/floating_items.h"
#include "document/frisket.h"
#include "document/items.h"
#include "document/layer_creation.h"
#include "document/layer_duplicate.h"
#include "document/layer_host.h"
#include "document/layer_selection.h"
#include "document/layer_tree.h"
#include "document/picture_factory.h"
#include "document/row_buffer.h"
#include "document/selection.h"
#include "document/selection_host.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "edit/clipboard.h"
#include "raster/picture_database.h"
#include "scripting/recording.h"
#include "scripting/tokens.h"

bool paste_in_register = false;
int untitled_index = 1;

namespace {

constexpr uint32_t kWhitePaper = 0x00FFFFFFu;
constexpr short kUndoKindNewItem = 3;
constexpr short kAlertNoNewPicture = 64;
constexpr char kUntitledName[] = "Untitled";
constexpr char kPastedOntoLayerName[] = "Pasted Layer";

int16_t to_short(int v) { return static_cast<int16_t>(v); }

// Where the copy goes: (top, left, bottom, right) in document pixels.
Rect placement(canvas* doc, cruiser* item, bool positioned, short left, short top) {
    const int w = item->bounds.right - item->bounds.left, h = item->bounds.bottom - item->bounds.top;
    if (positioned) return Rect{top, left, to_short(top + h), to_short(left + w)};
    if (paste_in_register && doc == get_scrap_holder()->source) return item->bounds;
    int32_t ch = doc->width * 32768, cv = doc->height * 32768;  // half the document, 16.16
    if (GetClipboardHost().view_centre) GetClipboardHost().view_centre(doc, &ch, &cv);
    const int l = ((ch + 32768) >> 16) - w / 2, t = ((cv + 32768) >> 16) - h / 2;
    return Rect{to_short(t), to_short(l), to_short(t + h), to_short(l + w)};
}

void impasto_for(canvas* doc, cruiser* item) {
    auto* l = dynamic_cast<layer*>(item);
    if (!l || item->kind == kItemText || l->depth_method == 0 || !l->dd.valid() || l->dd->data_type != tile_data_integer) return;
    if (GetClipboardHost().create_impasto) GetClipboardHost().create_impasto(doc);
    doc->impasto_on = true;
}

// The copy joins the layer tree beside the current layer, or dropped onto a raster layer that
// holds it; false when it cannot be inserted.
bool insert_copy(canvas* doc, cruiser* copy) {
    auto* l = dynamic_cast<layer*>(copy);
    if (!l) return false;
    cruiser* current = doc->selected_cruiser;
    if (!is_floating(doc) || !current) {
        GetLayerHost().create_layer(doc, l, false);
        return true;
    }
    cruiser_group* holder = current->kind == kItemRaster ? find_tightest_enclosing_group(doc, current) : nullptr;
    if (holder && holder != static_cast<cruiser_group*>(doc) && holder->kind == kItemRaster) {
        copy->name = GetClipboardHost().pasted_onto_layer_name ? GetClipboardHost().pasted_onto_layer_name() : kPastedOntoLayerName;
        GetLayerHost().create_layer(doc, l, true);
        if (auto* p = dynamic_cast<picture*>(current)) drop_floater_on_layer(doc, p, false);
        GetSelectionHost().deselect_floater(doc, false);
        return true;
    }
    GetLayerHost().create_layer(doc, l, true);
    return true;
}

void rec_paste(const Rect& p) {
    token_header h{kTokenPaste, 0, kTokenHeaderBytes + 4};
    const int16_t values[2] = {p.left, p.top};
    token_put(reinterpret_cast<const char*>(&h), kTokenHeaderBytes, kPayloadHeader);
    token_put(reinterpret_cast<const char*>(values), 4, kPayloadShorts);
}

}  // namespace

bool paste(bool positioned, short left, short top) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return false;
    if (clipboard_text_editing(doc, kTokenPaste)) return true;
    const bool previous = temp_suspend_broadcasting();
    auto give_up = [&] {
        temp_resume_broadcasting(previous);
        clipboard_menu_update();
        return false;
    };
    cruiser* item = get_scrap_holder()->item;
    if (!item) return give_up();
    GetDocumentHost().set_cursor(4);
    if (auto* g = dynamic_cast<cruiser_group*>(item); g && item->kind == kItemGroup) compute_group_rect(g);
    const Rect p = placement(doc, item, positioned, left, top);
    impasto_for(doc, item);
    cruiser* copy = duplicate_cruiser(item, &p);
    if (!copy) return give_up();
    copy->selected = 1;
    name_this_layer(copy, doc);
    if (!insert_copy(doc, copy)) {
        dispose_cruiser(copy);
        return give_up();
    }
    set_floating_picture(doc, copy, true, true);
    if (auto* g = dynamic_cast<cruiser_group*>(copy); g && copy->kind == kItemGroup) compute_group_rect(g);
    add_delta_group(copy, to_short(p.left - copy->bounds.left), to_short(p.top - copy->bounds.top));
    if (init_other_undo(doc, kUndoKindNewItem, kTokenPaste, false)) {
        if (undo_stack_entry* e = newest_undo_entry(doc)) {
            e->neighbour = copy;
            e->floater = nullptr;
        }
    }
    inval_floating_selection(doc, copy, nullptr);
    do_selection_none(doc);
    GetSelectionHost().set_tool(kToolLayerAdjusterForPaste);
    mask_list_reset();
    flo_reset(true);
    temp_resume_broadcasting(previous);
    clipboard_menu_update();
    GetDocumentHost().set_cursor(-1);
    rec_paste(p);
    update_cut_copy_paste_state();
    return true;
}

namespace {

// The composite of one item row over the paper, keeping the item's transparency as the
// document's selection bytes.
void over_paper(uint32_t* row, const uint32_t* item, int count, uint32_t paper) {
    for (int i = 0; i < count; ++i) {
        const uint32_t t = item[i] >> 24, a = 255 - t;
        uint32_t out = t << 24;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t s = (item[i] >> shift) & 255, d = (paper >> shift) & 255;
            out |= ((s * a + d * t + 127) / 255) << shift;
        }
        row[i] = out;
    }
}

}  // namespace

bool paste_into_new_picture() {
    auto* item = dynamic_cast<layer*>(get_scrap_holder()->item);
    if (!item || (item->kind != kItemRaster && item->kind != kItemWatercolor && item->kind != kItemLiquidInk)) return false;
    const ClipboardHost& host = GetClipboardHost();
    GetDocumentHost().set_cursor(4);
    const int h = item->bounds.bottom - item->bounds.top, w = item->bounds.right - item->bounds.left;
    const int r0 = item->bounds.top - item->origin_v, c0 = item->bounds.left - item->origin_h;
    const std::string name = std::string(host.untitled_name ? host.untitled_name() : kUntitledName) + "-" + std::to_string(untitled_index++);
    const std::string path = host.new_document_path ? host.new_document_path(name) : name;
    canvas* doc = h > 0 && w > 0 ? make_picture(to_short(h), to_short(w), path, 0, true, true) : nullptr;
    host_row<uint32_t> src(static_cast<size_t>(std::max(w, 1))), out(static_cast<size_t>(std::max(w, 1)));
    if (!doc || !src || !out) {
        if (doc) dispose_picture(doc);
        GetDocumentHost().set_cursor(-1);
        GetDocumentHost().stop_alert(kAlertNoNewPicture);
        return false;
    }
    const uint32_t paper = host.paper_colour ? host.paper_colour() : kWhitePaper;
    for (int i = 0; i < h; ++i) {
        std::fill(src.get(), src.get() + w, 0xFF000000u);
        const int y = r0 + i;
        const int from = std::max(c0, 0), to = std::min(c0 + w, static_cast<int>(item->width));
        if (y >= 0 && y < item->height && from < to)
            item->pd->pb_get(to_short(y), to_short(from), to_short(to - from), src.get() + (from - c0));
        over_paper(out.get(), src.get(), w, paper);
        doc->pd->pb_put(to_short(i), 0, to_short(w), out.get());
    }
    if (item->dd.valid() && item->kind == kItemRaster && GetLayerHost().create_impasto_db(doc) && doc->dd.valid()) {
        for (int i = 0; i < h; ++i) {
            item->dd->pb_get(to_short(r0 + i), to_short(c0), to_short(w), src.get());
            doc->dd->pb_put(to_short(i), 0, to_short(w), src.get());
        }
        if (host.create_impasto) host.create_impasto(doc);
        doc->impasto_on = true;
    }
    doc->resolution = item->resolution;
    doc->width_units = item->settings[0];
    doc->height_units = item->settings[1];
    doc->resolution_units = item->settings[2];
    // Without a window the new document simply becomes the front one.
    if (host.make_edit_window) host.make_edit_window(doc);
    else canvas::main_buffer = doc;
    doc->selection_rect = Rect{0, 0, to_short(h), to_short(w)};
    doc->mask_present = item->mask_present;
    if (!emptyqueue(&item->friskets)) copy_frisket_queue(&doc->friskets, &item->friskets);
    else if (doc->mask_present && doc == canvas::main_buffer) dirty_selection(&doc->selection_rect);
    doc->paper_colour = static_cast<int32_t>(paper);
    doc->changed = true;
    clipboard_menu_update();
    GetDocumentHost().set_cursor(-1);
    rec_token(kTokenPasteIntoNewPicture);
    return true;
}
