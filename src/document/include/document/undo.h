#pragma once
// Opening undo entries, saving pixels into the open entry, and the history around them. All of
// it runs on the main thread and acts on the document given or on `canvas::main_buffer`.
#include <utility>
#include <vector>

#include "core/rect.h"

struct queue;
class canvas;
class picture;
class cruiser;
class layer;
class IPictureDatabase;
class base_undo_stack_entry;
class undo_stack_entry;
struct mask_entry;
struct session_channel;
struct token_header;

// ---- Opening (each returns true when an entry was opened) ----
bool init_undo(canvas* doc, bool mask_target, short code, mask_entry* entry);
bool init_floating_undo(canvas* doc, layer* item, bool mask_target, short code, mask_entry* entry, bool wet);
bool init_other_undo(canvas* doc, short kind, short code, bool with_fd);
bool init_operations_undo(short code, canvas* doc);
bool init_layer_mask_undo(canvas* doc, picture* item, short code);

// A compound entry for transforming several layers (only the item pointers of `items` are read):
// each raster layer's whole area, then the document's bounds and its selection, each in an entry
// of one group; `progress` advances by `progress_step` per layer, reported through the progress
// door, which may cancel the rest of the layers. Closed by finalize (the group becomes one entry
// of the history) or cancel (the group is dropped).
void initialize_transform_undo(canvas* doc, const std::vector<std::pair<cruiser*, bool>>& items, short code,
                               float progress, float progress_step);
void finalize_transform_undo(canvas* doc);
void cancel_transform_undo(canvas* doc);

// ---- Saving into the open entry ----
bool save_for_undo(canvas* doc, Rect* r, short code);
bool save_for_undo_inner(canvas* doc, Rect* r, bool mask, short code);
bool save_floating_for_undo(canvas* doc, Rect* r, short code);
bool save_floating_for_undo_inner(canvas* doc, Rect* r, bool mask, short code);
bool save_floating_for_undo(canvas* doc, cruiser* item, Rect* r, short code);
bool save_floating_for_undo_inner(canvas* doc, cruiser* item, Rect* r, bool mask, short code);
void save_pixels_for_undo(canvas* doc, picture* target, Rect* r, bool mask);
// The selection: pixels of `r` (null: the document's bounds), then the selection paths and flags.
bool save_selection_undo(canvas* doc, Rect* r, short code);
// The selection paths and flags into the newest entry.
void save_frisket_undo(canvas* doc);
// Opens an entry for a selection change (kind 2, paths only, unless the selection mask must be
// kept too) and saves the selection.
bool save_frisket_only_undo(canvas* doc, short code);
// Whole-document snapshots before a flip or rotation (the caller opened the entry): the entry
// takes the document's databases and channels, the document continues on copies.
void save_flip_undo(canvas* doc);
void save_user_masks_for_undo(canvas* doc);
void background_undo_save(canvas* doc, Rect* r, bool mask);
// 0 when the tile may be changed, 1 on failure (counted in undo_errors_in_operation).
int touch_tile(IPictureDatabase* db, short column, short row, bool for_undo, IPictureDatabase* undo);
void touch_wet_undo(IPictureDatabase* db, short column, short row);

// ---- History ----
void done_with_undo();
bool check_last_undo(short kind, short code);
void update_undo_levels(short levels);
// The raster engine's free-memory callback: drops the oldest undo entry, else the oldest redo
// entry, of the current document.
bool dispose_oldest_undo();
void dispose_undo_stack_entry(base_undo_stack_entry* e);
void dispose_redo_stack_entry(base_undo_stack_entry* e);
void undo(bool dispose, bool unused = false);
void redo();
// A checkpoint of the current document: the newest entry of its current undo queue, or the
// document's marker (standing before every entry) when it has none.
undo_stack_entry* get_undo_checkpoint();
undo_stack_entry* undo_checkpoint_marker(canvas* doc);
// Undoes and destroys every entry newer than the checkpoint (they never reach the redo queue);
// false when nothing was undone (also for a checkpoint no longer in the queue).
bool revert_to_undo_checkpoint(undo_stack_entry* checkpoint);
// Script handlers of the Undo (token 35, "undo") and Redo (token 154, "redo") commands.
bool proc_undo(short mode, session_channel* channel, token_header* token, char** text, bool);
bool proc_redo(short mode, session_channel* channel, token_header* token, char** text, bool);
// Registers dispose_oldest_undo with the raster engine.
void install_undo_memory_callback();

// The newest entry of the current undo queue of `doc`, or null.
undo_stack_entry* newest_undo_entry(canvas* doc);
