#include "morvane/impasto.h"

#include <algorithm>
#include <cmath>

#include "core/color_math.h"
#include "morvane/depth.h"

namespace Morvane {

namespace {
thread_local int16_t t_depth_method = kDepthAdd;

void shade_row(const CEmap* emap, uint32_t* colour, const uint32_t* depth, const uint32_t* above, int n,
               bool skip_clear) {
    if (!emap || !colour || !depth || n <= 0) return;
    if (!above) above = depth;
    for (int i = 0; i < n; ++i) {
        const uint32_t t = depth[i] >> 24;
        if (t == 0 || (skip_clear && colour[i] >> 24 == 255)) continue;
        const int32_t h = depth_height(depth[i]);
        const int32_t left = i > 0 ? depth_height(depth[i - 1]) : h;
        int16_t normal[2];
        impasto_normal(emap, h, left, depth_height(above[i]), normal);
        const uint32_t shaded = impasto_shade(emap, normal, colour[i]);
        const uint32_t mixed = t == 255 ? shaded : mix_colors(colour[i], shaded, static_cast<unsigned short>(257 * t));
        colour[i] = (colour[i] & 0xFF000000u) | (mixed & 0x00FFFFFFu);
    }
}
}  // namespace

void depth_combine_setup(int16_t method) {
    if (method >= kDepthIgnore && method <= kDepthReplace) t_depth_method = method;
}
int16_t current_depth_combine() { return t_depth_method; }

void impasto_normal(const CEmap* emap, int32_t height, int32_t left, int32_t up, int16_t out[2]) {
    const float relief = static_cast<float>(emap->relief_amount) * emap->relief_scale / 100.0f;
    const float gx = static_cast<float>(left - height) * relief, gy = static_cast<float>(height - up) * relief;
    const float k = static_cast<float>(127.0 / std::sqrt(1.0 + static_cast<double>(gx) * gx + static_cast<double>(gy) * gy));
    auto clamp = [](float v) {
        const int iv = static_cast<int>(std::trunc(v)) * 16;
        return static_cast<int16_t>(std::clamp(iv, -2047, 2047));
    };
    out[0] = clamp(gx * k);
    out[1] = clamp(gy * k);
}

uint32_t impasto_shade(const CEmap* emap, const int16_t normal[2], uint32_t colour) {
    static const photvecent shading = make_default_photvecent();
    photvecent p = shading;
    for (int i = 0; i < 3; ++i) p.shade[i] = emap->shade_fields[i];
    const uint16_t c[3] = {static_cast<uint16_t>(((colour >> 16) & 255) * 16),
                           static_cast<uint16_t>(((colour >> 8) & 255) * 16), static_cast<uint16_t>((colour & 255) * 16)};
    return emap->xrender_shade(normal, &p, c) & 0x00FFFFFFu;
}

void apply_impasto(const CEmap* emap, uint32_t* colour, const uint32_t* depth, const uint32_t* above, int n) {
    shade_row(emap, colour, depth, above, n, false);
}

void apply_impasto_alpha(const CEmap* emap, uint32_t* colour, const uint32_t* depth, const uint32_t* above, int n,
                         bool skip_clear) {
    shade_row(emap, colour, depth, above, n, skip_clear);
}

}  // namespace Morvane
