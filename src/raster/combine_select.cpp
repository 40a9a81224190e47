// Chooses a layer's or a shape's combine procedure from its method code, opacity and masking
// settings, and stores it with the opacity in the per-thread combine state.
#include "raster/combine.h"
#include "raster/rip.h"

namespace {

// One method's procedures, by source mode (mask, invmask, unmask) and destination mode
// (flat, norm, inv), and its premultiplied form.
struct Family {
    CombineProc modes[3][3];
    CombineProc mask_flat_alpha;
};

#define RIP_FAMILY(name)                                                                                    \
    Family {                                                                                                \
        {{RIP_fc_##name##_mask_flat, RIP_fc_##name##_mask_norm, RIP_fc_##name##_mask_inv},                  \
         {RIP_fc_##name##_invmask_flat, RIP_fc_##name##_invmask_norm, RIP_fc_##name##_invmask_inv},         \
         {RIP_fc_##name##_unmask_flat, RIP_fc_##name##_unmask_norm, RIP_fc_##name##_unmask_inv}},           \
            RIP_fc_##name##_mask_flat_alpha                                                                 \
    }

const Family kOpacity = RIP_FAMILY(opacity);
// Full opacity: no premultiplied form of its own, the normal one serves.
const Family kMax{{{RIP_fc_max_mask_flat, RIP_fc_max_mask_norm, RIP_fc_max_mask_inv},
                   {RIP_fc_max_invmask_flat, RIP_fc_max_invmask_norm, RIP_fc_max_invmask_inv},
                   {RIP_fc_max_unmask_flat, RIP_fc_max_unmask_norm, RIP_fc_max_unmask_inv}},
                  RIP_fc_opacity_mask_flat_alpha};

constexpr int kMethodCodes = 26;
const Family kNone{};
// By method code; codes without a family select nothing. 0 and 8 are decided by the opacity.
const Family kFamilies[kMethodCodes] = {
    kNone,                         // 0 normal
    RIP_FAMILY(dye),               // 1
    RIP_FAMILY(colorize),          // 2
    RIP_FAMILY(rev),               // 3
    RIP_FAMILY(mul),               // 4
    RIP_FAMILY(zb),                // 5
    RIP_FAMILY(psc),               // 6
    kNone,                         // 7
    kNone,                         // 8 normal
    RIP_FAMILY(dissolve),          // 9
    kNone,                         // 10
    RIP_FAMILY(mul),               // 11
    RIP_FAMILY(screen),            // 12
    RIP_FAMILY(overlay),           // 13
    RIP_FAMILY(soft_light),        // 14
    RIP_FAMILY(hard_light),        // 15
    kNone,                         // 16
    RIP_FAMILY(darken),            // 17
    RIP_FAMILY(lighten),           // 18
    RIP_FAMILY(difference),        // 19
    kNone,                         // 20
    RIP_FAMILY(hue),               // 21
    RIP_FAMILY(saturation),        // 22
    RIP_FAMILY(color),             // 23
    RIP_FAMILY(luminosity),        // 24
    RIP_FAMILY(gelcover),          // 25
};

#undef RIP_FAMILY

constexpr short kDissolveCode = 9;
constexpr short kGelCoverCode = 25;

const Family* family_of(short method, unsigned short opacity) {
    if (method == 0 || method == 8) return opacity == 65535 ? &kMax : &kOpacity;
    if (method < 0 || method >= kMethodCodes || !kFamilies[method].modes[0][0]) return nullptr;
    return &kFamilies[method];
}

// Every slot the facade's setters cover (the caller's own inside a parallel region, all of them
// outside) takes the opacity and the coordinate callback, and the procedure unless it is null,
// which keeps the one the slot has.
void fill_slots(IRIP* rip, unsigned short opacity, CombineProc proc, CombineCoordsProc coords) {
    rip->SetFloatCombineOpacity(opacity);
    rip->SetCombineCoordinatesProc(coords);
    if (proc) rip->SetFloatCombineProc(proc);
}

}  // namespace

void IRIP::float_combine_setup(unsigned short opacity, bool view_mask, short method, bool item_protect,
                               bool item_inverted, bool image_protect, bool image_inverted, bool premultiplied,
                               bool no_view_mask) {
    CombineProc proc = nullptr;
    CombineCoordsProc coords = nullptr;
    if (opacity == 0) {
        proc = RIP_fc_zero_opacity;
    } else if (view_mask && !premultiplied && !no_view_mask) {
        proc = opacity == 65535 ? RIP_fc_max_viewmask_flat : RIP_fc_viewmask_flat;
    } else if (const Family* f = family_of(method, opacity)) {
        const int source = !item_protect ? 2 : (item_inverted ? 1 : 0);
        const int destination = !image_protect ? 0 : (image_inverted ? 2 : 1);
        proc = source == 0 && destination == 0 && premultiplied ? f->mask_flat_alpha : f->modes[source][destination];
        if (method == kDissolveCode) coords = SetDissolvePosition;
    }
    fill_slots(this, opacity, proc, coords);
}

void IRIP::float_combine_setup_shapes(unsigned short opacity, short method) {
    CombineProc proc = nullptr;
    if (opacity == 0) {
        proc = RIP_fc_zero_opacity;
    } else if (method != kGelCoverCode) {
        if (const Family* f = family_of(method, opacity)) proc = f->modes[0][0];
    }
    fill_slots(this, opacity, proc, nullptr);
}
