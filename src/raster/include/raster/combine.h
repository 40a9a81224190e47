#pragma once
// Layer combine procedures of the normal method (opacity), its full-opacity form (max), the mask
// view and the invisible layer. Each combines `count` source words into the destination words;
// the integer forms keep the destination's top byte, the `_alpha` form writes it.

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

#undef RIP_COMBINE_PROC
