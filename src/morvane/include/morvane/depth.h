#pragma once
// Impasto depth compositing and relief shading of the wet-paint framework, as the view uses
// them. A depth pixel keeps its coverage in the top byte (255 empty) and a signed paint height
// in the low 24 bits; the empty depth is 0xFF080000 (height 0x080000 is the canvas surface).
#include <cstdint>

namespace Morvane {

inline constexpr uint32_t kEmptyDepth = 0xFF080000u;
inline constexpr int32_t kSurfaceHeight = 0x080000;

// Signed paint height of a depth pixel.
inline int32_t depth_height(uint32_t d) {
    return static_cast<int32_t>(d << 8) >> 8;
}

// Adds the heights of `src` above the surface onto `dst` (n pixels); the coverage becomes the
// denser of the two. `third` and `flags` are accepted for the framework's signature.
void depth_composite_add(uint32_t* dst, const uint32_t* src, const uint32_t* third, int flags, int n);
// Combines a layer's depth into the display depth with the 16.16 strength `amount`, limited to
// where the layer's colour (when given) covers.
void call_depth_combine_proc(uint32_t* dst, const uint32_t* depth, const uint32_t* colour, int32_t amount, int n);

}  // namespace Morvane

// Shading parameters handed to every shade call: 44 bytes, little-endian, in this layout.
struct photvecent {
    float values[6];     // 0.4, 0.6, 0.0, 1.0, 1.0, 1.0: ambient, diffuse, specular, light colour
    int16_t shade[3];    // 4.12 fixed point; rewritten from the light map by each shading pass
    uint8_t pad1[2];
    uint32_t light_color;  // 0x00FFFFFF
    int16_t unit[3];     // 1.0 in 4.12
    uint8_t pad2[2];
};
static_assert(sizeof(photvecent) == 44, "photvecent is a 44-byte record");

// The initial contents of the view's shading record.
photvecent make_default_photvecent();

// The impasto light map: a directional light and the relief settings.
class CEmap {
public:
    int16_t relief_amount = 100;  // percent
    float relief_scale = 1.0f;
    int16_t shade_fields[3] = {0x0666, 0x099A, 0};  // copied into photvecent::shade
    float light_dir[3] = {-0.5f, -0.5f, 0.70710678f};

    // Shades a colour (red, green, blue in 0..4080) with a normal (x, y; 4096 is 1.0).
    uint32_t xrender_shade(const int16_t normal[2], const photvecent* p, const uint16_t colour[3]) const;
};
