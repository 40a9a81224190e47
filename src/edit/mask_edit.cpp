// Invert, Clear and Feather of the current mask entry. The entry's type picks the plane: the
// selection (top bytes of the document), the current layer's transparency (top bytes of the
// layer), or an 8-bit channel or layer mask.
#include "edit/mask_edit.h"

#include <algorithm>
#include <string>
#include <vector>

#include "binding/data_source.h"
#include "document/channels.h"
#include "document/document_host.h"
#include "document/feather.h"
#include "document/floating_items.h"
#include "document/frisket_list.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/masks.h"
#include "document/picture_bounds.h"
#include "document/pixel_write.h"
#include "document/row_buffer.h"
#include "document/selection.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "document/undo_host.h"
#include "host/door_ledger.h"
#include "platform/file_types.h"
#include "raster/picture_database.h"
#include "scripting/recording.h"
#include "scripting/tokens.h"

int32_t feather_amount = kDefaultFeatherAmount;

namespace {

MaskEditHost gMaskEditHost;

constexpr short kMaskEditNoMemory = 11;
constexpr short kInvertProgressList = 1, kInvertProgressIndex = 393;
constexpr uint32_t kMaskEditTopByte = 0xFF000000u;
constexpr uint32_t kMaskEditLowByte = 0x000000FFu;
constexpr short kLowValueByte = 0;
constexpr int kMaskEditFixedShift = 16;
constexpr double kMaskEditFixedOne = 65536.0;
constexpr int kDialogOk = 1;

int16_t mask_edit_short(int v) { return static_cast<int16_t>(v); }

bool is_channel_entry(const mask_entry* e) { return e->type >= kMaskEntryChannel && e->type <= kMaskEntryLayerMask; }

void mark_mask_change(canvas* doc) {
    if (undo_stack_entry* u = newest_undo_entry(doc)) u->mask_target = true;
}

// After a change of the whole layer's transparency: its mask bounds are the layer.
void layer_mask_bounds_whole(picture* l, const Rect& r) {
    selection_bounds(l) = r;
    paths_rendered(l) = 0;
    mask_selection(l) = 1;
}

// The plane Invert changes and the rectangle it changes, in the plane's own coordinates.
struct InvertPlan {
    picture* pixels = nullptr;  // types 0 and 1: the picture whose top bytes flip
    user_mask* mask = nullptr;  // channel types
    Rect area{0, 0, 0, 0};
    int16_t doc_dv = 0, doc_dh = 0;  // from the plane's coordinates to the document's
    bool blend = false;              // partly selected pixels are partly inverted
    bool on_layer = false;
};

// Chooses the plane and opens the undo entry; false when there is nothing to invert.
bool plan_invert(canvas* doc, mask_entry* e, InvertPlan& plan) {
    bool plain = false, has_layer = false;
    is_selection_effect(doc, &plain, &has_layer, nullptr, nullptr, false, true);
    picture* l = doc->floating_picture();
    plan.blend = !plain;
    if (e->type == kMaskEntrySelection) {
        // The selection's own bytes decide nothing about themselves: all of it turns over.
        plan.pixels = doc;
        plan.area = Rect{0, 0, doc->height, doc->width};
        plan.blend = false;
        return save_selection_undo(doc, &plan.area, kTokenInvertMask);
    }
    if (e->type == kMaskEntryTransparency) {
        if (!has_layer || !l || !l->pd.valid()) return false;
        plan.pixels = l;
        plan.on_layer = true;
        const Rect& r = doc->selection_local_rect;
        plan.area = Rect{std::max<int16_t>(r.top, 0), std::max<int16_t>(r.left, 0), std::min(r.bottom, l->height), std::min(r.right, l->width)};
        if (!save_floating_for_undo_inner(doc, &plan.area, false, kTokenInvertMask)) return false;
        mark_mask_change(doc);
        return true;
    }
    if (!is_channel_entry(e) || !e->mask || !static_cast<user_mask*>(e->mask)->db.valid()) return false;
    plan.mask = static_cast<user_mask*>(e->mask);
    if (e->type == kMaskEntryLayerMask) {
        if (!has_layer) return false;
        Rect full = static_cast<layer_mask*>(e->mask)->GetFullRect();
        plan.area = Rect{0, 0, mask_edit_short(full.bottom - full.top), mask_edit_short(full.right - full.left)};
        plan.doc_dv = full.top;
        plan.doc_dh = full.left;
        plan.on_layer = true;
        return save_for_undo_inner(doc, &full, true, kTokenInvertMask);
    }
    plan.area = doc->selection_rect;
    return save_for_undo_inner(doc, &plan.area, true, kTokenInvertMask);
}

// One row of a channel: the selection rides in the top bytes while the value sits in byte 0.
void invert_channel_row(canvas* doc, const InvertPlan& plan, int y, int w, unsigned* row, unsigned* copy) {
    const Rect& a = plan.area;
    if (plan.blend) doc->pd->pb_get_extended(mask_edit_short(y + plan.doc_dv), mask_edit_short(a.left + plan.doc_dh), mask_edit_short(w), row);
    else std::fill(row, row + w, 0u);
    std::vector<unsigned> values(static_cast<size_t>(w));
    get_mask_span(plan.mask, mask_edit_short(y), a.left, mask_edit_short(w), values.data(), kLowValueByte);
    for (int i = 0; i < w; ++i) row[i] = (row[i] & ~kMaskEditLowByte) | (values[static_cast<size_t>(i)] & kMaskEditLowByte);
    if (plan.blend) std::copy(row, row + w, copy);
    for (int i = 0; i < w; ++i) row[i] ^= kMaskEditLowByte;
    if (plan.blend) restore_frisket_mask(doc, mask_edit_short(y), a.left, mask_edit_short(w), row, copy, kFrisketRestoreAll);
    put_mask_span(plan.mask, mask_edit_short(y), a.left, mask_edit_short(w), row, kLowValueByte);
}

void invert_pixel_row(const InvertPlan& plan, int y, int w, unsigned* row, unsigned* copy) {
    const Rect& a = plan.area;
    plan.pixels->pd->pb_get(mask_edit_short(y), a.left, mask_edit_short(w), row);
    if (plan.blend) std::copy(row, row + w, copy);
    for (int i = 0; i < w; ++i) row[i] ^= kMaskEditTopByte;
    if (plan.blend) restore_frisket_mask(plan.pixels, mask_edit_short(y), a.left, mask_edit_short(w), row, copy, kFrisketRestoreAll);
    plan.pixels->pd->pb_put(mask_edit_short(y), a.left, mask_edit_short(w), row);
}

// The rows of the plan under a progress level; false when the user cancelled.
bool invert_rows(canvas* doc, const InvertPlan& plan, unsigned* row, unsigned* copy) {
    const LayerHost& lh = GetLayerHost();
    std::string title;
    lh.index_string(kInvertProgressList, kInvertProgressIndex, title);
    lh.wk_start(title);
    const Rect& a = plan.area;
    const int w = a.right - a.left, h = a.bottom - a.top;
    for (int y = a.top; y < a.bottom && !aborted; ++y) {
        if (plan.mask) invert_channel_row(doc, plan, y, w, row, copy);
        else invert_pixel_row(plan, y, w, row, copy);
        if (lh.wk_fraction(static_cast<int32_t>((int64_t{y - a.top + 1} << kMaskEditFixedShift) / h))) aborted = 1;
    }
    lh.wk_done();
    return !aborted;
}

void after_mask_change(canvas* doc, short token) {
    doc->changed = true;
    gMaskEditHost.reload_channels(doc);
    GetUndoHost().menu_update();
    rec_token(token);
}

}  // namespace

void SetMaskEditHost(const MaskEditHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetMaskEditHost");
    gMaskEditHost = host;
}
const MaskEditHost& GetMaskEditHost() { return gMaskEditHost; }

void invert_this_mask(mask_entry* e) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !e || !doc->pd.valid()) return;
    aborted = 0;
    InvertPlan plan;
    if (!plan_invert(doc, e, plan)) {
        done_with_undo();
        aborted = 0;
        return;
    }
    const int w = plan.area.right - plan.area.left;
    if (w > 0 && plan.area.bottom > plan.area.top) {
        host_row<unsigned> row(static_cast<size_t>(w)), copy(static_cast<size_t>(w));
        if (!row || !copy) {
            GetDocumentHost().stop_alert(kMaskEditNoMemory);
            undo(true, true);
            return;
        }
        if (!invert_rows(doc, plan, row.get(), copy.get())) {
            undo(true, true);
            aborted = 0;
            return;
        }
    }
    done_with_undo();
    if (plan.on_layer) {
        picture* l = doc->floating_picture();
        if (e->type == kMaskEntryTransparency && l) layer_mask_bounds_whole(l, Rect{0, 0, l->height, l->width});
        inval_floating_selection(doc, doc->selected_cruiser, nullptr);
    } else {
        if (e->type == kMaskEntrySelection) {
            // The outline is traced again from the turned-over bytes.
            rect_selection(doc) = 0;
            if (!emptyqueue(&doc->friskets)) delete_all_friskets(doc);
            dirty_selection(nullptr);
        }
        inval_picture_rect(doc, &plan.area);
    }
    after_mask_change(doc, kTokenInvertMask);
}

void invert_the_mask() {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    is_selection_effect(doc, nullptr, nullptr, nullptr, nullptr, false, true);
    if (doc->current_mask) invert_this_mask(doc->current_mask);
}

// ---- Clear ----

namespace {

// The layer's transparency: only an ordinary raster layer has one to clear.
bool clear_transparency(canvas* doc, Rect& r) {
    auto* l = dynamic_cast<layer*>(doc->selected_cruiser);
    if (!l || l->kind != kItemRaster || l->reference_kind != 0 || !l->pd.valid()) return false;
    r = Rect{0, 0, l->height, l->width};
    save_floating_for_undo_inner(doc, &r, false, kTokenClearMask);
    mark_mask_change(doc);
    clear_floating_selection_mask(doc, nullptr);
    return true;
}

bool clear_selection_entry(canvas* doc) {
    Rect all{0, 0, doc->height, doc->width};
    save_selection_undo(doc, &all, kTokenClearMask);
    if (aborted) return false;
    Rect old = selection_bounds(doc);
    clear_selection(doc);
    dirty_selection(&old);
    doc->selection_mask_flag = 0;
    selection_active(doc) = 0;
    return true;
}

}  // namespace

void clear_this_mask(mask_entry* e) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !e) return;
    aborted = 0;
    Rect r{0, 0, doc->height, doc->width};
    bool changed = false;
    switch (e->type) {
    case kMaskEntryTransparency: changed = clear_transparency(doc, r); break;
    case kMaskEntryLayerMask:
        if (!doc->floating_picture() || !e->mask) return;
        // In the layer's coordinates: the clear maps it into the mask's own.
        r = Rect{0, 0, doc->floating_picture()->height, doc->floating_picture()->width};
        save_for_undo_inner(doc, &r, true, kTokenClearMask);
        if (!newest_undo_entry(doc)) return;
        mark_mask_change(doc);
        clear_mask_rect(e, &r);
        changed = true;
        break;
    case kMaskEntryChannel:
    case kMaskEntryLayerChannel:
        if (!e->mask) return;
        save_for_undo_inner(doc, &r, true, kTokenClearMask);
        clear_mask_rect(e, &r);
        changed = true;
        break;
    case kMaskEntrySelection:
        changed = clear_selection_entry(doc);
        break;
    default: return;
    }
    if (aborted) {
        undo(true, true);
        aborted = 0;
        return;
    }
    if (!changed) {
        done_with_undo();
        return;
    }
    if (is_channel_entry(e)) {
        inval_picture_rect(doc, &r);
    } else if (e->type == kMaskEntrySelection) {
        fri_reset(false);
        do_selection_none(doc);
        inval_picture_rect(doc, nullptr);
    } else {
        GetUndoHost().mask_list_reset();
        GetUndoHost().flo_reset(false);
        inval_floating_selection(doc, doc->selected_cruiser, nullptr);
    }
    done_with_undo();
    after_mask_change(doc, kTokenClearMask);
    external_set_pencil(0);
}

void clear_the_mask() {
    canvas* doc = canvas::main_buffer;
    if (doc) clear_this_mask(doc->current_mask);
}

// ---- Feather ----

namespace {

// The selection form's own step: the selection feathered over its bounds, its paths gone.
bool feather_selection_plane(canvas* doc, int32_t amount) {
    Rect r = selection_bounds(doc);
    save_selection_undo(doc, &r, kTokenFeatherMask);
    delete_all_friskets(doc);
    feather_frisket_rendering(&r, amount, doc, false, false);
    if (aborted) return false;
    done_with_undo();
    rect_selection(doc) = 0;
    inval_picture_rect(doc, nullptr);
    dirty_selection(&r);
    doc->changed = true;
    return true;
}

// The entry's own step after the selection form; `changed` tells whether it changed anything.
bool feather_entry_plane(canvas* doc, const mask_entry* e, int32_t amount, bool& changed) {
    picture* l = doc->floating_picture();
    if (e->type == kMaskEntryTransparency && l && l->pd.valid()) {
        Rect r{0, 0, l->height, l->width};
        save_floating_for_undo_inner(doc, &r, false, kTokenFeatherMask);
        mark_mask_change(doc);
        save_frisket_undo(doc);
        derender_all_friskets(l);
        feather_frisket_rendering(&r, amount, l, false, true);
        if (aborted) return false;
        done_with_undo();
        inval_floating_selection(doc, doc->selected_cruiser, nullptr);
        doc->changed = true;
        selection_bounds(l) = r;
        mask_selection(l) = 1;
        changed = true;
        return true;
    }
    if (!is_channel_entry(e)) return true;
    Rect r{0, 0, doc->height, doc->width};
    save_for_undo_inner(doc, &r, true, kTokenFeatherMask);
    if (!aborted) feather_user_mask(doc, &r, amount);
    if (aborted) return false;
    done_with_undo();
    doc->changed = true;
    gMaskEditHost.reload_channels(doc);
    inval_picture_rect(doc, nullptr);
    changed = true;
    return true;
}

void record_feather(FeatherForm form, int32_t amount) {
    token_header h{kTokenFeatherMask, static_cast<int16_t>(form == FeatherForm::Mask ? 1 : 0), kTokenHeaderBytes + 4};
    token_put(reinterpret_cast<const char*>(&h), kTokenHeaderBytes, kPayloadHeader);
    token_put(reinterpret_cast<const char*>(&amount), 4, kPayloadLongs);
}

}  // namespace

void feather_this_mask(mask_entry* e, FeatherAsk ask, FeatherForm form) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !doc->pd.valid()) return;
    if (ask == FeatherAsk::Dialog && !get_feather_mask(&feather_amount)) return;
    aborted = 0;
    bool changed = false;
    if (form == FeatherForm::Selection) {
        if (!feather_selection_plane(doc, feather_amount)) {
            aborted = 0;
            return;
        }
        changed = true;
    }
    if (e && !feather_entry_plane(doc, e, feather_amount, changed)) {
        aborted = 0;
        return;
    }
    if (changed) record_feather(form, feather_amount);
    GetUndoHost().menu_update();
}

void feather_mask(FeatherAsk ask, FeatherForm form) {
    canvas* doc = canvas::main_buffer;
    if (doc) feather_this_mask(doc->current_mask, ask, form);
}

bool get_feather_mask(int32_t* amount) {
    using namespace Vimbo::Tessary::DataBinding;
    if (!amount) return false;
    // The source is registered under its name only while the dialog is open.
    DataSource<float> entry(ByteString(kFeatherEntrySource), static_cast<float>(*amount / kMaskEditFixedOne));
    for (;;) {
        if (gMaskEditHost.run_modal(kFeatherLayout) != kDialogOk) return false;
        const double value = entry.getValue();
        if (value > kLargestFeatherInDialog) {
            gMaskEditHost.message(kFeatherWarningCategory, kFeatherWarningKey);
            continue;
        }
        *amount = static_cast<int32_t>(value * kMaskEditFixedOne + 0.5);
        return true;
    }
}
