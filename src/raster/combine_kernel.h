#pragma once
// The per-pixel loop shared by the integer combine procedures: the destination's colour bytes
// move toward the blend colour by a 16-bit weight; its top byte stays.
#include <cstdint>

namespace combine_kernel {

inline uint32_t mix_keep_top(uint32_t d, int br, int bg, int bb, int g) {
    const int dr = (d >> 16) & 0xFF, dg = (d >> 8) & 0xFF, db = d & 0xFF;
    const int r = dr + (((br - dr) * g + 16383) >> 15);
    const int gg = dg + (((bg - dg) * g + 16383) >> 15);
    const int b = db + (((bb - db) * g + 16383) >> 15);
    return (d & 0xFF000000u) | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(gg) << 8 |
           static_cast<uint32_t>(b);
}

// Blend colour = source colour; `weight(t_s, t_d)` gives W from the two top bytes.
template <class Weight>
inline void run(uint32_t* __restrict dst, const uint32_t* __restrict src, int count, Weight weight) {
    for (int i = 0; i < count; ++i) {
        const uint32_t s = src[i], d = dst[i];
        const int g = static_cast<int>(weight(s >> 24, d >> 24) >> 1);
        dst[i] = mix_keep_top(d, (s >> 16) & 0xFF, (s >> 8) & 0xFF, s & 0xFF, g);
    }
}

}  // namespace combine_kernel
