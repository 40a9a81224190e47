#include "document/frisket_icon.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fixed_point.h"
#include "core/queue.h"
#include "document/frisket.h"
#include "document/frisket_pack.h"
#include "host/memory.h"
#include "platform/image_buffer.h"
#include "platform/pixel_buffer.h"

namespace {

constexpr int32_t kEmptyLow = 0x7FFFFFFF, kEmptyHigh = -0x7FFFFFFF;
constexpr int32_t kIconFixed = 0x800000;  // 128.0
constexpr int kIconHeader = 8;
constexpr int kRecordHead = 12;
constexpr int kIconNesting = 256;
constexpr uint32_t kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u;

// A bounded view of a packed block (host order words).
struct IconBlock {
    const unsigned char* b;
    unsigned long size;
    bool fits(long at, long bytes) const {
        return at >= 0 && bytes >= 0 && static_cast<unsigned long>(at) <= size &&
               static_cast<unsigned long>(bytes) <= size - static_cast<unsigned long>(at);
    }
    int32_t word(long at) const {
        return static_cast<int32_t>(uint32_t{b[at]} | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) |
                                    (uint32_t{b[at + 3]} << 24));
    }
};

void fi_set_word(unsigned char* p, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    p[0] = static_cast<unsigned char>(u), p[1] = static_cast<unsigned char>(u >> 8);
    p[2] = static_cast<unsigned char>(u >> 16), p[3] = static_cast<unsigned char>(u >> 24);
}

void fi_grow(int32_t* bounds, int32_t x, int32_t y) {
    bounds[0] = std::min(bounds[0], x), bounds[1] = std::min(bounds[1], y);
    bounds[2] = std::max(bounds[2], x), bounds[3] = std::max(bounds[3], y);
}

// The record's stored points (count, data offset) when they lie inside the block.
bool fi_points(const IconBlock& k, long at, long* count, long* data) {
    if (!k.fits(at, kRecordHead)) return false;
    *count = k.word(at);
    *data = k.word(at + 4);
    return *count >= 0 && k.fits(*data, *count * 8);
}

// The record's sub-record offsets (none when the table does not fit).
std::vector<long> fi_subs(const IconBlock& k, long at) {
    std::vector<long> out;
    if (!k.fits(at, kRecordHead)) return out;
    const long n = k.word(at + 8) & 0xFFFF;
    if (!k.fits(at + kRecordHead, 4 * n)) return out;
    for (long i = 0; i < n; ++i) out.push_back(k.word(at + kRecordHead + 4 * i));
    return out;
}

void fi_bounds(const IconBlock& k, long at, int32_t* bounds, int depth) {
    long count = 0, data = 0;
    if (depth > kIconNesting || !fi_points(k, at, &count, &data)) return;
    if (count > 0) {
        for (long i = 0; i < count; ++i) fi_grow(bounds, k.word(data + 8 * i), k.word(data + 8 * i + 4));
    } else if (frisket* f = unpack_frisket(k.b, k.size, static_cast<int>(at), nullptr, false)) {
        if (f->bounds[0] <= f->bounds[2] && f->bounds[1] <= f->bounds[3]) {
            fi_grow(bounds, f->bounds[0], f->bounds[1]);
            fi_grow(bounds, f->bounds[2], f->bounds[3]);
        }
        freefrisket(f);
    }
    for (long s : fi_subs(k, at)) fi_bounds(k, s, bounds, depth + 1);
}

int fi_ints(const IconBlock& k, long at, int32_t* xs, int32_t y, int room, int depth) {
    long count = 0, data = 0;
    if (depth > kIconNesting || room <= 0 || !fi_points(k, at, &count, &data)) return 0;
    int n = 0;
    for (long i = 0; i + 1 < count && n < room; ++i) {
        int64_t xh = k.word(data + 8 * i), yh = k.word(data + 8 * i + 4);
        int64_t xl = k.word(data + 8 * i + 8), yl = k.word(data + 8 * i + 12);
        if (yl > yh || (yl == yh && xl > xh)) std::swap(xh, xl), std::swap(yh, yl);
        if (!(yl < y && y <= yh)) continue;
        const double fraction = std::trunc(double(y - yh) / double(yl - yh) * 65536.0);
        xs[n++] = static_cast<int32_t>(xh + static_cast<int64_t>(std::trunc(double(xl - xh) / 65536.0 * fraction)));
    }
    for (long s : fi_subs(k, at)) n += fi_ints(k, s, xs + n, y, room - n, depth + 1);
    return n;
}

void fi_scale(unsigned char* block, const IconBlock& k, long at, int32_t scale, int32_t left, int32_t top, int32_t x0,
              int32_t y0, int depth) {
    long count = 0, data = 0;
    if (depth > kIconNesting || !fi_points(k, at, &count, &data)) return;
    auto moved = [scale](int32_t v, int32_t origin, int32_t to) {
        return static_cast<int32_t>(to + static_cast<int64_t>(std::trunc(double(v - origin) * scale / 65536.0)));
    };
    for (long i = 0; i < count; ++i) {
        fi_set_word(block + data + 8 * i, moved(k.word(data + 8 * i), left, x0));
        fi_set_word(block + data + 8 * i + 4, moved(k.word(data + 8 * i + 4), top, y0));
    }
    for (long s : fi_subs(k, at)) fi_scale(block, k, s, scale, left, top, x0, y0, depth + 1);
}

std::vector<long> fi_records(const IconBlock& k) {
    std::vector<long> out;
    if (!k.fits(0, kIconHeader) || static_cast<uint32_t>(k.word(0)) != kPackedFrisketTag) return out;
    const long n = static_cast<int16_t>(k.word(4) & 0xFFFF);
    if (n <= 0 || !k.fits(kIconHeader, 4 * n)) return out;
    for (long i = 0; i < n; ++i) out.push_back(k.word(kIconHeader + 4 * i));
    return out;
}

}  // namespace

void empty_frisket_bounds(int32_t* bounds) {
    bounds[0] = bounds[1] = kEmptyLow;
    bounds[2] = bounds[3] = kEmptyHigh;
}

void packed_frisket_bounds(const unsigned char* block, unsigned long size, int offset, int32_t* bounds) {
    if (block) fi_bounds(IconBlock{block, size}, offset, bounds, 0);
}

void frisket_handle_bounds(const unsigned char* block, unsigned long length, int32_t* bounds) {
    empty_frisket_bounds(bounds);
    if (!block) return;
    const IconBlock k{block, length};
    if (k.fits(0, 4) && static_cast<uint32_t>(k.word(0)) == kPackedFrisketTag) {
        for (long r : fi_records(k)) fi_bounds(k, r, bounds, 0);
        return;
    }
    for (long at = 0; k.fits(at, 8); at += 8) fi_grow(bounds, k.word(at), k.word(at + 4));
}

void frisket_handle_bounds(char** block, int32_t* bounds) {
    if (!block || !*block) return empty_frisket_bounds(bounds);
    frisket_handle_bounds(reinterpret_cast<const unsigned char*>(*block), static_cast<unsigned long>(GetHandleSize(block)),
                          bounds);
}

int packed_frisket_ints(const unsigned char* block, unsigned long size, int offset, int32_t* xs, int32_t y, int room) {
    return block && xs ? fi_ints(IconBlock{block, size}, offset, xs, y, room, 0) : 0;
}

void scale_packed_frisket(unsigned char* block, unsigned long size, int offset, int32_t scale, int32_t left,
                          int32_t top, int32_t x0, int32_t y0) {
    if (block) fi_scale(block, IconBlock{block, size}, offset, scale, left, top, x0, y0, 0);
}

bool fixed_gtr(const int32_t* a, const int32_t* b) { return *a > *b; }

namespace {

// The block again with every path's points stored (paths kept as control points get theirs).
Handle fi_normalised(char** block) {
    queue paths;
    initqueue(&paths);
    unpack_frisket_queue(&paths, block, false, nullptr);
    Handle h = pack_frisket_queue(&paths, 0, false);
    free_frisket_queue(&paths);
    return h;
}

void fi_fill_rows(const IconBlock& k, const std::vector<long>& records, Vimbo::Tessary::Utility::ImageBuffer& image) {
    Vimbo::Tessary::Utility::PixelBuffer pixels = image.accessPixels();
    int32_t xs[kMaxIconCrossings];
    for (int row = 0; row < kFrisketIconSide; ++row) {
        const int32_t y = row * 65536;
        int n = 0;
        for (long r : records) n += fi_ints(k, r, xs + n, y, kMaxIconCrossings - n, 0);
        if (n % 2) --n;
        std::sort(xs, xs + n);
        for (int i = 0; i + 1 < n; i += 2) {
            const int32_t xa = (xs[i] + 0x8000) >> 16, xb = (xs[i + 1] + 0x8000) >> 16;
            if (xb <= xa) continue;
            pixels.drawHLine(static_cast<short>(std::clamp(xa, -1, kFrisketIconSide)),
                             static_cast<short>(std::clamp(xb, -1, kFrisketIconSide)), static_cast<short>(row), kBlack);
        }
    }
}

}  // namespace

int render_frisket_bw(char** block, Vimbo::Tessary::Utility::ImageBuffer& image) {
    image.makeSolidPicture(kFrisketIconSide, kFrisketIconSide, kWhite);
    Handle h = block && *block ? fi_normalised(block) : nullptr;
    if (!h) return 1;
    auto* bytes = reinterpret_cast<unsigned char*>(*h);
    const IconBlock k{bytes, static_cast<unsigned long>(GetHandleSize(h))};
    const std::vector<long> records = fi_records(k);
    int32_t b[4];
    empty_frisket_bounds(b);
    for (long r : records) fi_bounds(k, r, b, 0);
    const double w = double(b[2]) - b[0], h16 = double(b[3]) - b[1];
    if (w > 0 && h16 > 0) {  // an outline without width or height draws nothing
        const auto sx = saturating_round(kIconFixed / w * 65536.0, Rounding::kTowardZero);
        const auto sy = saturating_round(kIconFixed / h16 * 65536.0, Rounding::kTowardZero);
        int32_t scale = sx, x0 = 0, y0 = 0;
        if (sy < sx) {
            scale = sy;
            x0 = saturating_round((kIconFixed - std::trunc(w / 65536.0 * sy)) / 2, Rounding::kTowardZero);
        } else {
            y0 = saturating_round((kIconFixed - std::trunc(h16 / 65536.0 * sx)) / 2, Rounding::kTowardZero);
        }
        for (long r : records) fi_scale(bytes, k, r, scale, b[0], b[1], x0, y0, 0);
        fi_fill_rows(k, records, image);
    }
    DisposeHandle(h);
    return 1;
}
