// The AVX2 twin of the watercolour render: eight pixels at a time, each lane formed by the same
// operations in the same order as the pixel at a time form (tested against it). Shared headers
// come before the target switch, so only this file's own code is built for AVX2.
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "wc_render.h"
#include "wet/lattice_data.h"

#if defined(__clang__)
// clang takes no target pragma: the functions from here on carry the target instead.
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
#endif

#include "wet_lanes.h"

namespace {

constexpr float kK16 = 0.0156099573f;  // 1023 x 1.5259e-5
constexpr float kOver1023 = 0.000977517106f;

inline VI truncated(VF v) { return __builtin_convertvector(v, VI); }
inline VI limited(VI v) { return sel(v < 0, VI{}, sel(v > 1023, VI{} + 1023, v)); }
inline VI density(const int32_t* dtab, VI index) {
    return reinterpret_cast<VI>(_mm256_i32gather_epi32(reinterpret_cast<const int*>(dtab), reinterpret_cast<__m256i>(index), 4));
}
inline VI field10(VU word, int shift) { return reinterpret_cast<VI>(word >> shift & kMax10); }

}  // namespace

void wc_render_row_avx2(const WCPixelInputs& in, int e, int count, bool dry, const int32_t* dtab) {
    for (int x = e; x < e + count; x += kLanes) {
        const int n = std::min(kLanes, e + count - x);
        const VU D = vload_n<VU>(in.paper + x, n), F = vload_n<VU>(in.fresh_dye + x, n);
        const VF u = vload_n<VF>(in.fresh_water + x, n);
        const VF a = 2.25f * kOver1023 * to_float(vload_n<VU>(in.rest + x, n) >> kHighShift & kMax10);
        const VF m = vmin(splat(1.0f), a);
        const VI d[3] = {field10(D, kHighShift), field10(D, kMiddleShift), field10(D, 0)};
        const VF f[3] = {to_float(F >> kHighShift & kMax10), to_float(F >> kMiddleShift & kMax10), to_float(F & kMax10)};
        const VI wet_fresh = u > 0.0f;
        const VF u1 = vmin(splat(1.0f), u);
        VI out[3];
        if (dry) {
            for (int c = 0; c < 3; ++c) out[c] = density(dtab, d[c] + sel(wet_fresh, truncated(f[c] * u1), VI{}));
        } else {
            const VU P = vload_n<VU>(in.dep_rb + x, n), S = vload_n<VU>(in.sus_rb + x, n);
            const VF dep_g = vload_n<VF>(in.dep_g + x, n), sus_g = vload_n<VF>(in.sus_g + x, n);
            const VI q[3] = {limited(truncated(to_float(P >> 16) * kK16 + 0.5f)), limited(truncated(dep_g * 1023.0f + 0.5f)),
                             limited(truncated(to_float(P & kMax16) * kK16 + 0.5f))};
            const VI s[3] = {limited(truncated(to_float(S >> 16) * kK16 * m + 0.5f)),
                             limited(truncated(sus_g * 1023.0f * m + 0.5f)),
                             limited(truncated(to_float(S & kMax16) * kK16 * m + 0.5f))};
            const VI wet_lattice = a > 0.0f;
            const VF share = vmax(splat(0.0f), u1 - a);
            for (int c = 0; c < 3; ++c) {
                const VI both = truncated(f[c] * share) + s[c];
                const VI fresh_only = truncated(f[c] * u1);
                const VI added = sel(wet_fresh & wet_lattice, both, sel(wet_fresh, fresh_only, sel(wet_lattice, s[c], VI{})));
                out[c] = density(dtab, d[c] + q[c] + added);
            }
        }
        const VI white = (out[0] == 255) & (out[1] == 255) & (out[2] == 255);
        const VU word = reinterpret_cast<VU>(out[0] << 16 | out[1] << 8 | out[2]);
        vstore(in.out + x, sel(white, VU{} + 0xFFFFFFFFu, word), n);
    }
}

#if defined(__clang__)
#pragma clang attribute pop
#endif
