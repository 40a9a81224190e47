#pragma once
// Layer combine procedures: the normal method (opacity), its full-opacity form (max), the mask
// view, the invisible layer and the other combine methods. Each combines `count` source words
// into the destination words; the integer forms keep the destination's top byte, the `_alpha`
// forms write it.

#define RIP_COMBINE_PROC(name) void name(unsigned int* dst, unsigned int* src, short count)

// The nine masking modes of a combine family, source mode (mask, invmask, unmask) by destination
// mode (flat, norm, inv), in the order of the selection table's rows and columns.
#define RIP_COMBINE_MODES(X, family)                                                   \
    X(family, mask_flat) X(family, mask_norm) X(family, mask_inv)                      \
    X(family, invmask_flat) X(family, invmask_norm) X(family, invmask_inv)             \
    X(family, unmask_flat) X(family, unmask_norm) X(family, unmask_inv)

// The combine families with all nine modes and a premultiplied `mask_flat_alpha` form; the one
// list the declarations, the selection table and the tests expand.
// - opacity: the normal method below full opacity;
// - mul, screen, darken, lighten, difference, rev (reverse-out): the blend colour worked out channel
//   by channel (difference takes the distance to a coverage-darkened source instead of mixing);
// - hard_light, overlay, soft_light: the contrast methods;
// - hue, saturation, color, luminosity (hue/saturation/brightness), colorize and psc (pseudocolor,
//   hue/saturation/lightness): the blend colour built from parts of the two colours' hue forms;
// - dye, gelcover: subtractive mixing through the host's absorption and density tables;
// - dissolve (a position-dependent pattern of whole source pixels) and zb (Z-buffer: the source
//   shows only where it is brighter than the picture below).
#define RIP_COMBINE_FAMILIES(X)                                                                     \
    X(opacity) X(mul) X(screen) X(darken) X(lighten) X(difference) X(rev) X(hard_light) X(overlay)  \
    X(soft_light) X(hue) X(saturation) X(color) X(luminosity) X(colorize) X(psc) X(dye) X(gelcover) \
    X(dissolve) X(zb)

#define RIP_DECLARE_COMBINE_MODE(family, mode) RIP_COMBINE_PROC(RIP_fc_##family##_##mode);
#define RIP_DECLARE_COMBINE_FAMILY(family) \
    RIP_COMBINE_MODES(RIP_DECLARE_COMBINE_MODE, family) RIP_COMBINE_PROC(RIP_fc_##family##_mask_flat_alpha);

RIP_COMBINE_FAMILIES(RIP_DECLARE_COMBINE_FAMILY)
// The normal method at full opacity: the nine modes, no premultiplied form of its own.
RIP_COMBINE_MODES(RIP_DECLARE_COMBINE_MODE, max)

#undef RIP_DECLARE_COMBINE_FAMILY
#undef RIP_DECLARE_COMBINE_MODE

// The mask view and the invisible layer.
RIP_COMBINE_PROC(RIP_fc_viewmask_flat);
RIP_COMBINE_PROC(RIP_fc_max_viewmask_flat);
RIP_COMBINE_PROC(RIP_fc_zero_opacity);

// Positions the dissolve pattern at column x, row y for the calling thread's next span; every
// dissolve procedure advances the column by one per pixel. Installed as the coordinate callback
// when dissolve is selected.
void SetDissolvePosition(int x, int y);

#undef RIP_COMBINE_PROC
