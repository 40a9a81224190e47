// Script tokens of the layer commands that carry no payload, their variant in the header
// argument: drop (89), drop all (100), re-rendering a layer's mask from its paths (101), opening
// and closing a group (92), group and ungroup (93), front and back (94), forward and backward
// one (95), trim (134) and collapse (136); and the Drop with Mask switch (short parameter 66).
#include <cstdio>
#include <string>

#include "document/floating_items.h"
#include "document/items.h"
#include "document/layer_drop.h"
#include "document/layer_grouping.h"
#include "document/layer_order.h"
#include "document/script_tokens.h"
#include "document/undo_host.h"
#include "edit/layer_tokens.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/script_list.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

namespace {

constexpr short kLayerCommandFlags = TOKEN_NEEDS_DOCUMENT | TOKEN_NEEDS_FLOATING;
constexpr short kLabelDropWithMask = 117;
constexpr unsigned short kCollapseAllChannels = 0xFFFF;

struct BareToken {
    short token;
    const char* keyword;            // header argument 1 (or the only keyword: argument 0)
    const char* keyword_argument0;  // null when the token has one keyword
    void (*play)(bool bit);
};

cruiser* current_item() { return canvas::main_buffer ? canvas::main_buffer->selected_cruiser : nullptr; }

const BareToken kDrop{kTokenDrop, "drop_command", nullptr, [](bool) {
                          drop(canvas::main_buffer, true);
                          rec_drop();
                      }};
const BareToken kDropAll{kTokenDropAll, "drop_all", nullptr, [](bool) {
                             do_drop_all();
                             record_token(nullptr, kTokenDropAll, 0);
                         }};
const BareToken kRestoreFrisket{kTokenRestoreFrisket, "floating_restore_frisket", nullptr,
                                [](bool) { restore_frisket_from_paths(); }};
const BareToken kOpenClose{kTokenOpenCloseGroup, "floating_open_group", "floating_close_group", open_close_current_group};
const BareToken kGroup{kTokenGroupItems, "floating_group_items", "floating_ungroup_items", [](bool bit) {
                           if (bit) group_items(false, std::string());
                           else ungroup_items();
                           record_token(nullptr, kTokenGroupItems, bit ? 1 : 0);
                       }};
const BareToken kFrontBack{kTokenFrontBack, "floating_bring_to_front", "floating_send_to_back",
                           [](bool bit) { bit ? front_btn_proc() : back_btn_proc(); }};
const BareToken kForwardBackward{kTokenForwardBackward, "floating_forward_one", "floating_backward_one", [](bool bit) {
                                     if (cruiser* item = current_item()) bit ? forwards_one(item) : back_one(item);
                                     record_token(nullptr, kTokenForwardBackward, bit ? 1 : 0);
                                 }};
const BareToken kTrim{kTokenTrim, "trim", nullptr, [](bool) { trim_btn_proc(); }};
const BareToken kCollapse{kTokenCollapse, "collapse", nullptr, [](bool) {
                              collapse_btn_proc(0, 0, true, kCollapseAllChannels, true, std::string(), true);
                          }};

bool bare_token(const BareToken& t, script_proc self, short mode, session_channel* channel, token_header* header,
                char** text, bool alternate) {
    const bool two = t.keyword_argument0 != nullptr;
    const short argument = header ? header->arg : 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword(t.keyword, self);
            if (two) register_keyword_alternate(t.keyword_argument0, self, true);
            register_token(t.token, self, kLayerCommandFlags);
            return true;
        case kScriptParse: {
            if (!assure_eol(text)) return false;
            const token_header h{t.token, static_cast<int16_t>(two && !alternate ? 1 : 0), kTokenHeaderBytes};
            token_put_inner(channel, reinterpret_cast<const char*>(&h), kTokenHeaderBytes, kPayloadHeader);
            return true;
        }
        case kScriptPrint: {
            const std::string line = std::string(two && !(argument & 1) ? t.keyword_argument0 : t.keyword) + "\n";
            script_output(line.c_str());
            return true;
        }
        case kScriptPlay: t.play((argument & 1) != 0); return true;
        default: return true;
    }
}

bool read_switch(session_channel* channel, int16_t* value) {
    return session_get_bytes(channel, reinterpret_cast<char*>(value), 2, kPayloadShorts) == kReadOk;
}

}  // namespace

#define LAYER_BARE_TOKEN(name, table)                                                                     \
    bool name(short mode, session_channel* channel, token_header* header, char** text, bool alternate) { \
        return bare_token(table, name, mode, channel, header, text, alternate);                          \
    }
LAYER_BARE_TOKEN(proc_drop, kDrop)
LAYER_BARE_TOKEN(proc_floatwin_dropall, kDropAll)
LAYER_BARE_TOKEN(proc_floatwin_restore_frisket, kRestoreFrisket)
LAYER_BARE_TOKEN(proc_float_open_close_group, kOpenClose)
LAYER_BARE_TOKEN(proc_float_group, kGroup)
LAYER_BARE_TOKEN(proc_float_front_back, kFrontBack)
LAYER_BARE_TOKEN(proc_float_forward_backward, kForwardBackward)
LAYER_BARE_TOKEN(proc_trim, kTrim)
LAYER_BARE_TOKEN(proc_collapse, kCollapse)
#undef LAYER_BARE_TOKEN

bool proc_drop_with_mask(short mode, session_channel* channel, token_header*, char** text, bool) {
    int16_t value = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword("drop_with_mask", proc_drop_with_mask);
            register_parameter_number(kDropWithMaskParameter, proc_drop_with_mask, false);
            return true;
        case kScriptParse:
            input_checkbox(channel, *text, kDropWithMaskParameter);
            return !err_abort;
        case kScriptPrint:
            if (!read_switch(channel, &value)) return false;
            output_check_box("drop_with_mask", value);
            return true;
        case kScriptPlay:
            if (!read_switch(channel, &value)) return false;
            store_on_drop_changeproc(0, value != 0);
            GetUndoHost().update_short_dispatcher(kDropWithMaskCategory, value != 0 ? 1 : 0, true);
            return true;
        case kScriptList:
            add_sl_check_box(kLabelDropWithMask, get_session_offset(channel));
            return read_switch(channel, &value);
        default: return true;
    }
}
