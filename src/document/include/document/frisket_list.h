#pragma once
// Walking a picture's selection paths: the numbered walks of the path palette, the walk over the
// selected paths that every path command uses, bulk operations on a picture's paths, bounds and
// the rebuild of the selection mask after the paths changed.
//
// Every walk visits the last appended path first. Main thread only: the walks keep their state
// in the globals below, so a callback must not start another walk of the same kind.
#include <cstdint>
#include <functional>

struct queue;
struct frisket;
class picture;
class canvas;

// ---- Numbered walks ----
// A callback receives the record, the number of records visited before it and its nesting
// level; 0 stops the walk.
using fri_callback = int16_t (*)(frisket* f, int16_t index, int16_t level);

extern int16_t fri_index;
extern uint8_t fri_aborted;
extern picture* fri_containing_pic;    // the picture whose top level held the stopping record
extern frisket* fri_containing_fri;    // the group whose member stopped the walk
extern frisket* fri_outermost_fri;     // the top-level record around the stopping member
extern int16_t fr2_index;
extern uint8_t fr2_aborted;
extern int16_t des_elts, drs_elts;

void fri_list_traverse_init();
int16_t fri_list_traverse_term();
// Walks the picture's list entering open groups; stores `level` (one deeper inside groups) into
// each record's group_level. A null callback only counts.
void fri_list_traverse(picture* p, fri_callback cb, int16_t level);
// The all-groups walk of a list: enters every group, counts in fr2_index.
void fri_list_trav_2(queue* list, fri_callback cb, int16_t level);

int16_t rfe_proc(frisket* f, int16_t index, int16_t level);  // first selected plain path's feather
int16_t des_proc(frisket* f, int16_t index, int16_t level);  // clears selected
int16_t drs_proc(frisket* f, int16_t index, int16_t level);  // clears rendered
int16_t ocg_proc(frisket* f, int16_t index, int16_t level);  // stops at the sought record

// The palette's feather: the first selected plain path's, or 0; published to category 258.
void reset_feather();
void fri_deselect_all_friskets();
void fri_derender_all_friskets(picture* p);
// The top-level group holding `f` (reached through open groups); null for a top-level record or
// one not reachable.
frisket* fri_outermost_enclosing_group(frisket* f);
// Without paths and without a traced mask: draw mode 0 and the marquee hidden.
void redo_fri_list();

// ---- The walk over the selected paths ----
// `fn` returns the record that is to carry the selected flag from now on (null: the flags stay
// as they are). A callback may unlink and free the record it is given, and then returns null.
using trav_fn = std::function<frisket*(frisket*)>;
// Walks a list: a record takes part when `all` is set, when it is selected, or when it is an open
// group. Plain paths go to `fn`; open groups are entered; a closed group goes to `fn` whole with
// `whole_groups`, else every member of it takes part.
void trav_q(queue* list, const trav_fn& fn, bool all, bool whole_groups);
// trav_q over the main document's selected paths.
void trav_ss(const trav_fn& fn, bool whole_groups);

// ---- Operations on a picture's list ----
void select_all_friskets(picture* p);  // null: the main document
void deselect_all_friskets();
// Plain paths lose rendered; on a layer (not the document) they become selected instead.
void derender_all_friskets(picture* p);
// Selected plain paths become rendered and unselected. Neither touches the mask.
void rerender_all_friskets(picture* p);
// A copy of every selected plain path after it in the list; the copy is the one left selected.
void copy_selected_friskets(queue* list);
// Frees every group left without members, depth first.
void delete_null_groups(queue* list);
// Every record a plain representative path (an empty list answers true).
bool all_representative_friskets(queue* list);
// Deletes the document's selected paths, re-rendering the mask when a rendered one was among them.
void kill_set(canvas* doc);
// Rebuilds the document's selection mask from its paths after they changed.
void change_friskets(canvas* doc);

// ---- Bounds (16.16: x-min, y-min, x-max, y-max) ----
// Recomputes the record's bounds from its points (0 to N - 1), its control points when it has
// no points, and its sub-paths; true when it has none.
bool frisket_bounds(frisket* f);
// The union of the bounds of every rendered plain path of the list, entering groups.
void compute_frisket_queue_bounds(queue* list, int32_t* out);
// The union of the bounds of the main document's selected paths.
void set_bounds(int32_t* out);
// Invalidates a path's area (grown by 5 pixels) in the document's edit area.
void inval_frisket(frisket* f);
void inval_unrendered_friskets(picture* p);
void invalidate_friskets();

frisket* addfrisket(frisket* f);  // sets selected
frisket* selfrisket(frisket* f);  // sets selected, or toggles it while pick_shift is set
extern bool pick_shift;
