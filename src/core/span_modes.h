#pragma once
// The eighteen compositing modes as compile-time policies, and the loop templates that walk a
// span with the weight of each pixel. The mode is chosen once per call (a table of template
// instances), never inside the pixel loop.
#include "core/color_math.h"
#include "core/random.h"
#include "span_arith.h"

#include <cstdint>
#include <utility>

namespace tessary_detail {

inline int clamp8(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Applies mode M to destination d with source s at weight w.
template <int M>
inline void apply_mode(uint32_t& d, uint32_t s, int w) {
    if constexpr (M == 0) {
        d = mix_word(d, s, w);
    } else if constexpr (M == 1) {
        const uint32_t p = rgb_to_hsv_word(s), q = rgb_to_hsv_word(d);
        d = mix_word(d, hsv_word_to_rgb((p & 0xFFFF0000u) | (q & 0x0000FFFFu)), w);
    } else if constexpr (M == 2) {
        d = mix_word(d, ~d, w);
    } else if constexpr (M == 3) {
        if (luminance(s) > luminance(d))
            d = mix_word(d, s, w);
    } else if constexpr (M == 4) {
        const uint32_t p = rgb_to_hsv_word(s), q = rgb_to_hsv_word(d);
        d = mix_word(d, hsv_word_to_rgb((q & 0x00FFFFFFu) | ((p << 16) & 0xFF000000u)), w);
    } else if constexpr (M == 5) {
        eng_rnd();
        const int r = int((uint32_t(eng_seed) >> 12) & 0xFFFFu);
        if (r <= w)
            d = s;
    } else if constexpr (M == 6) {
        d = mix_word(d, per_channel(d, s, s, [](int x, int y) { return (x * y) >> 8; }), w);
    } else if constexpr (M == 7) {
        d = mix_word(d, per_channel(d, s, s, [](int x, int y) { return 255 - ((255 - x) * (255 - y)) / 255; }),
                     w);
    } else if constexpr (M == 8) {
        d = mix_word(d, per_channel(d, s, s, [](int x, int y) {
                         return x < 128 ? (2 * x * y) / 255 : 255 - ((511 - 2 * x) * (255 - y)) / 255;
                     }),
                     w);
    } else if constexpr (M == 9) {
        d = mix_word(d, per_channel(d, s, s, [](int x, int y) {
                         return y < 128 ? x - ((128 - y) * x) / 510 : x + ((y - 128) * (255 - x)) / 510;
                     }),
                     w);
    } else if constexpr (M == 10) {
        d = mix_word(d, per_channel(d, s, s, [](int x, int y) {
                         return y < 128 ? (2 * y * x) / 255 : 255 - ((511 - 2 * y) * (255 - x)) / 255;
                     }),
                     w);
    } else if constexpr (M == 11) {
        d = mix_word(d, per_channel(d, s, s, [](int x, int y) { return x < y ? x : y; }), w);
    } else if constexpr (M == 12) {
        d = mix_word(d, per_channel(d, s, s, [](int x, int y) { return x > y ? x : y; }), w);
    } else if constexpr (M == 13) {
        // No mix: the source is scaled by the weight and the distance taken.
        d = per_channel(d, s, d, [w](int x, int y) {
            const int64_t scaled = (int64_t(y) * w + 32768) >> 16;
            const int64_t diff = scaled > x ? scaled - x : x - scaled;
            return int(diff > 255 ? 255 : diff);
        });
    } else if constexpr (M >= 14 && M <= 17) {
        const uint32_t sw = rgb2hsb(s), dw = rgb2hsb(d);
        uint32_t word;
        if constexpr (M == 14) {
            word = (dw & 0x00FFFFFFu) | (sw & 0xFF000000u);
        } else if constexpr (M == 15) {
            if ((sw & 0x00FF0000u) == 0)
                return;
            word = (dw & 0xFF00FFFFu) | (sw & 0x00FF0000u);
        } else if constexpr (M == 16) {
            word = (dw & 0x0000FFFFu) | (sw & 0xFFFF0000u);
        } else {
            word = (dw & 0xFFFF00FFu) | (sw & 0x0000FF00u);
        }
        d = mix_word(d, hsb2rgb(word), w);
    }
}

// Sources: a span of pixels or one flat colour.
struct SpanSource {
    const uint32_t* p;
    uint32_t operator()(int i) const { return p[i]; }
};
struct FlatSource {
    uint32_t c;
    uint32_t operator()(int) const { return c; }
};

// Coverage kinds, each giving the weight of pixel i.
struct ArrayCoverage {
    const int* c;
    int weight(int i, int opacity) const { return weight_signed(c[i], opacity); }
};
struct MaskCoverage {
    const unsigned char* m;
    int weight(int i, int opacity) const { return weight_unsigned(uint32_t(m[i]) * 257u, opacity); }
};
struct InverseMaskCoverage {
    const unsigned char* m;
    int weight(int i, int opacity) const { return weight_unsigned(uint32_t(255 - m[i]) * 257u, opacity); }
};
struct AlphaCoverage {
    const uint32_t* p;
    int weight(int i, int opacity) const { return weight_unsigned((255u - (p[i] >> 24)) * 257u, opacity); }
};
struct ConstantWeight {
    int weight(int, int opacity) const { return opacity; }
};

// The mode table applied along a span. Dissolve draws for every pixel, weight 0 included;
// every other mode leaves a pixel of weight 0 as it is, so those are skipped.
template <int M, class Src, class Cov>
void general_span(int opacity, uint32_t* dst, Src src, Cov cov, int count) {
    for (int i = 0; i < count; ++i) {
        const int w = cov.weight(i, opacity);
        if constexpr (M != 5) {
            if (w == 0)
                continue;
        }
        apply_mode<M>(dst[i], src(i), w);
    }
}

template <class Src, class Cov>
using GeneralSpanFn = void (*)(int, uint32_t*, Src, Cov, int);

template <class Src, class Cov, std::size_t... M>
constexpr auto make_mode_table(std::index_sequence<M...>) {
    struct Table {
        GeneralSpanFn<Src, Cov> fn[sizeof...(M)];
    };
    return Table{{&general_span<int(M), Src, Cov>...}};
}

inline constexpr int kModeCount = 18;

// Runs the general mode table; modes outside 0 ... 17 do nothing.
template <class Src, class Cov>
inline void run_mode(int mode, int opacity, uint32_t* dst, Src src, Cov cov, int count) {
    static constexpr auto table = make_mode_table<Src, Cov>(std::make_index_sequence<kModeCount>{});
    if (mode < 0 || mode >= kModeCount)
        return;
    table.fn[mode](opacity, dst, src, cov, count);
}

} // namespace tessary_detail
