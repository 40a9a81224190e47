#include "edit/path_palette.h"

#include <cstdio>
#include <cstring>

#include "core/rect.h"
#include "document/document_host.h"
#include "document/draw_mode.h"
#include "document/frisket.h"
#include "document/frisket_list.h"
#include "document/frisket_pick.h"
#include "document/frisket_render.h"
#include "document/frisket_smooth.h"
#include "document/frisket_widen.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/picture_bounds.h"
#include "document/script_tokens.h"
#include "document/selection.h"
#include "document/selection_host.h"
#include "document/undo.h"
#include "document/undo_host.h"
#include "edit/paste.h"
#include "host/door_ledger.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/script_list.h"
#include "scripting/text_reader.h"
#include "scripting/text_tokenizer.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

namespace {

constexpr short kTokenClearFriskets = 27;
constexpr short kParamTransparentMask = 63;
constexpr short kParamMaskColor = 64;
constexpr short kClearFlags = 0x12;
constexpr short kUndoClearMask = 142;
constexpr short kUndoClearPaths = 251;
constexpr short kUndoSmooth = 232;
constexpr short kAlertNoMaskFeather = 355;
constexpr short kPromptMaskColour = 187;
constexpr short kLabelTransparentMask = 132, kLabelMaskColour = 133;
constexpr int kNormalCursor = -1;

PathPaletteHost g_palette_host;

bool pp_has_selected_paths(canvas* doc) { return doc && are_selected_friskets(doc); }

void pp_refresh_list() {
    if (!dont_flo_reset && GetSelectionHost().has_edit_area(canvas::main_buffer)) GetFrisketListHost().redo_fri_list();
}

}  // namespace

void SetPathPaletteHost(const PathPaletteHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetPathPaletteHost");
    g_palette_host = host;
}
const PathPaletteHost& GetPathPaletteHost() { return g_palette_host; }

void clear_out_frisket(canvas* doc) {
    if (!doc) doc = canvas::main_buffer;
    if (!doc) return;
    if (mask_selection(doc)) {
        save_selection_undo(doc, nullptr, kUndoClearMask);
        clear_selection(doc);
        dirty_selection(&selection_bounds(doc));
        mask_selection(doc) = 0;
        rec_token(kTokenClearFriskets);
    } else {
        save_frisket_only_undo(doc, kUndoClearPaths);
        kill_set(doc);
    }
    doc->changed = true;
}

void frisket_clear_btn_proc() {
    if (canvas* doc = canvas::main_buffer) {
        clear_out_frisket(doc);
        if (!are_rendered_friskets(doc)) {
            draw_mode_masked(doc) = 0;
            GetSelectionHost().set_pen_type();
            GetUndoHost().update_short_dispatcher(kMaskModeCategory, static_cast<short>(get_pencil_value()), false);
            record_token_short(nullptr, kTokenFrisketDrawMode, 0, kDrawAnywhere);
        }
    }
    pp_refresh_list();
    GetUndoHost().menu_update();
}

void frisket_smoothen_btn_proc() {
    canvas* doc = canvas::main_buffer;
    if (!pp_has_selected_paths(doc)) return;
    save_frisket_only_undo(doc, kUndoSmooth);
    relax_set(doc);
    rect_selection(doc) = 0;
}

void frisket_widen_btn_proc(short how) {
    canvas* doc = canvas::main_buffer;
    if (!pp_has_selected_paths(doc)) return;
    do_widen(how, true);
    Rect& bounds = selection_bounds(doc);
    clear_friskets(doc, &bounds);
    paths_rendered(doc) = 0;
    inval_picture_rect(doc, &bounds);
    render_frisket_queue(doc, &doc->friskets, &bounds);
    GetFrisketPickHost().rec_frisket_selection(true);
    rect_selection(doc) = 0;
    paths_rendered(doc) = 1;
    mask_selection(doc) = 0;
    inval_picture_rect(doc, &bounds);
    GetDocumentHost().set_cursor(kNormalCursor);
    if (GetSelectionHost().has_edit_area(doc)) GetFrisketListHost().redo_fri_list();
}

int16_t sfe_proc(frisket* f, int16_t, int16_t) {
    if (f && !f->is_group && (f->flags & kFrisketSelected)) f->feather = feather_radius;
    return 1;
}

void feather_sel_respond_proc() {
    const LayerHost& layers = GetLayerHost();
    layers.update_fixed_dispatcher(kPathFeatherCategory, feather_radius, false);
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    if (mask_selection(doc)) {
        GetDocumentHost().stop_alert(kAlertNoMaskFeather);
        feather_radius = 0;
        layers.update_fixed_dispatcher(kPathFeatherCategory, 0, false);
        return;
    }
    fri_list_traverse_init();
    fri_list_traverse(doc, sfe_proc, 1);
    fri_list_traverse_term();
    change_friskets(doc);
}

// ---- Mask colour ----

void apply_mask_color(uint32_t colour) {
    frisket_color = colour;
    GetUndoHost().update_void_dispatcher(kMaskColorCategory, false);
    canvas* doc = canvas::main_buffer;
    if (doc && !doc->mask_display) doc->Invalidate();
    rec_long_parameter_change(kParamMaskColor, static_cast<int>(colour));
}

int mask_color_hit() {
    uint32_t chosen = 0;
    if (g_palette_host.choose_local_color && g_palette_host.choose_local_color(frisket_color, kPromptMaskColour, &chosen))
        apply_mask_color(chosen);
    return 1;
}

short compute_mask_color(char** block, Rect* r, short mode, bool*) {
    if (mode != 2 || !block || !r) return mode;
    const int rows = r->bottom - r->top, columns = r->right - r->left;
    if (rows < 0 || columns < 0) return mode;
    SetHandleSize(block, 8 + 4L * rows * columns);
    if (!*block || GetHandleSize(block) != 8 + 4L * rows * columns) return mode;
    const int16_t head[4] = {r->top, r->left, r->bottom, r->right};
    std::memcpy(*block, head, sizeof head);
    for (long i = 0; i < long{rows} * columns; ++i) std::memcpy(*block + 8 + 4 * i, &frisket_color, 4);
    return mode;
}

int get_selection_window_info(void**, Rect*) { return 0; }

// ---- Scripts ----

bool proc_frisket_clear(short mode, session_channel* channel, token_header*, char** text, bool) {
    switch (mode) {
        case kScriptRegister:
            register_keyword("clear_friskets", proc_frisket_clear);
            register_token(kTokenClearFriskets, proc_frisket_clear, kClearFlags);
            return true;
        case kScriptParse:
            if (!assure_eol(text)) return false;
            rec_token_direct(channel, kTokenClearFriskets);
            return true;
        case kScriptPrint: script_output("clear_friskets\n"); return true;
        case kScriptPlay: clear_out_frisket(canvas::main_buffer); return true;
        default: return true;
    }
}

namespace {

// The printed form "red r green g blue b" reads back; any other line goes to the generic
// long-parameter reader (which older script texts used).
bool pp_parse_mask_color(session_channel* channel, char** text) {
    char* q = *text;
    skwhit(&q);
    if (std::strncmp(q, "red", 3) != 0) {
        input_long_parameter(channel, *text, kParamMaskColor, kSliderPercent);
        return !err_abort;
    }
    short r = 0, g = 0, b = 0;
    if (!kw_short(text, "red", &r, 0, 255) || !kw_short(text, "green", &g, 0, 255) || !kw_short(text, "blue", &b, 0, 255) ||
        !assure_eol(text))
        return false;
    rec_long_parameter_change_direct(channel, kParamMaskColor, (r << 16) | (g << 8) | b);
    return true;
}

}  // namespace

bool proc_mask_color(short mode, session_channel* channel, token_header*, char** text, bool) {
    int32_t value = 0;
    auto read = [&] { return session_get_bytes(channel, reinterpret_cast<char*>(&value), 4, kPayloadLongs3) == kReadOk; };
    switch (mode) {
        case kScriptRegister:
            register_keyword("mask_color", proc_mask_color);
            register_parameter_number(kParamMaskColor, proc_mask_color, true);
            return true;
        case kScriptParse: return pp_parse_mask_color(channel, text);
        case kScriptPrint: {
            if (!read()) return false;
            char line[80];
            std::snprintf(line, sizeof line, "mask_color red %d green %d blue %d\n", (value >> 16) & 0xFF,
                          (value >> 8) & 0xFF, value & 0xFF);
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read()) return false;
            apply_mask_color(static_cast<uint32_t>(value));
            return true;
        case kScriptList:
            add_sl_Pixel(kLabelMaskColour, get_session_offset(channel));
            return read();
        default: return true;
    }
}

bool proc_transparent_mask_check_box(short mode, session_channel* channel, token_header*, char** text, bool) {
    int16_t value = 0;
    auto read = [&] { return session_get_bytes(channel, reinterpret_cast<char*>(&value), 2, kPayloadShorts) == kReadOk; };
    switch (mode) {
        case kScriptRegister:
            register_keyword("transparent_mask", proc_transparent_mask_check_box);
            register_parameter_number(kParamTransparentMask, proc_transparent_mask_check_box, false);
            return true;
        case kScriptParse: input_checkbox(channel, *text, kParamTransparentMask); return !err_abort;
        case kScriptPrint:
            if (!read()) return false;
            output_check_box("transparent_mask", value);
            return true;
        case kScriptPlay: return read();
        case kScriptList:
            add_sl_check_box(kLabelTransparentMask, get_session_offset(channel));
            return read();
        default: return true;
    }
}

void install_path_palette_doors() {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("install_path_palette_doors");
    ClearHost clear = GetClearHost();
    clear.clear_out_frisket = [](canvas* doc) { clear_out_frisket(doc); };
    SetClearHost(clear);
}
