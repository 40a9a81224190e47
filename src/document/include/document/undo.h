#pragma once
// Opening undo entries, saving pixels into the open entry, and the history around them. All of
// it runs on the main thread and acts on the document given or on `canvas::main_buffer`.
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

// ---- Opening (each returns true when an entry was opened) ----
bool init_undo(canvas* doc, bool mask_target, short code, mask_entry* entry);
bool init_floating_undo(canvas* doc, layer* item, bool mask_target, short code, mask_entry* entry, bool wet);
bool init_other_undo(canvas* doc, short kind, short code, bool with_fd);
bool init_operations_undo(short code, canvas* doc);
bool init_layer_mask_undo(canvas* doc, picture* item, short code);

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
// Registers dispose_oldest_undo with the raster engine.
void install_undo_memory_callback();

// The newest entry of the current undo queue of `doc`, or null.
undo_stack_entry* newest_undo_entry(canvas* doc);
