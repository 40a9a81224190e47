// Combine methods that decide per pixel whether the source shows: dissolve (a pattern fixed by
// the pixel's position, its density following the weight) and Z-buffer (luminance as depth).
#include <atomic>

#include "raster/combine.h"
#include "raster/raster_color.h"
#include "raster/rip.h"
#include "combine_kernel.h"

using namespace combine_kernel;

namespace {

// The pattern position. Each thread keeps its own, so that spans composited on several threads
// at once do not advance each other's column. A reset of the pattern raises the generation;
// a position set under an older generation then reads as the start (1, 1).
struct DissolvePosition {
    int32_t x = 1, y = 1;
    unsigned generation = 0;
};
std::atomic<unsigned> g_generation{0};
thread_local DissolvePosition t_position;

DissolvePosition& position() {
    DissolvePosition& p = t_position;
    const unsigned now = g_generation.load(std::memory_order_relaxed);
    if (p.generation != now) p = DissolvePosition{1, 1, now};
    return p;
}

// Integer dissolve: where the pixel's pattern value falls below the weight, the source colour
// replaces the destination's at full strength; elsewhere the pixel is not touched.
template <class Weight>
inline void run_dissolve(uint32_t* __restrict dst, const uint32_t* __restrict src, int count, Weight weight) {
    DissolvePosition& p = position();
    uint32_t x = static_cast<uint32_t>(p.x);
    const int32_t y = p.y;
    for (int i = 0; i < count; ++i, ++x) {
        const uint32_t s = src[i], d = dst[i];
        if (dissolve_random(static_cast<int32_t>(x), y) < weight(s >> 24, d >> 24))
            dst[i] = (d & 0xFF000000u) | (s & 0x00FFFFFFu);
    }
    p.x = static_cast<int32_t>(x);
}

// Integer Z-buffer: the source mixes in only where it is brighter than the picture below.
struct Brighter {
    bool operator()(uint32_t s, uint32_t d, uint32_t& b) const {
        b = s;
        return luminance(s) > luminance(d);
    }
};

}  // namespace

void SetDissolvePosition(int x, int y) {
    DissolvePosition& p = position();
    p.x = x;
    p.y = y;
}

void IRIP::ResetDissolveSeed() {
    g_generation.fetch_add(1, std::memory_order_relaxed);
    SetDissolvePosition(1, 1);
}

#define RIP_DEFINE_DISSOLVE_PROC(mode, Weight)                                                    \
    RIP_HOT void RIP_fc_dissolve_##mode(unsigned int* dst, unsigned int* src, short count) {       \
        run_dissolve(dst, src, count, Weight{IRIP::GetFloatCombineOpacity()});                    \
    }
RIP_DEFINE_DISSOLVE_PROC(mask_flat, WMaskFlat)
RIP_DEFINE_DISSOLVE_PROC(mask_norm, WMaskNorm)
RIP_DEFINE_DISSOLVE_PROC(mask_inv, WMaskInv)
RIP_DEFINE_DISSOLVE_PROC(invmask_flat, WInvmaskFlat)
RIP_DEFINE_DISSOLVE_PROC(invmask_norm, WInvmaskNorm)
RIP_DEFINE_DISSOLVE_PROC(invmask_inv, WInvmaskInv)
RIP_DEFINE_DISSOLVE_PROC(unmask_flat, WUnmaskFlat)
RIP_DEFINE_DISSOLVE_PROC(unmask_norm, WUnmaskNorm)
RIP_DEFINE_DISSOLVE_PROC(unmask_inv, WUnmaskInv)
#undef RIP_DEFINE_DISSOLVE_PROC

// Premultiplied dissolve: the chosen pixels (equality passes too) are composited source over,
// the source once more scaled by the opacity.
void RIP_fc_dissolve_mask_flat_alpha(unsigned int* dst, unsigned int* src, short count) {
    const uint32_t op = IRIP::GetFloatCombineOpacity();
    const float o = opacity_scale(op);
    const WMaskFlat threshold{op};
    DissolvePosition& p = position();
    uint32_t x = static_cast<uint32_t>(p.x);
    for (int i = 0; i < count; ++i, ++x) {
        if (dissolve_random(static_cast<int32_t>(x), p.y) > threshold(src[i] >> 24, 0)) continue;
        Premul s = premultiply(src[i]);
        RIP_ApplyOpacity(o, s.a, s.c[0], s.c[1], s.c[2]);
        dst[i] = source_over(s, premultiply(dst[i]));
    }
    p.x = static_cast<int32_t>(x);
}

RIP_DEFINE_MIX_FAMILY(zb, Brighter{})

// Premultiplied Z-buffer: the brighter pixel goes on top, scaled by the opacity whichever it is.
void RIP_fc_zb_mask_flat_alpha(unsigned int* dst, unsigned int* src, short count) {
    const float o = opacity_scale(IRIP::GetFloatCombineOpacity());
    for (int i = 0; i < count; ++i) {
        const bool source_on_top = luminance(src[i]) > luminance(dst[i]);
        Premul top = premultiply(source_on_top ? src[i] : dst[i]);
        const Premul bottom = premultiply(source_on_top ? dst[i] : src[i]);
        RIP_ApplyOpacity(o, top.a, top.c[0], top.c[1], top.c[2]);
        dst[i] = source_over(top, bottom);
    }
}
