#pragma once
// The Layers menu's layer-mask commands: New Layer Mask, New Layer Mask from Transparency,
// Enable/Disable Layer Mask, Apply Layer Mask and Delete Layer Mask on the current layer, with
// their enabling rules.

struct CMDParams;
struct CMDUpdateParams;

void CMDNewFloaterLayerMask(CMDParams const& params);
void CMDNewFloaterLayerMaskFromTrans(CMDParams const& params);
void CMDFloaterLayerMaskEnable(CMDParams const& params);
void CMDFloaterLayerMaskApply(CMDParams const& params);
void CMDFloaterLayerMaskDelete(CMDParams const& params);

// Enabled for a layer that can wear a mask and has none (raster, shape, watercolour, liquid
// ink, text); from transparency for a raster layer without one.
bool CMDNewFloaterLayerMaskUpdate(CMDUpdateParams& params);
bool CMDNewFloaterLayerMaskFromTransUpdate(CMDUpdateParams& params);
// Enabled when the current layer wears a mask; captions "Enable Layer Mask" while it is switched
// off, else "Disable Layer Mask".
bool CMDFloaterLayerMaskEnableUpdate(CMDUpdateParams& params);
// Apply, Delete and the mask's attributes: enabled when the current layer wears a mask.
bool CMDLayerMaskOperationsUpdate(CMDUpdateParams& params);

// Installs the handlers into the command table's rows (start-up).
void install_layer_mask_commands();
