// Combine methods that work on the colour as a whole: the blend colour is a packed hue form
// built from parts of the source's and the destination's, converted back to red, green, blue.
// Hue, saturation, color and luminosity use hue/saturation/brightness; colorize and
// pseudocolor use hue/saturation/lightness.
#include "raster/combine.h"
#include "raster/raster_color.h"
#include "raster/rip.h"
#include "combine_kernel.h"

using namespace combine_kernel;

namespace {

// `Form` converts to and from the packed form; `Pick` builds the packed blend word from the
// two packed words (bits 0-7 taken from the destination's).
struct BrightnessForm {
    static uint32_t to(uint32_t c) { return RIP_rgb2hsb(c); }
    static uint32_t back(uint32_t p) { return RIP_hsb2rgb(p); }
};
struct LightnessForm {
    static uint32_t to(uint32_t c) { return RIP_rgb2hsv(c); }
    static uint32_t back(uint32_t p) { return RIP_hsv2rgb(p); }
};

struct PickHue {
    static uint32_t pick(uint32_t ps, uint32_t pd) { return (ps & 0xFF000000u) | (pd & 0x00FFFFFFu); }
};
struct PickSaturation {
    static uint32_t pick(uint32_t ps, uint32_t pd) { return (ps & 0x00FF0000u) | (pd & 0xFF00FFFFu); }
};
struct PickHueSaturation {
    static uint32_t pick(uint32_t ps, uint32_t pd) { return (ps & 0xFFFF0000u) | (pd & 0x0000FFFFu); }
};
struct PickBrightness {
    static uint32_t pick(uint32_t ps, uint32_t pd) { return (ps & 0x0000FF00u) | (pd & 0xFFFF00FFu); }
};
// The source's grey level placed on the hue circle.
struct PickLevelAsHue {
    static uint32_t pick(uint32_t ps, uint32_t pd) { return (ps & 0x0000FF00u) << 16 | (pd & 0x00FFFFFFu); }
};

template <class Form, class Pick>
uint32_t blend_word(uint32_t s, uint32_t d) {
    return Form::back(Pick::pick(Form::to(s), Form::to(d)));
}

template <class Form, class Pick>
struct HueBlend {
    bool operator()(uint32_t s, uint32_t d, uint32_t& b) const {
        b = blend_word<Form, Pick>(s, d);
        return true;
    }
};

// Saturation leaves the picture below alone under a grey source pixel (saturation 0).
struct SaturationKeepingGrey {
    bool operator()(uint32_t s, uint32_t d, uint32_t& b) const {
        const uint32_t ps = RIP_rgb2hsb(s);
        if ((ps & 0x00FF0000u) == 0) return false;
        b = RIP_hsb2rgb(PickSaturation::pick(ps, RIP_rgb2hsb(d)));
        return true;
    }
};

// Premultiplied: the blend colour, opaque, weighted by both alphas where the two overlap.
template <class Form, class Pick>
void run_hue_alpha(uint32_t* dst, const uint32_t* src, int count) {
    const float k = 1.0f / 255.0f;
    run_alpha(dst, src, count, opacity_scale(IRIP::GetFloatCombineOpacity()),
              [k](uint32_t sw, uint32_t dw, const Premul& s, const Premul& d, float* rc) {
                  const uint32_t b =
                      Form::back(Pick::pick(Form::to(sw), Form::to(dw)) & 0xFFFFFF00u);
                  const int bc[3] = {red(b), green(b), blue(b)};
                  for (int c = 0; c < 3; ++c)
                      rc[c] = static_cast<float>(bc[c]) * k * s.a * d.a + s.c[c] * (1.0f - d.a) +
                              d.c[c] * (1.0f - s.a);
              });
}

using Hue = HueBlend<BrightnessForm, PickHue>;
using Saturation = HueBlend<BrightnessForm, PickSaturation>;
using Color = HueBlend<BrightnessForm, PickHueSaturation>;
using Luminosity = HueBlend<BrightnessForm, PickBrightness>;
using Colorize = HueBlend<LightnessForm, PickHueSaturation>;
using Pseudocolor = HueBlend<LightnessForm, PickLevelAsHue>;

}  // namespace

RIP_DEFINE_MIX_FAMILY(hue, Hue{})
RIP_DEFINE_MIX_FAMILY(color, Color{})
RIP_DEFINE_MIX_FAMILY(luminosity, Luminosity{})
RIP_DEFINE_MIX_FAMILY(colorize, Colorize{})
RIP_DEFINE_MIX_FAMILY(psc, Pseudocolor{})

RIP_DEFINE_MIX_PROC(saturation, mask_flat, WMaskFlat, SaturationKeepingGrey{})
RIP_DEFINE_MIX_PROC(saturation, mask_norm, WMaskNorm, SaturationKeepingGrey{})
RIP_DEFINE_MIX_PROC(saturation, mask_inv, WMaskInv, SaturationKeepingGrey{})
RIP_DEFINE_MIX_PROC(saturation, invmask_flat, WInvmaskFlat, SaturationKeepingGrey{})
RIP_DEFINE_MIX_PROC(saturation, invmask_norm, WInvmaskNorm, SaturationKeepingGrey{})
RIP_DEFINE_MIX_PROC(saturation, unmask_flat, WUnmaskFlat, SaturationKeepingGrey{})
RIP_DEFINE_MIX_PROC(saturation, unmask_norm, WUnmaskNorm, SaturationKeepingGrey{})
RIP_DEFINE_MIX_PROC(saturation, unmask_inv, WUnmaskInv, SaturationKeepingGrey{})
// The one integer member without the grey rule: a grey source desaturates the picture below.
RIP_DEFINE_MIX_PROC(saturation, invmask_inv, WInvmaskInv, Saturation{})

void RIP_fc_hue_mask_flat_alpha(unsigned int* dst, unsigned int* src, short count) {
    run_hue_alpha<BrightnessForm, PickHue>(dst, src, count);
}
void RIP_fc_saturation_mask_flat_alpha(unsigned int* dst, unsigned int* src, short count) {
    run_hue_alpha<BrightnessForm, PickSaturation>(dst, src, count);
}
void RIP_fc_color_mask_flat_alpha(unsigned int* dst, unsigned int* src, short count) {
    run_hue_alpha<BrightnessForm, PickHueSaturation>(dst, src, count);
}
void RIP_fc_luminosity_mask_flat_alpha(unsigned int* dst, unsigned int* src, short count) {
    run_hue_alpha<BrightnessForm, PickBrightness>(dst, src, count);
}
void RIP_fc_colorize_mask_flat_alpha(unsigned int* dst, unsigned int* src, short count) {
    run_hue_alpha<LightnessForm, PickHueSaturation>(dst, src, count);
}
void RIP_fc_psc_mask_flat_alpha(unsigned int* dst, unsigned int* src, short count) {
    run_hue_alpha<LightnessForm, PickLevelAsHue>(dst, src, count);
}
