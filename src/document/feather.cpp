#include "document/feather.h"

#include <algorithm>
#include <string>

#include "document/channels.h"
#include "document/document_host.h"
#include "document/frisket_render.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/picture_bounds.h"
#include "host/memory.h"
#include "raster/picture_database.h"

namespace {

constexpr short kNoMemoryAlert = 11;
constexpr short kTitleList = 101, kTitleIndex = 1;
constexpr int kBusyCursor = 4, kNormalCursor = -1;
constexpr int kBufferSlack = 16;
constexpr int kMaskByte = 3;

uint8_t* feather_table = nullptr;

// How one feathering reads and writes its lines.
struct line_access {
    IPictureDatabase* db;
    bool packed;  // an 8-bit mask database: values go to and from the top byte
    void get_row(int y, int x, int n, uint32_t* buf) const {
        if (packed)
            db->pb_get_mask(static_cast<short>(y), static_cast<short>(x), static_cast<short>(n), buf, kMaskByte, false);
        else
            db->pb_get(static_cast<short>(y), static_cast<short>(x), static_cast<short>(n), buf);
    }
    void put_row(int y, int x, int n, uint32_t* buf) const {
        if (packed)
            db->pb_put_mask(static_cast<short>(y), static_cast<short>(x), static_cast<short>(n), buf, kMaskByte, false);
        else
            db->pb_put(static_cast<short>(y), static_cast<short>(x), static_cast<short>(n), buf);
    }
    void get_column(int y, int x, int n, uint32_t* buf) const {
        if (packed)
            db->pb_get_mask_column(static_cast<short>(y), static_cast<short>(x), static_cast<short>(n), buf, kMaskByte);
        else
            db->pb_get_column(static_cast<short>(y), static_cast<short>(x), static_cast<short>(n), buf);
    }
    void put_column(int y, int x, int n, uint32_t* buf) const {
        if (packed)
            db->pb_put_mask_column(static_cast<short>(y), static_cast<short>(x), static_cast<short>(n), buf, kMaskByte);
        else
            db->pb_put_column(static_cast<short>(y), static_cast<short>(x), static_cast<short>(n), buf);
    }
};

struct feather_job {
    line_access io;
    int width, height;  // of the picture
    int r, w;
    uint32_t* rd;
    uint32_t* wr;
    long done = 0, total = 0;
};

Rect outset(const Rect& a, int by) {
    return Rect{static_cast<int16_t>(a.top - by), static_cast<int16_t>(a.left - by), static_cast<int16_t>(a.bottom + by),
                static_cast<int16_t>(a.right + by)};
}

// One line (a row when `row`, else a column) at `index`, spanning [s0, s1); false on cancel.
bool process_line(feather_job& j, bool row, int index, int s0, int s1) {
    const int extent = row ? j.width : j.height, across = row ? j.height : j.width;
    const int len = s1 - s0;
    const int line = std::clamp(index, 0, across - 1);
    const int in0 = std::max(s0, 0), in1 = std::min(s1, extent);
    if (in1 > in0) {
        uint32_t* at = j.rd + (in0 - s0);
        if (row)
            j.io.get_row(line, in0, in1 - in0, at);
        else
            j.io.get_column(in0, line, in1 - in0, at);
        std::fill(j.rd, at, at[0]);
        std::fill(at + (in1 - in0), j.rd + len, at[in1 - in0 - 1]);
    }
    std::copy(j.rd, j.rd + len, j.wr);
    unsigned sum = 0;
    for (int i = 0; i < j.w && i < len; ++i) sum += j.rd[i] >> 24;
    for (int i = j.r; i < len - j.r; ++i) {
        j.wr[i] = (j.wr[i] & 0x00FFFFFFu) | (static_cast<uint32_t>(feather_table[sum]) << 24);
        sum -= j.rd[i - j.r] >> 24;
        if (i + j.r + 1 < len) sum += j.rd[i + j.r + 1] >> 24;
    }
    if (index >= 0 && index < across && in1 > in0) {
        if (row)
            j.io.put_row(index, in0, in1 - in0, j.wr + (in0 - s0));
        else
            j.io.put_column(in0, index, in1 - in0, j.wr + (in0 - s0));
    }
    const bool cancelled = GetLayerHost().wk_fraction(static_cast<int32_t>(std::min<long>(j.done * 65536 / std::max(j.total, 1L), 65535)));
    ++j.done;
    return !cancelled;
}

// Rows of `rows` spanning the columns of `span`, then columns of `span` spanning the rows of
// `span`... as one stage: rows of `inner` over the columns of `outer`, then columns of `outer`
// over the rows of `outer`.
bool stage(feather_job& j, const Rect& inner, const Rect& outer) {
    for (int y = inner.top; y < inner.bottom; ++y)
        if (!process_line(j, true, y, outer.left, outer.right)) return false;
    for (int x = outer.left; x < outer.right; ++x)
        if (!process_line(j, false, x, outer.top, outer.bottom)) return false;
    return true;
}

Rect clip(const Rect& c, int width, int height) {
    Rect out{std::max<int16_t>(c.top, 0), std::max<int16_t>(c.left, 0), std::min<int16_t>(c.bottom, height),
             std::min<int16_t>(c.right, width)};
    if (out.bottom < out.top) out.bottom = out.top;
    if (out.right < out.left) out.right = out.left;
    return out;
}

void feather(Rect* area, int32_t radius, line_access io, int width, int height) {
    if (!area || !io.db || width <= 0 || height <= 0) return;
    const int R = std::clamp(radius >> 16, 0, kMaxFeatherPixels);
    const bool two = R >= 3;
    const int r = two ? (71 * R) / 100 : R;
    const int w = 2 * r + 1;
    const Rect A = outset(*area, R), B = outset(A, r), C = two ? outset(B, r) : B;
    const int longest = std::max(C.right - C.left, C.bottom - C.top) + kBufferSlack;
    auto* rd = reinterpret_cast<uint32_t*>(NewPtr(static_cast<Size>(longest) * 4));
    auto* wr = reinterpret_cast<uint32_t*>(NewPtr(static_cast<Size>(longest) * 4));
    feather_table = reinterpret_cast<uint8_t*>(NewPtr(256 * w));
    if (!rd || !wr || !feather_table) {
        DisposePtr(reinterpret_cast<Ptr>(rd));
        DisposePtr(reinterpret_cast<Ptr>(wr));
        DisposePtr(reinterpret_cast<Ptr>(feather_table));
        feather_table = nullptr;
        GetDocumentHost().stop_alert(kNoMemoryAlert);
        return;
    }
    const DocumentHost& dh = GetDocumentHost();
    const LayerHost& lh = GetLayerHost();
    dh.set_cursor(kBusyCursor);
    std::string title;
    lh.index_string(kTitleList, kTitleIndex, title);
    lh.wk_start(title);
    for (int v = 0; v < 255; ++v) std::fill_n(feather_table + v * w, w, static_cast<uint8_t>(v));
    std::fill_n(feather_table + 255 * w, w, uint8_t{255});
    feather_job j{io, width, height, r, w, rd, wr};
    j.total = (A.bottom - A.top) + (B.right - B.left) + (two ? (B.bottom - B.top) + (C.right - C.left) : 0);
    if (stage(j, A, B) && two) stage(j, B, C);
    lh.wk_done();
    dh.set_cursor(kNormalCursor);
    DisposePtr(reinterpret_cast<Ptr>(rd));
    DisposePtr(reinterpret_cast<Ptr>(wr));
    DisposePtr(reinterpret_cast<Ptr>(feather_table));
    feather_table = nullptr;
    *area = clip(C, width, height);
}

}  // namespace

void feather_frisket_rendering(Rect* r, int32_t radius, picture* p, bool scratch, bool recompute_bounds) {
    if (!p) return;
    picture_database& db = scratch ? p->fd : p->pd;
    if (!db.valid()) return;
    feather(r, radius, line_access{db.get(), false}, p->width, p->height);
    if (recompute_bounds)
        if (auto* l = dynamic_cast<layer*>(p)) recompute_mask_bounds(l, false);
}

void feather_user_mask(canvas* doc, Rect* r, int32_t radius) {
    if (!doc || !doc->current_mask) return;
    const mask_entry* e = doc->current_mask;
    if (e->type < kMaskEntryChannel || e->type > kMaskEntryLayerMask || !e->mask) return;
    auto* m = static_cast<user_mask*>(e->mask);
    if (!m->db.valid()) return;
    feather(r, radius, line_access{m->db.get(), true}, doc->width, doc->height);
}
