#pragma once
// Operations of the selection code on the items of the layer tree: dropping a floating selection
// into the raster layer that holds it, filling and clearing a floating item's pixels, deleting,
// duplicating and finding items, the items under a point, moving items with undo and tokens, and
// the union of the selected items' bounds. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "core/qd_point.h"
#include "core/rect.h"

class canvas;
class cruiser;
class cruiser_group;
class picture;
struct session_channel;
struct token_header;

// The "drop_with_mask" setting: a drop makes the dropped item's shape the selection.
extern bool drop_store_mask;
// Deltas applied by translate_floater, the total delta of a drag (for undo records), and whether
// moving the current item records token 32.
extern int16_t tran_xoff, tran_yoff, total_tran_xoff, total_tran_yoff;
extern bool tran_record;
// Removing an item records an undo delete record.
extern bool kill_floater_undo_save;
// The running union of the selected items' bounds (item bounds and window rectangle).
extern bool add_floater_rects_first;
extern Rect afr_p_rect, afr_w_rect;

// Layer operations run through the Layers panel model.
enum class LayerOperation : int16_t { DropLayer, KillFloatingSelection, DuplicateSelectedFloater };

inline constexpr int16_t kTokenFloatMoveDelta = 32;
inline constexpr int16_t kTokenFloatingDuplicate = 96;
inline constexpr short kUndoDropFloater = 89;

// Composites a floating selection (null: the current item) into the raster layer that holds it;
// `keep` false takes the item out of the tree (kept in the undo entry). False when there is
// nothing to drop, the item is held by the document itself, or memory ran short.
bool drop_floater_on_layer(canvas* doc, picture* item, bool keep);
// The layer operations through the Layers panel model.
void drop(canvas* doc, bool keep);
void kill_floating_selection(canvas* doc, cruiser* item, bool flag);
// Duplicates the selected items, then records token 96.
void duplicate_selected_floater();
// Selects the rectangular selection tool unless the layer adjuster or a selection tool is current.
void force_floating_tool();
// The current item's colour bytes inside `r` (null: its bounds) become the low 24 bits of
// `color`; transparency bytes stay.
void fill_floating_selection(canvas* doc, const Rect* r, unsigned color);
// The current item's transparency bytes inside `r` (null: its bounds) become 0 (opaque).
void clear_floating_selection_mask(canvas* doc, const Rect* r);
// Removes an item from the tree (an open group stays); the next item becomes current when the
// removed one was.
void kill_floater(cruiser* item);
// The item before the given one in its group, else the one after, else the enclosing group
// (null when that is the document).
cruiser* find_next_floater(cruiser* item);
// The topmost visible, unlocked non-group item of the main document with the name.
cruiser* find_floater_with_name(const std::string& name);
// The names of the items hit at a picture point, topmost first, then the document's own label.
void get_floaters_under_location(canvas* doc, Point where, std::vector<std::wstring>& names);
// Moves an item by (dx, dy) without redraw or undo.
void add_delta_group(cruiser* item, short dx, short dy);
// Moves an item by (tran_xoff, tran_yoff) with redraw; `undo_cover` crops the layer-mask cover
// back to `saved`. Records token 32 when tran_record is set and the item is the current one.
void translate_floater(cruiser* item, bool undo_cover, Rect saved);
void translate_floater(cruiser* item);
void add_undo_trans_floater(cruiser* item);
// Unites an item's bounds into afr_p_rect and its window rectangle into afr_w_rect.
void add_floater_rects(cruiser* item);
void floating_selection_inval_rect(canvas* doc, cruiser* item, Rect* out);
void inval_floating_selection(canvas* doc, cruiser* item, const Rect* r);
void group_rect_proc(cruiser* item);
// Sends the union of the selected items' bounds to the property bar.
void update_layer_corner_info(bool force);

// Script handlers: token 32 ("float_move_delta" with dx and dy, or "float_move" with the moved
// items' new rectangle) and 96 ("floating_duplicate_selection").
bool proc_float_move_delta(short mode, session_channel* channel, token_header* token, char** text, bool);
bool proc_floating_duplicate(short mode, session_channel* channel, token_header* token, char** text, bool);

// The per-pixel drop of an item pixel into a layer pixel at 16-bit item opacity; method 1 mixes
// the colours as pigments.
uint32_t drop_blend_pixel(uint32_t s, uint32_t d, uint32_t opacity, int method);
