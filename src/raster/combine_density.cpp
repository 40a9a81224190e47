// Subtractive combine methods that mix in optical density through the host's absorption and
// density tables: dye adds the two densities; gel cover moves the picture below toward the
// source and then adds part of the source's density.
#include "raster/combine.h"
#include "raster/raster_color.h"
#include "raster/rip.h"
#include "raster/tile_manager.h"
#include "combine_kernel.h"

using namespace combine_kernel;

namespace {

constexpr float kByte = 1.0f / 255.0f;

// Float to a table index, truncated toward zero and kept within [0, hi]. The density table is
// only known to reach the sum of the two absorptions involved; rounding must not step past it.
inline int table_index(float v, int hi) {
    if (!(v > 0.0f)) return 0;
    if (v >= static_cast<float>(hi)) return hi;
    return static_cast<int>(v);
}

// 255 - 255 * Ra, truncated toward zero, as the transparency of a density composite.
inline uint32_t top_byte(float ra) {
    const float t = 255.0f - ra * 255.0f;
    if (!(t > 0.0f)) return 0;
    if (t >= 255.0f) return 255;
    return static_cast<uint32_t>(t);
}

// Dye: each channel D[A[d_c] + ((A[s_c] * W) >> 16)]. Unlike the mixing methods every pixel is
// rewritten, so a zero weight still sends the destination through the tables.
template <bool kSkipTransparent, class Weight>
inline void run_dye(uint32_t* __restrict dst, const uint32_t* __restrict src, int count, Weight weight) {
    for (int i = 0; i < count; ++i) {
        const uint32_t s = src[i], d = dst[i];
        if (kSkipTransparent && (s >> 24) == 255) continue;
        const uint32_t w = weight(s >> 24, d >> 24);
        dst[i] = (d & 0xFF000000u) | RIP_colormix1(d, s, static_cast<unsigned short>(w));
    }
}

// Gel cover: with g the weight on 15 bits, the destination first moves toward the source by
// g squared, then the source's density is added by g times its complement.
template <class Weight>
inline void run_gelcover(uint32_t* __restrict dst, const uint32_t* __restrict src, int count, Weight weight) {
    const short* ab = HostInfoStorage::absorption_table;
    const unsigned char* de = HostInfoStorage::density_table;
    if (!ab || !de) return;  // no tables from the host: nothing can be mixed
    for (int i = 0; i < count; ++i) {
        const uint32_t s = src[i], d = dst[i];
        const uint32_t w = weight(s >> 24, d >> 24);
        if (w == 0) continue;
        if (w == 65535u) {
            dst[i] = (d & 0xFF000000u) | (s & 0x00FFFFFFu);
            continue;
        }
        const int32_t g = static_cast<int32_t>(w >> 1);
        const int32_t q = (g * g) >> 14;
        const int32_t r = (g * static_cast<int32_t>((65535u - w) >> 1)) >> 14;
        auto ch = [&](int sc, int dc) {
            const int x = dc + ((q * (sc - dc)) >> 16);
            return static_cast<int>(de[ab[x] + ((static_cast<int32_t>(ab[sc]) * r) >> 16)]);
        };
        dst[i] = (d & 0xFF000000u) | rgb(ch(red(s), red(d)), ch(green(s), green(d)), ch(blue(s), blue(d)));
    }
}

}  // namespace

#define RIP_DEFINE_DENSITY_PROC(name, mode, Weight, runner)                                                   \
    RIP_HOT void RIP_fc_##name##_##mode(unsigned int* dst, unsigned int* src, short count) {                  \
        runner(dst, src, count, Weight{IRIP::GetFloatCombineOpacity()});                                      \
    }

// Only the plain masked member leaves fully transparent source pixels unwritten.
RIP_DEFINE_DENSITY_PROC(dye, mask_flat, WMaskFlat, run_dye<true>)
RIP_DEFINE_DENSITY_PROC(dye, mask_norm, WMaskNorm, run_dye<false>)
RIP_DEFINE_DENSITY_PROC(dye, mask_inv, WMaskInv, run_dye<false>)
RIP_DEFINE_DENSITY_PROC(dye, invmask_flat, WInvmaskFlat, run_dye<false>)
RIP_DEFINE_DENSITY_PROC(dye, invmask_norm, WInvmaskNorm, run_dye<false>)
RIP_DEFINE_DENSITY_PROC(dye, invmask_inv, WInvmaskInv, run_dye<false>)
RIP_DEFINE_DENSITY_PROC(dye, unmask_flat, WUnmaskFlat, run_dye<false>)
RIP_DEFINE_DENSITY_PROC(dye, unmask_norm, WUnmaskNorm, run_dye<false>)
RIP_DEFINE_DENSITY_PROC(dye, unmask_inv, WUnmaskInv, run_dye<false>)

RIP_DEFINE_DENSITY_PROC(gelcover, mask_flat, WMaskFlat, run_gelcover)
RIP_DEFINE_DENSITY_PROC(gelcover, mask_norm, WMaskNorm, run_gelcover)
RIP_DEFINE_DENSITY_PROC(gelcover, mask_inv, WMaskInv, run_gelcover)
RIP_DEFINE_DENSITY_PROC(gelcover, invmask_flat, WInvmaskFlat, run_gelcover)
RIP_DEFINE_DENSITY_PROC(gelcover, invmask_norm, WInvmaskNorm, run_gelcover)
RIP_DEFINE_DENSITY_PROC(gelcover, invmask_inv, WInvmaskInv, run_gelcover)
RIP_DEFINE_DENSITY_PROC(gelcover, unmask_flat, WUnmaskFlat, run_gelcover)
RIP_DEFINE_DENSITY_PROC(gelcover, unmask_norm, WUnmaskNorm, run_gelcover)
RIP_DEFINE_DENSITY_PROC(gelcover, unmask_inv, WUnmaskInv, run_gelcover)

#undef RIP_DEFINE_DENSITY_PROC

// Premultiplied dye: densities weighted by their alphas add where the two overlap and stand
// alone where one side is missing. Absorptions are fixed-point with 1,024 as the unit.
void RIP_fc_dye_mask_flat_alpha(unsigned int* dst, unsigned int* src, short count) {
    const short* ab = HostInfoStorage::absorption_table;
    const unsigned char* de = HostInfoStorage::density_table;
    if (!ab || !de) return;
    const float o = static_cast<float>(IRIP::GetFloatCombineOpacity()) * 0x1p-16f;
    for (int i = 0; i < count; ++i) {
        const uint32_t s = src[i], d = dst[i];
        const float sa = (1.0f - static_cast<float>(s >> 24) * kByte) * o;
        const float da = 1.0f - static_cast<float>(d >> 24) * kByte;
        const float ra = (da + sa) - da * sa;
        if (ra == 0.0f) {
            dst[i] = 0xFF000000u | de[0] * 0x010101u;
            continue;
        }
        const float both = da * sa, scale = 1024.0f / ra;
        auto ch = [&](int sc, int dc) {
            const float pd = static_cast<float>(ab[dc]) * (da / 1024.0f);
            const float ps = static_cast<float>(ab[sc]) * (sa / 1024.0f);
            const float v = ((((pd + ps) * both) + pd * (1.0f - sa)) + ps * (1.0f - da)) * scale;
            return static_cast<int>(de[table_index(v, ab[dc] + ab[sc])]);
        };
        dst[i] = top_byte(ra) << 24 | rgb(ch(red(s), red(d)), ch(green(s), green(d)), ch(blue(s), blue(d)));
    }
}

// Premultiplied gel cover: the source laid over the destination with alpha w squared, then
// the source's density added with the share w - w squared.
void RIP_fc_gelcover_mask_flat_alpha(unsigned int* dst, unsigned int* src, short count) {
    const short* ab = HostInfoStorage::absorption_table;
    const unsigned char* de = HostInfoStorage::density_table;
    if (!ab || !de) return;
    const float o = static_cast<float>(IRIP::GetFloatCombineOpacity()) * 0x1p-16f;
    for (int i = 0; i < count; ++i) {
        const uint32_t s = src[i], d = dst[i];
        const float w = o * (1.0f - static_cast<float>(s >> 24) * kByte);
        const float w2 = w * w, u = w - w2;
        const float da = 1.0f - static_cast<float>(d >> 24) * kByte;
        const float h = (da + w2) - da * w2;
        const float ra = (u - u * h) + h;
        if (h == 0.0f || ra == 0.0f) {
            dst[i] = 0xFF000000u | de[0] * 0x010101u;
            continue;
        }
        const float lay = 255.0f / h, both = u * h, scale = 1024.0f / ra;
        auto ch = [&](int sc, int dc) {
            const float xv = ((static_cast<float>(sc) * w2) + (static_cast<float>(dc) * da) * (1.0f - w2)) * kByte * lay;
            const int x = table_index(xv, 255);
            const float px = (static_cast<float>(ab[x]) / 1024.0f) * h;
            const float ps = static_cast<float>(ab[sc]) * (u / 1024.0f);
            const float v = ((((px + ps) * both) + px * (1.0f - u)) + ps * (1.0f - h)) * scale;
            return static_cast<int>(de[table_index(v, ab[x] + ab[sc])]);
        };
        dst[i] = top_byte(ra) << 24 | rgb(ch(red(s), red(d)), ch(green(s), green(d)), ch(blue(s), blue(d)));
    }
}
