// The script handlers of the channel commands: New Channel (269), Delete Channel (270),
// Duplicate Channel (273) and Copy to the layer's transparency (274).
#include <cstdio>

#include "document/channel_commands.h"
#include "document/channels.h"
#include "document/items.h"
#include "document/load_selection.h"
#include "edit/channel_tokens.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/script_list.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

namespace {

constexpr short kNeedsDocument = TOKEN_NEEDS_DOCUMENT;
constexpr short kMaxScriptIndex = 32;
// Row labels of the script editor.
constexpr short kLabelMaskType = 428, kLabelIndex = 429;

void put_values(session_channel* channel, short token, const int16_t* values, int count) {
    const token_header h{token, 0, static_cast<int32_t>(kTokenHeaderBytes + 2 * count)};
    token_put_inner(channel, reinterpret_cast<const char*>(&h), kTokenHeaderBytes, kPayloadHeader);
    if (count > 0) token_put_inner(channel, reinterpret_cast<const char*>(values), static_cast<short>(2 * count), kPayloadShorts);
}

bool read_values(session_channel* channel, int16_t* values, int count) {
    for (int i = 0; i < count; ++i)
        if (session_get_bytes(channel, reinterpret_cast<char*>(&values[i]), 2, kPayloadShorts) != kReadOk) return false;
    return true;
}

void make_current(mask_entry* e) {
    canvas* doc = canvas::main_buffer;
    if (doc && doc->current_mask != e) select_mask(doc, e, false);
}

// Tokens 269 and 270: a type and an index.
bool entry_token(short token, const char* keyword, script_proc self, short mode, session_channel* channel, char** text) {
    int16_t v[2] = {kMaskEntryChannel, 0};
    switch (mode) {
        case kScriptRegister:
            register_keyword(keyword, self);
            register_token(token, self, kNeedsDocument);
            return true;
        case kScriptParse:
            if (!kw_short(text, "mask_type", &v[0], kMaskEntryChannel, kMaskEntryLayerChannel) ||
                !kw_short(text, "index", &v[1], 0, kMaxScriptIndex) || !assure_eol(text))
                return false;
            put_values(channel, token, v, 2);
            return true;
        case kScriptPrint: {
            if (!read_values(channel, v, 2)) return false;
            char line[96];
            std::snprintf(line, sizeof line, "%s mask_type %d index %d\n", keyword, v[0], v[1]);
            script_output(line);
            return true;
        }
        case kScriptPlay: {
            if (!read_values(channel, v, 2)) return false;
            if (token == kTokenNewMask) {
                do_new_mask();
                canvas* doc = canvas::main_buffer;
                mask_entry* e = doc ? doc->current_mask : nullptr;
                return e && e->type == v[0] && get_mask_script_index(e) == v[1];
            }
            if (mask_entry* e = get_scripted_mask(v[0], v[1])) {
                make_current(e);
                do_delete_this_mask(e);
            }
            return true;
        }
        case kScriptList: {
            const int at = get_session_offset(channel);
            add_sl_short(kLabelMaskType, at, kMaskEntryChannel, kMaskEntryLayerChannel);
            add_sl_short(kLabelIndex, at + 2, 0, kMaxScriptIndex);
            return read_values(channel, v, 2);
        }
        default: return true;
    }
}

}  // namespace

bool proc_new_mask(short mode, session_channel* channel, token_header*, char** text, bool) {
    return entry_token(kTokenNewMask, "new_mask", proc_new_mask, mode, channel, text);
}

bool proc_delete_mask(short mode, session_channel* channel, token_header*, char** text, bool) {
    return entry_token(kTokenDeleteMask, "delete_mask", proc_delete_mask, mode, channel, text);
}

bool proc_copy_mask(short mode, session_channel* channel, token_header*, char** text, bool) {
    int16_t v[4] = {kMaskEntryChannel, 0, kMaskEntryChannel, 0};
    switch (mode) {
        case kScriptRegister:
            register_keyword("copy_mask", proc_copy_mask);
            register_token(kTokenCopyMask, proc_copy_mask, kNeedsDocument);
            return true;
        case kScriptParse:
            if (!kw_short(text, "src_mask_type", &v[0], 1, kMaskEntryLayerChannel) || !kw_short(text, "index", &v[1], 0, kMaxScriptIndex) ||
                !kw_short(text, "dest_mask_type", &v[2], 1, kMaskEntryLayerChannel) || !kw_short(text, "index", &v[3], 0, kMaxScriptIndex) ||
                !assure_eol(text))
                return false;
            put_values(channel, kTokenCopyMask, v, 4);
            return true;
        case kScriptPrint: {
            if (!read_values(channel, v, 4)) return false;
            char line[128];
            std::snprintf(line, sizeof line, "copy_mask src_mask_type %d index %d dest_mask_type %d index %d\n", v[0], v[1], v[2], v[3]);
            script_output(line);
            return true;
        }
        case kScriptPlay: {
            if (!read_values(channel, v, 4)) return false;
            mask_entry* src = get_scripted_mask(v[0], v[1]);
            if (!src) return true;
            make_current(src);
            if (v[3] == 0) {
                do_duplicate_mask(true, nullptr);
            } else if (mask_entry* dest = get_scripted_mask(v[2], v[3])) {
                do_duplicate_mask(false, dest);
            }
            return true;
        }
        case kScriptList: {
            const int at = get_session_offset(channel);
            for (int i = 0; i < 2; ++i) {
                add_sl_short(kLabelMaskType, at + 4 * i, 1, kMaskEntryLayerChannel);
                add_sl_short(kLabelIndex, at + 4 * i + 2, 0, kMaxScriptIndex);
            }
            return read_values(channel, v, 4);
        }
        default: return true;
    }
}

bool proc_copy_mask_to_floater(short mode, session_channel* channel, token_header*, char** text, bool) {
    switch (mode) {
        case kScriptRegister:
            register_keyword("copy_mask_to_floater", proc_copy_mask_to_floater);
            register_token(kTokenCopyMaskToFloater, proc_copy_mask_to_floater, kNeedsDocument);
            return true;
        case kScriptParse:
            if (!assure_eol(text)) return false;
            put_values(channel, kTokenCopyMaskToFloater, nullptr, 0);
            return true;
        case kScriptPrint: script_output("copy_mask_to_floater\n"); return true;
        case kScriptPlay: do_copy_to_floater_mask(); return true;
        default: return true;
    }
}
