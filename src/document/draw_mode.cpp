#include "document/draw_mode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <vector>

#include "document/frisket_pack.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/script_tokens.h"
#include "document/selection.h"
#include "document/selection_host.h"
#include "document/undo_host.h"
#include "host/door_ledger.h"

int32_t feather_radius = 0;
uint32_t frisket_color = 0x00FF0000u;
uint8_t dont_flo_reset = 0;

namespace {

FrisketListHost g_list_host;

constexpr uint32_t kPathBlockTag = 0x46534B54u;  // 'FSKT'
constexpr short kTokenFlags = 1;
constexpr short kRadioRow = 114;
constexpr int kPayloadOffset = 8;

bool has_edit_area() {
    canvas* doc = canvas::main_buffer;
    return doc && GetSelectionHost().has_edit_area(doc);
}

void publish_mode() {
    GetUndoHost().update_short_dispatcher(kMaskModeCategory, static_cast<short>(get_pencil_value()), false);
}

uint32_t big_endian_word(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

}  // namespace

void SetFrisketListHost(const FrisketListHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetFrisketListHost");
    g_list_host = host;
}
const FrisketListHost& GetFrisketListHost() { return g_list_host; }

void undo_host_default::redo_fri_list() { g_list_host.redo_fri_list(); }

int16_t Frisket(short v) { return static_cast<int16_t>(std::clamp<short>(v, 0, 3)); }

void frisket_draw_select(short mode) {
    external_set_pencil(mode);
    record_token_short(nullptr, kTokenFrisketDrawMode, 0, mode);
}

void set_mask_mode_control(short value) { external_set_pencil(Frisket(value)); }

void assure_frisket_display() {
    if (canvas* doc = canvas::main_buffer) {
        set_marquee_state(doc, true);
        doc->selection_display = 1;
    }
    external_set_pencil(kDrawInside);
    record_token_short(nullptr, kTokenFrisketDrawMode, 0, kDrawInside);
    GetUndoHost().menu_update();
}

void fri_reset(bool refresh) {
    if (refresh && !dont_flo_reset && has_edit_area()) g_list_host.redo_fri_list();
}

void inval_frisket_commands() {
    if (!dont_flo_reset && has_edit_area()) g_list_host.redo_fri_list();
}

void frisket_new_file() {
    if (dont_flo_reset) return;
    if (has_edit_area()) g_list_host.redo_fri_list();
    g_list_host.reset_feather();
    GetLayerHost().update_fixed_dispatcher(kPathFeatherCategory, feather_radius, false);
    publish_mode();
    GetSelectionHost().set_pen_type();
}

bool unpack_stored_frisket_block(void* list, char** block) {
    if (!list || !block || !*block) return false;
    const auto* b = reinterpret_cast<const unsigned char*>(*block);
    std::vector<unsigned char> host(static_cast<size_t>(GetHandleSize(block)) / 4 * 4);
    for (size_t i = 0; i < host.size(); i += 4) {
        host[i] = b[i + 3], host[i + 1] = b[i + 2], host[i + 2] = b[i + 1], host[i + 3] = b[i];
    }
    return unpack_frisket_queue(static_cast<queue*>(list), host.data(), host.size(), false, nullptr) == 1;
}

void install_frisket_from_file(picture* p, char** block) {
    if (!p) return;
    mask_selection(p) = 1;
    selection_bounds(p) = Rect{0, 0, p->height, p->width};
    paths_rendered(p) = 0;
    if (!block || !*block || big_endian_word(*block) != kPathBlockTag) return;
    g_list_host.unpack_frisket_queue(&p->friskets, block);
    if (p == canvas::main_buffer && !dont_flo_reset && has_edit_area()) g_list_host.redo_fri_list();
}

bool proc_frisket_draw_mode(short mode, session_channel* channel, token_header*, char** text, bool) {
    const UndoHost& u = GetUndoHost();
    switch (mode) {
        case 0:
            u.register_keyword("frisket_draw_mode", proc_frisket_draw_mode);
            u.register_token(kTokenFrisketDrawMode, proc_frisket_draw_mode, kTokenFlags);
            return true;
        case 1: {
            long v = 0;
            if (!read_long_in(text, 0, 2, &v) || !at_line_end(text)) return false;
            record_token_short(channel, kTokenFrisketDrawMode, 0, static_cast<int16_t>(v));
            return true;
        }
        case 2: {
            int16_t v = 0;
            if (GetLayerHost().session_get_bytes(channel, &v, 2, kTokenShort) != 0) return false;
            char line[40];
            std::snprintf(line, sizeof line, "frisket_draw_mode %d\n", v);
            u.script_output(line);
            return true;
        }
        case 3: {
            int16_t v = 0;
            if (GetLayerHost().session_get_bytes(channel, &v, 2, kTokenShort) != 0) return false;
            const int16_t m = Frisket(v);
            external_set_pencil(m);  // 3 changes no flag and only publishes the mode
            record_token_short(nullptr, kTokenFrisketDrawMode, 0, m);
            return true;
        }
        case 4:
            GetLayerHost().add_sl_row(0, kRadioRow, kPayloadOffset, 0, 2);
            return true;
        default:
            return true;
    }
}
