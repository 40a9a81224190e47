// Auto Select and New From. One routine computes a value for every pixel of a rectangle from
// the chosen source and writes it into the selection, a channel or a layer's transparency; the
// two commands choose the plane, open the undo entry and record token 104.
#include "edit/auto_mask.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "binding/data_source.h"
#include "binding/list_data_source.h"
#include "document/channels.h"
#include "document/document_host.h"
#include "document/frisket.h"
#include "document/frisket_list.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/load_selection.h"
#include "document/masks.h"
#include "document/picture_bounds.h"
#include "document/pixel_write.h"
#include "document/row_buffer.h"
#include "document/selection.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "document/undo_host.h"
#include "edit/mask_edit.h"
#include "host/door_ledger.h"
#include "platform/file_types.h"
#include "platform/string_table.h"
#include "raster/picture_database.h"
#include "scripting/recording.h"
#include "scripting/tokens.h"

int16_t gf_using = kGfLuminance;
uint8_t gf_inverted = 0;
uint8_t gf_use_mask = 0;

namespace {

AutoMaskHost gAutoMaskHost;

constexpr short kAutoMaskNoMemory = 11;
constexpr short kAutoMaskUndoFailed = 249;
constexpr short kAutoMaskProgressList = 1, kAutoMaskProgressIndex = 228;
constexpr short kChannelAddedUndoKind = 33;
constexpr int kAutoMaskBusyCursor = 4, kAutoMaskNormalCursor = -1;
constexpr int kAutoMaskFixedShift = 16;
constexpr uint32_t kAutoMaskTop = 0xFF000000u;
constexpr uint32_t kAutoMaskLow = 0x000000FFu;
constexpr short kAutoMaskValueByte = 0;
constexpr int kColourDistanceScale = 10;
constexpr int kLumRed = 30, kLumGreen = 59, kLumBlue = 11, kLumTotal = 100;
constexpr int kDialogOk = 1;

int red_of(uint32_t p) { return static_cast<int>((p >> 16) & 255u); }
int green_of(uint32_t p) { return static_cast<int>((p >> 8) & 255u); }
int blue_of(uint32_t p) { return static_cast<int>(p & 255u); }
int luminance(uint32_t p) { return (kLumRed * red_of(p) + kLumGreen * green_of(p) + kLumBlue * blue_of(p)) / kLumTotal; }
int16_t auto_short(int v) { return static_cast<int16_t>(v); }

bool clone_has_selection() {
    return clone_source && (are_rendered_friskets(clone_source) || clone_source->mask_present);
}

// A source the clone-source state cannot serve falls back to the picture's luminance.
void settle_source() {
    if (gf_using < kGfFirstSource || gf_using > kGfLastSource) gf_using = kGfLuminance;
    const bool needs_clone = gf_using == kGfCloneDifference || gf_using == kGfCloneSelection || gf_using == kGfCloneLuminance;
    if (!clone_source && needs_clone) gf_using = kGfLuminance;
    if (gf_using == kGfCloneSelection && !clone_has_selection()) gf_using = kGfLuminance;
}

bool is_channel_type(const mask_entry* e) { return e && e->type >= kMaskEntryChannel && e->type <= kMaskEntryLayerMask; }

// The rectangle in the picture's coordinates moved into the document, clipped to it and moved
// back; empty when nothing of it lies in the document.
Rect clip_to_document(canvas* doc, const picture* p, Rect r) {
    const int dh = p->origin_h, dv = p->origin_v;
    const int top = std::max(r.top + dv, 0), left = std::max(r.left + dh, 0);
    const int bottom = std::min<int>(r.bottom + dv, doc->height), right = std::min<int>(r.right + dh, doc->width);
    if (bottom <= top || right <= left) return Rect{0, 0, 0, 0};
    return Rect{auto_short(top - dv), auto_short(left - dh), auto_short(bottom - dv), auto_short(right - dh)};
}
bool is_empty(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

// The values of one row of the picture (colour in `row`); `aux` is scratch for clone pixels.
void row_values(const picture* p, int y, const Rect& r, const unsigned* row, unsigned* aux, uint8_t* values, uint32_t colour) {
    const int w = r.right - r.left;
    const short dv = auto_short(y + p->origin_v), dh = auto_short(r.left + p->origin_h);
    const bool clone = gf_using == kGfCloneDifference || gf_using == kGfCloneSelection || gf_using == kGfCloneLuminance;
    if (clone) {
        std::fill(aux, aux + w, 0u);
        (gf_using == kGfCloneLuminance ? gAutoMaskHost.clone_get_lum : gAutoMaskHost.clone_get)(dv, dh, auto_short(w), aux);
    }
    if (gf_using == kGfPaperGrain) {
        if (gAutoMaskHost.paper_grain) gAutoMaskHost.paper_grain(dv, dh, auto_short(w), values);
        else std::fill(values, values + w, uint8_t{255});
        return;
    }
    for (int i = 0; i < w; ++i) values[i] = gf_value(gf_using, row[i], clone ? aux[i] : 0u, colour, 0);
}

// A channel's old values at the document position, in byte 0 under the document's selection.
void read_channel_row(canvas* doc, user_mask* m, short dv, short dh, int w, unsigned* old) {
    doc->pd->pb_get_extended(dv, dh, auto_short(w), old);
    host_row<unsigned> values(static_cast<size_t>(w));
    if (!values) return;
    get_mask_span(m, dv, dh, auto_short(w), values.get(), kAutoMaskValueByte);
    for (int i = 0; i < w; ++i) old[i] = (old[i] & ~kAutoMaskLow) | (values[i] & kAutoMaskLow);
}

struct RowWriter {
    canvas* doc;
    picture* p;
    Rect r;
    GenerateTarget target;
    user_mask* channel;       // a channel target in mask mode
    bool transparency_blend;  // the current entry is the layer's transparency
};

void write_row(const RowWriter& wr, int y, unsigned* row, unsigned* aux, const uint8_t* values) {
    const int w = wr.r.right - wr.r.left;
    const short dv = auto_short(y + wr.p->origin_v), dh = auto_short(wr.r.left + wr.p->origin_h);
    auto value = [&](int i) { return static_cast<uint32_t>(gf_inverted ? 255 - values[i] : values[i]); };
    if (wr.target == GenerateTarget::Selection) {
        if (wr.p != wr.doc) {
            wr.doc->pd->pb_get_extended(dv, dh, auto_short(w), aux);
            for (int i = 0; i < w; ++i) aux[i] = (aux[i] & ~kAutoMaskTop) | (std::max(value(i), row[i] >> 24) << 24);
            wr.doc->pd->pb_put(dv, dh, auto_short(w), aux);
        } else {
            for (int i = 0; i < w; ++i) row[i] = (row[i] & ~kAutoMaskTop) | (value(i) << 24);
            wr.p->pd->pb_put(auto_short(y), wr.r.left, auto_short(w), row);
        }
        return;
    }
    if (gf_use_mask) {
        if (wr.channel) read_channel_row(wr.doc, wr.channel, dv, dh, w, aux);
        else std::copy(row, row + w, aux);
    }
    if (wr.channel) {
        // The selection rides in the top bytes of the document's row so the blend can see it.
        if (!gf_use_mask) std::fill(row, row + w, 0u);
        else std::copy(aux, aux + w, row);
        for (int i = 0; i < w; ++i) row[i] = (row[i] & ~kAutoMaskLow) | value(i);
    } else {
        for (int i = 0; i < w; ++i) row[i] = (row[i] & ~kAutoMaskTop) | (value(i) << 24);
    }
    if (gf_use_mask)
        restore_frisket_mask(wr.channel ? static_cast<picture*>(wr.doc) : wr.p, wr.channel ? dv : auto_short(y), wr.channel ? dh : wr.r.left,
                             auto_short(w), row, aux, wr.transparency_blend ? kFrisketRestoreAll : kFrisketRestoreColor);
    if (wr.channel) put_mask_span(wr.channel, dv, dh, auto_short(w), row, kAutoMaskValueByte);
    else wr.p->pd->pb_put(auto_short(y), wr.r.left, auto_short(w), row);
}

void record_generate(short argument) {
    const int16_t payload[2] = {gf_using, static_cast<int16_t>(gf_inverted ? 1 : 0)};
    token_header h{kTokenGenerateMask, argument, kTokenHeaderBytes + 4};
    token_put(reinterpret_cast<const char*>(&h), kTokenHeaderBytes, kPayloadHeader);
    token_put(reinterpret_cast<const char*>(payload), 4, kPayloadShorts);
}

// Availability, then the dialog unless from a script; false when the user cancelled.
bool choose_source(canvas* doc, GenerateFrom from, const char* layout) {
    settle_source();
    if (from == GenerateFrom::Script) return true;
    if (!run_auto_mask_dialog(layout)) return false;
    doc->changed = true;
    return true;
}

// The current layer, committed to pixels when it is not; null when there is none or the
// commit was refused (`ended` then set).
picture* committed_layer(canvas* doc, GenerateFrom from, bool& ended) {
    cruiser* item = doc->selected_cruiser;
    ended = false;
    if (!item) return nullptr;
    auto* l = dynamic_cast<layer*>(item);
    const bool plain = l && item->kind == kItemRaster && l->reference_kind == 0;
    if (item->kind == kItemGroup || (!plain && !gAutoMaskHost.commit_to_floater(item, from == GenerateFrom::User))) {
        ended = true;
        return nullptr;
    }
    return doc->floating_picture();
}

}  // namespace

void SetAutoMaskHost(const AutoMaskHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetAutoMaskHost");
    gAutoMaskHost = host;
}
const AutoMaskHost& GetAutoMaskHost() { return gAutoMaskHost; }

uint8_t gf_value(int16_t source, uint32_t pixel, uint32_t clone, uint32_t colour, uint8_t grain) {
    switch (source) {
    case kGfPaperGrain: return grain;
    case kGfCloneDifference:
        return static_cast<uint8_t>((std::abs(red_of(pixel) - red_of(clone)) + std::abs(green_of(pixel) - green_of(clone)) +
                                     std::abs(blue_of(pixel) - blue_of(clone))) / 3);
    case kGfCloneSelection: return static_cast<uint8_t>(clone >> 24);
    case kGfCloneLuminance: return static_cast<uint8_t>(luminance(clone));
    case kGfCurrentColour: {
        const int d = std::abs(red_of(pixel) - red_of(colour)) + std::abs(green_of(pixel) - green_of(colour)) +
                      std::abs(blue_of(pixel) - blue_of(colour));
        return static_cast<uint8_t>(std::min(255, kColourDistanceScale * d));
    }
    default: return static_cast<uint8_t>(luminance(pixel));
    }
}

bool gf_rect(picture* p, const Rect& r, GenerateTarget target) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !p || !p->pd.valid() || !doc->pd.valid() || is_empty(r)) return true;
    const int w = r.right - r.left, h = r.bottom - r.top;
    host_row<unsigned> row(static_cast<size_t>(w)), aux(static_cast<size_t>(w));
    host_row<uint8_t> values(static_cast<size_t>(w));
    if (!row || !aux || !values) {
        GetDocumentHost().stop_alert(kAutoMaskNoMemory);
        return false;
    }
    const mask_entry* e = doc->current_mask;
    RowWriter wr{doc, p, r, target, nullptr, e && e->type == kMaskEntryTransparency};
    if (target == GenerateTarget::Mask && is_channel_type(e)) wr.channel = static_cast<user_mask*>(e->mask);
    const LayerHost& lh = GetLayerHost();
    std::string title;
    lh.index_string(kAutoMaskProgressList, kAutoMaskProgressIndex, title);
    GetDocumentHost().set_cursor(kAutoMaskBusyCursor);
    lh.wk_start(title);
    const uint32_t colour = gf_using == kGfCurrentColour ? gAutoMaskHost.current_colour() : 0u;
    aborted = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        p->pd->pb_get(auto_short(y), r.left, auto_short(w), row.get());
        row_values(p, y, r, row.get(), aux.get(), values.get(), colour);
        write_row(wr, y, row.get(), aux.get(), values.get());
        if (lh.wk_fraction(static_cast<int32_t>((int64_t{y - r.top + 1} << kAutoMaskFixedShift) / h))) {
            aborted = 1;
            break;
        }
    }
    lh.wk_done();
    GetDocumentHost().set_cursor(kAutoMaskNormalCursor);
    return !aborted;
}

bool run_auto_mask_dialog(const char* layout) {
    using namespace Vimbo::Tessary::DataBinding;
    DataSource<bool> invert(ByteString(kAutoSelectInvertSource), gf_inverted != 0);
    ListDataSource<short> sources(ByteString(kAutoSelectUsingSource), short{0});
    auto* table = Vimbo::Tessary::Utility::String::Table::instance();
    for (short v = kGfFirstSource; v <= kGfLastSource; ++v)
        sources.addBack(static_cast<short>(v - 1), table->getString("Auto-Select|Source" + std::to_string(v)));
    if (!clone_source) {
        for (short v : {kGfCloneLuminance, kGfCloneSelection, kGfCloneDifference}) sources.remove(static_cast<short>(v - 1));
    } else if (!clone_has_selection()) {
        sources.remove(static_cast<short>(kGfCloneSelection - 1));
    }
    sources.setSelectedKey(static_cast<short>(gf_using - 1));
    if (gAutoMaskHost.run_modal(layout) != kDialogOk) return false;
    gf_inverted = invert.getValue() ? 1 : 0;
    gf_using = sources.getSelectedIndex() == kNoListIndex ? int16_t{kGfPaperGrain} : static_cast<int16_t>(sources.getSelectedKey() + 1);
    return true;
}

void do_generate_selection(GenerateFrom from) {
    gf_use_mask = 0;
    canvas* doc = canvas::main_buffer;
    if (!doc || !doc->pd.valid()) return;
    bool ended = false;
    picture* target = is_floating(doc) ? committed_layer(doc, from, ended) : doc;
    if (ended || !target) return;
    if (!choose_source(doc, from, kAutoSelectLayout)) return;
    Rect area = clip_to_document(doc, target, Rect{0, 0, target->height, target->width});
    Rect in_doc = area;
    offset_rect(&in_doc, target->origin_h, target->origin_v);
    aborted = 0;
    save_selection_undo(doc, &in_doc, kTokenGenerateMask);
    if (aborted) {
        aborted = 0;
        return;
    }
    clear_selection(doc);
    const bool done = gf_rect(target, area, GenerateTarget::Selection);
    if (!done) {
        undo(true, true);
        aborted = 0;
        return;
    }
    done_with_undo();
    external_set_pencil(2);
    dirty_selection(&in_doc);
    doc->changed = true;
    record_generate(0);
    GetUndoHost().menu_update();
}

namespace {

// New From into the current layer's transparency.
bool generate_into_transparency(canvas* doc, picture* l, Rect r) {
    r = clip_to_document(doc, l, r);
    if (is_empty(r)) return false;
    save_floating_for_undo_inner(doc, &r, false, kTokenGenerateMask);
    undo_stack_entry* u = newest_undo_entry(doc);
    if (!u || u->op_code != kTokenGenerateMask) {
        GetDocumentHost().stop_alert(kAutoMaskUndoFailed);
        return false;
    }
    u->mask_target = true;
    save_frisket_undo(doc);
    derender_all_friskets(l);
    const bool done = gf_rect(l, r, GenerateTarget::Mask);
    if (!done) {
        undo(true, true);
        aborted = 0;
        return false;
    }
    done_with_undo();
    inval_floating_selection(doc, doc->selected_cruiser, nullptr);
    mask_selection(l) = 1;
    Rect whole = clip_to_document(doc, l, Rect{0, 0, l->height, l->width});
    selection_bounds(l) = whole;
    return true;
}

// New From into the current channel, or into a new channel when none is current.
bool generate_into_channel(canvas* doc, picture* target, Rect r) {
    mask_entry* e = doc->current_mask;
    user_mask* made = nullptr;
    if (is_channel_type(e)) {
        Rect in_doc = r;
        offset_rect(&in_doc, target->origin_h, target->origin_v);
        save_for_undo_inner(doc, &in_doc, true, kTokenGenerateMask);
    } else {
        r = clip_to_document(doc, target, r);
        if (is_empty(r)) return false;
        made = new_user_mask(doc, doc, std::string());
        if (!made) return false;
        std::string name = made->name;
        e = new_mask(doc, doc, kMaskEntryChannel, name, made);
        if (!e) {
            delete_user_mask(doc, made);
            return false;
        }
        select_mask(doc, e, false);
        set_mask_visibility(doc, e, true);
    }
    do_selection_none(doc);
    const bool done = !aborted && gf_rect(target, r, GenerateTarget::Mask);
    if (!done) {
        // Nothing of the previous operation is touched: a new channel simply goes again.
        if (made) {
            delete_mask(doc, e);
            delete_user_mask(doc, made);
        } else {
            undo(true, true);
        }
        aborted = 0;
        return false;
    }
    done_with_undo();
    if (made) {
        if (!init_other_undo(doc, kChannelAddedUndoKind, kUndoNewGeneratedChannel, false)) {
            GetDocumentHost().stop_alert(kAutoMaskUndoFailed);
            delete_mask(doc, e);
            delete_user_mask(doc, made);
            return false;
        }
        if (undo_stack_entry* u = newest_undo_entry(doc)) u->channel_anchor = made;
        done_with_undo();
    }
    if (target == doc) doc->Invalidate();
    else inval_floating_selection(doc, doc->selected_cruiser, nullptr);
    return true;
}

}  // namespace

void do_generate_mask(GenerateFrom from) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !doc->pd.valid()) return;
    bool plain = false, has_layer = false;
    is_selection_effect(doc, &plain, &has_layer, nullptr, nullptr, false, true);
    const mask_entry* e = doc->current_mask;
    const bool transparency = e && e->type == kMaskEntryTransparency;
    picture* target = doc;
    Rect r = doc->selection_rect;
    if (has_layer) {
        bool ended = false;
        target = committed_layer(doc, from, ended);
        if (ended || !target) return;
        r = doc->selection_local_rect;
    }
    gf_use_mask = plain ? 0 : 1;
    if (!choose_source(doc, from, kNewFromLayout)) return;
    aborted = 0;
    const bool done = target != doc && transparency ? generate_into_transparency(doc, target, r) : generate_into_channel(doc, target, r);
    if (!done) return;
    doc->changed = true;
    GetMaskEditHost().reload_channels(doc);
    record_generate(1);
    GetUndoHost().menu_update();
}
