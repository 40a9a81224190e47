#include "fake_handlers.h"

#include <array>
#include <cstdio>
#include <iterator>
#include <utility>
#include <cstring>

#include "platform/kv_string.h"
#include "scripting/playback.h"
#include "scripting/recording.h"
#include "scripting/script_list.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

namespace {

constexpr ScriptHandlerSlot kSlot = ScriptHandlerSlot::proc_symmetry;
constexpr ScriptHandlerSlot kParamSlot = ScriptHandlerSlot::proc_transform;

std::vector<std::string> g_log;
std::vector<unsigned char> g_nested;

void header(session_channel* ch, short token, short n) {
    token_header h{token, 0, static_cast<int32_t>(8 + n)};
    token_put_inner(ch, reinterpret_cast<char*>(&h), 8, kPayloadHeader);
}

bool parse(session_channel* ch, char** text, short token) {
    switch (token) {
    case kFakeMove: {
        int16_t v[2];
        if (!kw_short(text, "x", &v[0], 1, 0) || !kw_short(text, "y", &v[1], 1, 0) || !assure_eol(text)) return false;
        header(ch, token, 4);
        token_put_inner(ch, reinterpret_cast<char*>(v), 4, kPayloadShorts);
        return true;
    }
    case kFakeNote: {
        unsigned char s[256] = {};
        if (!input_qstring(text, s) || !assure_eol(text)) return false;
        rec_pascal_string_direct(ch, token, s);
        return true;
    }
    case kFakeReal: {
        double d;
        if (!kw_double(text, "value", &d, 1, 0) || !assure_eol(text)) return false;
        header(ch, token, 12);
        token_put_inner(ch, reinterpret_cast<char*>(&d), 8, kPayloadExtended);
        return true;
    }
    default:
        if (!assure_eol(text)) return false;
        header(ch, token, 0);
        return true;
    }
}

const char* keyword_of(short token) {
    switch (token) {
    case kFakeMove: return "fake_move";
    case kFakeNote: return "fake_note";
    case kFakeFail: return "fake_fail";
    case kFakeFloating: return "fake_floating";
    case kFakeDocument: return "fake_document";
    case kFakeReal: return "fake_real";
    case kFakeNest: return "fake_nest";
    }
    return "";
}

// Reads the payload; fills `line` with what print shows and play logs.
bool read_payload(session_channel* ch, token_header* h, std::string* line) {
    char buffer[300];
    switch (h->token) {
    case kFakeMove: {
        int16_t v[2];
        if (session_get_bytes(ch, reinterpret_cast<char*>(v), 4, kPayloadShorts) != kReadOk) return false;
        std::snprintf(buffer, sizeof buffer, "fake_move x %d y %d", v[0], v[1]);
        break;
    }
    case kFakeNote: {
        TKVStringUTF8 s;
        if (session_get_pstring2(ch, s) != kReadOk) return false;
        std::snprintf(buffer, sizeof buffer, "fake_note \"%s\"", s.GetUTF8());
        break;
    }
    case kFakeReal: {
        double d;
        if (session_get_bytes(ch, reinterpret_cast<char*>(&d), 8, kPayloadExtended) != kReadOk) return false;
        std::snprintf(buffer, sizeof buffer, "fake_real value %.17g", d);
        break;
    }
    default: std::snprintf(buffer, sizeof buffer, "%s", keyword_of(h->token));
    }
    *line = buffer;
    return true;
}

constexpr short kFakeTokens[] = {kFakeMove, kFakeNote, kFakeFail, kFakeFloating, kFakeDocument, kFakeReal, kFakeNest};

// One handler per token, so that parse mode knows its token without looking at the line.
bool fake_token(short token, short mode, session_channel* ch, token_header* h, char** text);

template <short Token>
bool fake_for(short mode, session_channel* ch, token_header* h, char** text, bool) {
    return fake_token(Token, mode, ch, h, text);
}

template <size_t... I>
constexpr std::array<script_proc, sizeof...(I)> make_procs(std::index_sequence<I...>) {
    return {fake_for<kFakeTokens[I]>...};
}
constexpr auto kFakeProcs = make_procs(std::make_index_sequence<std::size(kFakeTokens)>());

bool fake_proc(short mode, session_channel*, token_header*, char**, bool) {
    if (mode != kScriptRegister) return true;
    for (size_t i = 0; i < std::size(kFakeTokens); ++i) {
        const short t = kFakeTokens[i];
        register_keyword(keyword_of(t), kFakeProcs[i]);
        const short flags = t == kFakeFloating ? TOKEN_NEEDS_FLOATING : t == kFakeDocument ? TOKEN_NEEDS_DOCUMENT : 0;
        register_token(t, kFakeProcs[i], flags);
    }
    return true;
}

bool fake_token(short token, short mode, session_channel* ch, token_header* h, char** text) {
    std::string line;
    switch (mode) {
    case kScriptParse: return parse(ch, text, token);
    case kScriptPrint:
        if (!read_payload(ch, h, &line)) return false;
        script_output((line + "\n").c_str());
        return true;
    case kScriptPlay:
        if (!read_payload(ch, h, &line)) return false;
        g_log.push_back(line);
        if (h->token == kFakeFail) return false;
        if (h->token == kFakeNest) {
            TKVStringUTF8 name("inner");
            return playback_init(g_nested.data(), g_nested.size(), name);
        }
        return true;
    case kScriptList:
        if (h->token == kFakeMove) {
            add_sl_short(1, get_session_offset(ch), 1, 0);
            add_sl_short(2, get_session_offset(ch) + 2, 1, 0);
        }
        return read_payload(ch, h, &line);
    default: return true;
    }
}

bool fake_param(short mode, session_channel* ch, token_header* h, char** text, bool);

bool fake_check_parse(short mode, session_channel* ch, token_header* h, char** text, bool alternate) {
    if (mode != kScriptParse) return fake_param(mode, ch, h, text, alternate);
    input_checkbox(ch, *text, kFakeShortParam);
    return !err_abort;
}

bool fake_param(short mode, session_channel* ch, token_header* h, char** text, bool) {
    switch (mode) {
    case kScriptRegister:
        register_keyword("fake_opacity", fake_param);
        register_keyword("fake_check", fake_check_parse);
        register_parameter_number(kFakeLongParam, fake_param, true);
        register_parameter_number(kFakeShortParam, fake_check_parse, false);
        return true;
    case kScriptParse:
        input_long_parameter(ch, *text, kFakeLongParam, kSliderDecimal);
        return !err_abort;
    case kScriptPrint:
    case kScriptPlay: {
        const short number = static_cast<short>(h->arg & ~kArgMarks);
        char line[100];
        if (number == kFakeLongParam) {
            int32_t v;
            if (session_get_bytes(ch, reinterpret_cast<char*>(&v), 4, kPayloadLongs3) != kReadOk) return false;
            if (mode == kScriptPrint) return output_slider_change("fake_opacity", v, kSliderDecimal), true;
            std::snprintf(line, sizeof line, "opacity %d", v);
        } else {
            int16_t v;
            if (session_get_bytes(ch, reinterpret_cast<char*>(&v), 2, kPayloadShorts) != kReadOk) return false;
            if (mode == kScriptPrint) return output_check_box("fake_check", v), true;
            std::snprintf(line, sizeof line, "check %d", v);
        }
        g_log.push_back(line);
        (void)text;
        return true;
    }
    default: return true;
    }
}

}  // namespace

std::vector<std::string>& fake_log() { return g_log; }
std::vector<unsigned char>& fake_nested_script() { return g_nested; }

void install_fake_handlers() {
    g_log.clear();
    install_script_handler(kSlot, fake_proc);
    install_script_handler(kParamSlot, fake_param);
    initialize_scripts();
}

void remove_fake_handlers() {
    install_script_handler(kSlot, nullptr);
    install_script_handler(kParamSlot, nullptr);
}
