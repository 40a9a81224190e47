// Token 91 "floating_name_and_options": the current layer renamed, moved by an offset and given
// a composite method, in the five script modes. Playback applies it through the layer's own
// rename-and-move and records the same token again.
#include <cstdio>
#include <string>

#include "document/items.h"
#include "document/layer_attributes.h"
#include "document/layer_methods.h"
#include "edit/layer_tokens.h"
#include "platform/kv_string.h"
#include "scripting/registry.h"
#include "scripting/script_list.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

namespace {

constexpr short kFloatNameFlags = 0x206;
constexpr short kLabelTop = 122, kLabelLeft = 123, kLabelName = 124, kLabelMethod = 522;
constexpr short kLastMethod = 25, kOffsetLimit = 32767;

cruiser* name_token_layer() { return canvas::main_buffer ? canvas::main_buffer->selected_cruiser : nullptr; }

struct FloatName {
    int16_t top = 0, left = 0, algorithm = 0;
    std::string name;
};

// The three values and the padded name of a token being printed or played.
bool read_float_name(session_channel* channel, FloatName& out) {
    int16_t values[3];
    for (int16_t& v : values)
        if (session_get_bytes(channel, reinterpret_cast<char*>(&v), 2, kPayloadShorts) != kReadOk) return false;
    unsigned char length = 0;
    if (session_get_bytes(channel, reinterpret_cast<char*>(&length), 1, kPayloadRaw) != kReadOk) return false;
    const short rest = static_cast<short>(length + ((length + 1) % 2));  // the characters and the pad
    std::string bytes(static_cast<size_t>(rest), '\0');
    if (rest > 0 && session_get_bytes(channel, bytes.data(), rest, kPayloadRaw) != kReadOk) return false;
    out = FloatName{values[0], values[1], values[2], bytes.substr(0, length)};
    return true;
}

bool parse_float_name(session_channel* channel, char** text) {
    TKVStringUTF8 name;
    // Read wide and clamped, so a value past the 16-bit range is taken as the nearest limit.
    int top = 0, left = 0, algorithm = 0;
    if (!input_qstring(text, name) || !kw_int(text, "top", &top, -kOffsetLimit, kOffsetLimit) ||
        !kw_int(text, "left", &left, -kOffsetLimit, kOffsetLimit) ||
        !kw_int(text, "algorithm", &algorithm, 0, kLastMethod) || !assure_eol(text))
        return false;
    rec_float_name(name.GetUTF8(), static_cast<short>(top), static_cast<short>(left), static_cast<short>(algorithm),
                   channel);
    return true;
}

void print_float_name(const FloatName& t) {
    const std::string line = "floating_name_and_options \"" + t.name + "\" top " + std::to_string(t.top) +
                             " left " + std::to_string(t.left) + " algorithm " + std::to_string(t.algorithm) + "\n";
    script_output(line.c_str());
}

void list_float_name(session_channel* channel) {
    const int at = get_session_offset(channel);
    add_sl_short(kLabelTop, at, 1, 0);
    add_sl_short(kLabelLeft, at + 2, 1, 0);
    add_sl_short(kLabelMethod, at + 4, 0, kLastMethod);
    add_sl_pascal_string(kLabelName, at + 6, static_cast<short>(kFloatNameTokenMax));
}

}  // namespace

bool proc_float_name(short mode, session_channel* channel, token_header*, char** text, bool) {
    FloatName t;
    switch (mode) {
        case kScriptRegister:
            register_keyword("floating_name_and_options", proc_float_name);
            register_token(kTokenFloatName, proc_float_name, kFloatNameFlags);
            return true;
        case kScriptParse: return parse_float_name(channel, text);
        case kScriptPrint:
            if (!read_float_name(channel, t)) return false;
            print_float_name(t);
            return true;
        case kScriptPlay:
            if (!read_float_name(channel, t)) return false;
            change_float_item(name_token_layer(), t.name, t.top, t.left, t.algorithm);
            rec_float_name(t.name, t.top, t.left, t.algorithm);
            return true;
        case kScriptList:
            list_float_name(channel);
            return read_float_name(channel, t);
        default: return true;
    }
}
