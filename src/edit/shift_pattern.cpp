// Shift Pattern. A plain pattern moves its rows in place by following the cycles of the row
// permutation (each row read and written once, three row buffers); a brick pattern shifts
// rows and columns one at a time, moving the ones that wrap by the pattern offset as well.
#include "edit/shift_pattern.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "document/items.h"
#include "document/picture_bounds.h"
#include "document/selection.h"
#include "document/undo.h"
#include "document/undo_host.h"
#include "document/document_host.h"
#include "raster/picture_database.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/script_list.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

namespace {

constexpr int32_t kShiftTokenLength = kTokenHeaderBytes + 4;
constexpr short kLabelShiftDx = 106, kLabelShiftDy = 107;
constexpr short kLargestShift = 32767;
constexpr int kSmallestPatternSide = 2;

int16_t shift_short(int v) { return static_cast<int16_t>(v); }

// The working record of the fast shift: the database, the size and the horizontal rotation.
struct PicDBWrapper {
    IPictureDatabase* db;
    int width, height, shift_x;
    std::vector<unsigned> rotated;
    PicDBWrapper(IPictureDatabase* d, int w, int h, int dx) : db(d), width(w), height(h), shift_x(dx), rotated(static_cast<size_t>(w)) {}
    void read(int y, std::vector<unsigned>& out) const { db->pb_get(shift_short(y), 0, shift_short(width), out.data()); }
    void write_rotated(int y, const std::vector<unsigned>& row) {
        rotated = row;
        rotate_run(rotated, shift_x);
        db->pb_put(shift_short(y), 0, shift_short(width), rotated.data());
    }
};

void shift_row(IPictureDatabase* db, int y, int w, int t, std::vector<unsigned>& buf) {
    buf.resize(static_cast<size_t>(w));
    db->pb_get(shift_short(y), 0, shift_short(w), buf.data());
    rotate_run(buf, t);
    db->pb_put(shift_short(y), 0, shift_short(w), buf.data());
}

void shift_column(IPictureDatabase* db, int x, int h, int t, std::vector<unsigned>& buf) {
    buf.resize(static_cast<size_t>(h));
    db->pb_get_column(0, shift_short(x), shift_short(h), buf.data());
    rotate_run(buf, t);
    db->pb_put_column(0, shift_short(x), shift_short(h), buf.data());
}

void put_shift(session_channel* channel, int16_t dx, int16_t dy) {
    token_header h{kTokenShiftPattern, 0, kShiftTokenLength};
    const int16_t values[2] = {dx, dy};
    if (channel) {
        token_put_inner(channel, reinterpret_cast<const char*>(&h), kTokenHeaderBytes, kPayloadHeader);
        token_put_inner(channel, reinterpret_cast<const char*>(values), 4, kPayloadShorts);
    } else {
        token_put(reinterpret_cast<const char*>(&h), kTokenHeaderBytes, kPayloadHeader);
        token_put(reinterpret_cast<const char*>(values), 4, kPayloadShorts);
    }
}

bool read_shift(session_channel* channel, int16_t values[2]) {
    return session_get_bytes(channel, reinterpret_cast<char*>(values), 4, kPayloadShorts) == kReadOk;
}

}  // namespace

void rotate_run(std::vector<unsigned>& run, int t) {
    const int n = static_cast<int>(run.size());
    if (n == 0) return;
    const int r = t % n;
    const int s = r >= 0 ? n - r : -r;
    if (s % n == 0) return;
    std::rotate(run.begin(), run.begin() + s, run.end());
}

void shiftPatternFast(picture* p, IPictureDatabase* db, int16_t dx_in, int16_t dy_in) {
    int dx = dx_in, dy = dy_in;
    switch (p->pattern_type) {
    case kPatternGrid: break;
    case kPatternRowsOffset: dy = 0; break;
    case kPatternColumnsOffset: dx = 0; break;
    default: dx = dy = 0; break;
    }
    const int w = p->width, h = p->height;
    std::vector<unsigned> first(static_cast<size_t>(w)), second(static_cast<size_t>(w));
    if (dy != 0) {
        PicDBWrapper wrapper(db, w, h, dx);
        const int r = dy % h;
        const int v = r < 0 ? -r : h - r;
        const int cycles = std::gcd(h, v);
        for (int l = 0; l < cycles; ++l) {
            wrapper.read(l, first);
            int c = l;
            for (int k = (l + v) % h; k != l; k = (k + v) % h) {
                wrapper.read(k, second);
                wrapper.write_rotated(c, second);
                c = k;
            }
            wrapper.write_rotated(c, first);
        }
        return;
    }
    if (dx == 0) return;
    for (int y = 0; y < h; ++y) shift_row(db, y, w, dx, first);
}

void shiftPatternCompat(picture* p, IPictureDatabase* db, int16_t dx, int16_t dy) {
    const int w = p->width, h = p->height, o = p->pattern_offset;
    const int16_t type = p->pattern_type;
    std::vector<unsigned> buf(static_cast<size_t>(std::max(w, h)));
    if (type == kPatternColumnsOffset) {
        for (int x = 0; x < w; ++x) {
            int t = dy;
            if (dx > 0 && x >= w - dx) t = dy - o;
            else if (dx < 0 && x < -dx) t = dy + o;
            if (t % h != 0) shift_column(db, x, h, t, buf);
        }
    }
    if (dx != 0 || type == kPatternRowsOffset) {
        for (int y = 0; y < h; ++y) {
            int u = dx;
            if (type == kPatternRowsOffset) {
                if (dy > 0 && y >= h - dy) u = dx - o;
                else if (dy < 0 && y < -dy) u = dx + o;
            }
            u %= w;
            if (u != 0) shift_row(db, y, w, u, buf);
        }
    }
    if (dy != 0 && type != kPatternColumnsOffset)
        for (int x = 0; x < w; ++x) shift_column(db, x, h, dy, buf);
}

void shift_pattern(picture* p, int16_t kind, int16_t dx, int16_t dy) {
    if (!p || p->width < kSmallestPatternSide || p->height < kSmallestPatternSide) return;
    picture_database* handle = p->database_of(kind == kShiftDepthDatabase ? kLayerDD : kLayerPD);
    if (!handle || !handle->valid()) return;
    picture_database held = *handle;  // kept alive for the whole shift
    const int16_t sx = shift_short(dx % (p->width / 2)), sy = shift_short(dy % (p->height / 2));
    if (p->pattern_offset != 0) shiftPatternCompat(p, held.get(), sx, sy);
    else shiftPatternFast(p, held.get(), sx, sy);
}

void rec_shift_pattern(int16_t dx, int16_t dy) { put_shift(nullptr, dx, dy); }

void play_shift_pattern(int16_t dx_in, int16_t dy_in) {
    canvas* doc = canvas::main_buffer;
    if (!doc || doc->width <= 0 || doc->height <= 0) return;
    int dx = dx_in, dy = dy_in;
    while (dx < 0) dx += doc->width;
    while (dy < 0) dy += doc->height;
    while (dx >= doc->width) dx -= doc->width;
    while (dy >= doc->height) dy -= doc->height;
    Rect whole{0, 0, doc->height, doc->width};
    save_for_undo(doc, &whole, kTokenShiftPattern);
    shift_pattern(doc, 0, shift_short(dx), shift_short(dy));
    if (doc->dd.valid()) shift_pattern(doc, kShiftDepthDatabase, shift_short(dx), shift_short(dy));
    done_with_undo();
    GetDocumentHost().inval_back(doc, nullptr, &whole, false, false, nullptr);
    inval_picture_rect(doc, &whole);
    if (!emptyqueue(&doc->friskets)) delete_all_friskets(doc);
    dirty_selection(nullptr);
    Rect& r = selection_bounds(doc);
    r.top = std::max<int16_t>(r.top, 0);
    r.left = std::max<int16_t>(r.left, 0);
    r.bottom = std::min(r.bottom, doc->height);
    r.right = std::min(r.right, doc->width);
    GetUndoHost().fri_reset(true);
    doc->changed = true;
    rec_shift_pattern(shift_short(dx), shift_short(dy));
}

bool proc_shift_pattern(short mode, session_channel* channel, token_header*, char** text, bool) {
    int16_t values[2] = {0, 0};
    switch (mode) {
    case kScriptRegister:
        register_keyword("shift_pattern", proc_shift_pattern);
        register_token(kTokenShiftPattern, proc_shift_pattern, TOKEN_NEEDS_DOCUMENT);
        return true;
    case kScriptParse: {
        // Read wide and then clamped: a 16-bit read would wrap 40000 before the clamp.
        int dx = 0, dy = 0;
        if (!kw_int(text, "dx", &dx, -kLargestShift, kLargestShift) || !kw_int(text, "dy", &dy, -kLargestShift, kLargestShift) ||
            !assure_eol(text))
            return false;
        put_shift(channel, shift_short(dx), shift_short(dy));
        return true;
    }
    case kScriptPrint: {
        if (!read_shift(channel, values)) return false;
        char line[64];
        std::snprintf(line, sizeof line, "shift_pattern dx %d dy %d\n", values[0], values[1]);
        script_output(line);
        return true;
    }
    case kScriptPlay:
        if (!read_shift(channel, values) || !canvas::main_buffer) return false;
        play_shift_pattern(values[0], values[1]);
        return true;
    case kScriptList: {
        const int at = get_session_offset(channel);
        add_sl_short(kLabelShiftDx, at, -kLargestShift, kLargestShift);
        add_sl_short(kLabelShiftDy, at + 2, -kLargestShift, kLargestShift);
        return read_shift(channel, values);
    }
    default: return true;
    }
}

void InstallShiftPatternScriptHandlers() { install_script_handler(ScriptHandlerSlot::proc_shift_pattern, proc_shift_pattern); }
