// Tile-to-view transfer: sampling one tile into a view buffer with transfer tables, overlays and
// tracing sources.
#include "raster/view_transfer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/mix_channel.h"
#include "raster/raster_color.h"
#include "raster/rip.h"
#include "raster/tile.h"

namespace {

constexpr uint32_t kOverlayRed = 0xFF0000u;

// RIP_mix_colors, kept inline for the per-pixel loops: each colour channel of c moved toward
// d by w / 65,536 (top byte 0).
inline uint32_t mix(uint32_t c, uint32_t d, unsigned w) { return mix_rgb(c, d, static_cast<int>(w >> 1)); }

inline uint32_t top_byte(uint32_t p) { return p >> 24; }

inline uint32_t half(uint32_t p) { return (p >> 1) & 0x7F7F7F7Fu; }

// The transfer block: red, green, blue and alpha tables one after the other.
struct Tables {
    const unsigned char* red = transfer_table_red;
    const unsigned char* green = transfer_table_red + 256;
    const unsigned char* blue = transfer_table_red + 512;
    const unsigned char* alpha = transfer_table_red + 768;

    uint32_t colour(uint32_t p) const {
        return static_cast<uint32_t>(red[(p >> 16) & 255]) << 16 | static_cast<uint32_t>(green[(p >> 8) & 255]) << 8 |
               blue[p & 255];
    }
};

// The overlays of the top byte T of the picture pixel over the base colour b.
enum class Overlay { none, full, half, full_inverted, half_inverted };

template <Overlay O>
inline uint32_t overlay(uint32_t b, uint32_t t) {
    if constexpr (O == Overlay::none) {
        return b;
    } else if constexpr (O == Overlay::full) {
        if (t == 0) return kOverlayRed;
        if (t == 255) return b;
        return mix(b, kOverlayRed, 257u * (255u - t));
    } else if constexpr (O == Overlay::half) {
        if (t == 0) return mix(b, kOverlayRed, 32768u);
        if (t == 255) return b;
        return mix(b, kOverlayRed, 129u * (255u - t));
    } else if constexpr (O == Overlay::full_inverted) {
        if (t == 0) return b;
        if (t == 255) return kOverlayRed;
        return mix(b, kOverlayRed, 257u * t);
    } else {
        if (t == 0) return b;
        if (t == 255) return mix(b, kOverlayRed, 32768u);
        return mix(b, kOverlayRed, 129u * t);
    }
}

// The common frame: N source tiles (the picture first) read at the same offsets. `rule` gets
// the data blocks and the offset of the pixel and returns the view word.
template <int N, class Rule>
inline void run_frame(ITile* const (&tiles)[5], unsigned* view, short source_row_step, short view_pitch, short step,
                      const Rect* r, Rule rule) {
    if (!view || !r || step < 1) return;
    const int rows = (r->bottom - r->top) / step, cols = (r->right - r->left) / step;
    if (rows <= 0 || cols <= 0) return;
    if (r->top < 0 || r->left < 0 || r->bottom > kTileSide || r->right > kTileSide) return;
    const uint32_t* data[N];
    for (int i = 0; i < N; ++i) {
        if (!tiles[i] || !tiles[i]->data) return;
        data[i] = tiles[i]->data;
    }
    // Every offset read must lie inside the data block, whatever the row step.
    const long long first = static_cast<long long>(r->top) * kTileSide + r->left;
    const long long last_row = first + static_cast<long long>(rows - 1) * source_row_step;
    const long long reach = static_cast<long long>(cols - 1) * step;
    if (std::min(first, last_row) < 0 || std::max(first, last_row) + reach >= kTileValues) return;

    std::ptrdiff_t v = r->left / step + static_cast<std::ptrdiff_t>(r->top / step) * view_pitch;
    std::ptrdiff_t s = static_cast<std::ptrdiff_t>(first);
    for (int y = 0; y < rows; ++y) {
        unsigned* out = view + v;
        std::ptrdiff_t o = s;
        for (int x = 0; x < cols; ++x, o += step) out[x] = rule(data, o);
        s += source_row_step;
        v += view_pitch;
    }
}

#define ARGS t1, t2, t3, t4, t5, view, source_row_step, view_pitch, step, r
#define PARAMS                                                                                                \
    ITile *t1, ITile *t2, ITile *t3, ITile *t4, ITile *t5, unsigned *view, short source_row_step, short view_pitch, \
        short step, Rect *r

template <Overlay O>
void transfer(PARAMS) {
    ITile* const tiles[5] = {t1, t2, t3, t4, t5};
    const Tables tb;
    run_frame<1>(tiles, view, source_row_step, view_pitch, step, r, [tb](const uint32_t* const* d, std::ptrdiff_t o) {
        const uint32_t p = d[0][o];
        return overlay<O>(tb.colour(p), top_byte(p));
    });
}

template <Overlay O>
void plain(PARAMS) {
    ITile* const tiles[5] = {t1, t2, t3, t4, t5};
    run_frame<1>(tiles, view, source_row_step, view_pitch, step, r, [](const uint32_t* const* d, std::ptrdiff_t o) {
        const uint32_t p = d[0][o];
        return overlay<O>(p, top_byte(p));
    });
}

template <Overlay O>
void tracing(PARAMS) {
    ITile* const tiles[5] = {t1, t2, t3, t4, t5};
    run_frame<2>(tiles, view, source_row_step, view_pitch, step, r, [](const uint32_t* const* d, std::ptrdiff_t o) {
        const uint32_t p = d[0][o];
        return overlay<O>(half(p) + half(d[1][o]), top_byte(p));
    });
}

// Half the picture plus the other sources whole; a carry out of a byte is the caller's to avoid.
template <int N>
void tracing_sum(PARAMS) {
    ITile* const tiles[5] = {t1, t2, t3, t4, t5};
    run_frame<N>(tiles, view, source_row_step, view_pitch, step, r, [](const uint32_t* const* d, std::ptrdiff_t o) {
        uint32_t sum = half(d[0][o]);
        for (int i = 1; i < N; ++i) sum += d[i][o];
        return sum;
    });
}

}  // namespace


void tile_to_view_transfer(PARAMS) { transfer<Overlay::none>(ARGS); }
void tile_to_view_transfer_frisket(PARAMS) { transfer<Overlay::full>(ARGS); }
void tile_to_view_transfer_tfrisket(PARAMS) { transfer<Overlay::half>(ARGS); }
void tile_to_view_transfer_frisket_inverted(PARAMS) { transfer<Overlay::full_inverted>(ARGS); }
void tile_to_view_transfer_tfrisket_inverted(PARAMS) { transfer<Overlay::half_inverted>(ARGS); }

void tile_to_view_btransfer_frisket_inverted(PARAMS) {
    ITile* const tiles[5] = {t1, t2, t3, t4, t5};
    const Tables tb;
    run_frame<1>(tiles, view, source_row_step, view_pitch, step, r, [tb](const uint32_t* const* d, std::ptrdiff_t o) {
        const uint32_t p = d[0][o], t = top_byte(p);
        if (t == 0) return tb.colour(p);
        if (t == 255) return p;
        return mix(tb.colour(p), p, 257u * t);
    });
}

void tile_to_view_frisket(PARAMS) { plain<Overlay::full>(ARGS); }
void tile_to_view_tfrisket(PARAMS) { plain<Overlay::half>(ARGS); }
void tile_to_view_frisket_inverted(PARAMS) { plain<Overlay::full_inverted>(ARGS); }
void tile_to_view_tfrisket_inverted(PARAMS) { plain<Overlay::half_inverted>(ARGS); }

void tile_to_view_tracing(PARAMS) { tracing<Overlay::none>(ARGS); }
void tile_to_view_tracing_frisket(PARAMS) { tracing<Overlay::full>(ARGS); }
void tile_to_view_tracing_tfrisket(PARAMS) { tracing<Overlay::half>(ARGS); }
void tile_to_view_tracing_frisket_inverted(PARAMS) { tracing<Overlay::full_inverted>(ARGS); }
void tile_to_view_tracing_tfrisket_inverted(PARAMS) { tracing<Overlay::half_inverted>(ARGS); }

void tile_to_view_tracing3(PARAMS) { tracing_sum<3>(ARGS); }
void tile_to_view_tracing4(PARAMS) { tracing_sum<4>(ARGS); }
void tile_to_view_tracing5(PARAMS) { tracing_sum<5>(ARGS); }

void tile_to_view_mask(PARAMS) {
    ITile* const tiles[5] = {t1, t2, t3, t4, t5};
    run_frame<1>(tiles, view, source_row_step, view_pitch, step, r,
                 [](const uint32_t* const* d, std::ptrdiff_t o) { return top_byte(d[0][o]) * 0x010101u; });
}

void tile_to_view_mask_transfer(PARAMS) {
    ITile* const tiles[5] = {t1, t2, t3, t4, t5};
    const unsigned char* alpha = Tables{}.alpha;
    run_frame<1>(tiles, view, source_row_step, view_pitch, step, r, [alpha](const uint32_t* const* d, std::ptrdiff_t o) {
        return static_cast<uint32_t>(alpha[top_byte(d[0][o])]) * 0x010101u;
    });
}

#undef ARGS
#undef PARAMS

ViewTransferProc IRIP::get_view_tracing(short sources) {
    switch (sources) {
        case 2: return &tile_to_view_tracing;
        case 3: return &tile_to_view_tracing3;
        case 4: return &tile_to_view_tracing4;
        case 5: return &tile_to_view_tracing5;
        default: return nullptr;
    }
}
