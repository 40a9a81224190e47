#pragma once
// Commands that take layers out of the layer tree: Drop, Drop All, Delete Layer, removing an
// empty text layer, Convert to Default Layer, the Drop with Mask option and re-rendering a
// layer's mask from its paths.
#include "document/reference_commands.h"
#include "core/door.h"

class canvas;
class layer;
class text_cruiser;
struct queue;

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

// The layer commands' links to modules not built into the document. Every door has a default
// (core/door.h).
struct LayerDropHost {
    // Merges every layer other than a group into the background as one undo step with a
    // progress meter (default: nothing merged).
    void (*drop_all)(canvas* doc) = kDoNothing;
    // Whether a text layer holds no text (default: it holds some).
    bool (*text_is_empty)(text_cruiser* item) = kDoNothing;
    // Turns a reference layer back into a plain raster layer.
    void (*reference_to_floater)(canvas* doc, layer* item) = [](canvas* doc, layer* item) {
        ::reference_to_floater(doc, item);
    };
    // Turns the current plug-in layer into a raster layer.
    void (*commit_plugin_layer)() = kDoNothing;
};
void SetLayerDropHost(const LayerDropHost& host);
const LayerDropHost& GetLayerDropHost();

inline constexpr short kTokenDrop = 89, kTokenDropAll = 100, kTokenRestoreFrisket = 101;
inline constexpr short kDropWithMaskParameter = 66;
inline constexpr short kUndoRemoveTextCode = 49, kUndoTextCreationKind = 30, kUndoTextCreationCode = 309;
inline constexpr short kUndoCommitWetCode = 284;
inline constexpr short kDropWithMaskMenuCategory = 44, kDropWithMaskCategory = 186;
inline constexpr short kAlertCommitFailed = 568, kAlertNoRestorablePath = 359;

// Drop: the current floating selection into its layer, or the selected layers into the
// background; records token 89.
void drop_btn_proc();
void rec_drop();
// Drop All: every layer into the background unless one is locked; records token 100 in any case.
void drop_all_btn_proc();
void do_drop_all();
// Removes the current text layer when it holds no text (no undo step when it was just made).
void delete_empty_text_floater(canvas* doc);
// Convert to Default Layer for the current item.
void general_commit();
// The Drop with Mask option: the menu toggle and the control (each records parameter 66).
void toggle_drop_with_mask();
void store_on_drop_changeproc(short, bool on);
// Whether a path list holds, at any depth, a selected path not made from a mask.
bool find_restore_frisket_queue(queue* paths);
// Renders the current layer's mask again from its selected paths (token 101); records the token.
void restore_frisket_from_paths();
