// Script tokens that name layer-tree items by a path: selecting by index path (90), moving an
// item next to another (150) and an item's open and visible state (256); and the layer paths'
// door of playback over the main document.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "document/document_host.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/layer_order.h"
#include "document/layer_tree.h"
#include "document/undo_host.h"
#include "edit/layer_tokens.h"
#include "host/door_ledger.h"
#include "platform/kv_string.h"
#include "scripting/playback.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/script_list.h"
#include "scripting/text_reader.h"
#include "scripting/text_tokenizer.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"
#include "platform/alert_numbers.h"

namespace {

constexpr short kTokenFloatSelect = 90, kTokenFloaterMove = 150, kTokenListAttributes = 256;
constexpr short kTreeTokenFlags = TOKEN_NEEDS_DOCUMENT;
constexpr short kLabelSelectPath = 121;
constexpr int kNameLimit = 255;
constexpr int kPathLimit = 100000000;
constexpr size_t kPathLineChars = 64;
constexpr short kChunk = 32000;  // session reads take a 16-bit count
using Vimbo::Tessary::Utility::kAlertNoMemory;
constexpr int16_t kErrBadPathCharacter = 22;

// ---- Writing and reading token bytes ----

// Without a channel the token goes to every recording, through the document's recording door
// as the layer commands' own tokens do.
void put(session_channel* channel, const void* data, short n, short type) {
    if (channel) token_put_inner(channel, static_cast<const char*>(data), n, type);
    else GetLayerHost().token_put(data, n, type);
}

void put_header(session_channel* channel, short token, int32_t payload) {
    const token_header h{token, 0, kTokenHeaderBytes + payload};
    put(channel, &h, kTokenHeaderBytes, kPayloadHeader);
}

void put_bytes(session_channel* channel, const std::string& bytes) {
    for (size_t at = 0; at < bytes.size(); at += kChunk)
        put(channel, bytes.data() + at, static_cast<short>(std::min<size_t>(kChunk, bytes.size() - at)), kPayloadRaw);
}

bool get(session_channel* channel, void* out, short n, short type) {
    return session_get_bytes(channel, static_cast<char*>(out), n, type) == kReadOk;
}

bool get_bytes(session_channel* channel, int32_t length, std::string& out) {
    if (length < 0 || length > kPathLimit) return false;
    try {
        out.assign(static_cast<size_t>(length), '\0');
    } catch (const std::bad_alloc&) {
        GetDocumentHost().stop_alert(kAlertNoMemory);
        return false;
    }
    for (int32_t at = 0; at < length; at += kChunk)
        if (!get(channel, out.data() + at, static_cast<short>(std::min<int32_t>(kChunk, length - at)), kPayloadRaw))
            return false;
    return true;
}

// ---- Paths in "string_data" lines ----

bool line_end(char c) { return c == 0 || c == '\n' || c == '\r'; }

// Takes `count` characters from continuation lines "string_data", skipping blanks.
bool read_path_lines(std::string& out, int count) {
    try {
        out.clear();
        out.reserve(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        GetDocumentHost().stop_alert(kAlertNoMemory);
        return false;
    }
    char line[kScriptLineBuffer];
    while (static_cast<int>(out.size()) < count) {
        char* p = nullptr;
        if (!continuation_line(&p, line, "string_data")) return false;
        for (; !line_end(*p) && static_cast<int>(out.size()) < count; ++p) {
            if (*p == ' ' || *p == '\t') continue;
            if (static_cast<unsigned char>(*p) < 32) return script_error(kErrBadPathCharacter);
            out.push_back(*p);
        }
        if (!assure_eol(&p)) return false;
    }
    return true;
}

void print_path_lines(const std::string& path) {
    for (size_t at = 0; at < path.size(); at += kPathLineChars) {
        const std::string line = "  string_data  " + path.substr(at, kPathLineChars) + "\n";
        script_output(line.c_str());
    }
}

bool read_size(char** text, const char* keyword, int* size) {
    return kw_long(text, keyword, size, 0, kPathLimit) && assure_eol(text);
}

// ---- Token 150 ----

struct MovePaths {
    std::string item, destination;
};

void put_move(session_channel* channel, const MovePaths& m) {
    const int32_t lengths[2] = {static_cast<int32_t>(m.item.size()), static_cast<int32_t>(m.destination.size())};
    put_header(channel, kTokenFloaterMove, 8 + lengths[0] + lengths[1]);
    put(channel, lengths, 8, kPayloadLongs);
    put_bytes(channel, m.item);
    put_bytes(channel, m.destination);
}

bool get_move(session_channel* channel, MovePaths& m) {
    int32_t lengths[2] = {0, 0};
    return get(channel, lengths, 8, kPayloadLongs) && get_bytes(channel, lengths[0], m.item) &&
           get_bytes(channel, lengths[1], m.destination);
}

bool parse_move(session_channel* channel, char** text) {
    MovePaths m;
    int size = 0;
    if (!read_size(text, "item_size", &size) || !read_path_lines(m.item, size)) return false;
    char line[kScriptLineBuffer];
    char* p = nullptr;
    if (!continuation_line(&p, line, "floater_move2") || !read_size(&p, "to_size", &size) ||
        !read_path_lines(m.destination, size))
        return false;
    put_move(channel, m);
    return true;
}

void play_move(const MovePaths& m) {
    const ItemPathTarget item = interpret_single_selection_path(m.item);
    const ItemPathTarget to = interpret_single_selection_path(m.destination);
    // The head of the list is a place to move to, never an item to move.
    if (item.kind == ItemPathTarget::kItem && (to.kind == ItemPathTarget::kItem || to.kind == ItemPathTarget::kHead))
        do_floater_move(item.item, to.item);
}

// ---- Token 256 ----

struct ListAttributes {
    uint8_t open = 0, visible = 0;
    std::string path;
};

void put_attributes(session_channel* channel, const ListAttributes& a) {
    const int32_t length = static_cast<int32_t>(a.path.size());
    put_header(channel, kTokenListAttributes, 6 + length);
    const uint8_t flags[2] = {a.open, a.visible};
    put(channel, flags, 2, kPayloadRaw);
    put(channel, &length, 4, kPayloadLongs);
    put_bytes(channel, a.path);
}

bool get_attributes(session_channel* channel, ListAttributes& a) {
    uint8_t flags[2] = {0, 0};
    int32_t length = 0;
    if (!get(channel, flags, 2, kPayloadRaw) || !get(channel, &length, 4, kPayloadLongs)) return false;
    a.open = flags[0] ? 1 : 0, a.visible = flags[1] ? 1 : 0;
    return get_bytes(channel, length, a.path);
}

bool parse_attributes(session_channel* channel, char** text) {
    ListAttributes a;
    short open = 0, visible = 0;
    int size = 0;
    if (!kw_short(text, "open", &open, 0, 1) || !kw_short(text, "visible", &visible, 0, 1) ||
        !read_size(text, "item_size", &size) || !read_path_lines(a.path, size))
        return false;
    a.open = open ? 1 : 0, a.visible = visible ? 1 : 0;
    put_attributes(channel, a);
    return true;
}

void play_attributes(const ListAttributes& a) {
    canvas* doc = canvas::main_buffer;
    const ItemPathTarget t = interpret_single_selection_path(a.path);
    if (!doc || t.kind != ItemPathTarget::kItem) return;
    cruiser* item = t.item;
    const UndoHost& uh = GetUndoHost();
    if (item->kind == kItemGroup && (item->open != 0) != (a.open != 0)) {
        item->open = a.open;
        uh.mask_list_reset();
        uh.flo_reset(true);
    }
    if (item->hidden() == (a.visible != 0)) set_item_visibility(doc, item, a.visible != 0);
    doc->changed = true;
    uh.menu_update();
}

// ---- The layer paths' door of playback ----

queue* list_of(void* group) {
    canvas* doc = canvas::main_buffer;
    if (!group) return doc ? &doc->children : nullptr;
    return &static_cast<cruiser_group*>(static_cast<cruiser*>(group))->children;
}

void install_layer_path_door() {
    LayerPathDoor door;
    door.count = [](void* group) {
        int n = 0;
        if (queue* list = list_of(group))
            for (queue* q = list->next; q && q != list; q = q->next) ++n;
        return n;
    };
    door.item = [](void* group, int index) -> void* {
        queue* list = list_of(group);
        int n = 0;
        for (queue* q = list ? list->next : nullptr; q && q != list; q = q->next, ++n)
            if (n == index) return static_cast<cruiser*>(base_cruiser::FromQueue(q));
        return nullptr;
    };
    door.is_selected = [](void* item) { return static_cast<cruiser*>(item)->selected != 0; };
    door.is_group = [](void* item) { return static_cast<cruiser*>(item)->kind == kItemGroup; };
    door.clear_selection = [] {
        if (canvas* doc = canvas::main_buffer) {
            deselect_all_items(doc);
            doc->set_selected_cruiser(nullptr);
        }
    };
    door.select = [](void* item) {
        canvas* doc = canvas::main_buffer;
        auto* c = static_cast<cruiser*>(item);
        c->selected = 1;
        if (doc && !doc->selected_cruiser) doc->set_selected_cruiser(c);
    };
    door.open_group = [](void* group) { static_cast<cruiser*>(group)->open = 1; };
    door.refresh = [] {
        GetUndoHost().mask_list_reset();
        GetUndoHost().flo_reset(true);
    };
    SetLayerPathDoor(door);
}

}  // namespace

bool proc_float_select(short mode, session_channel* channel, token_header*, char** text, bool) {
    unsigned char length = 0;
    std::string name;
    const auto read_name = [&] {
        if (!get(channel, &length, 1, kPayloadRaw)) return false;
        // The length byte and the characters fill a whole number of 16-bit words.
        return get_bytes(channel, length + (length % 2 ? 0 : 1), name);
    };
    switch (mode) {
        case kScriptRegister:
            register_keyword("floating_select", proc_float_select);
            register_token(kTokenFloatSelect, proc_float_select, kTreeTokenFlags);
            return true;
        case kScriptParse: {
            unsigned char packed[kNameLimit + 2] = {};
            if (!input_qstring(text, packed) || !assure_eol(text)) return false;
            const short stored = static_cast<short>((1 + packed[0] + 1) / 2 * 2);
            put_header(channel, kTokenFloatSelect, stored);
            put(channel, packed, stored, kPayloadRaw);
            return true;
        }
        case kScriptPrint: {
            if (!read_name()) return false;
            const std::string line = "floating_select \"" + name.substr(0, length) + "\"\n";
            script_output(line.c_str());
            return true;
        }
        case kScriptPlay: {
            if (!read_name()) return false;
            std::string path = name.substr(0, length);
            if (!set_float_path(path.data())) return false;
            std::string packed(1, static_cast<char>(length));
            packed += name;
            put_header(nullptr, kTokenFloatSelect, static_cast<int32_t>(packed.size()));
            put_bytes(nullptr, packed);
            return true;
        }
        case kScriptList:
            add_sl_pascal_string(kLabelSelectPath, get_session_offset(channel), kNameLimit);
            return read_name();
        default: return true;
    }
}

bool proc_floater_move(short mode, session_channel* channel, token_header*, char** text, bool) {
    MovePaths m;
    switch (mode) {
        case kScriptRegister:
            register_keyword("floater_move", proc_floater_move);
            register_token(kTokenFloaterMove, proc_floater_move, kTreeTokenFlags);
            return true;
        case kScriptParse: return parse_move(channel, text);
        case kScriptPrint: {
            if (!get_move(channel, m)) return false;
            char line[64];
            std::snprintf(line, sizeof line, "floater_move item_size %d\n", static_cast<int>(m.item.size()));
            script_output(line);
            print_path_lines(m.item);
            std::snprintf(line, sizeof line, "  floater_move2 to_size %d\n", static_cast<int>(m.destination.size()));
            script_output(line);
            print_path_lines(m.destination);
            return true;
        }
        case kScriptPlay:
            if (!get_move(channel, m)) return false;
            play_move(m);
            put_move(nullptr, m);
            return true;
        default: return true;
    }
}

bool proc_floater_list_attributes(short mode, session_channel* channel, token_header*, char** text, bool) {
    ListAttributes a;
    switch (mode) {
        case kScriptRegister:
            register_keyword("floater_list_attributes", proc_floater_list_attributes);
            register_token(kTokenListAttributes, proc_floater_list_attributes, kTreeTokenFlags);
            return true;
        case kScriptParse: return parse_attributes(channel, text);
        case kScriptPrint: {
            if (!get_attributes(channel, a)) return false;
            char line[96];
            std::snprintf(line, sizeof line, "floater_list_attributes open %d visible %d item_size %d\n", a.open, a.visible,
                          static_cast<int>(a.path.size()));
            script_output(line);
            print_path_lines(a.path);
            return true;
        }
        case kScriptPlay:
            if (!get_attributes(channel, a)) return false;
            play_attributes(a);
            put_attributes(nullptr, a);
            return true;
        default: return true;
    }
}

void InstallLayerTreeDoors() {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("InstallLayerTreeDoors");
    install_layer_path_door();
}
