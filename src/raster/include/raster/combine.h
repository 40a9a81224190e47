#pragma once
// Layer combine procedures: the normal method (opacity), its full-opacity form (max), the mask
// view, the invisible layer and the other combine methods. Each combines `count` source words
// into the destination words; the integer forms keep the destination's top byte, the `_alpha`
// forms write it.

#define RIP_COMBINE_PROC(name) void name(unsigned int* dst, unsigned int* src, short count)

RIP_COMBINE_PROC(RIP_fc_opacity_mask_flat);
RIP_COMBINE_PROC(RIP_fc_opacity_mask_flat_alpha);
RIP_COMBINE_PROC(RIP_fc_opacity_mask_norm);
RIP_COMBINE_PROC(RIP_fc_opacity_mask_inv);
RIP_COMBINE_PROC(RIP_fc_opacity_invmask_flat);
RIP_COMBINE_PROC(RIP_fc_opacity_invmask_norm);
RIP_COMBINE_PROC(RIP_fc_opacity_invmask_inv);
RIP_COMBINE_PROC(RIP_fc_opacity_unmask_flat);
RIP_COMBINE_PROC(RIP_fc_opacity_unmask_norm);
RIP_COMBINE_PROC(RIP_fc_opacity_unmask_inv);

RIP_COMBINE_PROC(RIP_fc_max_mask_flat);
RIP_COMBINE_PROC(RIP_fc_max_mask_norm);
RIP_COMBINE_PROC(RIP_fc_max_mask_inv);
RIP_COMBINE_PROC(RIP_fc_max_invmask_flat);
RIP_COMBINE_PROC(RIP_fc_max_invmask_norm);
RIP_COMBINE_PROC(RIP_fc_max_invmask_inv);
RIP_COMBINE_PROC(RIP_fc_max_unmask_flat);
RIP_COMBINE_PROC(RIP_fc_max_unmask_norm);
RIP_COMBINE_PROC(RIP_fc_max_unmask_inv);

RIP_COMBINE_PROC(RIP_fc_viewmask_flat);
RIP_COMBINE_PROC(RIP_fc_max_viewmask_flat);
RIP_COMBINE_PROC(RIP_fc_zero_opacity);

// Multiply, screen, darken, lighten, difference and reverse-out: the blend colour is worked out channel
// by channel (difference takes the distance to a coverage-darkened source instead of mixing).
RIP_COMBINE_PROC(RIP_fc_mul_mask_flat);
RIP_COMBINE_PROC(RIP_fc_mul_mask_flat_alpha);
RIP_COMBINE_PROC(RIP_fc_mul_mask_norm);
RIP_COMBINE_PROC(RIP_fc_mul_mask_inv);
RIP_COMBINE_PROC(RIP_fc_mul_invmask_flat);
RIP_COMBINE_PROC(RIP_fc_mul_invmask_norm);
RIP_COMBINE_PROC(RIP_fc_mul_invmask_inv);
RIP_COMBINE_PROC(RIP_fc_mul_unmask_flat);
RIP_COMBINE_PROC(RIP_fc_mul_unmask_norm);
RIP_COMBINE_PROC(RIP_fc_mul_unmask_inv);
RIP_COMBINE_PROC(RIP_fc_screen_mask_flat);
RIP_COMBINE_PROC(RIP_fc_screen_mask_flat_alpha);
RIP_COMBINE_PROC(RIP_fc_screen_mask_norm);
RIP_COMBINE_PROC(RIP_fc_screen_mask_inv);
RIP_COMBINE_PROC(RIP_fc_screen_invmask_flat);
RIP_COMBINE_PROC(RIP_fc_screen_invmask_norm);
RIP_COMBINE_PROC(RIP_fc_screen_invmask_inv);
RIP_COMBINE_PROC(RIP_fc_screen_unmask_flat);
RIP_COMBINE_PROC(RIP_fc_screen_unmask_norm);
RIP_COMBINE_PROC(RIP_fc_screen_unmask_inv);
RIP_COMBINE_PROC(RIP_fc_darken_mask_flat);
RIP_COMBINE_PROC(RIP_fc_darken_mask_flat_alpha);
RIP_COMBINE_PROC(RIP_fc_darken_mask_norm);
RIP_COMBINE_PROC(RIP_fc_darken_mask_inv);
RIP_COMBINE_PROC(RIP_fc_darken_invmask_flat);
RIP_COMBINE_PROC(RIP_fc_darken_invmask_norm);
RIP_COMBINE_PROC(RIP_fc_darken_invmask_inv);
RIP_COMBINE_PROC(RIP_fc_darken_unmask_flat);
RIP_COMBINE_PROC(RIP_fc_darken_unmask_norm);
RIP_COMBINE_PROC(RIP_fc_darken_unmask_inv);
RIP_COMBINE_PROC(RIP_fc_lighten_mask_flat);
RIP_COMBINE_PROC(RIP_fc_lighten_mask_flat_alpha);
RIP_COMBINE_PROC(RIP_fc_lighten_mask_norm);
RIP_COMBINE_PROC(RIP_fc_lighten_mask_inv);
RIP_COMBINE_PROC(RIP_fc_lighten_invmask_flat);
RIP_COMBINE_PROC(RIP_fc_lighten_invmask_norm);
RIP_COMBINE_PROC(RIP_fc_lighten_invmask_inv);
RIP_COMBINE_PROC(RIP_fc_lighten_unmask_flat);
RIP_COMBINE_PROC(RIP_fc_lighten_unmask_norm);
RIP_COMBINE_PROC(RIP_fc_lighten_unmask_inv);
RIP_COMBINE_PROC(RIP_fc_difference_mask_flat);
RIP_COMBINE_PROC(RIP_fc_difference_mask_flat_alpha);
RIP_COMBINE_PROC(RIP_fc_difference_mask_norm);
RIP_COMBINE_PROC(RIP_fc_difference_mask_inv);
RIP_COMBINE_PROC(RIP_fc_difference_invmask_flat);
RIP_COMBINE_PROC(RIP_fc_difference_invmask_norm);
RIP_COMBINE_PROC(RIP_fc_difference_invmask_inv);
RIP_COMBINE_PROC(RIP_fc_difference_unmask_flat);
RIP_COMBINE_PROC(RIP_fc_difference_unmask_norm);
RIP_COMBINE_PROC(RIP_fc_difference_unmask_inv);
RIP_COMBINE_PROC(RIP_fc_rev_mask_flat);
RIP_COMBINE_PROC(RIP_fc_rev_mask_flat_alpha);
RIP_COMBINE_PROC(RIP_fc_rev_mask_norm);
RIP_COMBINE_PROC(RIP_fc_rev_mask_inv);
RIP_COMBINE_PROC(RIP_fc_rev_invmask_flat);
RIP_COMBINE_PROC(RIP_fc_rev_invmask_norm);
RIP_COMBINE_PROC(RIP_fc_rev_invmask_inv);
RIP_COMBINE_PROC(RIP_fc_rev_unmask_flat);
RIP_COMBINE_PROC(RIP_fc_rev_unmask_norm);
RIP_COMBINE_PROC(RIP_fc_rev_unmask_inv);

// Hard light, overlay and soft light: the contrast methods.
RIP_COMBINE_PROC(RIP_fc_hard_light_mask_flat);
RIP_COMBINE_PROC(RIP_fc_hard_light_mask_flat_alpha);
RIP_COMBINE_PROC(RIP_fc_hard_light_mask_norm);
RIP_COMBINE_PROC(RIP_fc_hard_light_mask_inv);
RIP_COMBINE_PROC(RIP_fc_hard_light_invmask_flat);
RIP_COMBINE_PROC(RIP_fc_hard_light_invmask_norm);
RIP_COMBINE_PROC(RIP_fc_hard_light_invmask_inv);
RIP_COMBINE_PROC(RIP_fc_hard_light_unmask_flat);
RIP_COMBINE_PROC(RIP_fc_hard_light_unmask_norm);
RIP_COMBINE_PROC(RIP_fc_hard_light_unmask_inv);
RIP_COMBINE_PROC(RIP_fc_overlay_mask_flat);
RIP_COMBINE_PROC(RIP_fc_overlay_mask_flat_alpha);
RIP_COMBINE_PROC(RIP_fc_overlay_mask_norm);
RIP_COMBINE_PROC(RIP_fc_overlay_mask_inv);
RIP_COMBINE_PROC(RIP_fc_overlay_invmask_flat);
RIP_COMBINE_PROC(RIP_fc_overlay_invmask_norm);
RIP_COMBINE_PROC(RIP_fc_overlay_invmask_inv);
RIP_COMBINE_PROC(RIP_fc_overlay_unmask_flat);
RIP_COMBINE_PROC(RIP_fc_overlay_unmask_norm);
RIP_COMBINE_PROC(RIP_fc_overlay_unmask_inv);
RIP_COMBINE_PROC(RIP_fc_soft_light_mask_flat);
RIP_COMBINE_PROC(RIP_fc_soft_light_mask_flat_alpha);
RIP_COMBINE_PROC(RIP_fc_soft_light_mask_norm);
RIP_COMBINE_PROC(RIP_fc_soft_light_mask_inv);
RIP_COMBINE_PROC(RIP_fc_soft_light_invmask_flat);
RIP_COMBINE_PROC(RIP_fc_soft_light_invmask_norm);
RIP_COMBINE_PROC(RIP_fc_soft_light_invmask_inv);
RIP_COMBINE_PROC(RIP_fc_soft_light_unmask_flat);
RIP_COMBINE_PROC(RIP_fc_soft_light_unmask_norm);
RIP_COMBINE_PROC(RIP_fc_soft_light_unmask_inv);

// Hue, saturation, color and luminosity (hue/saturation/brightness), colorize and pseudocolor
// (hue/saturation/lightness): the blend colour is built from parts of the two colours' hue forms.
RIP_COMBINE_PROC(RIP_fc_hue_mask_flat);
RIP_COMBINE_PROC(RIP_fc_hue_mask_flat_alpha);
RIP_COMBINE_PROC(RIP_fc_hue_mask_norm);
RIP_COMBINE_PROC(RIP_fc_hue_mask_inv);
RIP_COMBINE_PROC(RIP_fc_hue_invmask_flat);
RIP_COMBINE_PROC(RIP_fc_hue_invmask_norm);
RIP_COMBINE_PROC(RIP_fc_hue_invmask_inv);
RIP_COMBINE_PROC(RIP_fc_hue_unmask_flat);
RIP_COMBINE_PROC(RIP_fc_hue_unmask_norm);
RIP_COMBINE_PROC(RIP_fc_hue_unmask_inv);
RIP_COMBINE_PROC(RIP_fc_saturation_mask_flat);
RIP_COMBINE_PROC(RIP_fc_saturation_mask_flat_alpha);
RIP_COMBINE_PROC(RIP_fc_saturation_mask_norm);
RIP_COMBINE_PROC(RIP_fc_saturation_mask_inv);
RIP_COMBINE_PROC(RIP_fc_saturation_invmask_flat);
RIP_COMBINE_PROC(RIP_fc_saturation_invmask_norm);
RIP_COMBINE_PROC(RIP_fc_saturation_invmask_inv);
RIP_COMBINE_PROC(RIP_fc_saturation_unmask_flat);
RIP_COMBINE_PROC(RIP_fc_saturation_unmask_norm);
RIP_COMBINE_PROC(RIP_fc_saturation_unmask_inv);
RIP_COMBINE_PROC(RIP_fc_color_mask_flat);
RIP_COMBINE_PROC(RIP_fc_color_mask_flat_alpha);
RIP_COMBINE_PROC(RIP_fc_color_mask_norm);
RIP_COMBINE_PROC(RIP_fc_color_mask_inv);
RIP_COMBINE_PROC(RIP_fc_color_invmask_flat);
RIP_COMBINE_PROC(RIP_fc_color_invmask_norm);
RIP_COMBINE_PROC(RIP_fc_color_invmask_inv);
RIP_COMBINE_PROC(RIP_fc_color_unmask_flat);
RIP_COMBINE_PROC(RIP_fc_color_unmask_norm);
RIP_COMBINE_PROC(RIP_fc_color_unmask_inv);
RIP_COMBINE_PROC(RIP_fc_luminosity_mask_flat);
RIP_COMBINE_PROC(RIP_fc_luminosity_mask_flat_alpha);
RIP_COMBINE_PROC(RIP_fc_luminosity_mask_norm);
RIP_COMBINE_PROC(RIP_fc_luminosity_mask_inv);
RIP_COMBINE_PROC(RIP_fc_luminosity_invmask_flat);
RIP_COMBINE_PROC(RIP_fc_luminosity_invmask_norm);
RIP_COMBINE_PROC(RIP_fc_luminosity_invmask_inv);
RIP_COMBINE_PROC(RIP_fc_luminosity_unmask_flat);
RIP_COMBINE_PROC(RIP_fc_luminosity_unmask_norm);
RIP_COMBINE_PROC(RIP_fc_luminosity_unmask_inv);
RIP_COMBINE_PROC(RIP_fc_colorize_mask_flat);
RIP_COMBINE_PROC(RIP_fc_colorize_mask_flat_alpha);
RIP_COMBINE_PROC(RIP_fc_colorize_mask_norm);
RIP_COMBINE_PROC(RIP_fc_colorize_mask_inv);
RIP_COMBINE_PROC(RIP_fc_colorize_invmask_flat);
RIP_COMBINE_PROC(RIP_fc_colorize_invmask_norm);
RIP_COMBINE_PROC(RIP_fc_colorize_invmask_inv);
RIP_COMBINE_PROC(RIP_fc_colorize_unmask_flat);
RIP_COMBINE_PROC(RIP_fc_colorize_unmask_norm);
RIP_COMBINE_PROC(RIP_fc_colorize_unmask_inv);
RIP_COMBINE_PROC(RIP_fc_psc_mask_flat);
RIP_COMBINE_PROC(RIP_fc_psc_mask_flat_alpha);
RIP_COMBINE_PROC(RIP_fc_psc_mask_norm);
RIP_COMBINE_PROC(RIP_fc_psc_mask_inv);
RIP_COMBINE_PROC(RIP_fc_psc_invmask_flat);
RIP_COMBINE_PROC(RIP_fc_psc_invmask_norm);
RIP_COMBINE_PROC(RIP_fc_psc_invmask_inv);
RIP_COMBINE_PROC(RIP_fc_psc_unmask_flat);
RIP_COMBINE_PROC(RIP_fc_psc_unmask_norm);
RIP_COMBINE_PROC(RIP_fc_psc_unmask_inv);

// Dye and gel cover: subtractive mixing through the host's absorption and density tables.
RIP_COMBINE_PROC(RIP_fc_dye_mask_flat);
RIP_COMBINE_PROC(RIP_fc_dye_mask_flat_alpha);
RIP_COMBINE_PROC(RIP_fc_dye_mask_norm);
RIP_COMBINE_PROC(RIP_fc_dye_mask_inv);
RIP_COMBINE_PROC(RIP_fc_dye_invmask_flat);
RIP_COMBINE_PROC(RIP_fc_dye_invmask_norm);
RIP_COMBINE_PROC(RIP_fc_dye_invmask_inv);
RIP_COMBINE_PROC(RIP_fc_dye_unmask_flat);
RIP_COMBINE_PROC(RIP_fc_dye_unmask_norm);
RIP_COMBINE_PROC(RIP_fc_dye_unmask_inv);
RIP_COMBINE_PROC(RIP_fc_gelcover_mask_flat);
RIP_COMBINE_PROC(RIP_fc_gelcover_mask_flat_alpha);
RIP_COMBINE_PROC(RIP_fc_gelcover_mask_norm);
RIP_COMBINE_PROC(RIP_fc_gelcover_mask_inv);
RIP_COMBINE_PROC(RIP_fc_gelcover_invmask_flat);
RIP_COMBINE_PROC(RIP_fc_gelcover_invmask_norm);
RIP_COMBINE_PROC(RIP_fc_gelcover_invmask_inv);
RIP_COMBINE_PROC(RIP_fc_gelcover_unmask_flat);
RIP_COMBINE_PROC(RIP_fc_gelcover_unmask_norm);
RIP_COMBINE_PROC(RIP_fc_gelcover_unmask_inv);

// Dissolve (a position-dependent pattern of whole source pixels) and Z-buffer (the source shows
// only where it is brighter than the picture below).
RIP_COMBINE_PROC(RIP_fc_dissolve_mask_flat);
RIP_COMBINE_PROC(RIP_fc_dissolve_mask_flat_alpha);
RIP_COMBINE_PROC(RIP_fc_dissolve_mask_norm);
RIP_COMBINE_PROC(RIP_fc_dissolve_mask_inv);
RIP_COMBINE_PROC(RIP_fc_dissolve_invmask_flat);
RIP_COMBINE_PROC(RIP_fc_dissolve_invmask_norm);
RIP_COMBINE_PROC(RIP_fc_dissolve_invmask_inv);
RIP_COMBINE_PROC(RIP_fc_dissolve_unmask_flat);
RIP_COMBINE_PROC(RIP_fc_dissolve_unmask_norm);
RIP_COMBINE_PROC(RIP_fc_dissolve_unmask_inv);
RIP_COMBINE_PROC(RIP_fc_zb_mask_flat);
RIP_COMBINE_PROC(RIP_fc_zb_mask_flat_alpha);
RIP_COMBINE_PROC(RIP_fc_zb_mask_norm);
RIP_COMBINE_PROC(RIP_fc_zb_mask_inv);
RIP_COMBINE_PROC(RIP_fc_zb_invmask_flat);
RIP_COMBINE_PROC(RIP_fc_zb_invmask_norm);
RIP_COMBINE_PROC(RIP_fc_zb_invmask_inv);
RIP_COMBINE_PROC(RIP_fc_zb_unmask_flat);
RIP_COMBINE_PROC(RIP_fc_zb_unmask_norm);
RIP_COMBINE_PROC(RIP_fc_zb_unmask_inv);

// Positions the dissolve pattern at column x, row y for the calling thread's next span; every
// dissolve procedure advances the column by one per pixel. Installed as the coordinate callback
// when dissolve is selected.
void SetDissolvePosition(int x, int y);

#undef RIP_COMBINE_PROC
