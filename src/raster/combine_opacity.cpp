// The normal combine method: the layer's colour mixed into the picture below by a weight made
// of the layer's opacity and the two masking modes.
#include "raster/combine.h"
#include "raster/raster_color.h"
#include "raster/rip.h"
#include "combine_kernel.h"

using namespace combine_kernel;

RIP_HOT void RIP_fc_opacity_mask_flat(unsigned int* dst, unsigned int* src, short count) {
    const uint32_t op = IRIP::GetFloatCombineOpacity();
    // An opaque source pixel mixes at the opacity itself; a transparent one weighs 0 and so
    // leaves the destination as it was.
    run(dst, src, count, [op](uint32_t ts, uint32_t) {
        return ts == 0 ? op : ((65535u - 257u * ts) * op) >> 16;
    });
}

RIP_HOT void RIP_fc_opacity_mask_norm(unsigned int* dst, unsigned int* src, short count) {
    const uint32_t op = IRIP::GetFloatCombineOpacity();
    run(dst, src, count, [op](uint32_t ts, uint32_t td) { return ((255u - ts) * td * op) >> 16; });
}

RIP_HOT void RIP_fc_opacity_mask_inv(unsigned int* dst, unsigned int* src, short count) {
    const uint32_t op = IRIP::GetFloatCombineOpacity();
    run(dst, src, count, [op](uint32_t ts, uint32_t td) { return ((255u - ts) * (255u - td) * op) >> 16; });
}

RIP_HOT void RIP_fc_opacity_invmask_flat(unsigned int* dst, unsigned int* src, short count) {
    const uint32_t op = IRIP::GetFloatCombineOpacity();
    run(dst, src, count, [op](uint32_t ts, uint32_t) { return (257u * ts * op) >> 16; });
}

RIP_HOT void RIP_fc_opacity_invmask_norm(unsigned int* dst, unsigned int* src, short count) {
    const uint32_t op = IRIP::GetFloatCombineOpacity();
    run(dst, src, count, [op](uint32_t ts, uint32_t td) { return (ts * td * op) >> 16; });
}

RIP_HOT void RIP_fc_opacity_invmask_inv(unsigned int* dst, unsigned int* src, short count) {
    const uint32_t op = IRIP::GetFloatCombineOpacity();
    run(dst, src, count, [op](uint32_t ts, uint32_t td) { return (ts * (255u - td) * op) >> 16; });
}

RIP_HOT void RIP_fc_opacity_unmask_flat(unsigned int* dst, unsigned int* src, short count) {
    const uint32_t op = IRIP::GetFloatCombineOpacity();
    run(dst, src, count, [op](uint32_t, uint32_t) { return op; });
}

RIP_HOT void RIP_fc_opacity_unmask_norm(unsigned int* dst, unsigned int* src, short count) {
    const uint32_t op = IRIP::GetFloatCombineOpacity();
    run(dst, src, count, [op](uint32_t, uint32_t td) { return (257u * td * op) >> 16; });
}

RIP_HOT void RIP_fc_opacity_unmask_inv(unsigned int* dst, unsigned int* src, short count) {
    const uint32_t op = IRIP::GetFloatCombineOpacity();
    run(dst, src, count, [op](uint32_t, uint32_t td) { return ((65535u - 257u * td) * op) >> 16; });
}

// Source over, in premultiplied single precision; the destination's transparency is written.
void RIP_fc_opacity_mask_flat_alpha(unsigned int* dst, unsigned int* src, short count) {
    const float o = static_cast<float>(IRIP::GetFloatCombineOpacity()) / 65536.0f;
    for (int i = 0; i < count; ++i) {
        float sa, sr, sg, sb, da, dr, dg, db;
        RIP_premultiply_alpha(src[i], sa, sr, sg, sb);
        RIP_premultiply_alpha(dst[i], da, dr, dg, db);
        RIP_ApplyOpacity(o, sa, sr, sg, sb);
        const float ra = sa + da - sa * da;
        const float keep = 1.0f - sa;
        dst[i] = RIP_unpremultiply_alpha(ra, sr + dr * keep, sg + dg * keep, sb + db * keep);
    }
}

// ---- Max: the normal method at full opacity, without reading the opacity ----

RIP_HOT void RIP_fc_max_mask_flat(unsigned int* dst, unsigned int* src, short count) {
    run(dst, src, count, [](uint32_t ts, uint32_t) { return 65535u - 257u * ts; });
}

RIP_HOT void RIP_fc_max_mask_norm(unsigned int* dst, unsigned int* src, short count) {
    run(dst, src, count, [](uint32_t ts, uint32_t td) { return (255u - ts) * td; });
}

RIP_HOT void RIP_fc_max_mask_inv(unsigned int* dst, unsigned int* src, short count) {
    run(dst, src, count, [](uint32_t ts, uint32_t td) { return (255u - ts) * (255u - td); });
}

RIP_HOT void RIP_fc_max_invmask_flat(unsigned int* dst, unsigned int* src, short count) {
    run(dst, src, count, [](uint32_t ts, uint32_t) { return 257u * ts; });
}

RIP_HOT void RIP_fc_max_invmask_norm(unsigned int* dst, unsigned int* src, short count) {
    run(dst, src, count, [](uint32_t ts, uint32_t td) { return ts * td; });
}

RIP_HOT void RIP_fc_max_invmask_inv(unsigned int* dst, unsigned int* src, short count) {
    run(dst, src, count, [](uint32_t ts, uint32_t td) { return ts * (255u - td); });
}

RIP_HOT void RIP_fc_max_unmask_flat(unsigned int* dst, unsigned int* src, short count) {
    for (int i = 0; i < count; ++i) dst[i] = (dst[i] & 0xFF000000u) | (src[i] & 0x00FFFFFFu);
}

RIP_HOT void RIP_fc_max_unmask_norm(unsigned int* dst, unsigned int* src, short count) {
    run(dst, src, count, [](uint32_t, uint32_t td) { return 257u * td; });
}

RIP_HOT void RIP_fc_max_unmask_inv(unsigned int* dst, unsigned int* src, short count) {
    run(dst, src, count, [](uint32_t, uint32_t td) { return 65535u - 257u * td; });
}

// ---- Mask view: the layer's transparency shown as grey ----

RIP_HOT void RIP_fc_viewmask_flat(unsigned int* dst, unsigned int* src, short count) {
    const uint32_t op = IRIP::GetFloatCombineOpacity();
    const int g = static_cast<int>(op >> 1);
    for (int i = 0; i < count; ++i) {
        const int grey = static_cast<int>(src[i] >> 24);
        dst[i] = mix_keep_top(dst[i], grey, grey, grey, g);
    }
}

RIP_HOT void RIP_fc_max_viewmask_flat(unsigned int* dst, unsigned int* src, short count) {
    for (int i = 0; i < count; ++i) dst[i] = (dst[i] & 0xFF000000u) | ((src[i] >> 24) * 0x010101u);
}

void RIP_fc_zero_opacity(unsigned int*, unsigned int*, short) {}

namespace combine_kernel {

bool use_avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

}  // namespace combine_kernel
