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

#define RIP_FAMILY_MODE(family, mode) RIP_fc_##family##_##mode,
#define RIP_FAMILY_ENTRY(family) Family{{RIP_COMBINE_MODES(RIP_FAMILY_MODE, family)}, RIP_fc_##family##_mask_flat_alpha},
#define RIP_FAMILY_ID(family) k_##family,

enum FamilyId { RIP_COMBINE_FAMILIES(RIP_FAMILY_ID) kFamilyCount, kNoFamily = kFamilyCount };
const Family kFamilyProcs[kFamilyCount] = {RIP_COMBINE_FAMILIES(RIP_FAMILY_ENTRY)};
// Full opacity: no premultiplied form of its own, the normal one serves.
const Family kMax{{RIP_COMBINE_MODES(RIP_FAMILY_MODE, max)}, RIP_fc_opacity_mask_flat_alpha};

#undef RIP_FAMILY_ID
#undef RIP_FAMILY_ENTRY
#undef RIP_FAMILY_MODE

constexpr int kMethodCodes = 26;
// By method code; codes without a family select nothing. 0 and 8 are decided by the opacity.
constexpr FamilyId kFamilyOfMethod[kMethodCodes] = {
    kNoFamily,      // 0 normal
    k_dye,          // 1
    k_colorize,     // 2
    k_rev,          // 3
    k_mul,          // 4
    k_zb,           // 5
    k_psc,          // 6
    kNoFamily,      // 7
    kNoFamily,      // 8 normal
    k_dissolve,     // 9
    kNoFamily,      // 10
    k_mul,          // 11
    k_screen,       // 12
    k_overlay,      // 13
    k_soft_light,   // 14
    k_hard_light,   // 15
    kNoFamily,      // 16
    k_darken,       // 17
    k_lighten,      // 18
    k_difference,   // 19
    kNoFamily,      // 20
    k_hue,          // 21
    k_saturation,   // 22
    k_color,        // 23
    k_luminosity,   // 24
    k_gelcover,     // 25
};

constexpr short kDissolveCode = 9;
constexpr short kGelCoverCode = 25;

const Family* family_of(short method, unsigned short opacity) {
    if (method == 0 || method == 8) return opacity == 65535 ? &kMax : &kFamilyProcs[k_opacity];
    if (method < 0 || method >= kMethodCodes || kFamilyOfMethod[method] == kNoFamily) return nullptr;
    return &kFamilyProcs[kFamilyOfMethod[method]];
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
