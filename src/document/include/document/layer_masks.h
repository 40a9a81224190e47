#pragma once
// Layer masks: creating, applying, enabling, deleting and copying them, fitting them to their
// layer after it moved or changed size (and undoing that), and the drawing origin used while
// painting into one. The type itself is `layer_mask` in masks.h.
#include <cstdint>

#include "core/door.h"
#include "core/rect.h"
#include "document/masks.h"

class canvas;
class cruiser;
class picture;
struct mask_entry;

// Undo kinds and script tokens of the layer-mask commands (a command's token is its undo code).
inline constexpr short kTokenNewLayerMask = 329;
inline constexpr short kTokenDeleteLayerMask = 330;
inline constexpr short kTokenApplyLayerMask = 331;
inline constexpr short kTokenNewLayerMaskFromTrans = 332;
inline constexpr int16_t kUndoNewLayerMask = 36;
inline constexpr int16_t kUndoDeleteLayerMask = 37;
inline constexpr int16_t kUndoLayerMaskFromTrans = 39;
// The stop alert of an undo step that cannot be opened.
inline constexpr short kLayerMaskUndoAlert = 249;

enum class LayerMaskOperationType : uint8_t { Create = 0, Remove = 1, Notify = 2 };

// One layer-mask operation as the Layers panel model runs it.
struct LayerMaskOperation {
    canvas* doc = nullptr;
    cruiser* layer = nullptr;
    Rect first{0, 0, 0, 0};
    Rect second{0, 0, 0, 0};
    uint8_t fill = 255;
    LayerMaskOperationType type = LayerMaskOperationType::Notify;
};

// Performs an operation on the layer; 1 when it did what it was asked, 0 otherwise (a create on
// a layer that already has a mask, a mask that cannot be made).
int perform_layer_mask_operation(const LayerMaskOperation& op);
// The current document's current mask-list entry.
mask_entry* current_document_mask();

struct LayerMaskHost {
    // Runs an operation on the Layers panel model, which notifies its listeners (default:
    // performed directly, no panel to tell).
    int (*run_operation)(const LayerMaskOperation& op) = perform_layer_mask_operation;
    // Asks whether a layer that is not plain pixels may be committed to pixels before its mask
    // is applied, and commits it (default: no user to ask, refused).
    bool (*commit_to_floater_dialog)(cruiser* item) = kDoNothing;
    // Records "select_mask" for an entry made current by a command (default: nothing recorded).
    void (*rec_select_mask)(mask_entry* e) = kDoNothing;
    // The mask entry strokes are painted into (default: the document's current entry).
    mask_entry* (*current_drawing_mask)() = current_document_mask;
};
void SetLayerMaskHost(const LayerMaskHost& host);
const LayerMaskHost& GetLayerMaskHost();

// ---- Workers ----
// The create operation with the layer's bounds and `rect` (no undo, no token).
bool new_layer_mask(cruiser* item, Rect rect, unsigned char fill);
// The create operation with the union of the two rectangles (the file readers' way in).
bool initialize_layer_mask(canvas* doc, cruiser* item, Rect first, Rect second, unsigned char fill);
// Writes `src`'s opacity into `dst`'s mask; with `make_opaque` the pixels become opaque.
bool copy_transparency_to_layer_mask(picture* src, picture* dst, Rect rect, bool make_opaque);
// Scales the layer's opacity by its mask (its mask cache for layers that are not plain pixels).
bool apply_layer_mask(cruiser* item);
bool copy_layer_mask(canvas* doc, cruiser* from, cruiser* to, Rect rect);
// Frees a mask that no layer wears (dispose_layer_mask(cruiser*) is declared with the types).
void dispose_layer_mask(layer_mask* mask);

// ---- Commands on the current layer ----
// The item the commands work on: the document's current item, of any kind; null without one.
cruiser* layer_mask_command_item(canvas* doc);
void new_layer_mask();
void new_layer_mask_from_trans(cruiser* item);
void layer_mask_apply();
void layer_mask_delete();
void layer_mask_enable();
// The mask made from transparency again, as redoing the command does: no undo step, no token.
void redo_layer_mask_from_trans(cruiser* item);

// ---- Fitting the mask to its layer ----
// True when the mask fits the layer's bounds (now); false without a mask or on failure, the mask
// then left as it was.
bool layer_mask_cover_oversize(cruiser* item, const Rect& canvas_rect, bool force);
// Crops a refitted mask back to the mask rectangle saved before the layer moved.
bool undo_layer_mask_cover_oversize(cruiser* item, const Rect& canvas_rect, bool force, const Rect* saved_mask_rect);
// Replaces the database by one covering `grown` and `full` in whole tiles; `grown` becomes that.
bool layer_mask_update_pixel_database_size_to_the_left(layer_mask* mask, Rect& grown, const Rect& full);

// ---- Drawing origin of a layer (null: the current drawing picture) ----
int GetOrgX(cruiser* item);
int GetOrgY(cruiser* item);
