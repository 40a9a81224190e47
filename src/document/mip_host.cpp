// The services the mip-map pyramid needs from pictures: sizes, scrap pictures, the pattern
// tiling settings, the 2 x 2 fetch and bilinear sampler at 16.16 pixel-centre positions, the
// coordinate wrap of tiling pictures and row writes. Only what the pyramid calls is here; reads
// go through the database one pixel at a time, which is plenty for building a pyramid once.
#include "document/mip_host.h"

#include <cstdint>

#include "core/mip.h"
#include "document/items.h"
#include "document/picture_factory.h"
#include "host/door_ledger.h"

namespace {

// Mathematical remainder in [0, m) for m > 0.
inline int64_t mod(int64_t v, int64_t m) {
    int64_t r = v % m;
    return r < 0 ? r + m : r;
}
inline int64_t floordiv(int64_t v, int64_t m) { return (v - mod(v, m)) / m; }

struct Area {
    int64_t left, top, right, bottom, offset;  // same units for all five
};

// Whole-pixel area of a picture (or of a 16.16 rectangle), with its tiling offset in pixels.
Area pixel_area(const picture* p, const FixRect* r, int offset16) {
    if (!r) return Area{0, 0, p->width, p->height, p->pattern_offset};
    return Area{r->left >> 16, r->top >> 16, r->right >> 16, r->bottom >> 16, offset16 >> 16};
}

bool tiles(const picture* p) { return p->is_pattern != 0; }

// Folds a whole-pixel position into the area: clamped for a plain picture, wrapped as the
// picture's tiling mode says for a pattern (each row or column of repeats shifted by the offset).
void fold_pixel(const picture* p, const Area& a, int64_t& col, int64_t& row) {
    const int64_t w = a.right - a.left, h = a.bottom - a.top;
    if (w <= 0 || h <= 0) {
        col = a.left;
        row = a.top;
        return;
    }
    if (!tiles(p)) {
        col = col < a.left ? a.left : col >= a.right ? a.right - 1 : col;
        row = row < a.top ? a.top : row >= a.bottom ? a.bottom - 1 : row;
        return;
    }
    switch (p->pattern_type) {
        case 2: {
            const int64_t n = floordiv(row - a.top, h);
            row = a.top + mod(row - a.top, h);
            col = a.left + mod(col - a.left + n * a.offset, w);
            break;
        }
        case 3: {
            const int64_t n = floordiv(col - a.left, w);
            col = a.left + mod(col - a.left, w);
            row = a.top + mod(row - a.top + n * a.offset, h);
            break;
        }
        default:
            col = a.left + mod(col - a.left, w);
            row = a.top + mod(row - a.top, h);
            break;
    }
    // A type without a wrap rule, or an area reaching past the picture: stay inside it.
    if (col < 0) col = 0;
    if (col >= p->width) col = p->width - 1;
    if (row < 0) row = 0;
    if (row >= p->height) row = p->height - 1;
}

// Block position of a 16.16 pixel-centre point: the upper-left whole pixel and the fractions.
void block_of(const picture* p, const Area& a, int x, int y, int64_t& col, int64_t& row, uint32_t& fx,
              uint32_t& fy) {
    int64_t X = static_cast<int64_t>(x) - 32768, Y = static_cast<int64_t>(y) - 32768;
    if (!tiles(p)) {
        const int64_t xmax = a.right * 65536 - 65537, ymax = a.bottom * 65536 - 65537;
        if (X > xmax) X = xmax;
        if (X < a.left * 65536) X = a.left * 65536;
        if (Y > ymax) Y = ymax;
        if (Y < a.top * 65536) Y = a.top * 65536;
    }
    col = X >> 16;
    row = Y >> 16;
    fx = static_cast<uint32_t>(X & 0xFFFF);
    fy = static_cast<uint32_t>(Y & 0xFFFF);
}

void fetch_four(picture* p, picture_database& db, const Area& a, int64_t col, int64_t row, uint32_t out[4]) {
    const int64_t pos[4][2] = {{col, row}, {col + 1, row}, {col, row + 1}, {col + 1, row + 1}};
    for (int k = 0; k < 4; ++k) {
        int64_t c = pos[k][0], r = pos[k][1];
        fold_pixel(p, a, c, r);
        out[k] = db->GetPixel(static_cast<short>(r), static_cast<short>(c));
    }
}

// Floor interpolation of one 8-bit channel with the half fraction (the lowest bit dropped).
inline int32_t mix8(int32_t a, int32_t b, uint32_t f) {
    const int32_t h = static_cast<int32_t>(f >> 1);
    return a + ((b - a) * h * 2 >> 16);
}

int width_of(picture* p) { return p ? p->width : 0; }
int height_of(picture* p) { return p ? p->height : 0; }

picture* make_scrap(short height, short width, unsigned int fill, bool busy) {
    return make_picture_scrap(height, width, fill, busy);
}
void dispose_scrap(picture* p) { dispose_picture_scrap(p); }

void copy_tiling(picture* from, picture* to) {
    if (!from || !to) return;
    to->is_pattern = from->is_pattern;
    to->pattern_type = from->pattern_type;
    to->pattern_offset = from->pattern_offset;
    to->pattern_values[0] = from->pattern_values[0];
    to->pattern_values[1] = from->pattern_values[1];
}

int tiling_offset(picture* p) { return p ? p->pattern_offset : 0; }

void neighbourhood(picture* p, int layer_type, int x, int y, unsigned* upper, unsigned* lower, unsigned short* fx,
                   unsigned short* fy, FixRect* wrap, int wrap_offset) {
    picture_database* db = p ? p->database_of(layer_type) : nullptr;
    if (!db) return;
    const Area a = pixel_area(p, wrap, wrap_offset);
    int64_t col, row;
    uint32_t fxx, fyy;
    block_of(p, a, x, y, col, row, fxx, fyy);
    *fx = static_cast<unsigned short>(fxx >> 1);
    *fy = static_cast<unsigned short>(fyy >> 1);
    if (!db->valid()) return;
    uint32_t four[4];
    fetch_four(p, *db, a, col, row, four);
    upper[0] = four[0];
    upper[1] = four[1];
    lower[0] = four[2];
    lower[1] = four[3];
}

unsigned int sample_alpha(picture* p, int x, int y) {
    if (!p || !p->pd.valid() || p->width <= 0 || p->height <= 0) return 0;
    const Area a = pixel_area(p, nullptr, 0);
    int64_t col, row;
    uint32_t fx, fy;
    block_of(p, a, x, y, col, row, fx, fy);
    uint32_t q[4];
    fetch_four(p, p->pd, a, col, row, q);
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) {
        const int32_t tl = (q[0] >> s) & 255, tr = (q[1] >> s) & 255, bl = (q[2] >> s) & 255,
                      br = (q[3] >> s) & 255;
        const int32_t l = mix8(tl, bl, fy), r = mix8(tr, br, fy);
        out |= static_cast<uint32_t>(mix8(l, r, fx) & 255) << s;
    }
    return out;
}

void clip_coords(picture* p, int& x, int& y, FixRect* rect, int offset) {
    if (!p) return;
    int64_t left = 0, top = 0, right = static_cast<int64_t>(p->width) * 65536,
            bottom = static_cast<int64_t>(p->height) * 65536, o = static_cast<int64_t>(p->pattern_offset) * 65536;
    if (rect) {
        left = rect->left;
        top = rect->top;
        right = rect->right;
        bottom = rect->bottom;
        o = offset;
    }
    const int64_t w = right - left, h = bottom - top;
    if (w <= 0 || h <= 0) return;
    int64_t X = x, Y = y;
    if (!tiles(p)) {
        X = X < left ? left : X > right - 1 ? right - 1 : X;
        Y = Y < top ? top : Y > bottom - 1 ? bottom - 1 : Y;
    } else if (p->pattern_type == 1) {
        X = left + mod(X - left, w);
        Y = top + mod(Y - top, h);
    } else if (p->pattern_type == 2) {
        const int64_t n = floordiv(Y - top, h);
        Y = top + mod(Y - top, h);
        X = left + mod(X - left + n * o, w);
    } else if (p->pattern_type == 3) {
        const int64_t n = floordiv(X - left, w);
        X = left + mod(X - left, w);
        Y = top + mod(Y - top + n * o, h);
    }
    x = static_cast<int>(X);
    y = static_cast<int>(Y);
}

void put_row(picture* p, short row, short col, short count, unsigned int* pixels) {
    if (!p || !p->pd.valid() || count <= 0) return;
    p->pd->pb_put(row, col, count, pixels);
}

}  // namespace

void install_mip_picture_host() {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("install_mip_picture_host");
    MipPictureHost h{};
    h.width = width_of;
    h.height = height_of;
    h.make_picture_scrap = make_scrap;
    h.dispose_picture_scrap = dispose_scrap;
    h.copy_tiling_settings = copy_tiling;
    h.tiling_offset = tiling_offset;
    // The top byte of every picture here is transparency: the failing default (false) stands.
    h.pb_get_tmap_neighborhood = neighbourhood;
    h.pb_get_tmap_alpha = sample_alpha;
    h.clip_pixel_coords = clip_coords;
    h.pb_put = put_row;
    SetMipPictureHost(h);
}
