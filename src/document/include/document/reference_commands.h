#pragma once
// Free transform and commit: the current layer becomes a reference layer whose source is the
// layer itself (kept in the undo entry), and a reference layer becomes an ordinary raster layer
// again, rendered once more with bilinear interpolation. One undo step each, with their tokens.
class canvas;
class cruiser;
class layer;
struct ref_trans;

inline constexpr short kUndoFreeTransformCode = 347;
inline constexpr short kUndoCommitTransformCode = 185;
inline constexpr short kUndoSetTransformCode = 183;
// The layer adjuster tool the free transform switches to.
inline constexpr short kLayerAdjusterTool = 2;

// The services of other subsystems: drying a layer's digital wet paint without asking, and
// choosing a tool. Defaults: nothing to dry, no tool to choose.
struct ReferenceCommandHost {
    void (*dry_digital_wet)(cruiser* item) = [](cruiser*) {};
    void (*select_tool)(short tool) = [](short) {};
};
void SetReferenceCommandHost(const ReferenceCommandHost& host);
const ReferenceCommandHost& GetReferenceCommandHost();

// True when the current layer became a reference layer.
bool floater_to_reference(canvas* doc);
// True when `item` (a reference layer) was committed into an ordinary layer.
bool reference_to_floater(canvas* doc, layer* item);

// A new transform for a reference layer as one undo step: the transform, the retain-mask switch
// and the interpolation stored, the layer rendered again at its new place. Records nothing.
void apply_ref_transform(canvas* doc, layer* l, const ref_trans& t, bool retain_mask, short interpolation);
