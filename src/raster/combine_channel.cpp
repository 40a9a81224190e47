// Combine methods whose blend colour comes channel by channel from the two colours alone:
// multiply, screen, darken, lighten, reverse-out, and difference, which does not mix.
#include <algorithm>

#include "raster/combine.h"
#include "raster/raster_color.h"
#include "raster/rip.h"
#include "combine_kernel.h"

using namespace combine_kernel;

namespace {

const auto kMultiply = per_channel([](int s, int d) { return (s * d + 127) / 255; });
const auto kScreen = per_channel([](int s, int d) { return 255 - (255 - s) * (255 - d) / 255; });
const auto kDarken = per_channel([](int s, int d) { return std::min(s, d); });
const auto kLighten = per_channel([](int s, int d) { return std::max(s, d); });

// Reverse-out inverts the picture below; the layer only says where and how strongly.
struct ReverseOut {
    static constexpr bool kBranchFree = true;
    bool operator()(uint32_t, uint32_t d, uint32_t& b) const {
        b = ~d & 0x00FFFFFFu;
        return true;
    }
};

// Reverse-out without the layer's mask: the weight comes from the picture below alone.
template <class Weight>
inline void run_reverse_unmasked(uint32_t* __restrict dst, int count, Weight weight) {
    for (int i = 0; i < count; ++i) {
        const uint32_t d = dst[i];
        const int g = static_cast<int>(weight(0u, d >> 24) >> 1);
        dst[i] = mix_keep_top(d, 255 - red(d), 255 - green(d), 255 - blue(d), g);
    }
}

float alpha_opacity() { return opacity_scale(IRIP::GetFloatCombineOpacity()); }

// Difference: the source is first darkened by the coverage V (0-65,535), then each channel
// becomes the distance to the destination. `coverage(t_s, t_d)` gives V.
template <class Coverage>
inline void run_difference(uint32_t* __restrict dst, const uint32_t* __restrict src, int count, Coverage coverage) {
    for (int i = 0; i < count; ++i) {
        const uint32_t s = src[i], d = dst[i];
        const uint32_t v = coverage(s >> 24, d >> 24);
        auto ch = [v](int sc, int dc) {
            const int e = static_cast<int>((static_cast<uint32_t>(sc) * v + 32767u) / 65535u);
            return e > dc ? e - dc : dc - e;
        };
        dst[i] = (d & 0xFF000000u) | rgb(ch(red(s), red(d)), ch(green(s), green(d)), ch(blue(s), blue(d)));
    }
}

// The two-byte coverage rescaled to the full 16-bit range by 257 squared.
inline uint32_t full_scale(uint32_t a, uint32_t b) { return (66049u * a * b) >> 16; }
inline uint32_t times_opacity(uint32_t k, uint32_t op) { return (k * op + 32767u) / 65535u; }

}  // namespace

RIP_DEFINE_MIX_FAMILY(mul, kMultiply)
RIP_DEFINE_MIX_FAMILY(screen, kScreen)
RIP_DEFINE_MIX_FAMILY(darken, kDarken)
RIP_DEFINE_MIX_FAMILY(lighten, kLighten)
RIP_DEFINE_MIX_PROC(rev, mask_flat, WMaskFlat, ReverseOut{})
RIP_DEFINE_MIX_PROC(rev, mask_norm, WMaskNorm, ReverseOut{})
RIP_DEFINE_MIX_PROC(rev, mask_inv, WMaskInv, ReverseOut{})
RIP_DEFINE_MIX_PROC(rev, invmask_flat, WInvmaskFlat, ReverseOut{})
RIP_DEFINE_MIX_PROC(rev, invmask_norm, WInvmaskNorm, ReverseOut{})
RIP_DEFINE_MIX_PROC(rev, invmask_inv, WInvmaskInv, ReverseOut{})

// Unmasked, the layer has nothing left to say about the inversion: its words are not read, so
// callers may pass any source pointer.
RIP_HOT void RIP_fc_rev_unmask_flat(unsigned int* dst, unsigned int*, short count) {
    run_reverse_unmasked(dst, count, WUnmaskFlat{IRIP::GetFloatCombineOpacity()});
}
RIP_HOT void RIP_fc_rev_unmask_norm(unsigned int* dst, unsigned int*, short count) {
    run_reverse_unmasked(dst, count, WUnmaskNorm{IRIP::GetFloatCombineOpacity()});
}
RIP_HOT void RIP_fc_rev_unmask_inv(unsigned int* dst, unsigned int*, short count) {
    run_reverse_unmasked(dst, count, WUnmaskInv{IRIP::GetFloatCombineOpacity()});
}

void RIP_fc_mul_mask_flat_alpha(unsigned int* dst, unsigned int* src, short count) {
    run_alpha_channels(dst, src, count, alpha_opacity(), [](float sa, float sc, float da, float dc) {
        return sc * dc + sc * (1.0f - da) + dc * (1.0f - sa);
    });
}

void RIP_fc_screen_mask_flat_alpha(unsigned int* dst, unsigned int* src, short count) {
    run_alpha_channels(dst, src, count, alpha_opacity(),
                       [](float, float sc, float, float dc) { return sc + dc - sc * dc; });
}

void RIP_fc_darken_mask_flat_alpha(unsigned int* dst, unsigned int* src, short count) {
    run_alpha_channels(dst, src, count, alpha_opacity(), [](float sa, float sc, float da, float dc) {
        return sa * dc > sc * da ? sc + dc * (1.0f - sa) : sc * (1.0f - da) + dc;
    });
}

void RIP_fc_lighten_mask_flat_alpha(unsigned int* dst, unsigned int* src, short count) {
    run_alpha_channels(dst, src, count, alpha_opacity(), [](float sa, float sc, float da, float dc) {
        return sc * da > sa * dc ? sc + dc * (1.0f - sa) : sc * (1.0f - da) + dc;
    });
}

void RIP_fc_rev_mask_flat_alpha(unsigned int* dst, unsigned int* src, short count) {
    run_alpha_channels(dst, src, count, alpha_opacity(), [](float sa, float sc, float da, float dc) {
        return sc * (1.0f - da) + dc * (1.0f - sa) + sa * (da - dc);
    });
}

void RIP_fc_difference_mask_flat_alpha(unsigned int* dst, unsigned int* src, short count) {
    run_alpha_channels(dst, src, count, alpha_opacity(), [](float sa, float sc, float da, float dc) {
        return sc + dc - 2.0f * std::min(sc * da, dc * sa);
    });
}

RIP_HOT void RIP_fc_difference_mask_flat(unsigned int* dst, unsigned int* src, short count) {
    const uint32_t op = IRIP::GetFloatCombineOpacity();
    run_difference(dst, src, count, [op](uint32_t ts, uint32_t) { return ((65535u - 257u * ts) * op) >> 16; });
}

RIP_HOT void RIP_fc_difference_mask_norm(unsigned int* dst, unsigned int* src, short count) {
    const uint32_t op = IRIP::GetFloatCombineOpacity();
    run_difference(dst, src, count,
                   [op](uint32_t ts, uint32_t td) { return times_opacity(full_scale(255u - ts, td), op); });
}

RIP_HOT void RIP_fc_difference_mask_inv(unsigned int* dst, unsigned int* src, short count) {
    const uint32_t op = IRIP::GetFloatCombineOpacity();
    run_difference(dst, src, count,
                   [op](uint32_t ts, uint32_t td) { return times_opacity(full_scale(255u - ts, 255u - td), op); });
}

RIP_HOT void RIP_fc_difference_invmask_flat(unsigned int* dst, unsigned int* src, short count) {
    const uint32_t op = IRIP::GetFloatCombineOpacity();
    run_difference(dst, src, count, [op](uint32_t ts, uint32_t) { return times_opacity(257u * ts, op); });
}

RIP_HOT void RIP_fc_difference_invmask_norm(unsigned int* dst, unsigned int* src, short count) {
    const uint32_t op = IRIP::GetFloatCombineOpacity();
    run_difference(dst, src, count, [op](uint32_t ts, uint32_t td) { return times_opacity(full_scale(ts, td), op); });
}

RIP_HOT void RIP_fc_difference_invmask_inv(unsigned int* dst, unsigned int* src, short count) {
    const uint32_t op = IRIP::GetFloatCombineOpacity();
    run_difference(dst, src, count,
                   [op](uint32_t ts, uint32_t td) { return times_opacity(full_scale(ts, 255u - td), op); });
}

RIP_HOT void RIP_fc_difference_unmask_flat(unsigned int* dst, unsigned int* src, short count) {
    const uint32_t op = IRIP::GetFloatCombineOpacity();
    run_difference(dst, src, count, [op](uint32_t, uint32_t) { return op; });
}

RIP_HOT void RIP_fc_difference_unmask_norm(unsigned int* dst, unsigned int* src, short count) {
    const uint32_t op = IRIP::GetFloatCombineOpacity();
    run_difference(dst, src, count, [op](uint32_t, uint32_t td) { return (257u * td * op) >> 16; });
}

RIP_HOT void RIP_fc_difference_unmask_inv(unsigned int* dst, unsigned int* src, short count) {
    const uint32_t op = IRIP::GetFloatCombineOpacity();
    run_difference(dst, src, count, [op](uint32_t, uint32_t td) { return times_opacity(65535u - 257u * td, op); });
}
