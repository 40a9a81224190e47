#include "document/pixmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/mix_channel.h"
#include "core/pixel_view.h"
#include "core/word_fill.h"
#include "document/items.h"
#include "document/picture_factory.h"
#include "host/memory.h"
#include "raster/rip.h"

pic quick_pic = nullptr;
uint8_t quick_pic_in_use = 0;
int32_t max_quick_pic = 314984;

namespace {

PixmapServices g_services;

constexpr int kHeaderBytes = 8;

// The header and pixels of a live map, checked against the size of its block so that a bad
// header never sends a loop past the end.
struct Map {
    int height = 0, width = 0;
    char* block = nullptr;
    unsigned* pixels() const { return reinterpret_cast<unsigned*>(block + kHeaderBytes); }
    uint8_t* bytes() const { return reinterpret_cast<uint8_t*>(block + kHeaderBytes); }
};

void read_header(const char* block, int16_t out[4]) { std::memcpy(out, block, 4 * sizeof(int16_t)); }

void write_header(char* block, short rows, short columns) {
    const int16_t h[4] = {0, 0, rows, columns};
    std::memcpy(block, h, sizeof h);
}

bool map_of(char** handle, int bytes_per_value, Map& m) {
    if (!handle || !*handle) return false;
    int16_t h[4];
    read_header(*handle, h);
    const int height = h[2] - h[0], width = h[3] - h[1];
    if (height < 0 || width < 0) return false;
    const long long need = kHeaderBytes + static_cast<long long>(bytes_per_value) * height * width;
    if (GetHandleSize(handle) < need) return false;
    m.height = height;
    m.width = width;
    m.block = *handle;
    return true;
}

bool rect_valid(const Rect* r, const Map& m) {
    return r && r->top >= 0 && r->left >= 0 && r->bottom <= m.height && r->right <= m.width;
}

// A rectangle whose right edge lies left of its left edge would give a negative row length.
bool rect_ordered(const Rect* r) { return r->left <= r->right; }

// Both maps live, both rectangles valid and of one size, and at least one row.
bool blit_ready(char** src, const Rect* r, int src_bytes, char** dst, const Rect* r2, Map& s, Map& d) {
    if (!map_of(src, src_bytes, s) || !map_of(dst, 4, d) || !r || !r2) return false;
    if (!rect_valid(r, s) || !rect_valid(r2, d) || !rect_ordered(r)) return false;
    if (r->bottom - r->top != r2->bottom - r2->top || r->right - r->left != r2->right - r2->left) return false;
    return r->top < r->bottom;
}

bool make_room(long long bytes) { return RIP_instance()->GetTileManager()->memory_prep(static_cast<unsigned long long>(bytes)); }

// A new block of the size: room first, and the engine refills its free memory afterwards.
Handle new_block(long long bytes, bool clear) {
    if (bytes < 0 || bytes > 0x7FFFFFFFLL) return nullptr;
    if (!make_room(bytes)) return nullptr;
    Handle h = clear ? NewHandleClear(static_cast<Size>(bytes)) : NewHandle(static_cast<Size>(bytes));
    resume_mem_with_mainbuf();
    return h;
}

// Blend of source s into destination d with a weight of 0 to 32,767; transparency 0. The small
// pixel maps round a tie up.
inline unsigned blend(unsigned s, unsigned d, int w) { return mix_rgb<MixRounding::HalfUp>(d, s, w); }

inline int clamp_weight(long long w) { return static_cast<int>(std::clamp<long long>(w, 0, 32767)); }

inline int mask_weight(unsigned t) { return static_cast<int>((65535u - 257u * t) / 2u); }

// Runs f(source pixel, destination pixel) over the two rectangles.
template <class F>
void each_pair(const Map& s, const Rect* r, const Map& d, const Rect* r2, F&& f) {
    const int h = r->bottom - r->top, w = r->right - r->left;
    for (int y = 0; y < h; ++y) {
        const unsigned* sp = s.pixels() + static_cast<ptrdiff_t>(r->top + y) * s.width + r->left;
        unsigned* dp = d.pixels() + static_cast<ptrdiff_t>(r2->top + y) * d.width + r2->left;
        for (int x = 0; x < w; ++x) f(sp[x], dp[x]);
    }
}

// Rows of a picture's colour database over its bounds, one call per row.
template <class F>
bool read_bounds(picture* p, int rows, int columns, unsigned* row, F&& f) {
    for (int i = 0; i < rows; ++i) {
        // Positions outside the database take its fill value.
        p->pd->pb_get_extended(static_cast<short>(p->bounds.top + i - p->origin_v),
                               static_cast<short>(p->bounds.left - p->origin_h), static_cast<short>(columns), row);
        f(i, row);
    }
    return true;
}

}  // namespace

void SetPixmapServices(const PixmapServices& services) { g_services = services; }
const PixmapServices& GetPixmapServices() { return g_services; }

int pic_height(pic p) {
    Map m;
    return map_of(p, 1, m) ? m.height : 0;
}
int pic_width(pic p) {
    Map m;
    return map_of(p, 1, m) ? m.width : 0;
}
unsigned* pic_pixels(pic p) { return p && *p ? reinterpret_cast<unsigned*>(*p + kHeaderBytes) : nullptr; }
uint8_t* pic8_values(pic8 p) { return p && *p ? reinterpret_cast<uint8_t*>(*p + kHeaderBytes) : nullptr; }

pic make_new_pic(short rows, short columns) {
    if (rows < 0 || columns < 0) return nullptr;
    Handle h = new_block(kHeaderBytes + 4LL * rows * columns, false);
    if (h) write_header(*h, rows, columns);
    return h;
}

pic8 make_new_pic8(short rows, short columns) {
    if (rows < 0 || columns < 0) return nullptr;
    Handle h = new_block(kHeaderBytes + static_cast<long long>(rows) * columns, true);
    if (h) write_header(*h, rows, columns);
    return h;
}

pic quick_make_new_pic(short rows, short columns) {
    if (quick_pic_in_use || rows < 0 || columns < 0) return nullptr;
    const long long need = kHeaderBytes + 4LL * rows * columns;
    if (need > max_quick_pic) return nullptr;
    if (!quick_pic) {
        for (;;) {
            resume_mem_with_mainbuf();
            Handle h = make_room(max_quick_pic) ? NewHandle(max_quick_pic) : nullptr;
            if (h) {
                quick_pic = h;
                break;
            }
            if (max_quick_pic < 10000) return nullptr;
            max_quick_pic /= 2;
        }
        resume_mem_with_mainbuf();
        if (need > max_quick_pic) return nullptr;
    }
    write_header(*quick_pic, rows, columns);
    quick_pic_in_use = 1;
    return quick_pic;
}

void dispose_quick_pic() { quick_pic_in_use = 0; }

void dispose_pic(pic p) {
    if (!p || p == quick_pic) return;
    DisposeHandle(p);
}

bool load_pic(pic p) { return p && *p; }

int16_t getpicscan(pic_trav_rec* t, unsigned* row) {
    if (!t || !row || !t->next) return 0;
    std::memcpy(row, t->next, static_cast<size_t>(std::max<int16_t>(t->count, 0)) * 4);
    t->next += std::max<int16_t>(t->count, 0);
    return 0;
}

int16_t putpicscan(pic_trav_rec* t, unsigned* row) {
    if (!t || !row || !t->next) return 0;
    std::memcpy(t->next, row, static_cast<size_t>(std::max<int16_t>(t->count, 0)) * 4);
    t->next += std::max<int16_t>(t->count, 0);
    return 0;
}

int16_t nearest_resizepic(bool, int old_rows, int old_columns, int new_rows, int new_columns, ResampleScanProc get,
                          void* get_context, ResampleScanProc put, void* put_context, bool, tile_data_type type,
                          double, double) {
    if (type != tile_data_pixels || !get || !put) return 1;
    if (old_rows < 1 || old_columns < 1 || new_columns < 1 || new_rows < 0) return 1;
    std::vector<unsigned> src, dst;
    try {
        src.resize(static_cast<size_t>(old_columns));
        dst.resize(static_cast<size_t>(new_columns));
    } catch (const std::bad_alloc&) {
        return 1;
    }
    int loaded = -1;
    for (int i = 0; i < new_rows; ++i) {
        const int sr = static_cast<int>(static_cast<long long>(i) * old_rows / new_rows);
        while (loaded < sr) {
            get(get_context, src.data());
            ++loaded;
        }
        for (int j = 0; j < new_columns; ++j)
            dst[static_cast<size_t>(j)] = src[static_cast<size_t>(static_cast<long long>(j) * old_columns / new_columns)];
        if (put(put_context, dst.data()) == 1) return 2;
    }
    return 0;
}

pic resize_pic(pic p, short rows, short columns) {
    Map m;
    if (!map_of(p, 4, m)) return nullptr;
    if (rows == m.height && columns == m.width) return p;
    if (m.height < 1 || m.width < 1) return nullptr;  // nothing to resample from
    pic out = make_new_pic(rows, columns);
    if (!out) return nullptr;
    pic_trav_rec from{m.pixels(), static_cast<int16_t>(m.width)};
    pic_trav_rec to{pic_pixels(out), columns};
    auto get = [](void* c, unsigned* row) -> int16_t { return getpicscan(static_cast<pic_trav_rec*>(c), row); };
    auto put = [](void* c, unsigned* row) -> int16_t { return putpicscan(static_cast<pic_trav_rec*>(c), row); };
    ResizePicProc proc = g_services.resizepic ? g_services.resizepic : &nearest_resizepic;
    if (proc(false, m.height, m.width, rows, columns, get, &from, put, &to, false, tile_data_pixels, 0.0, 0.0) != 0) {
        // A map whose pixels were never written is no result.
        DisposeHandle(out);
        return nullptr;
    }
    return out;
}

pic buffer_to_pic(picture* p) {
    if (!p || !p->pd.valid()) return nullptr;
    const int rows = p->bounds.bottom - p->bounds.top, columns = p->bounds.right - p->bounds.left;
    if (rows < 0 || columns < 0) return nullptr;
    pic out = make_new_pic(static_cast<short>(rows), static_cast<short>(columns));
    if (!out || columns == 0) return out;
    unsigned* px = pic_pixels(out);
    for (int i = 0; i < rows; ++i)
        p->pd->pb_get_extended(static_cast<short>(p->bounds.top + i - p->origin_v),
                               static_cast<short>(p->bounds.left - p->origin_h), static_cast<short>(columns),
                               px + static_cast<ptrdiff_t>(i) * columns);
    return out;
}

pic8 mask_to_pic8(picture* p) {
    if (!p || !p->pd.valid()) return nullptr;
    const int rows = p->bounds.bottom - p->bounds.top, columns = p->bounds.right - p->bounds.left;
    if (rows < 0 || columns < 0) return nullptr;
    pic8 out = make_new_pic8(static_cast<short>(rows), static_cast<short>(columns));
    if (!out || columns == 0) return out;
    auto* row = reinterpret_cast<unsigned*>(NewPtr(static_cast<Size>(columns) * 4));
    if (!row) {
        DisposeHandle(out);
        return nullptr;
    }
    uint8_t* values = pic8_values(out);
    read_bounds(p, rows, columns, row, [&](int i, const unsigned* r) {
        uint8_t* dst = values + static_cast<ptrdiff_t>(i) * columns;
        for (int x = 0; x < columns; ++x) dst[x] = static_cast<uint8_t>(r[x] >> 24);
    });
    DisposePtr(reinterpret_cast<Ptr>(row));
    return out;
}

pic current_pattern_to_pic() { return clone_source ? buffer_to_pic(clone_source) : nullptr; }

void unmasked_pic_to_pic_general(pic src, Rect* r, pic dst, Rect* r2) {
    Map s, d;
    if (!blit_ready(src, r, 4, dst, r2, s, d)) return;
    const int h = r->bottom - r->top, w = r->right - r->left;
    for (int y = 0; y < h; ++y)
        std::memmove(d.pixels() + static_cast<ptrdiff_t>(r2->top + y) * d.width + r2->left,
                     s.pixels() + static_cast<ptrdiff_t>(r->top + y) * s.width + r->left, static_cast<size_t>(w) * 4);
}

void unmasked_pic8_to_pic8_general(pic8 src, Rect* r, pic8 dst, Rect* r2) {
    Map s, d;
    if (!map_of(src, 1, s) || !map_of(dst, 1, d) || !r || !r2 || !rect_valid(r, s) || !rect_valid(r2, d) ||
        !rect_ordered(r))
        return;
    if (r->bottom - r->top != r2->bottom - r2->top || r->right - r->left != r2->right - r2->left) return;
    if (r->top >= r->bottom) return;
    const int h = r->bottom - r->top, w = r->right - r->left;
    for (int y = 0; y < h; ++y)
        std::memmove(d.bytes() + static_cast<ptrdiff_t>(r2->top + y) * d.width + r2->left,
                     s.bytes() + static_cast<ptrdiff_t>(r->top + y) * s.width + r->left, static_cast<size_t>(w));
}

void masked_pic_to_pic_general(pic src, Rect* r, pic dst, Rect* r2) {
    Map s, d;
    if (!blit_ready(src, r, 4, dst, r2, s, d)) return;
    each_pair(s, r, d, r2, [](unsigned sp, unsigned& dp) {
        const unsigned t = sp >> 24;
        if (t == 0)
            dp = sp;
        else if (t != 255)
            dp = blend(sp, dp, mask_weight(t));
    });
}

void ghosted_unmasked_pic_to_pic_general(pic src, Rect* r, pic dst, Rect* r2, int ghost) {
    Map s, d;
    if (!blit_ready(src, r, 4, dst, r2, s, d)) return;
    const int w = clamp_weight(ghost / 2);
    each_pair(s, r, d, r2, [w](unsigned sp, unsigned& dp) { dp = blend(sp, dp, w); });
}

void ghosted_masked_pic_to_pic_general(pic src, Rect* r, pic dst, Rect* r2, int ghost) {
    Map s, d;
    if (!blit_ready(src, r, 4, dst, r2, s, d)) return;
    const long long g = ghost;
    each_pair(s, r, d, r2, [g](unsigned sp, unsigned& dp) {
        const unsigned t = sp >> 24;
        if (t == 255) return;
        dp = blend(sp, dp, clamp_weight(g * mask_weight(t) / 65536));
    });
}

void shadow_to_pic_general(pic8 src, Rect* r, pic dst, Rect* r2, int strength) {
    Map s, d;
    if (!blit_ready(src, r, 1, dst, r2, s, d)) return;
    const long long k_strength = std::clamp<long long>(strength, 0, 65536);
    const int h = r->bottom - r->top, w = r->right - r->left;
    for (int y = 0; y < h; ++y) {
        const uint8_t* sp = s.bytes() + static_cast<ptrdiff_t>(r->top + y) * s.width + r->left;
        unsigned* dp = d.pixels() + static_cast<ptrdiff_t>(r2->top + y) * d.width + r2->left;
        for (int x = 0; x < w; ++x) {
            const unsigned v = sp[x];
            if (v == 255) continue;
            const long long k = (65535 - 257 * static_cast<long long>(v)) / 2;
            const unsigned hh = static_cast<unsigned>(32767 - std::min<long long>(k_strength * k / 65536, 32767));
            unsigned out = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const unsigned c = (dp[x] >> shift) & 255;
                out |= ((c * hh + 16384) / 32768) << shift;
            }
            dp[x] = out;
        }
    }
}

void fill_pic_rect(pic p, Rect* r, unsigned value) {
    Map m;
    if (!map_of(p, 4, m) || !rect_valid(r, m) || r->top >= r->bottom || r->left >= r->right) return;
    for (int y = r->top; y < r->bottom; ++y)
        filllong(m.pixels() + static_cast<ptrdiff_t>(y) * m.width + r->left,
                 static_cast<unsigned long>(r->right - r->left), static_cast<int>(value));
}

void transparent_fill_pic_rect(pic p, Rect* r, unsigned colour, int amount) {
    Map m;
    // The rectangle is checked like every other one, so a caller's mistake cannot write outside.
    if (!map_of(p, 4, m) || !rect_valid(r, m) || r->bottom - r->top < 1) return;
    const long long a = amount;
    for (int y = r->top; y < r->bottom; ++y) {
        unsigned* row = m.pixels() + static_cast<ptrdiff_t>(y) * m.width;
        for (int x = r->left; x < r->right; ++x) {
            unsigned out = row[x] & 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                const long long c = (row[x] >> shift) & 255, k = (colour >> shift) & 255;
                const long long v = c + ((a * k - a * c) >> 16);
                out |= static_cast<unsigned>(v & 255) << shift;
            }
            row[x] = out;
        }
    }
}

namespace {

inline int wrap_offset(int offset, int size) {
    int v = offset % size;
    return v < 0 ? v + size : v;
}

template <class Colour>
void fill_with_pattern(pic dst, short h_offset, short v_offset, const Map& pat, Colour&& colour_at) {
    Map d;
    if (!map_of(dst, 4, d) || pat.height < 1 || pat.width < 1) return;
    int pr = wrap_offset(v_offset, pat.height);
    const int pc0 = wrap_offset(h_offset, pat.width);
    for (int y = 0; y < d.height; ++y) {
        unsigned* row = d.pixels() + static_cast<ptrdiff_t>(y) * d.width;
        int pc = pc0;
        for (int x = 0; x < d.width; ++x) {
            row[x] = (row[x] & 0xFF000000u) | (colour_at(pr, pc) & 0x00FFFFFFu);
            if (++pc == pat.width) pc = 0;
        }
        if (++pr == pat.height) pr = 0;
    }
}

}  // namespace

void fill_pic_with_pic_pattern(pic dst, short h_offset, short v_offset, pic pattern) {
    Map p;
    if (!map_of(pattern, 4, p)) return;
    fill_with_pattern(dst, h_offset, v_offset, p,
                      [&](int r, int c) { return p.pixels()[static_cast<ptrdiff_t>(r) * p.width + c]; });
}

void fill_pic_with_pic8_pattern(pic dst, short h_offset, short v_offset, pic8 pattern) {
    Map p;
    if (!map_of(pattern, 1, p)) return;
    fill_with_pattern(dst, h_offset, v_offset, p, [&](int r, int c) {
        return static_cast<unsigned>(p.bytes()[static_cast<ptrdiff_t>(r) * p.width + c]) * 0x010101u;
    });
}

void get_rect_from_pic(pic p, Rect* r) {
    if (!p || !*p || !r) return;
    int16_t h[4];
    read_header(*p, h);
    *r = Rect{h[0], h[1], h[2], h[3]};
}

void remove_mask_from_pic(pic src, Rect* r, pic dst, Rect* r2) {
    Map s, d;
    // The source rectangle's pixels land at the destination rectangle's top-left corner; both
    // placements are checked against their maps so that no rectangle writes outside.
    if (!map_of(src, 4, s) || !map_of(dst, 4, d) || !r || !r2 || r->top >= r->bottom) return;
    if (!rect_valid(r, s) || !rect_ordered(r)) return;
    const Rect placed{r2->top, r2->left, static_cast<int16_t>(r2->top + (r->bottom - r->top)),
                      static_cast<int16_t>(r2->left + (r->right - r->left))};
    if (!rect_valid(&placed, d) || placed.bottom < placed.top || placed.right < placed.left) return;
    each_pair(s, r, d, &placed, [](unsigned sp, unsigned& dp) {
        if (sp >> 24) dp = 0x00FFFFFFu;
    });
}

void pic_to_CPicture(pic p, CPicture& view) {
    view = CPicture();
    if (!p || !*p) return;
    int16_t h[4];
    read_header(*p, h);
    const int width = h[3] - h[1], height = std::abs(h[2] - h[0]);
    view.baseAddress = *p + kHeaderBytes;
    view.width = width;
    view.height = height;
    view.rowBytes = 4 * width;
    view.depth = 32;
    view.storedDepth = 32;
    view.bytesPerPixel = 4;
    view.topDown = 1;
    view.pixelRowBytes = 4 * width;
    view.rowPadding = 0;
    view.rowStep = 4 * width;
    view.rowSkip = 0;
    view.valid = 1;
    view.ownsBuffer = 0;
}

uint32_t GetBackgroundColor() { return g_services.background_color ? g_services.background_color() : 0x00FFFFFFu; }
