#pragma once
// The document's selection: its state, the queries every painting and editing operation asks,
// and the commands that clear, invert, remove and reselect it.
//
// The selection mask is the top byte of each value of the document's own pixel database: 0 fully
// selected, 255 not selected. The outline counts a value below 128 as inside.
//
// The selection state lives in fields the document model and its undo entries already save and
// restore; the accessors below give them the selection code's names:
//   selection_active  <- canvas::selection_display (what undo entries save, what selection-obeying
//                        restores test)
//   draw_mode_masked  <- picture::frisket_obey    (path draw modes 1 and 2)
//   draw_mode_inside  <- picture::frisket_outside (path draw mode 2)
//   mask_selection    <- picture::frisket_flags[1] (the mask was traced into the outline)
//   paths_rendered    <- picture::frisket_flags[2] (paths were rendered, not traced since)
//   rect_selection    <- canvas::marquee_flag      (the selection is exactly selection_rect)
//   selection_bounds  <- picture::frisket_rect
//   marquee_visible   <- !picture::marquee_hidden
#include <cstdint>

#include "core/rect.h"
#include "document/items.h"

inline uint8_t& selection_active(canvas* c) { return c->selection_display; }
inline uint8_t& draw_mode_masked(picture* p) { return p->frisket_obey; }
inline uint8_t& draw_mode_inside(picture* p) { return p->frisket_outside; }
inline uint8_t& mask_selection(picture* p) { return p->frisket_flags[1]; }
inline uint8_t& paths_rendered(picture* p) { return p->frisket_flags[2]; }
inline uint8_t& rect_selection(canvas* c) { return c->marquee_flag; }
inline Rect& selection_bounds(picture* p) { return p->frisket_rect; }
inline bool marquee_visible(const picture* p) { return p->marquee_hidden == 0; }

// Undo codes and script tokens of the selection commands.
enum : int16_t {
    kTokenDeselect = 30,
    kTokenInvertSelection = 279,
    kTokenTransformSelection = 285,
    kTokenRemoveSelection = 327,
    kTokenReselect = 328,
};

// The property bar's selection rectangle for the main document: the rectangle of a rectangle
// selection, the bounds of rendered paths of an active selection, or an empty rectangle.
void update_rt_corner_info(bool unused);

// ---- Queries (a null canvas answers false) ----
// A selection exists: a document with `selection_active` and a rectangle, a traced mask or a
// rendered path. `rectangle` (when given) is set only for a rectangle selection.
bool is_selection(canvas* doc, bool* rectangle = nullptr);
// The document has a current item.
bool is_floating(canvas* doc);

// The area an effect, fill or edit works on, stored in `selection_rect` and
// `selection_local_rect`; `rect_only` false means the result must be blended back through the
// mask. A floating selection is dropped first unless `keep_floating`.
void is_selection_effect(canvas* doc, bool* rect_only, bool* on_item, bool* on_mask, bool* whole, bool keep_floating,
                         bool unused = false);

// ---- The mask ----
// Every mask value inside `r` (clamped to the picture) becomes 255; colour bytes are kept.
void clear_friskets(picture* p, const Rect* r);
// Deletes every selection path of the picture (through the path services).
void delete_all_friskets(picture* p);
// Re-traces the outline of the main document after its mask changed inside `r` (null: all of
// it, the traced bounds becoming `selection_bounds`; otherwise the bounds grow to take in `r`).
void dirty_selection(const Rect* r);

// ---- Draw mode and marquee ----
// Path draw mode 0 (anywhere), 1 (outside) or 2 (inside) for the main document; 1 and 2 also
// activate the selection and show the marquee. Other values change nothing.
void external_set_pencil(int mode);
// The main document's derived draw mode (0 without a document).
int get_pencil_value();
void set_marquee_state(canvas* doc, bool show);

// ---- Commands ----
void clear_selection(canvas* doc);
// Everything clear_selection does but rewriting the mask bytes (its old bounds are then the
// caller's to rewrite): paths and flags cleared, the bounds emptied, the old area invalidated.
void forget_selection(canvas* doc);
// Select None: deactivates the selection; mask, bounds and paths stay.
void do_selection_none(canvas* doc);
// Flips every mask value of the main document; `record` saves undo and records the token.
void invert_selection(bool record);
void do_selection_remove(canvas* doc);
void do_selection_reselect(canvas* doc);
// Convert Selection to Path: a traced mask without paths becomes one selected, rendered path
// (through the mask-to-path door); token 285 whenever the trace gave a path record.
void do_selection_to_path(canvas* doc);
// Convert Selection to Shape: with selection paths or a traced mask, the shape code's conversion.
void do_selection_to_shape(canvas* doc);
// Shifts the mask bytes by (dx, dy) in place; values shifted in from outside become 255.
void translate_selection(picture* p, short dx, short dy);
// Clears the selected part of an item (transparency raised by the selected amount) or of a
// channel (values raised toward 255), over a rectangle.
void clear_floater_mask_frisket(picture* p, Rect* r, bool progress);
void clear_mask_frisket(mask_entry* e, Rect* r, bool progress);
// After an outside filter ran over `r` of a picture: the pixels return toward their copy in the
// open undo entry by the selection (unselected pixels get their saved values back).
void under_mask(picture* p, Rect* r);

// The Reselect snapshot: the selection's form flags and bounds, a copy of its paths and of the
// mask bytes inside the saved rectangle.
class frisket_backup {
public:
    uint8_t paths_rendered = 0;
    uint8_t mask_selection = 0;
    uint8_t rect_selection = 0;
    Rect saved_rect{0, 0, 0, 0};
    Rect bounds{0, 0, 0, 0};
    picture_database mask_copy;
    queue paths{nullptr, nullptr};
    canvas* owner = nullptr;

    frisket_backup(canvas* doc, bool whole);
    ~frisket_backup();
    frisket_backup(const frisket_backup&) = delete;
    frisket_backup& operator=(const frisket_backup&) = delete;
    // Writes the saved flags, bounds, paths and mask bytes back into the document.
    void restore();
};
