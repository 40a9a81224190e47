// The script handlers of Load Selection (271), Save Selection (272) and Load Selection from the
// current layer's transparency (333): register, parse text, print, play back and the script
// editor's rows. The transfers themselves record the tokens again when they run.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "document/channels.h"
#include "document/items.h"
#include "document/load_selection.h"
#include "edit/selection_channel_dialog.h"
#include "platform/kv_string.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/script_list.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

namespace {

constexpr short kNeedsDocument = TOKEN_NEEDS_DOCUMENT;
constexpr short kMaxScriptIndex = 32;
constexpr int kNameLimit = 255;
constexpr int kOperationCount = 4;
// Row labels of the script editor.
constexpr short kLabelMaskType = 428, kLabelIndex = 429, kLabelOperation = 430;

// The values of tokens 271 and 272; the name only with the name flag of 272.
struct Transfer {
    int16_t type = kMaskEntryChannel, index = 0, operation = kMaskReplace, name_flag = 0;
    std::string name;
};

void put(session_channel* channel, const void* data, short n, short type) {
    token_put_inner(channel, static_cast<const char*>(data), n, type);
}

// The name as a length byte and its characters, padded to an even count.
std::string packed_name(const std::string& name) {
    std::string packed(1, static_cast<char>(std::min<size_t>(name.size(), kNameLimit)));
    packed.append(name, 0, static_cast<unsigned char>(packed[0]));
    if (packed.size() % 2) packed.push_back(0);
    return packed;
}

void put_transfer(session_channel* channel, short token, const Transfer& t) {
    const bool save = token == kTokenSaveSelection;
    const std::string packed = save && t.name_flag ? packed_name(t.name) : std::string();
    const int16_t values[4] = {t.type, t.index, t.operation, t.name_flag};
    const short count = save ? 4 : 3;
    token_header h{token, 0, static_cast<int32_t>(kTokenHeaderBytes + 2 * count + packed.size())};
    put(channel, &h, kTokenHeaderBytes, kPayloadHeader);
    put(channel, values, static_cast<short>(2 * count), kPayloadShorts);
    if (!packed.empty()) put(channel, packed.data(), static_cast<short>(packed.size()), kPayloadRaw);
}

bool read_short(session_channel* channel, int16_t* v) {
    return session_get_bytes(channel, reinterpret_cast<char*>(v), 2, kPayloadShorts) == kReadOk;
}

// Reads a token's values; a stored name must fill the token exactly.
bool read_transfer(session_channel* channel, const token_header* h, bool save, Transfer* t) {
    if (!read_short(channel, &t->type) || !read_short(channel, &t->index) || !read_short(channel, &t->operation)) return false;
    if (!save) return true;
    if (!read_short(channel, &t->name_flag)) return false;
    if (!t->name_flag) return true;
    const int32_t rest = h ? h->length - kTokenHeaderBytes - 8 : 0;
    unsigned char length = 0;
    if (rest < 2 || session_get_bytes(channel, reinterpret_cast<char*>(&length), 1, kPayloadRaw) != kReadOk) return false;
    const int stored = (1 + length + 1) / 2 * 2;
    if (stored != rest) return false;
    std::string bytes(static_cast<size_t>(stored - 1), '\0');
    if (session_get_bytes(channel, bytes.data(), static_cast<short>(bytes.size()), kPayloadRaw) != kReadOk) return false;
    t->name.assign(bytes, 0, length);
    return true;
}

bool parse_transfer(session_channel* channel, char** text, bool save) {
    Transfer t;
    if (!kw_short(text, "mask_type", &t.type, kMaskEntryChannel, kMaskEntryLayerChannel) ||
        !kw_short(text, "index", &t.index, 0, kMaxScriptIndex) ||
        !kw_short(text, "op", &t.operation, kMaskReplace, kMaskIntersect))
        return false;
    if (save) {
        if (!kw_short(text, "record_name_code", &t.name_flag, 0, 1)) return false;
        if (t.name_flag) {
            TKVStringUTF8 name;
            if (!input_qstring(text, name)) return false;
            t.name = name.GetUTF8();
        }
    }
    if (!assure_eol(text)) return false;
    put_transfer(channel, save ? kTokenSaveSelection : kTokenLoadSelection, t);
    return true;
}

void print_transfer(const Transfer& t, bool save) {
    char line[kNameLimit + 128];
    if (!save)
        std::snprintf(line, sizeof line, "load_selection mask_type %d index %d op %d\n", t.type, t.index, t.operation);
    else if (!t.name_flag)
        std::snprintf(line, sizeof line, "save_selection mask_type %d index %d op %d record_name_code %d\n", t.type, t.index,
                      t.operation, t.name_flag);
    else
        std::snprintf(line, sizeof line, "save_selection mask_type %d index %d op %d record_name_code %d \"%s\"\n", t.type,
                      t.index, t.operation, t.name_flag, t.name.c_str());
    script_output(line);
}

void play_transfer(const Transfer& t, bool save) {
    canvas* doc = canvas::main_buffer;
    mask_entry* e = get_scripted_mask(t.type, t.index);
    if (!doc || !e) return;
    if (!save) return load_mask_to_selection(doc, e, t.operation);
    // Index 0 finds the selection's own entry: a new channel.
    save_mask_from_selection(doc, e->type == kMaskEntrySelection ? nullptr : e, t.operation, t.name_flag ? t.name : std::string());
}

bool transfer(short token, short mode, session_channel* channel, token_header* h, char** text, script_proc self) {
    const bool save = token == kTokenSaveSelection;
    Transfer t;
    switch (mode) {
        case kScriptRegister:
            register_keyword(save ? "save_selection" : "load_selection", self);
            register_token(token, self, kNeedsDocument);
            return true;
        case kScriptParse: return parse_transfer(channel, text, save);
        case kScriptPrint:
            if (!read_transfer(channel, h, save, &t)) return false;
            print_transfer(t, save);
            return true;
        case kScriptPlay:
            if (!read_transfer(channel, h, save, &t)) return false;
            play_transfer(t, save);
            return true;
        case kScriptList: {
            const int at = get_session_offset(channel);
            add_sl_short(kLabelMaskType, at, kMaskEntryChannel, kMaskEntryLayerChannel);
            add_sl_short(kLabelIndex, at + 2, 0, kMaxScriptIndex);
            add_sl_radio_buttons(kLabelOperation, at + 4, kOperationCount);
            return read_transfer(channel, h, save, &t);
        }
        default: return true;
    }
}

}  // namespace

bool proc_load_selection(short mode, session_channel* channel, token_header* header, char** text, bool) {
    return transfer(kTokenLoadSelection, mode, channel, header, text, proc_load_selection);
}

bool proc_save_selection(short mode, session_channel* channel, token_header* header, char** text, bool) {
    return transfer(kTokenSaveSelection, mode, channel, header, text, proc_save_selection);
}

bool proc_load_selection_from_layer(short mode, session_channel* channel, token_header*, char** text, bool) {
    int16_t operation = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword("load_selection_from_layer", proc_load_selection_from_layer);
            register_token(kTokenLoadSelectionFromLayer, proc_load_selection_from_layer, kNeedsDocument);
            return true;
        case kScriptParse: {
            if (!kw_short(text, "op", &operation, kMaskReplace, kMaskIntersect) || !assure_eol(text)) return false;
            token_header h{kTokenLoadSelectionFromLayer, 0, kTokenHeaderBytes + 2};
            put(channel, &h, kTokenHeaderBytes, kPayloadHeader);
            put(channel, &operation, 2, kPayloadShorts);
            return true;
        }
        case kScriptPrint: {
            if (!read_short(channel, &operation)) return false;
            char line[64];
            std::snprintf(line, sizeof line, "load_selection_from_layer op %d\n", operation);
            script_output(line);
            return true;
        }
        case kScriptPlay: {
            if (!read_short(channel, &operation)) return false;
            canvas* doc = canvas::main_buffer;
            if (picture* layer = doc ? doc->floating_picture() : nullptr) load_layer_to_selection(doc, layer, operation);
            return true;
        }
        case kScriptList:
            add_sl_radio_buttons(kLabelOperation, get_session_offset(channel), kOperationCount);
            return read_short(channel, &operation);
        default: return true;
    }
}

void InstallSelectionChannelScriptHandlers() {
    install_script_handler(ScriptHandlerSlot::proc_load_selection, proc_load_selection);
    install_script_handler(ScriptHandlerSlot::proc_save_selection, proc_save_selection);
    install_script_handler(ScriptHandlerSlot::proc_load_selection_from_layer, proc_load_selection_from_layer);
}
