// The contrast methods: hard light (the source decides between multiply and screen), overlay
// (the destination decides) and soft light (a gentler source-driven lift or darkening).
#include <cmath>

#include "raster/combine.h"
#include "raster/raster_color.h"
#include "raster/rip.h"
#include "combine_kernel.h"

using namespace combine_kernel;

namespace {

// The screen half uses 511 - 2x, so that x = 128 gives exactly the other colour.
inline int hard_mix(int decides, int other) {
    return decides >= 128 ? 255 - (511 - 2 * decides) * (255 - other) / 255 : 2 * decides * other / 255;
}

const auto kHardLight = per_channel([](int s, int d) { return hard_mix(s, d); });
const auto kOverlay = per_channel([](int s, int d) { return hard_mix(d, s); });
const auto kSoftLight = per_channel([](int s, int d) {
    return s >= 128 ? d + (s - 128) * (255 - d) / 510 : d - (128 - s) * d / 510;
});

float alpha_opacity() { return opacity_scale(IRIP::GetFloatCombineOpacity()); }

// Premultiplied hard light with `a`/`ac` the side that decides and `b`/`bc` the other side.
inline float hard_mix_alpha(float a, float ac, float b, float bc, float sa, float sc, float da, float dc) {
    if (a > 2.0f * ac) return 2.0f * sc * dc + sc * (1.0f - da) + dc * (1.0f - sa);
    return sc * (1.0f - da) + dc * (1.0f - sa) + sa * da - 2.0f * (a - ac) * (b - bc);
}

}  // namespace

RIP_DEFINE_MIX_FAMILY(hard_light, kHardLight)
RIP_DEFINE_MIX_FAMILY(overlay, kOverlay)
RIP_DEFINE_MIX_FAMILY(soft_light, kSoftLight)

void RIP_fc_hard_light_mask_flat_alpha(unsigned int* dst, unsigned int* src, short count) {
    run_alpha_channels(dst, src, count, alpha_opacity(), [](float sa, float sc, float da, float dc) {
        return hard_mix_alpha(sa, sc, da, dc, sa, sc, da, dc);
    });
}

void RIP_fc_overlay_mask_flat_alpha(unsigned int* dst, unsigned int* src, short count) {
    run_alpha_channels(dst, src, count, alpha_opacity(), [](float sa, float sc, float da, float dc) {
        return hard_mix_alpha(da, dc, sa, sc, sa, sc, da, dc);
    });
}

// A transparent destination (Da = 0, hence Dc = 0) has no colour ratio m; taking m = 0 there
// makes every branch yield the weighted source, as the other methods do.
void RIP_fc_soft_light_mask_flat_alpha(unsigned int* dst, unsigned int* src, short count) {
    run_alpha_channels(dst, src, count, alpha_opacity(), [](float sa, float sc, float da, float dc) {
        const float m = da > 0.0f ? dc / da : 0.0f;
        if (sa > 2.0f * sc) return dc * (sa - (2.0f * sc - sa) * (1.0f - m) + (1.0f - sa)) + sc * (1.0f - da);
        if (da >= 8.0f * dc)
            return dc * (sa - (2.0f * sc - sa) * (1.0f - m) * (3.0f - 8.0f * m) + (1.0f - sa)) + sc * (1.0f - da);
        const double s = sc, sA = sa, d = dc, dA = da;
        return static_cast<float>(s * (1.0 - dA) + sA * d + (2.0 * s - sA) * (std::sqrt(static_cast<double>(m)) * dA - d) +
                                  d * (1.0 - sA));
    });
}
