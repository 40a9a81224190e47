#include "edit/path_library_tokens.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "document/document_host.h"
#include "document/draw_mode.h"
#include "document/items.h"
#include "document/selection.h"
#include "host/door_ledger.h"
#include "platform/file_types.h"
#include "platform/kv_string.h"
#include "scripting/playback.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/script_list.h"
#include "scripting/text_reader.h"
#include "scripting/text_tokenizer.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

namespace {

constexpr short kTokenLibraryChange = 238, kTokenPlace = 233, kTokenBody = 236;
constexpr short kLibraryChangeFlags = 0x201, kPlaceFlags = 0x202, kBodyFlags = 1;
constexpr short kLabelLibrary = 233, kLabelX = 234, kLabelY = 235, kLabelItem = 236;
constexpr short kLabelBodyLibrary = 225, kLabelBodyItem = 375;
constexpr short kPortfolioItemKind = 1;
constexpr short kNoMemoryAlert = 11;
constexpr int16_t kErrBadHex = 22;
constexpr int kMaxBodyBytes = 1000000;
constexpr int kHexPerLine = 64;
constexpr int kNameCapacity = 256;

PathLibraryHost g_library;
std::wstring cur_res_name;

bool pl_same(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

// The default library's name in the form of platform `to`, any other name unchanged.
std::string pl_platform_form(const std::string& name, int from, int to) {
    if (!g_library.default_name) return name;
    return pl_same(name, g_library.default_name(from)) ? g_library.default_name(to) : name;
}

// A length-prefixed name padded to an even size.
std::vector<char> pl_padded(const std::string& name) {
    const size_t n = std::min<size_t>(name.size(), 255);
    std::vector<char> out(1 + n + (n % 2 == 0 ? 1 : 0), '\0');
    out[0] = static_cast<char>(n);
    std::memcpy(out.data() + 1, name.data(), n);
    return out;
}

void pl_put(session_channel* channel, const void* data, int n, short type) {
    if (channel) token_put_inner(channel, static_cast<const char*>(data), static_cast<short>(n), type);
    else token_put(static_cast<const char*>(data), static_cast<short>(n), type);
}

void pl_header(session_channel* channel, short token, int payload) {
    const token_header h{token, 0, kTokenHeaderBytes + payload};
    pl_put(channel, &h, kTokenHeaderBytes, kPayloadHeader);
}

void pl_put_library_change(session_channel* channel, const std::string& key) {
    const std::vector<char> name = pl_padded(pl_platform_form(key, 0, 1));
    pl_header(channel, kTokenLibraryChange, static_cast<int>(name.size()));
    pl_put(channel, name.data(), static_cast<int>(name.size()), kPayloadRaw);
}

void pl_put_place(session_channel* channel, const int32_t* offset, const std::string& item) {
    const std::vector<char> name = pl_padded(item);
    pl_header(channel, kTokenPlace, 8 + static_cast<int>(name.size()));
    pl_put(channel, offset, 8, kPayloadLongs3);
    pl_put(channel, name.data(), static_cast<int>(name.size()), kPayloadRaw);
}

bool pl_read_name(session_channel* channel, std::string* out) {
    TKVStringUTF8 text;
    if (session_get_pstring2(channel, text) != kReadOk) return false;
    *out = text.GetUTF8();
    return true;
}

bool pl_parse_name(char** text, std::string* out) {
    TKVStringUTF8 name;
    if (!input_qstring(text, name)) return false;
    *out = std::string(name.GetUTF8()).substr(0, 255);
    return true;
}

}  // namespace

void SetPathLibraryHost(const PathLibraryHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetPathLibraryHost");
    g_library = host;
}
const PathLibraryHost& GetPathLibraryHost() { return g_library; }
void set_path(const std::wstring& name) { cur_res_name = name; }

void rec_frisket_library_change(const std::string& key) { pl_put_library_change(nullptr, key); }
void rec_frisket_library_change_direct(session_channel* channel, const std::string& key) {
    if (channel) pl_put_library_change(channel, key);
}
void rec_frisket_place(const int32_t* offset, const std::string& name) { pl_put_place(nullptr, offset, name); }

bool proc_frisket_library_change(short mode, session_channel* channel, token_header*, char** text, bool) {
    std::string key;
    switch (mode) {
        case kScriptRegister:
            register_keyword("path_library_change", proc_frisket_library_change);
            register_token(kTokenLibraryChange, proc_frisket_library_change, kLibraryChangeFlags);
            return true;
        case kScriptParse:
            if (!pl_parse_name(text, &key) || !assure_eol(text)) return false;
            pl_put_library_change(channel, key);
            return true;
        case kScriptPrint: {
            if (!pl_read_name(channel, &key)) return false;
            script_output(("path_library_change \"" + key + "\"\n").c_str());
            return true;
        }
        case kScriptPlay: {
            if (!pl_read_name(channel, &key)) return false;
            key = pl_platform_form(key, 1, 0);
            if (g_library.current_key && pl_same(key, g_library.current_key())) return true;
            if (g_library.make_current && g_library.make_current(key)) rec_frisket_library_change(key);
            return true;
        }
        case kScriptList:
            add_sl_pascal_string(kLabelLibrary, get_session_offset(channel), kNameCapacity);
            return pl_read_name(channel, &key);
        default: return true;
    }
}

namespace {

bool pl_play_place(session_channel* channel) {
    int32_t offset[2] = {0, 0};
    std::string name;
    if (session_get_bytes(channel, reinterpret_cast<char*>(offset), 8, kPayloadLongs3) != kReadOk ||
        !pl_read_name(channel, &name))
        return false;
    canvas* doc = canvas::main_buffer;
    if (!doc) return true;
    if (global_pbs && global_pbs->mapped) xform_fixed_pnt(global_pbs, offset);
    void* item = g_library.find_item ? g_library.find_item(name) : nullptr;
    bool replaced = false;
    if (!item) {
        if (!g_library.handle_lost_item || !g_library.handle_lost_item(kPortfolioItemKind, name)) {
            aborted = 1;
            return false;
        }
        replaced = true;
        item = g_library.selected_item ? g_library.selected_item() : nullptr;
    }
    if (item && g_library.install) g_library.install(item, offset);
    assure_frisket_display();
    update_rt_corner_info(false);
    const std::string recorded = replaced ? TKVStringUTF8(cur_res_name).GetUTF8()
                                          : (g_library.item_name ? g_library.item_name(item) : name);
    rec_frisket_place(offset, recorded);
    return true;
}

}  // namespace

bool proc_frisket_place(short mode, session_channel* channel, token_header*, char** text, bool) {
    switch (mode) {
        case kScriptRegister:
            register_keyword("place_path", proc_frisket_place);
            register_token(kTokenPlace, proc_frisket_place, kPlaceFlags);
            return true;
        case kScriptParse: {
            std::string name;
            int32_t offset[2] = {0, 0};
            if (!pl_parse_name(text, &name) || !kw_fixed(text, "x", &offset[0], 1.0, 0.0) ||
                !kw_fixed(text, "y", &offset[1], 1.0, 0.0) || !assure_eol(text))
                return false;
            pl_put_place(channel, offset, name);
            return true;
        }
        case kScriptPrint: {
            int32_t offset[2] = {0, 0};
            std::string name;
            if (session_get_bytes(channel, reinterpret_cast<char*>(offset), 8, kPayloadLongs3) != kReadOk ||
                !pl_read_name(channel, &name))
                return false;
            char line[400];
            std::snprintf(line, sizeof line, "place_path \"%s\" x %8.3f y %8.3f\n", name.c_str(), offset[0] / 65536.0,
                          offset[1] / 65536.0);
            script_output(line);
            return true;
        }
        case kScriptPlay: return pl_play_place(channel);
        case kScriptList: {
            const int at = get_session_offset(channel);
            add_sl_Fixed(kLabelX, at, 1, 0);
            add_sl_Fixed(kLabelY, at + 4, 1, 0);
            add_sl_pascal_string(kLabelItem, at + 8, kNameCapacity);
            int32_t offset[2];
            std::string name;
            return session_get_bytes(channel, reinterpret_cast<char*>(offset), 8, kPayloadLongs3) == kReadOk &&
                   pl_read_name(channel, &name);
        }
        default: return true;
    }
}

// ---- Token 236 ----

namespace {

// A body's size must be even: tokens have even lengths (packed blocks are whole words anyway).
// Fills the block from "hex_data" lines of hexadecimal pairs.
bool pl_read_hex(std::vector<unsigned char>* block) {
    char buffer[kScriptLineBuffer];
    size_t filled = 0;
    while (filled < block->size()) {
        char* line = nullptr;
        if (!continuation_line(&line, buffer, "hex_data")) return false;
        for (;;) {
            skwhit(&line);
            if (*line == 0 || *line == '\n' || *line == '\r' || filled == block->size()) break;
            unsigned char byte = 0;
            if (!gethexbyte(&line, &byte)) return script_error(kErrBadHex);
            (*block)[filled++] = byte;
        }
        if (!assure_eol(&line)) return false;
    }
    return true;
}

bool pl_parse_body(session_channel* channel, char** text) {
    std::string library, item;
    int size = 0;
    if (!pl_parse_name(text, &library) || !pl_parse_name(text, &item) || !kw_long(text, "size", &size, 1, 0) ||
        size < 0 || size > kMaxBodyBytes || size % 2 != 0 || !assure_eol(text))
        return false;
    std::vector<unsigned char> block(static_cast<size_t>(size));
    if (!pl_read_hex(&block)) return false;
    const std::vector<char> a = pl_padded(pl_platform_form(library, 0, 1)), b = pl_padded(item);
    const auto names = static_cast<int16_t>(a.size() + b.size());
    pl_header(channel, kTokenBody, 2 + names + size);
    pl_put(channel, &names, 2, kPayloadShorts);
    pl_put(channel, a.data(), static_cast<int>(a.size()), kPayloadRaw);
    pl_put(channel, b.data(), static_cast<int>(b.size()), kPayloadRaw);
    for (int done = 0; done < size; done += kPayloadChunk)
        pl_put(channel, block.data() + done, std::min(size - done, kPayloadChunk), kPayloadRaw);
    return true;
}

// Reads the names and the block of token 236; false when the session does not read.
bool pl_read_body(session_channel* channel, const token_header& h, std::string* library, std::string* item,
                  std::vector<unsigned char>* block, bool playing) {
    int16_t names = 0;
    if (session_get_bytes(channel, reinterpret_cast<char*>(&names), 2, kPayloadShorts) != kReadOk) return false;
    const int start = get_session_offset(channel);
    if (!pl_read_name(channel, library) || !pl_read_name(channel, item)) return false;
    if (get_session_offset(channel) - start != names) return false;
    const int size = h.length - kTokenHeaderBytes - 2 - names;
    if (size < 0) return false;
    try {
        block->resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        if (playing) GetDocumentHost().stop_alert(kNoMemoryAlert);
        return false;
    }
    for (int done = 0; done < size; done += kPayloadChunk)
        if (session_get_bytes(channel, reinterpret_cast<char*>(block->data() + done),
                              static_cast<short>(std::min(size - done, kPayloadChunk)), kPayloadRaw) != kReadOk)
            return false;
    return true;
}

void pl_print_body(const std::string& library, const std::string& item, const std::vector<unsigned char>& block) {
    char line[600];
    std::snprintf(line, sizeof line, "path_body \"%s\" \"%s\" size %d\n", library.c_str(), item.c_str(),
                  static_cast<int>(block.size()));
    script_output(line);
    for (size_t at = 0; at < block.size(); at += kHexPerLine) {
        std::string data = "  hex_data  ";
        for (size_t i = at; i < std::min(block.size(), at + kHexPerLine); ++i) {
            char pair[3];
            std::snprintf(pair, sizeof pair, "%2.2X", block[i]);
            data += pair;
        }
        script_output((data + "\n").c_str());
    }
}

}  // namespace

bool proc_frisket_body(short mode, session_channel* channel, token_header* header, char** text, bool) {
    std::string library, item;
    std::vector<unsigned char> block;
    switch (mode) {
        case kScriptRegister:
            register_keyword("path_body", proc_frisket_body);
            register_token(kTokenBody, proc_frisket_body, kBodyFlags);
            return true;
        case kScriptParse: return pl_parse_body(channel, text);
        case kScriptPrint:
            if (!header || !pl_read_body(channel, *header, &library, &item, &block, false)) return false;
            pl_print_body(library, item, block);
            return true;
        case kScriptPlay:  // older scripts carried the item itself; it is read and set aside
            return header && pl_read_body(channel, *header, &library, &item, &block, true);
        case kScriptList: {
            const int at = get_session_offset(channel) + 2;
            add_sl_pascal_string(kLabelBodyLibrary, at, kNameCapacity);
            const bool ok = header && pl_read_body(channel, *header, &library, &item, &block, false);
            add_sl_pascal_string(kLabelBodyItem, at + static_cast<int>(pl_padded(library).size()), kNameCapacity);
            return ok;
        }
        default: return true;
    }
}
