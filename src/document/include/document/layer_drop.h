#pragma once
// Commands that take layers out of the layer tree: Delete Layer and the layer operation under it.
class canvas;

// Token 49 and its argument: the deletion of the selected layers (not pixels).
inline constexpr short kTokenBackspace = 49;
inline constexpr short kBackspaceLayersOnly = 1;
// Undo operation code of deleted layers.
inline constexpr short kUndoDeleteLayers = 49;

// Deletes the selected layers of `doc` as one undo step (a selected open group's selected
// contents, not the group), or only the current layer's selected layer mask unless `force`.
// Nothing without a current layer.
void delete_selected_layers(canvas* doc, bool force);
// The Delete Layer command on the main document; the menu passes false.
void delete_btn_proc(bool force);
