// The private clipboard, Copy, Cut, Copy Merged and the enable rule of Cut, Copy and Paste.
#include "edit/clipboard.h"

#include <algorithm>

#include "binding/data_source.h"
#include "binding/names.h"
#include "document/channels.h"
#include "document/document_host.h"
#include "document/flatten.h"
#include "document/floating_items.h"
#include "document/frisket.h"
#include "document/items.h"
#include "document/layer_duplicate.h"
#include "document/layer_host.h"
#include "document/layer_selection.h"
#include "document/layer_tree.h"
#include "document/picture_bounds.h"
#include "document/picture_factory.h"
#include "document/row_buffer.h"
#include "document/selection.h"
#include "document/selection_host.h"
#include "document/undo.h"
#include "edit/fill_region.h"
#include "edit/pasteboard.h"
#include "host/door_ledger.h"
#include "morvane/depth.h"
#include "platform/file_types.h"
#include "raster/picture_database.h"
#include "scripting/recording.h"

bool private_scrap_write = false;

namespace {

constexpr uint32_t kTransparentBlack = 0xFF000000u;
constexpr uint32_t kEmptyDepth = 32768;
constexpr uint32_t kLow24 = 0x00FFFFFFu;
constexpr int kEnableCutWithoutSelection = 2;

ClipboardHost gHost;

int16_t to_short(int v) { return static_cast<int16_t>(v); }
bool pixel_kind(int kind) { return kind == kItemRaster || kind == kItemWatercolor || kind == kItemLiquidInk; }
void alert(short number) { GetDocumentHost().stop_alert(number); }
void message(const char* key) {
    if (gHost.message) gHost.message(key, 1);
}

using Vimbo::Tessary::DataBinding::ByteString;
using Vimbo::Tessary::DataBinding::DataSource;
namespace DataSourceNames = Vimbo::Tessary::DataBinding::DataSourceNames;

// The three enable sources, made on first use and kept for the run.
DataSource<bool>& enable_source(int which) {
    static DataSource<bool> cut(ByteString(DataSourceNames::kEnableCutSource), false);
    static DataSource<bool> copy(ByteString(DataSourceNames::kEnableCopySource), false);
    static DataSource<bool> paste(ByteString(DataSourceNames::kEnablePasteSource), false);
    return which == 0 ? cut : which == 1 ? copy : paste;
}

// Reads `count` values of a database at (row, col) of a picture `w` x `h`; what lies outside
// it reads as `outside`.
void read_clipped(const picture_database& db, int w, int h, int row, int col, int count, uint32_t* out, uint32_t outside) {
    std::fill(out, out + count, outside);
    if (row < 0 || row >= h) return;
    const int from = std::max(col, 0), to = std::min(col + count, w);
    if (from < to) db->pb_get(to_short(row), to_short(from), to_short(to - from), out + (from - col));
}

// The selection bytes of a document row (0 everywhere with no selection to apply).
void selection_row(canvas* doc, bool apply, int y, int x, int count, uint32_t* out) {
    if (!apply) {
        std::fill(out, out + count, 0u);
        return;
    }
    read_clipped(doc->pd, doc->width, doc->height, y, x, count, out, kTransparentBlack);
}

// One picture copied out of a pixel source through the selection.
class PixelCopy {
public:
    PixelCopy(canvas* doc, picture* source, bool select_all) : doc_(doc), src_(source), select_all_(select_all) {}

    // The clipboard picture, or null (with the alert or message shown).
    layer* run(CEmap** lighting) {
        r_ = doc_->selection_rect;
        w_ = r_.right - r_.left;
        h_ = r_.bottom - r_.top;
        if (w_ <= 0 || h_ <= 0) {
            message(kNothingToCopyMessage);
            return nullptr;
        }
        host_row<uint32_t> data(static_cast<size_t>(w_)), mask(static_cast<size_t>(w_));
        if (!data || !mask) {
            alert(kAlertClipboardNoMemory);
            return nullptr;
        }
        copy_ = make_copy();
        if (!copy_) {
            alert(kAlertNoClipboardPicture);
            return nullptr;
        }
        colour_rows(data.get(), mask.get());
        aux_rows(data.get(), mask.get(), lighting);
        finish();
        if (empty_) {
            message(kNothingToCopyMessage);
            dispose_picture(copy_);
            delete *lighting;
            *lighting = nullptr;
            return nullptr;
        }
        return copy_;
    }

private:
    bool from_document() const { return src_ == doc_; }
    bool masked() const { return !select_all_; }

    layer* make_copy() {
        // Wet layers are made by their media (the same links the layer tree's copies use).
        layer* c = nullptr;
        const LayerCopyHost& media = GetLayerCopyHost();
        if (src_->kind == kItemWatercolor) c = media.create_watercolor_layer(doc_, r_);
        else if (src_->kind == kItemLiquidInk) c = media.create_liquid_ink_layer(doc_, r_);
        if (!c) c = make_picture_scrap(to_short(h_), to_short(w_), kTransparentBlack, true);
        if (!c) return nullptr;
        c->kind = from_document() ? static_cast<int16_t>(kItemRaster) : src_->kind;
        c->bounds = r_;
        c->origin_h = r_.left;
        c->origin_v = r_.top;
        c->item_protect = from_document() ? 1 : src_->item_protect;
        c->item_inverted = from_document() ? 0 : src_->item_inverted;
        return c;
    }

    void note(uint32_t v, uint32_t empty_value) {
        if (empty_ && v != empty_value) empty_ = false;
    }

    void colour_rows(uint32_t* row, uint32_t* sel) {
        const bool layer_source = !from_document();
        for (int y = r_.top; y < r_.bottom; ++y) {
            read_clipped(src_->pd, src_->width, src_->height, y - src_->origin_v, r_.left - src_->origin_h, w_, row,
                         kTransparentBlack);
            if (masked() && layer_source) {
                selection_row(doc_, true, y, r_.left, w_, sel);
                for (int i = 0; i < w_; ++i) row[i] = (row[i] & kLow24) | std::max(row[i] & kTransparentBlack, sel[i] & kTransparentBlack);
            }
            for (int i = 0; i < w_ && empty_; ++i) note(row[i] >> 24, 255);
            copy_->pd->pb_put(to_short(y - r_.top), 0, to_short(w_), row);
        }
    }

    // Depth, layer mask, wet and digital wet, each when the source has it.
    void aux_rows(uint32_t* row, uint32_t* sel, CEmap** lighting) {
        if (src_->dd.valid() && src_->dd->data_type == tile_data_integer) impasto_rows(row, sel, lighting);
        else if (src_->dd.valid()) plain_rows(src_->dd, copy_->dd, row, sel, masked());
        if (src_->wd.valid()) plain_rows(src_->wd, copy_->wd, row, sel, masked() && src_->kind != kItemLiquidInk);
        if (src_->fd.valid()) plain_rows(src_->fd, copy_->fd, row, sel, masked());
        if (src_->td.valid()) plain_rows(src_->td, copy_->td, row, sel, masked());
    }

    void impasto_rows(uint32_t* row, uint32_t* sel, CEmap** lighting) {
        if (!GetLayerHost().create_impasto_db(copy_) || !copy_->dd.valid()) return;
        const uint32_t f = src_->dd->background & 0xFFFF;
        for (int y = r_.top; y < r_.bottom; ++y) {
            read_clipped(src_->dd, src_->width, src_->height, y - src_->origin_v, r_.left - src_->origin_h, w_, row,
                         src_->dd->background);
            selection_row(doc_, masked(), y, r_.left, w_, sel);
            for (int i = 0; i < w_; ++i) {
                const uint32_t m = sel[i] >> 24;
                if (m == 255) row[i] = src_->dd->background;
                else if (m != 0) {
                    const uint32_t d = row[i] & 0xFFFF;
                    row[i] = (row[i] & 0xFFFF0000u) | ((f * m * 257 + (65535 - m * 257) * d + 32768) >> 16);
                }
                note(row[i] & 0xFFFF, kEmptyDepth);
            }
            copy_->dd->pb_put(to_short(y - r_.top), 0, to_short(w_), row);
        }
        copy_->depth_method = from_document() ? 1 : src_->depth_method;
        if (doc_->dd.valid() && doc_->impasto_on && doc_->impasto_emap) *lighting = new CEmap(*doc_->impasto_emap);
    }

    void plain_rows(const picture_database& from, picture_database& to, uint32_t* row, uint32_t* sel, bool apply) {
        if (!to.valid()) picture_database::new_database(to, copy_, to_short(w_), to_short(h_), from);
        if (!to.valid()) return;
        to.flag = from.flag;
        for (int y = r_.top; y < r_.bottom; ++y) {
            read_clipped(from, src_->width, src_->height, y - src_->origin_v, r_.left - src_->origin_h, w_, row, from->background);
            selection_row(doc_, apply, y, r_.left, w_, sel);
            for (int i = 0; i < w_; ++i) {
                if (sel[i] >> 24 == 255) row[i] = from->background;
                note(row[i], 0);
            }
            to->pb_put(to_short(y - r_.top), 0, to_short(w_), row);
        }
    }

    void finish() {
        if (masked()) {
            copy_frisket_queue(&copy_->friskets, &doc_->friskets);
            translate_frisket_queue(&copy_->friskets, -r_.left * 65536, -r_.top * 65536);
        }
        copy_->resolution = doc_->resolution;
        copy_->settings[0] = doc_->width_units;
        copy_->settings[1] = doc_->height_units;
        copy_->settings[2] = doc_->resolution_units;
        copy_->mask_present = src_->mask_present;
        copy_->opacity = from_document() ? 0xFFFF : src_->opacity;
    }

    canvas* doc_;
    picture* src_;
    bool select_all_;
    Rect r_{};
    int w_ = 0, h_ = 0;
    layer* copy_ = nullptr;
    bool empty_ = true;
};

// The private clipboard takes a new item from a document.
void store(canvas* doc, cruiser* item, CEmap* lighting, bool with_settings) {
    scrap_holder* s = get_scrap_holder();
    s->clear();
    s->item = item;
    s->source = doc;
    if (with_settings) s->backup_color_settings(doc->cm_document);
    s->impasto_lighting = lighting;
    finalize_copy();
}

}  // namespace

void SetClipboardHost(const ClipboardHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetClipboardHost");
    gHost = host;
}
const ClipboardHost& GetClipboardHost() { return gHost; }

void scrap_holder::clear() {
    if (item) dispose_cruiser(item);
    item = nullptr;
    source = nullptr;
    if (color_settings && gHost.dispose_color_settings) gHost.dispose_color_settings(color_settings);
    color_settings = nullptr;
    delete impasto_lighting;
    impasto_lighting = nullptr;
}

void scrap_holder::backup_color_settings(ICMDocument const* settings) {
    if (!settings) return;
    if (color_settings && gHost.dispose_color_settings) gHost.dispose_color_settings(color_settings);
    color_settings = gHost.copy_color_settings ? gHost.copy_color_settings(settings) : nullptr;
}

scrap_holder* get_scrap_holder() {
    static scrap_holder g_scrap_holder;
    return &g_scrap_holder;
}


bool clipboard_text_editing(canvas* doc, short op) {
    if (!gHost.text_editing || !gHost.text_editing(doc)) return false;
    if (gHost.text_operation) gHost.text_operation(doc, op);
    clipboard_menu_update();
    return true;
}

void clipboard_menu_update() {
    if (gHost.menu_update) gHost.menu_update();
}

bool prepare_copy(canvas* doc, bool& select_all, bool& has_layer, bool& channel, bool& whole, bool& selection) {
    is_selection_effect(doc, &select_all, &has_layer, &channel, &whole, true, true);
    bool rectangle = false;
    selection = is_selection(doc, &rectangle);
    select_all = selection && rectangle && doc->selection_rect.top <= 0 && doc->selection_rect.left <= 0 &&
                 doc->selection_rect.bottom >= doc->height && doc->selection_rect.right >= doc->width;
    return selection || has_layer;
}

bool copy() {
    canvas* doc = canvas::main_buffer;
    if (!doc) return false;
    if (clipboard_text_editing(doc, kTokenCopy)) return true;
    bool select_all = false, has_layer = false, channel = false, whole = false, selection = false;
    if (!prepare_copy(doc, select_all, has_layer, channel, whole, selection)) return false;
    cruiser* source = has_layer && doc->selected_cruiser ? doc->selected_cruiser : doc;
    CEmap* lighting = nullptr;
    cruiser* made = nullptr;
    auto* pixels = dynamic_cast<picture*>(source);
    if (!selection || !pixels || (source != doc && !pixel_kind(source->kind))) {
        cruiser* current = doc->selected_cruiser;
        made = current ? duplicate_cruiser(current) : nullptr;
        if (!made) {
            if (!test_abort()) alert(kAlertClipboardNoMemory);
            return false;
        }
    } else {
        made = PixelCopy(doc, pixels, select_all).run(&lighting);
        if (!made) return false;
    }
    store(doc, made, lighting, true);
    rec_token(kTokenCopy);
    return true;
}

void fill_picture_rect_mask(picture* p, Rect r, uint32_t colour, bool whole_words) {
    canvas* doc = canvas::main_buffer;
    if (!p || !doc || !p->pd.valid()) return;
    r.top = std::max<int16_t>(r.top, 0);
    r.left = std::max<int16_t>(r.left, 0);
    r.bottom = std::min(r.bottom, p->height);
    r.right = std::min(r.right, p->width);
    const int w = r.right - r.left;
    if (w <= 0 || r.bottom <= r.top) return;
    host_row<uint32_t> row(static_cast<size_t>(w)), sel(static_cast<size_t>(w));
    if (!row || !sel) {
        alert(kAlertClipboardNoMemory);
        return;
    }
    const int dh = p->is_document ? 0 : p->origin_h, dv = p->is_document ? 0 : p->origin_v;
    const int bytes = whole_words ? 4 : 3;
    for (int y = r.top; y < r.bottom; ++y) {
        p->pd->pb_get(to_short(y), r.left, to_short(w), row.get());
        selection_row(doc, true, y + dv, r.left + dh, w, sel.get());
        for (int i = 0; i < w; ++i) {
            const uint32_t keep = sel[i] >> 24;  // 0 selected: the colour replaces all of it
            uint32_t out = row[i] & (whole_words ? 0u : 0xFF000000u);
            for (int b = 0; b < bytes; ++b) {
                const int shift = 8 * b;
                const uint32_t o = (row[i] >> shift) & 255, n = (colour >> shift) & 255;
                out |= ((n * (255 - keep) + o * keep + 127) / 255) << shift;
            }
            row[i] = out;
        }
        if (whole_words) p->pd->pb_put(to_short(y), r.left, to_short(w), row.get());
        else p->pd->pb_put_nomask(to_short(y), r.left, to_short(w), row.get());
    }
}

namespace {

// Empties the current layer's area for Cut: with `whole_words` transparent black, otherwise
// the paper colour under kept transparency.
void clear_layer_area(canvas* doc, layer* l, bool plain, bool mask_option, bool whole_words) {
    Rect r = doc->selection_local_rect;
    save_floating_for_undo_inner(doc, &r, mask_option, kTokenCut);
    const uint32_t colour = whole_words ? kTransparentBlack : static_cast<uint32_t>(doc->paper_colour);
    if (plain) fill_picture_rect(l, r, colour, whole_words, true);
    else fill_picture_rect_mask(l, r, colour, whole_words);
    done_with_undo();
}

bool cut_body(canvas* doc) {
    bool plain = false, has_layer = false, channel = false, whole = false;
    is_selection_effect(doc, &plain, &has_layer, &channel, &whole, true, true);
    const bool selection = is_selection(doc);
    cruiser* item = has_layer ? doc->selected_cruiser : nullptr;
    if (!item && !selection) return false;
    if (item && item->kind == kItemRaster && !selection) return false;
    if (!copy()) return false;
    auto* l = dynamic_cast<layer*>(item);
    const bool preserve = GetFillHost().preserve_transparency && GetFillHost().preserve_transparency();
    if (!item) {
        Rect r = doc->selection_rect;
        save_for_undo(doc, &r, kTokenCut);
        if (plain) fill_picture_rect(doc, r, static_cast<uint32_t>(doc->paper_colour), false, true);
        else fill_picture_rect_mask(doc, r, static_cast<uint32_t>(doc->paper_colour), false);
        done_with_undo();
    } else if (l && item->kind == kItemRaster) {
        clear_layer_area(doc, l, plain, true, !preserve);
        if (!preserve) recompute_mask_bounds(l, false);
    } else if (l && (item->kind == kItemWatercolor || item->kind == kItemLiquidInk)) {
        clear_layer_area(doc, l, plain, false, true);
        recompute_mask_bounds(l, false);
        inval_picture_rect(doc, &doc->selection_rect);
        doc->changed = true;
        return true;
    } else {
        inval_floating_selection(doc, item, nullptr);
        kill_floating_selection(doc, item, true);
        doc->changed = true;
        GetSelectionHost().deselect_floater(doc, false);
        mask_list_reset();
        flo_reset(true);
        return true;
    }
    doc->changed = true;
    do_selection_none(doc);
    inval_picture_rect(doc, &doc->selection_rect);
    return true;
}

}  // namespace

void cut() {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    if (clipboard_text_editing(doc, kTokenCut)) return;
    const bool previous = temp_suspend_broadcasting();
    const bool done = cut_body(doc);
    temp_resume_broadcasting(previous);
    clipboard_menu_update();
    if (done) {
        if (gHost.update_thumbnails) gHost.update_thumbnails();
        rec_token(kTokenCut);
    }
    update_cut_copy_paste_state();
}

bool copy_merged() {
    canvas* doc = canvas::main_buffer;
    if (!doc) return false;
    bool select_all = false, has_layer = false, channel = false, whole = false, selection = false;
    prepare_copy(doc, select_all, has_layer, channel, whole, selection);
    if (!selection) {
        if (has_layer) message(kCannotCopyWithoutSelectionMessage);
        return false;
    }
    const Rect& e = doc->selection_rect;
    const Rect r{std::max<int16_t>(e.top, 0), std::max<int16_t>(e.left, 0), std::min(e.bottom, doc->height), std::min(e.right, doc->width)};
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) {
        message(kNothingToCopyMessage);
        return false;
    }
    host_row<uint32_t> row(static_cast<size_t>(w));
    if (!row) {
        alert(kAlertClipboardNoMemory);
        return false;
    }
    layer* c = make_picture_scrap(to_short(h), to_short(w), kTransparentBlack, true);
    if (!c) {
        alert(kAlertNoClipboardPicture);
        return false;
    }
    c->kind = kItemRaster;
    c->item_protect = 1;
    c->item_inverted = 0;
    c->bounds = r;
    c->origin_h = r.left;
    c->origin_v = r.top;
    bool empty = true;
    for (int y = r.top; y < r.bottom; ++y) {
        if (!pb_get_composited(doc, y, r.left, w, row.get())) std::fill(row.get(), row.get() + w, kTransparentBlack);
        for (int i = 0; i < w && empty; ++i) empty = (row[i] >> 24) != 0;
        c->pd->pb_put(to_short(y - r.top), 0, to_short(w), row.get());
    }
    c->resolution = doc->resolution;
    c->settings[0] = doc->width_units;
    c->settings[1] = doc->height_units;
    c->settings[2] = doc->resolution_units;
    c->mask_present = doc->mask_present;
    c->opacity = 0xFFFF;
    if (empty) {
        message(kNothingToCopyMessage);
        dispose_picture(c);
        return false;
    }
    store(doc, c, nullptr, doc->cm_document != nullptr);
    rec_token(kTokenCopyMerged);
    return true;
}

void update_cut_copy_paste_state() {
    canvas* doc = canvas::main_buffer;
    const bool open = doc != nullptr;
    const bool selection = open && is_selection(doc);
    cruiser* current = open ? doc->selected_cruiser : nullptr;
    // A selection or a current layer; a current layer among several selected items blocks.
    const bool something = selection || current;
    const bool several = current && count_selected_floaters(doc) > 1;
    int cut_state = 0;
    if (!selection) {
        cut_state = kEnableCutWithoutSelection;
        if (current) cut_state = count_selected_floaters(doc) == 1 && pixel_kind(current->kind) ? 1 : 0;
    }
    const bool blocked = !something || several;
    const long text = gHost.text_scrap_size ? gHost.text_scrap_size() : read_text_scrap_size();
    const bool clipboard = get_scrap_holder()->item != nullptr || text > 0;
    enable_source(0).setValue(cut_state == kEnableCutWithoutSelection ? !blocked : !blocked && cut_state == 0, nullptr);
    enable_source(1).setValue(!blocked, nullptr);
    enable_source(2).setValue(open && clipboard, nullptr);
}
