#include "morvane/depth.h"

#include "morvane/impasto.h"

#include <algorithm>
#include <cmath>

namespace Morvane {

namespace {
inline uint32_t pack(uint32_t coverage, int64_t height) {
    height = std::clamp<int64_t>(height, -0x800000, 0x7FFFFF);
    return coverage << 24 | (static_cast<uint32_t>(static_cast<int32_t>(height)) & 0xFFFFFFu);
}
}  // namespace

void depth_composite_add(uint32_t* dst, const uint32_t* src, const uint32_t*, int, int n) {
    for (int i = 0; i < n; ++i) {
        uint32_t d = dst[i], s = src[i];
        int64_t h = static_cast<int64_t>(depth_height(d)) + depth_height(s) - kSurfaceHeight;
        dst[i] = pack(std::min(d >> 24, s >> 24), h);
    }
}

void call_depth_combine_proc(uint32_t* dst, const uint32_t* depth, const uint32_t* colour, int32_t amount, int n) {
    const int16_t method = current_depth_combine();
    if (method == kDepthIgnore) return;
    for (int i = 0; i < n; ++i) {
        uint32_t d = dst[i], s = depth[i];
        // Where the layer's colour is absent the depth does not show through.
        int64_t weight = colour ? 255 - static_cast<int64_t>(colour[i] >> 24) : 255;
        int64_t height = depth_height(d);
        if (method == kDepthReplace) {
            height += (static_cast<int64_t>(depth_height(s)) - height) * weight / 255;
        } else {
            int64_t rise = static_cast<int64_t>(depth_height(s)) - kSurfaceHeight;
            int64_t add = rise * weight / 255 * amount / (static_cast<int64_t>(15) << 16) * 2;
            height += method == kDepthSubtract ? -add : add;
        }
        dst[i] = pack(std::min(d >> 24, s >> 24), height);
    }
}

}  // namespace Morvane

photvecent make_default_photvecent() {
    photvecent p{};
    const float v[6] = {0.4f, 0.6f, 0.0f, 1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 6; ++i) p.values[i] = v[i];
    p.shade[0] = 0x0666;
    p.shade[1] = 0x099A;
    p.shade[2] = 0;
    p.light_color = 0x00FFFFFF;
    p.unit[0] = p.unit[1] = p.unit[2] = 0x1000;
    return p;
}

uint32_t CEmap::xrender_shade(const int16_t normal[2], const photvecent* p, const uint16_t colour[3]) const {
    // Lambert shading: ambient plus diffuse times the cosine between the normal and the light.
    float nx = normal[0] / 4096.0f, ny = normal[1] / 4096.0f;
    float nz2 = 1.0f - nx * nx - ny * ny;
    float nz = nz2 > 0.0f ? std::sqrt(nz2) : 0.0f;
    float cosine = std::max(0.0f, nx * light_dir[0] + ny * light_dir[1] + nz * light_dir[2]);
    float ambient = p->shade[0] / 4096.0f, diffuse = p->shade[1] / 4096.0f;
    // Flat paint keeps its colour: the light on a flat surface counts as full.
    float flat = light_dir[2];
    float k = (ambient + diffuse * cosine) / (ambient + diffuse * flat);
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        float v = colour[c] / 16.0f * k;
        int iv = static_cast<int>(std::lround(std::clamp(v, 0.0f, 255.0f)));
        out |= static_cast<uint32_t>(iv) << (16 - 8 * c);
    }
    return out;
}
