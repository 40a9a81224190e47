#include "document/selection.h"

#include <algorithm>
#include <string>

#include "document/channels.h"
#include "document/document_host.h"
#include "document/feather.h"
#include "document/frisket.h"
#include "document/frisket_list.h"
#include "document/layer_host.h"
#include "document/marquee.h"
#include "document/picture_bounds.h"
#include "document/pixel_write.h"
#include "document/row_buffer.h"
#include "document/script_tokens.h"
#include "document/selection_host.h"
#include "document/undo.h"
#include "document/undo_host.h"
#include "host/door_ledger.h"
#include "platform/file_types.h"
#include "raster/picture_database.h"
#include "raster/rip.h"
#include "selection_rects.h"

namespace {

using selection_rects::grown;

SelectionHost g_selection_host;

constexpr uint32_t kMaskByte = 0xFF000000u;
constexpr uint32_t kNotSelectedWord = 0xFF000000u;
// Invalidation margins around the selection bounds, in pixels.
constexpr int kClearMargin = 1;
constexpr int kMarqueeMargin = 6;
constexpr short kMenuMarqueeShown = 18;
constexpr short kDrawModeCategory = 222;
constexpr short kInvertTitleList = 1, kInvertTitleIndex = 393;
constexpr short kNoMemoryAlert = 11;
constexpr int16_t kPathAdjusterTool = 10;
constexpr short kDeselectArgument = 1;
constexpr int kBusyCursor = 4, kNormalCursor = -1;
constexpr short kClearTitleList = 1, kClearTitleIndex = 47;
constexpr int kFloatingSelectionType = 9;
constexpr uint16_t kOpaquePath = 0xFFFF;
// The feather command's undo code.
constexpr short kTokenFeatherSelection = 290;

// Reads `n` mask values of the document at (row, column), leaving positions outside as they are.
void read_document_mask(canvas* doc, int row, int column, int n, unsigned* out) {
    if (row < 0 || row >= doc->height) return;
    const int c0 = std::max(column, 0), c1 = std::min(column + n, static_cast<int>(doc->width));
    if (c1 > c0) doc->pd->pb_get(static_cast<short>(row), static_cast<short>(c0), static_cast<short>(c1 - c0), out + (c0 - column));
}

bool is_document(const picture* p) { return p && p->is_document && p->kind == kItemRaster; }
Rect whole(const picture* p) { return Rect{0, 0, p->height, p->width}; }
bool empty(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

Rect clamp_to(const Rect& r, const picture* p) {
    Rect out{std::max<int16_t>(r.top, 0), std::max<int16_t>(r.left, 0), std::min<int16_t>(r.bottom, p->height),
             std::min<int16_t>(r.right, p->width)};
    if (out.bottom < out.top) out.bottom = out.top;
    if (out.right < out.left) out.right = out.left;
    return out;
}


void set_selection_active(canvas* doc, bool on) {
    selection_active(doc) = on ? 1 : 0;
}

void hide_marquee(canvas* doc) {
    if (g_selection_host.has_edit_area(doc)) set_marquee_state(doc, false);
    g_selection_host.hot_spot_display(false);
}

}  // namespace

void SetSelectionHost(const SelectionHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetSelectionHost");
    g_selection_host = host;
}
const SelectionHost& GetSelectionHost() { return g_selection_host; }

// ---- Queries ----

void update_rt_corner_info(bool unused) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    Rect r{0, 0, 0, 0};
    if (rect_selection(doc))
        r = doc->selection_rect;
    else if (are_rendered_friskets(doc) && selection_active(doc))
        r = selection_bounds(doc);
    g_selection_host.update_selection_rect_info(r, unused);
}

bool is_selection(canvas* doc, bool* rectangle) {
    if (rectangle) *rectangle = false;
    if (!is_document(doc) || !selection_active(doc)) return false;
    if (rect_selection(doc)) {
        if (rectangle) *rectangle = true;
        return true;
    }
    return mask_selection(doc) || are_rendered_friskets(doc);
}

bool is_floating(canvas* doc) { return is_document(doc) && doc->floating_picture() != nullptr; }

// ---- The mask ----

void clear_friskets(picture* p, const Rect* r) {
    if (!p || !p->pd.valid()) return;
    const Rect area = clamp_to(r ? *r : whole(p), p);
    if (empty(area)) return;
    const int w = area.right - area.left;
    host_row<unsigned> row(static_cast<size_t>(w));
    if (!row) return;
    std::fill(row.get(), row.get() + w, kNotSelectedWord);
    for (int y = area.top; y < area.bottom; ++y) p->pd->pb_put_alpha(static_cast<short>(y), area.left, static_cast<short>(w), row.get());
}

void undo_host_default::clear_friskets(picture* p) {
    if (p) ::clear_friskets(p, nullptr);
}

void delete_all_friskets(picture* p) {
    if (p) free_frisket_queue(&p->friskets);
}

void dirty_selection(const Rect* r) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    Rect& bounds = selection_bounds(doc);
    queue* edges = &marquee_edges(doc);
    invalidate_marquee(&bounds, edges);
    if (!r) {
        mask_selection(doc) = 0;
        const Rect all = whole(doc);
        bounds = trace_marquee(doc->pd.get(), &all, edges);
    } else {
        Rect u = *r;
        if (!empty(bounds))
            u = Rect{std::min(bounds.top, r->top), std::min(bounds.left, r->left), std::max(bounds.bottom, r->bottom),
                     std::max(bounds.right, r->right)};
        bounds = clamp_to(u, doc);
        trace_marquee(doc->pd.get(), &bounds, edges);
    }
    if (!empty(bounds)) {
        paths_rendered(doc) = 0;
        mask_selection(doc) = 1;
    }
}

// ---- Draw mode and marquee ----

int get_pencil_value() {
    canvas* doc = canvas::main_buffer;
    if (!doc || !draw_mode_masked(doc)) return 0;
    return draw_mode_inside(doc) ? 2 : 1;
}

void external_set_pencil(int mode) {
    if (canvas* doc = canvas::main_buffer; doc && mode >= 0 && mode <= 2) {
        if (mode == 0) {
            draw_mode_masked(doc) = 0;
        } else {
            draw_mode_masked(doc) = 1;
            set_selection_active(doc, true);
            set_marquee_state(doc, true);
            draw_mode_inside(doc) = mode == 2 ? 1 : 0;
        }
        g_selection_host.set_pen_type();
    }
    GetUndoHost().update_short_dispatcher(kDrawModeCategory, static_cast<short>(get_pencil_value()), false);
}

void set_marquee_state(canvas* doc, bool show) {
    if (!doc) return;
    const bool was_shown = marquee_visible(doc);
    doc->marquee_hidden = show ? 0 : 1;
    g_selection_host.update_menu_category(kMenuMarqueeShown, show ? 1 : 0);
    if (!show) {
        if (was_shown) {
            g_selection_host.hot_spot_display(false);
            g_selection_host.invalidate_picture_in_window(doc, grown(selection_bounds(doc), kMarqueeMargin));
        }
        return;
    }
    if (!was_shown && !marquee_edges(doc).next && !marquee_edges(doc).prev) {
        initqueue(&marquee_edges(doc));
        if (doc == canvas::main_buffer) dirty_selection(nullptr);
    }
    if (GetLayerHost().current_tool_number() == kPathAdjusterTool && selection_active(doc))
        g_selection_host.hot_spot_display(true);
}

// ---- Commands ----

void clear_selection(canvas* doc) {
    if (!doc) return;
    Rect bounds = selection_bounds(doc);
    forget_selection(doc);
    clear_friskets(doc, &bounds);
}

void forget_selection(canvas* doc) {
    if (!doc) return;
    if (g_selection_host.has_edit_area(doc) && (mask_selection(doc) || paths_rendered(doc)))
        g_selection_host.invalidate_picture_in_window(doc, grown(selection_bounds(doc), kClearMargin));
    paths_rendered(doc) = 0;
    mask_selection(doc) = 0;
    rect_selection(doc) = 0;
    selection_bounds(doc) = Rect{0, 0, 0, 0};
    delete_all_friskets(doc);
    GetUndoHost().menu_update();
}

void do_selection_none(canvas* doc) {
    if (!is_selection(doc)) return;
    set_selection_active(doc, false);
    hide_marquee(doc);
    external_set_pencil(0);
    GetUndoHost().menu_update();
    update_rt_corner_info(false);
    record_token(nullptr, kTokenDeselect, kDeselectArgument);
}

void invert_selection(bool record) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !doc->pd.valid()) return;
    if (record) {
        Rect all = whole(doc);
        save_selection_undo(doc, &all, kTokenInvertSelection);
    }
    if (aborted) {
        aborted = 0;
        return;
    }
    host_row<unsigned> row(static_cast<size_t>(std::max<int>(doc->width, 1)));
    if (!row) {
        GetDocumentHost().stop_alert(kNoMemoryAlert);
        return;
    }
    const LayerHost& lh = GetLayerHost();
    std::string title;
    lh.index_string(kInvertTitleList, kInvertTitleIndex, title);
    lh.wk_start(title);
    for (int y = 0; y < doc->height; ++y) {
        doc->pd->pb_get(static_cast<short>(y), 0, doc->width, row.get());
        for (int x = 0; x < doc->width; ++x) row[x] ^= kMaskByte;
        doc->pd->pb_put(static_cast<short>(y), 0, doc->width, row.get());
        if (lh.wk_fraction(static_cast<int32_t>((int64_t{y + 1} << 16) / doc->height))) {
            aborted = 1;
            break;
        }
    }
    lh.wk_done();
    if (aborted) {
        if (record) undo(true, true);
        aborted = 0;
        return;
    }
    dirty_selection(nullptr);
    rect_selection(doc) = 0;
    doc->changed = true;
    if (!emptyqueue(&doc->friskets)) delete_all_friskets(doc);
    inval_picture_rect(doc, nullptr);
    if (record) record_token(nullptr, kTokenInvertSelection, 0);
    GetUndoHost().menu_update();
}

void do_selection_remove(canvas* doc) {
    const UndoHost& uh = GetUndoHost();
    if (!is_selection(doc)) {
        uh.update_cut_copy_paste_state();
        return;
    }
    doc->startMetaUndo(kTokenRemoveSelection, 0);
    save_frisket_only_undo(doc, kTokenRemoveSelection);
    Rect bounds = selection_bounds(doc);
    save_for_undo(doc, &bounds, kTokenRemoveSelection);
    doc->finalizeMetaUndo(true);
    GetDocumentHost().apply_underpainting();
    GetLayerHost().delete_selection_backup(doc->selection_backup);
    doc->selection_backup = new frisket_backup(doc, false);
    external_set_pencil(0);
    set_selection_active(doc, false);
    paths_rendered(doc) = 0;
    mask_selection(doc) = 0;
    rect_selection(doc) = 0;
    update_rt_corner_info(false);
    hide_marquee(doc);
    clear_friskets(doc, &bounds);
    selection_bounds(doc) = Rect{0, 0, 0, 0};
    delete_all_friskets(doc);
    record_token(nullptr, kTokenRemoveSelection, 0);
    uh.update_cut_copy_paste_state();
}

void do_selection_reselect(canvas* doc) {
    if (!doc) return;
    doc->startMetaUndo(kTokenReselect, 0);
    save_frisket_only_undo(doc, kTokenReselect);
    if (frisket_backup* b = doc->selection_backup) {
        GetDocumentHost().apply_underpainting();
        Rect saved = b->saved_rect;
        save_for_undo(doc, &saved, kTokenReselect);
        b->restore();
    }
    doc->finalizeMetaUndo(true);
    if (draw_mode_masked(doc) || (!paths_rendered(doc) && !mask_selection(doc))) return;
    if (rect_selection(doc)) doc->selection_rect = selection_bounds(doc);
    external_set_pencil(2);
    record_token(nullptr, kTokenReselect, 0);
}

void do_selection_to_path(canvas* doc) {
    if (!doc || !emptyqueue(&doc->friskets) || !mask_selection(doc)) return;
    save_frisket_only_undo(doc, kTokenTransformSelection);
    frisket* f = g_selection_host.generate_frisket_from_mask(doc, selection_bounds(doc));
    if (!f) return;
    const bool empty_path = f->is_group ? emptyqueue(&f->sub_paths) : f->point_count <= 0;
    if (empty_path) {
        freefrisket(f);
    } else {
        f->opacity = kOpaquePath;
        f->flags |= kFrisketRendered | kFrisketSelected;
        insqueue(doc->friskets.prev, f);
        select_all_friskets(doc);
        change_friskets(doc);
        g_selection_host.set_tool(kPathAdjusterTool);
        g_selection_host.hot_spot_display(true);
    }
    record_token(nullptr, kTokenTransformSelection, 0);
}

void do_selection_to_shape(canvas* doc) {
    if (!doc || (emptyqueue(&doc->friskets) && !mask_selection(doc))) return;
    g_selection_host.convert_friskets_to_shapes();
}

void translate_selection(picture* p, short dx, short dy) {
    if (!p || !p->pd.valid() || (dx == 0 && dy == 0)) return;
    const int w = p->width, h = p->height;
    host_row<unsigned> src(static_cast<size_t>(w)), dst(static_cast<size_t>(w));
    if (!src || !dst) return;
    auto blank_row = [&](int y) {
        std::fill(dst.get(), dst.get() + w, kNotSelectedWord);
        p->pd->pb_put_alpha(static_cast<short>(y), 0, static_cast<short>(w), dst.get());
    };
    auto shift_row = [&](int y) {
        const int from = y - dy;
        if (from < 0 || from >= h) return blank_row(y);
        p->pd->pb_get(static_cast<short>(from), 0, static_cast<short>(w), src.get());
        for (int j = 0; j < w; ++j) {
            const int s = j - dx;
            dst[j] = (s < 0 || s >= w) ? kNotSelectedWord : (src[s] & kMaskByte);
        }
        p->pd->pb_put_alpha(static_cast<short>(y), 0, static_cast<short>(w), dst.get());
    };
    if (dy > 0)
        for (int y = h - 1; y >= 0; --y) shift_row(y);
    else
        for (int y = 0; y < h; ++y) shift_row(y);
}

// ---- The Reselect snapshot ----

void delete_frisket_backup(frisket_backup* backup) { delete backup; }

frisket_backup::frisket_backup(canvas* doc, bool whole_canvas) : owner(doc) {
    initqueue(&paths);
    if (!doc) return;
    paths_rendered = ::paths_rendered(doc);
    mask_selection = ::mask_selection(doc);
    rect_selection = ::rect_selection(doc);
    bounds = selection_bounds(doc);
    copy_frisket_queue(&paths, &doc->friskets);
    saved_rect = whole_canvas ? whole(doc) : clamp_to(bounds, doc);
    const int w = saved_rect.right - saved_rect.left, h = saved_rect.bottom - saved_rect.top;
    if (w <= 0 || h <= 0 || !doc->pd.valid()) return;
    host_row<unsigned> row(static_cast<size_t>(w));
    if (!row) return;
    picture_database::new_database(mask_copy, nullptr, static_cast<short>(w), static_cast<short>(h), kNotSelectedWord,
                                   tile_data_pixels, false, 0.0, 0.0);
    if (!mask_copy.valid()) return;
    for (int y = 0; y < h; ++y) {
        doc->pd->pb_get(static_cast<short>(saved_rect.top + y), saved_rect.left, static_cast<short>(w), row.get());
        mask_copy->pb_put_alpha(static_cast<short>(y), 0, static_cast<short>(w), row.get());
    }
}

frisket_backup::~frisket_backup() {
    if (mask_copy.valid()) mask_copy.dispose();
    free_frisket_queue(&paths);
}

void frisket_backup::restore() {
    canvas* doc = owner;
    if (!doc) return;
    ::paths_rendered(doc) = paths_rendered;
    ::mask_selection(doc) = mask_selection;
    ::rect_selection(doc) = rect_selection;
    selection_bounds(doc) = bounds;
    free_frisket_queue(&doc->friskets);
    copy_frisket_queue(&doc->friskets, &paths);
    const Rect r = clamp_to(saved_rect, doc);
    const int w = r.right - r.left;
    if (w <= 0 || !mask_copy.valid() || !doc->pd.valid()) return;
    host_row<unsigned> row(static_cast<size_t>(w));
    if (!row) return;
    for (int y = r.top; y < r.bottom; ++y) {
        mask_copy->pb_get(static_cast<short>(y - saved_rect.top), static_cast<short>(r.left - saved_rect.left),
                          static_cast<short>(w), row.get());
        doc->pd->pb_put_alpha(static_cast<short>(y), r.left, static_cast<short>(w), row.get());
    }
}

// ---- Services for the layer code ----

bool selection_bounds_of(canvas* doc, Rect* out) {
    bool rectangle = false;
    if (!is_selection(doc, &rectangle)) return false;
    if (out) *out = rectangle ? doc->selection_rect : selection_bounds(doc);
    return true;
}

void feather_selection_mask(int32_t radius) {
    canvas* doc = canvas::main_buffer;
    if (!is_selection(doc) || radius <= 0) return;
    Rect all = whole(doc);
    if (!save_selection_undo(doc, &all, kTokenFeatherSelection)) return;
    Rect area = rect_selection(doc) ? doc->selection_rect : selection_bounds(doc);
    feather_frisket_rendering(&area, radius, doc, false, false);
    rect_selection(doc) = 0;
    delete_all_friskets(doc);
    dirty_selection(nullptr);
    inval_picture_rect(doc, &area);
}

// ---- The area of an effect ----

void is_selection_effect(canvas* doc, bool* rect_only, bool* on_item, bool* on_mask, bool* whole_area, bool keep_floating, bool) {
    if (rect_only) *rect_only = false;
    if (on_item) *on_item = false;
    if (on_mask) *on_mask = false;
    if (whole_area) *whole_area = false;
    if (!is_document(doc)) return;
    GetUndoHost().wet_finalize();
    const bool active = selection_active(doc) != 0;
    const bool rect = active && rect_selection(doc);
    const bool masked = active && (mask_selection(doc) || are_rendered_friskets(doc));
    auto whole_canvas = [&] {
        if (whole_area) *whole_area = true;
        if (rect_only) *rect_only = true;
        doc->selection_rect = whole(doc);
        doc->selection_local_rect = doc->selection_rect;
    };
    const mask_entry* current = doc->current_mask;
    if (current && current->type == kMaskEntryChannel) {
        if (on_mask) *on_mask = true;
        if (rect) {
            doc->selection_local_rect = doc->selection_rect;
            if (rect_only) *rect_only = true;
        } else if (masked) {
            doc->selection_rect = doc->selection_local_rect = selection_bounds(doc);
        } else {
            whole_canvas();
        }
        return;
    }
    cruiser* item = doc->selected_cruiser;
    if (item && !keep_floating && item->kind == kItemRaster) {
        auto* group = dynamic_cast<cruiser_group*>(item);
        cruiser* floater = group && !emptyqueue(&group->children) ? static_cast<cruiser*>(base_cruiser::FromQueue(group->children.prev)) : item;
        if (auto* p = dynamic_cast<picture*>(floater); p && GetDocumentHost().get_cruiser_type(p) == kFloatingSelectionType)
            if (GetDocumentHost().drop_floater_on_layer(doc, p, false)) item = doc->selected_cruiser;
    }
    if (item) {
        if (on_item) *on_item = true;
        if (on_mask && current && current->type == kMaskEntryLayerMask) *on_mask = true;
        auto local = [&](const Rect& r) {
            return Rect{static_cast<int16_t>(r.top - item->origin_v), static_cast<int16_t>(r.left - item->origin_h),
                        static_cast<int16_t>(r.bottom - item->origin_v), static_cast<int16_t>(r.right - item->origin_h)};
        };
        if (rect) {
            doc->selection_local_rect = local(doc->selection_rect);
            if (rect_only) *rect_only = true;
        } else if (masked) {
            doc->selection_rect = selection_bounds(doc);
            doc->selection_local_rect = local(doc->selection_rect);
        } else {
            doc->selection_rect = item->bounds;
            doc->selection_local_rect = local(item->bounds);
            if (rect_only) *rect_only = true;
            auto* l = dynamic_cast<layer*>(item);
            if (whole_area && item->kind == kItemRaster && !(l && l->reference_kind)) *whole_area = true;
        }
        return;
    }
    if (rect) {
        doc->selection_local_rect = doc->selection_rect;
        if (rect_only) *rect_only = true;
    } else if (masked) {
        doc->selection_rect = doc->selection_local_rect = selection_bounds(doc);
    } else {
        whole_canvas();
    }
}

// ---- Clearing through the selection ----

namespace {

// A transparency (or channel) byte `t` cleared where the selection byte `s` selects: wholly where
// fully selected, at least down to the selection's strength elsewhere.
unsigned cleared_by_selection(unsigned t, unsigned s) { return s == 0 ? 255 : std::max(t, 255 - s); }

}  // namespace

void clear_floater_mask_frisket(picture* p, Rect* r_in, bool progress) {
    canvas* doc = canvas::main_buffer;
    if (!p || !r_in || !doc || !p->pd.valid() || !doc->pd.valid()) return;
    const Rect r = clamp_to(*r_in, p);
    const int w = r.right - r.left;
    if (w <= 0 || r.bottom <= r.top) return;
    host_row<unsigned> px(static_cast<size_t>(w)), mask(static_cast<size_t>(w));
    if (!px || !mask) return;
    const DocumentHost& dh = GetDocumentHost();
    const LayerHost& lh = GetLayerHost();
    dh.set_cursor(kBusyCursor);
    if (progress) {
        std::string title;
        lh.index_string(kClearTitleList, kClearTitleIndex, title);
        lh.wk_start(title);
    }
    for (int y = r.top; y < r.bottom; ++y) {
        p->pd->pb_get(static_cast<short>(y), r.left, static_cast<short>(w), px.get());
        std::fill(mask.get(), mask.get() + w, kNotSelectedWord);
        read_document_mask(doc, y + p->origin_v, r.left + p->origin_h, w, mask.get());
        for (int i = 0; i < w; ++i) {
            const unsigned m = mask[i] >> 24, t = px[i] >> 24;
            if (m == 255) continue;
            px[i] = (px[i] & 0x00FFFFFFu) | (cleared_by_selection(t, m) << 24);
        }
        p->pd->pb_put(static_cast<short>(y), r.left, static_cast<short>(w), px.get());
        if (progress && lh.wk_fraction(static_cast<int32_t>((int64_t{y - r.top + 1} << 16) / (r.bottom - r.top)))) break;
    }
    if (progress) lh.wk_done();
    dh.set_cursor(kNormalCursor);
}

void clear_mask_frisket(mask_entry* e, Rect* r_in, bool progress) {
    canvas* doc = canvas::main_buffer;
    if (!e || !r_in || !doc || !doc->pd.valid() || e->type < kMaskEntryChannel || e->type > kMaskEntryLayerMask || !e->mask) return;
    auto* m = static_cast<user_mask*>(e->mask);
    const Rect r = clamp_to(*r_in, doc);
    const int w = r.right - r.left;
    if (w <= 0 || r.bottom <= r.top) return;
    host_row<unsigned> values(static_cast<size_t>(w)), mask(static_cast<size_t>(w));
    if (!values || !mask) return;
    const LayerHost& lh = GetLayerHost();
    GetDocumentHost().set_cursor(kBusyCursor);
    for (int y = r.top; y < r.bottom; ++y) {
        get_mask_span(m, static_cast<short>(y), r.left, static_cast<short>(w), values.get(), 0);
        doc->pd->pb_get(static_cast<short>(y), r.left, static_cast<short>(w), mask.get());
        for (int i = 0; i < w; ++i) {
            const unsigned s = mask[i] >> 24, v = values[i] & 0xFF;
            if (s == 255 || v == 255) continue;
            values[i] = (values[i] & ~0xFFu) | cleared_by_selection(v, s);
        }
        put_mask_span(m, static_cast<short>(y), r.left, static_cast<short>(w), values.get(), 0);
        if (progress && lh.wk_fraction(static_cast<int32_t>((int64_t{y - r.top + 1} << 16) / (r.bottom - r.top)))) break;
    }
    GetDocumentHost().set_cursor(kNormalCursor);
}

void under_mask(picture* p, Rect* r) {
    if (!p || !r || !p->pd.valid()) return;
    const Rect c{std::max<int16_t>(r->top, 0), std::max<int16_t>(r->left, 0), std::min<int16_t>(r->bottom, p->height),
                 std::min<int16_t>(r->right, p->width)};
    const int w = c.right - c.left;
    if (w <= 0 || c.bottom <= c.top) return;
    host_row<unsigned> now(static_cast<size_t>(w)), saved(static_cast<size_t>(w));
    if (!now || !saved) return;
    for (int y = c.top; y < c.bottom; ++y) {
        const auto row = static_cast<short>(y), count = static_cast<short>(w);
        p->pd->pb_get(row, c.left, count, now.get());
        pb_get_xundo(canvas::main_buffer, row, c.left, count, saved.get());
        restore_frisket_mask(p, row, c.left, count, now.get(), saved.get(), kFrisketRestoreAll);
        p->pd->pb_put(row, c.left, count, now.get());
    }
}
