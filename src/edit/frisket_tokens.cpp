// The script handlers of selection paths: the whole path selection (token 26), one path
// combined with the selection (token 293) and a whole-pixel move of the selection mask (token
// 291), with their recording and the doors through which the path operations record.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "document/document_host.h"
#include "document/draw_mode.h"
#include "document/frisket.h"
#include "document/frisket_list.h"
#include "document/frisket_pack.h"
#include "document/frisket_pick.h"
#include "document/frisket_render.h"
#include "document/items.h"
#include "document/picture_bounds.h"
#include "document/selection.h"
#include "document/undo.h"
#include "document/undo_host.h"
#include "edit/frisket_text.h"
#include "edit/frisket_tokens.h"
#include "edit/path_palette.h"
#include "host/memory.h"
#include "platform/file_types.h"
#include "scripting/playback.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/script_list.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

namespace {

constexpr short kTokenFrisketSelection = 26;
constexpr short kTokenTranslateSelection = 291;
constexpr short kTokenIncrementalSelection = 293;
constexpr short kCreateUndoArgument = 0x100;
constexpr short kFrisketSelectionUndo = 240;
constexpr short kIncrementalUndo = 293;
constexpr short kLabelDx = 154, kLabelDy = 155, kLabelFeather = 120;
constexpr short kMinDelta = -32767, kMaxDelta = 32767;
constexpr short kMinCoordinate = -32767, kMaxCoordinate = 32767;
constexpr short kMaxPathCount = 32767;
constexpr double kMaxTextFeather = 50.0;
constexpr int kMaxListedFeather = 65536000;
constexpr int kListFixedSpare = 0x8000;
constexpr short kListFixedTrailing = 2;
constexpr int kRectBytes = 8, kFeatherBytes = 4, kOperationBytes = 4;
constexpr int kSelectionFixedBytes = kTokenHeaderBytes + kRectBytes + kFeatherBytes;
constexpr int kIncrementalFixedBytes = kTokenHeaderBytes + kOperationBytes;
constexpr short kNoMemoryAlert = 11;
constexpr short kOpReplace = 0, kOpSubtract = 2, kMaxOperation = 7;
constexpr uint16_t kRecordedPaths = kFrisketRendered | kFrisketSelected;

// ---- Writing ----

void fk_put(session_channel* channel, const void* data, int n, short type) {
    if (channel) token_put_inner(channel, static_cast<const char*>(data), static_cast<short>(n), type);
    else token_put(static_cast<const char*>(data), static_cast<short>(n), type);
}

void fk_put_header(session_channel* channel, short token, bool create_undo, int length) {
    const token_header h{token, create_undo ? kCreateUndoArgument : short{0}, length};
    fk_put(channel, &h, kTokenHeaderBytes, kPayloadHeader);
}

// A packed block as 32-bit words in pieces of at most one chunk.
void fk_put_block(session_channel* channel, const char* block, int size) {
    for (int done = 0; done < size; done += kPayloadChunk)
        fk_put(channel, block + done, std::min(size - done, kPayloadChunk), kPayloadLongs3);
}

// ---- Reading ----

bool fk_get(session_channel* channel, void* out, int n, short type) {
    return session_get_bytes(channel, static_cast<char*>(out), static_cast<short>(n), type) == kReadOk;
}

bool fk_get_rect_feather(session_channel* channel, int16_t* rect, int32_t* feather) {
    return fk_get(channel, rect, kRectBytes, kPayloadShorts) && fk_get(channel, feather, kFeatherBytes, kPayloadLongs3);
}

bool fk_get_block_into(session_channel* channel, char* out, int size) {
    for (int done = 0; done < size; done += kPayloadChunk)
        if (!fk_get(channel, out + done, std::min(size - done, kPayloadChunk), kPayloadLongs3)) return false;
    return true;
}

// The payload's packed block in a new handle; null when it does not read. Out of memory during
// playback shows the alert and stops the playback.
Handle fk_get_block(session_channel* channel, int size, bool playing) {
    if (size < 0 || size % 4 != 0) return nullptr;
    Handle h = NewHandle(size);
    if (!h || (size > 0 && !*h)) {
        DisposeHandle(h);
        if (playing) {
            GetDocumentHost().stop_alert(kNoMemoryAlert);
            aborted = 1;
        }
        return nullptr;
    }
    if (!fk_get_block_into(channel, *h, size)) {
        DisposeHandle(h);
        return nullptr;
    }
    return h;
}

uint32_t fk_word(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}

bool fk_tagged(Handle h) { return h && GetHandleSize(h) >= 8 && fk_word(*h) == kPackedFrisketTag; }
int fk_path_count(Handle h) { return static_cast<int16_t>(fk_word(*h + 4) & 0xFFFF); }

void fk_clear(queue* q) {
    free_frisket_queue(q);
    initqueue(q);
}

}  // namespace

void handle_rec_frisket_selection(char** block, Rect* r, session_channel* channel, bool create_undo, bool feather_on,
                                  int feather) {
    if (!block || !*block || !r) return;
    const int size = static_cast<int>(GetHandleSize(block));
    fk_put_header(channel, kTokenFrisketSelection, create_undo, size + kSelectionFixedBytes);
    const int16_t rect[4] = {r->top, r->left, r->bottom, r->right};
    fk_put(channel, rect, kRectBytes, kPayloadShorts);
    const int32_t value = feather_on ? feather : 0;
    fk_put(channel, &value, kFeatherBytes, kPayloadLongs3);
    fk_put_block(channel, *block, size);
}

void rec_frisket_selection(bool create_undo) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    Handle h = pack_frisket_queue(&doc->friskets, static_cast<short>(kRecordedPaths), true);
    if (!h) return;
    handle_rec_frisket_selection(h, &selection_bounds(doc), nullptr, create_undo, doc->selection_feather_on != 0,
                                 doc->selection_feather);
    DisposeHandle(h);
}

void handle_rec_incremental_frisket_selection(char** block, session_channel* channel, short operation,
                                              short antialias, bool create_undo) {
    if (!block || !*block) return;
    const int size = static_cast<int>(GetHandleSize(block));
    fk_put_header(channel, kTokenIncrementalSelection, create_undo, size + kIncrementalFixedBytes);
    const int16_t v[2] = {operation, antialias};
    fk_put(channel, v, kOperationBytes, kPayloadShorts);
    fk_put_block(channel, *block, size);
}

void rec_incremental_frisket_selection(frisket* f, short operation, short antialias, bool create_undo) {
    Handle h = pack_a_frisket(f, true);
    if (!h) return;
    handle_rec_incremental_frisket_selection(h, nullptr, operation, antialias, create_undo);
    DisposeHandle(h);
}

namespace {

constexpr int16_t kErrNoWorkingBlock = 21;

// ---- Token 26 ----

struct SelectionPayload {
    int16_t rect[4] = {0, 0, 0, 0};  // top, left, bottom, right
    int32_t feather = 0;
    Handle block = nullptr;
    short argument = 0;
};

bool fk_read_selection(session_channel* channel, const token_header& h, SelectionPayload* p, bool playing) {
    p->argument = h.arg;
    if (!fk_get_rect_feather(channel, p->rect, &p->feather)) return false;
    p->block = fk_get_block(channel, h.length - kSelectionFixedBytes, playing);
    return p->block != nullptr;
}

// Whether another token 26 follows directly (the session stays where it was): a run of them
// applies only its last. False also at the script's end; a header that does not read fails.
bool fk_selection_follows(session_channel* channel, bool* follows) {
    const int at = get_session_offset(channel);
    token_header next{};
    const short r = session_get_header(channel, &next);
    if (r == kReadBad) return false;
    *follows = r == kReadOk && next.token == kTokenFrisketSelection;
    return session_address(channel, at) || r != kReadOk;
}

void fk_bounds_all(queue* q) {
    for (queue* e = q->next; e != q; e = e->next) {
        frisket* f = frisket::FromQueue(e);
        fk_bounds_all(&f->sub_paths);
        frisket_bounds(f);
    }
}

// Inverted top-level paths go to the end of the list (older scripts relied on it).
void fk_inverted_last(queue* q) {
    std::vector<frisket*> from_end;
    for (queue* e = q->prev; e != q; e = e->prev) from_end.push_back(frisket::FromQueue(e));
    for (frisket* f : from_end) {
        if (!(f->flags & kFrisketInverted)) continue;
        remqueue(f);
        insqueue(q->prev, f);
    }
}

// Renders the whole list into the mask (already cleared) and shows it.
void fk_render_list(canvas* doc) {
    render_frisket_queue(doc, &doc->friskets, &selection_bounds(doc));
    paths_rendered(doc) = 1;
    mask_selection(doc) = 0;
    doc->changed = true;
    doc->selection_rect = selection_bounds(doc);
    GetUndoHost().screen_bounding_rect(doc);
    inval_picture_rect(doc, &selection_bounds(doc));
}

bool fk_apply_selection(canvas* doc, const SelectionPayload& p) {
    const bool newer = global_pbs && global_pbs->newer_script;
    if (p.argument & kCreateUndoArgument) save_frisket_only_undo(doc, kFrisketSelectionUndo);
    if (newer) {
        Rect r{p.rect[0], p.rect[1], p.rect[2], p.rect[3]};
        handle_rec_frisket_selection(p.block, &r, nullptr, (p.argument & kCreateUndoArgument) != 0, p.feather > 0,
                                     p.feather);
    }
    clear_selection(doc);
    if (!unpack_frisket_queue(&doc->friskets, p.block, true, nullptr)) {
        fk_clear(&doc->friskets);
        return false;
    }
    if (global_pbs && global_pbs->mapped) {
        xform_frisket_queue(global_pbs, &doc->friskets);
        fk_bounds_all(&doc->friskets);
        doc->selection_feather = static_cast<int32_t>((int64_t{doc->selection_feather} * global_pbs->scale_x) >> 16);
    }
    if (!newer) fk_inverted_last(&doc->friskets);
    fk_render_list(doc);
    if (!newer) rec_frisket_selection(false);
    fri_reset(true);
    return true;
}

bool fk_play_selection(session_channel* channel, const token_header& h) {
    canvas* doc = canvas::main_buffer;
    SelectionPayload p;
    if (!doc) return false;
    bool follows = false;
    if (!fk_read_selection(channel, h, &p, true) || !fk_selection_follows(channel, &follows)) {
        DisposeHandle(p.block);
        return false;
    }
    if (follows) {
        DisposeHandle(p.block);
        return !test_abort();
    }
    doc->selection_feather = p.feather;
    doc->selection_feather_on = p.feather > 0 ? 1 : 0;
    if (p.feather != feather_radius) frisket_new_file();
    const bool ok = fk_apply_selection(doc, p);
    DisposeHandle(p.block);
    return ok;
}

// Prints every path of a block; false when the block or one of its records does not read.
bool fk_print_paths(Handle h, int first, int count) {
    const int size = static_cast<int>(GetHandleSize(h));
    for (int i = 0; i < count; ++i) {
        const int at = first + 4 * i;
        if (at + 4 > size) return false;
        const auto offset = static_cast<int>(fk_word(*h + at));
        if (!unpack_frisket_to_text(reinterpret_cast<const unsigned char*>(*h), static_cast<unsigned long>(size), offset))
            return false;
    }
    script_output("frisket_selection_end\n");
    return true;
}

bool fk_print_selection(session_channel* channel, const token_header& h) {
    SelectionPayload p;
    if (!fk_read_selection(channel, h, &p, false)) return false;
    bool ok = fk_tagged(p.block);
    if (ok) {
        char line[256];
        std::snprintf(line, sizeof line, "%s top %d left %d bottom %d right %d count %d feather %7.2f\n",
                      (p.argument & kCreateUndoArgument) ? "frisket_selection create_undo" : "frisket_selection",
                      p.rect[0], p.rect[1], p.rect[2], p.rect[3], fk_path_count(p.block), p.feather / 65536.0);
        script_output(line);
        ok = fk_print_paths(p.block, 8, fk_path_count(p.block));
    }
    DisposeHandle(p.block);
    return ok;
}

// Parses the path blocks and the end line that follow a path-selection line into a packed block.
Handle fk_parse_block(int count, bool single) {
    char buffer[kScriptLineBuffer];
    queue paths;
    initqueue(&paths);
    char* line = nullptr;
    bool ok = parse_frisket_blocks(buffer, count, &paths) &&
              continuation_line(&line, buffer, "frisket_selection_end") && assure_eol(&line);
    Handle h = nullptr;
    if (ok && single) {
        frisket* f = frisket::FromQueue(paths.next);
        ok = calculate_packed_frisket_size(f, true) > 0;
        if (ok) h = pack_a_frisket(f, true);
    } else if (ok) {
        h = pack_frisket_queue(&paths, 0, true);
    }
    fk_clear(&paths);
    if (ok && !h) script_error(kErrNoWorkingBlock);
    return h;
}

bool fk_parse_selection(session_channel* channel, char** text) {
    const bool create_undo = kw_optional(text, "create_undo");
    short v[4], count = 0;
    int feather = 0;
    if (!kw_short(text, "top", &v[0], kMinCoordinate, kMaxCoordinate) ||
        !kw_short(text, "left", &v[1], kMinCoordinate, kMaxCoordinate) ||
        !kw_short(text, "bottom", &v[2], kMinCoordinate, kMaxCoordinate) ||
        !kw_short(text, "right", &v[3], kMinCoordinate, kMaxCoordinate) ||
        !kw_short(text, "count", &count, 0, kMaxPathCount) || !kw_fixed(text, "feather", &feather, 0, kMaxTextFeather) ||
        !assure_eol(text))
        return false;
    Handle h = fk_parse_block(count, false);
    if (!h) return false;
    Rect r{v[0], v[1], v[2], v[3]};
    handle_rec_frisket_selection(h, &r, channel, create_undo, true, feather);
    DisposeHandle(h);
    return true;
}

bool fk_list_selection(session_channel* channel, const token_header& h) {
    int16_t rect[4];
    if (!fk_get(channel, rect, kRectBytes, kPayloadShorts)) return false;
    add_sl_slider_fixed(kLabelFeather, get_session_offset(channel), 0, kMaxListedFeather, kListFixedSpare,
                        kListFixedTrailing);
    int32_t feather = 0;
    if (!fk_get(channel, &feather, kFeatherBytes, kPayloadLongs3)) return false;
    Handle block = fk_get_block(channel, h.length - kSelectionFixedBytes, false);
    const bool ok = fk_tagged(block);
    DisposeHandle(block);
    return ok;
}

}  // namespace

bool proc_frisket_selection(short mode, session_channel* channel, token_header* header, char** text, bool) {
    switch (mode) {
        case kScriptRegister:
            register_keyword("frisket_selection", proc_frisket_selection);
            register_token(kTokenFrisketSelection, proc_frisket_selection, TOKEN_NEEDS_DOCUMENT);
            return true;
        case kScriptParse: return fk_parse_selection(channel, text);
        case kScriptPrint: return header && fk_print_selection(channel, *header);
        case kScriptPlay: return header && fk_play_selection(channel, *header);
        case kScriptList: return header && fk_list_selection(channel, *header);
        default: return true;
    }
}

namespace {

// ---- Token 293 ----

struct IncrementalPayload {
    int16_t operation = 0;
    int16_t antialias = 1;
    Handle block = nullptr;
};

// The operation and antialias words (an antialias word that does not read counts as on), then
// the packed path.
bool fk_read_incremental(session_channel* channel, const token_header& h, IncrementalPayload* p, bool playing) {
    if (!fk_get(channel, &p->operation, 2, kPayloadShorts)) return false;
    if (!fk_get(channel, &p->antialias, 2, kPayloadShorts)) p->antialias = 1;
    p->block = fk_get_block(channel, h.length - kIncrementalFixedBytes, playing);
    return p->block != nullptr;
}

void fk_combine(canvas* doc, frisket* f, int16_t operation) {
    if (operation == kOpReplace) {
        clear_selection(doc);
        insqueue(doc->friskets.prev, f);
        fk_render_list(doc);
    } else if (mask_selection(doc)) {
        // A traced mask has no paths to rebuild it from: the path goes straight into it.
        Rect r{0, 0, 0, 0};
        render_frisket_and_feather(doc, f, &r);
        dirty_selection(&r);
        paths_rendered(doc) = 1;
        freefrisket(f);
        inval_picture_rect(doc, &r);
    } else {
        paths_rendered(doc) = 1;
        insqueue(doc->friskets.prev, f);
        change_friskets(doc);
    }
}

bool fk_play_incremental(session_channel* channel, const token_header& h) {
    canvas* doc = canvas::main_buffer;
    IncrementalPayload p;
    if (!doc) return false;
    if (!fk_read_incremental(channel, h, &p, true)) {
        DisposeHandle(p.block);
        return false;
    }
    const bool create_undo = (h.arg & kCreateUndoArgument) != 0;
    if (create_undo) save_frisket_only_undo(doc, kIncrementalUndo);
    handle_rec_incremental_frisket_selection(p.block, nullptr, p.operation, p.antialias, create_undo);
    frisket* f = unpack_a_frisket(p.block);
    DisposeHandle(p.block);
    if (!f) return false;
    selection_antialiased = p.antialias != 0;
    f->flags |= kRecordedPaths;
    if (p.operation == kOpSubtract) f->flags |= kFrisketInverted;
    if (global_pbs && global_pbs->mapped) {
        xform_frisket(global_pbs, f);
        queue one;
        initqueue(&one);
        insqueue(&one, f);
        fk_bounds_all(&one);
        remqueue(f);
    }
    fk_combine(doc, f, p.operation);
    doc->changed = true;
    GetUndoHost().menu_update();
    return true;
}

bool fk_print_incremental(session_channel* channel, const token_header& h) {
    IncrementalPayload p;
    if (!fk_read_incremental(channel, h, &p, false)) return false;
    bool ok = fk_tagged(p.block) && fk_path_count(p.block) == 1;
    if (ok) {
        char line[128];
        std::snprintf(line, sizeof line,
                      (h.arg & kCreateUndoArgument) ? "incremental_frisket_selection op %d create_undo antialias %d\n"
                                                     : "incremental_frisket_selection op %d antialias %d\n",
                      p.operation, p.antialias);
        script_output(line);
        ok = fk_print_paths(p.block, 8, 1);
    }
    DisposeHandle(p.block);
    return ok;
}

bool fk_parse_incremental(session_channel* channel, char** text) {
    short operation = 0, antialias = 1;
    if (!kw_short(text, "op", &operation, 0, kMaxOperation)) return false;
    const bool create_undo = kw_optional(text, "create_undo");
    if (kw_optional(text, "antialias") && !kw_short(text, "", &antialias, 0, 1)) return false;
    if (!assure_eol(text)) return false;
    Handle h = fk_parse_block(1, true);
    if (!h) return false;
    handle_rec_incremental_frisket_selection(h, channel, operation, antialias, create_undo);
    DisposeHandle(h);
    return true;
}

}  // namespace

bool proc_incremental_frisket_selection(short mode, session_channel* channel, token_header* header, char** text,
                                        bool) {
    switch (mode) {
        case kScriptRegister:
            register_keyword("incremental_frisket_selection", proc_incremental_frisket_selection);
            register_token(kTokenIncrementalSelection, proc_incremental_frisket_selection, TOKEN_NEEDS_DOCUMENT);
            return true;
        case kScriptParse: return fk_parse_incremental(channel, text);
        case kScriptPrint: return header && fk_print_incremental(channel, *header);
        case kScriptPlay: return header && fk_play_incremental(channel, *header);
        case kScriptList: {
            if (!header) return false;
            IncrementalPayload p;
            const bool ok = fk_read_incremental(channel, *header, &p, false) && fk_tagged(p.block);
            DisposeHandle(p.block);
            return ok;
        }
        default: return true;
    }
}

// ---- Token 291 ----

namespace {

void put_translation(session_channel* channel, int16_t dx, int16_t dy) {
    fk_put_header(channel, kTokenTranslateSelection, false, kTokenHeaderBytes + 4);
    const int16_t v[2] = {dx, dy};
    fk_put(channel, v, 4, kPayloadShorts);
}

bool read_translation(session_channel* channel, int16_t* v) { return fk_get(channel, v, 4, kPayloadShorts); }

}  // namespace

bool proc_translate_sel(short mode, session_channel* channel, token_header*, char** text, bool) {
    int16_t v[2] = {0, 0};
    switch (mode) {
        case kScriptRegister:
            register_keyword("translate_selection", proc_translate_sel);
            register_token(kTokenTranslateSelection, proc_translate_sel, TOKEN_NEEDS_DOCUMENT);
            return true;
        case kScriptParse:
            if (!kw_short(text, "dx", &v[0], kMinDelta, kMaxDelta) || !kw_short(text, "dy", &v[1], kMinDelta, kMaxDelta) ||
                !assure_eol(text))
                return false;
            put_translation(channel, v[0], v[1]);
            return true;
        case kScriptPrint: {
            if (!read_translation(channel, v)) return false;
            char line[64];
            std::snprintf(line, sizeof line, "translate_selection dx %d dy %d\n", v[0], v[1]);
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read_translation(channel, v)) return false;
            sel_trans(canvas::main_buffer, v[0], v[1]);
            return true;
        case kScriptList: {
            const int at = get_session_offset(channel);
            add_sl_short(kLabelDx, at, kMinDelta, kMaxDelta);
            add_sl_short(kLabelDy, at + 2, kMinDelta, kMaxDelta);
            return read_translation(channel, v);
        }
        default: return true;
    }
}

void install_frisket_recording() {
    FrisketPickHost h = GetFrisketPickHost();
    h.rec_translate_selection = [](int16_t dx, int16_t dy) { put_translation(nullptr, dx, dy); };
    h.rec_frisket_selection = rec_frisket_selection;
    SetFrisketPickHost(h);

    FrisketDoor paths;
    paths.flags = [](frisket* f) { return f->flags; };
    paths.point_count = [](frisket* f) { return f->points.empty() ? -1 : static_cast<int>(f->points.size()) - 1; };
    paths.points = [](frisket* f) { return reinterpret_cast<int*>(f->points.data()); };
    paths.subpaths = [](frisket* f) { return &f->sub_paths; };
    SetFrisketDoor(paths);
    install_path_palette_doors();
}
