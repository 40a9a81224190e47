#pragma once
// Walks of the layer tree and the queries built on them. Every child list holds its items
// bottom-most first: compositing order walks a list first to last, panel order last to first.
// A container is a group, or a raster item whose child list is not empty; walks enter both.
// No walk has a depth limit: a tree of any nesting is walked completely.
#include <cstdint>
#include <vector>

struct queue;
struct Rect;
class canvas;
class cruiser;
class cruiser_group;
class layer;

// An explicit-stack walk over one list and its nested lists: forward (compositing order, with
// `next_item`) or backward (panel order, with `prev_item`), returning groups or not. Closed
// groups are always entered; `in_closed_group` tells when the walk is inside one.
class CruiserIterator {
public:
    int16_t depth = 0;
    std::vector<queue*> heads;         // list head of each level
    std::vector<queue*> cursors;       // the next node to look at, per level
    std::vector<cruiser*> containers;  // the container whose list a level walks (null at level 0)
    std::vector<uint8_t> closed_at;    // `in_closed_group` saved when the level below was entered
    bool include_groups = false;
    bool inherited_selected = false;
    bool in_closed_group = false;
    // Level index of the list that held the item returned last.
    int16_t item_depth = 0;

    CruiserIterator() = default;
    CruiserIterator(queue* list, bool include_groups, bool forward) { Start(list, include_groups, forward); }
    void Start(queue* list, bool include_groups, bool forward);

    cruiser* next_item();
    cruiser* prev_item();
    layer* next_real_picture();
    cruiser* prev_real_picture();
    // Backward walks: the top-level container being walked (`fallback` at level 0), and the
    // outermost closed group being walked (or `fallback`).
    cruiser_group* find_enclosing_group(cruiser_group* fallback) const;
    cruiser_group* find_enclosing_closed_group(cruiser_group* fallback) const;

private:
    void enter(cruiser* container, bool forward);
    void leave();
};

// ---- Panel-order walks ----
// A visitor: nonzero continues the walk, zero stops it.
using flo_list_proc = short (*)(cruiser_group* parent, cruiser* item, short index, short level, int* user_data);
using flo_list_proc_2 = short (*)(cruiser_group* parent, cruiser* item, short index, short level);

extern int16_t flt_index;
extern bool flt_aborted;
extern cruiser_group* flt_containing_pic;
extern cruiser_group* flt_outermost_pic;
extern int16_t fl2_index;
extern bool fl2_aborted;
extern int16_t list_match_index;
extern cruiser* list_search_result;
extern cruiser* det_pic;
extern cruiser* cgo_pic;
extern cruiser* ocg_pic;
extern int16_t sPrivateCount;
extern int16_t sPrivateOffset;
extern int16_t sLayerIndex;

void flo_list_traverse_init();
// Enters open groups and raster containers, not closed groups.
void flo_list_traverse(cruiser_group* group, flo_list_proc proc, short level, int* user_data);
// Enters closed groups too.
void flo_list_traverse_deep(cruiser_group* group, flo_list_proc proc, short level, int* user_data);
// The deep walk over `fl2_index` and `fl2_aborted` (set by the caller before the first call).
void flo_list_trav_2(cruiser_group* group, flo_list_proc_2 proc, short level);
short flo_list_traverse_term();

short sfp_proc(cruiser_group*, cruiser* item, short index, short, int*);
short det_proc(cruiser_group*, cruiser* item, short, short, int*);
short cgo_proc(cruiser_group*, cruiser* item, short, short, int*);
short ocg_proc(cruiser_group*, cruiser* item, short, short, int*);
short nopfp_proc(cruiser_group*, cruiser* item, short, short, int*);
short lppbi_proc(cruiser_group*, cruiser* item, short index, short, int*);

// Queries on the main document.
cruiser* get_indexed_floating_picture(short index);
short get_floating_picture_index(cruiser* item);
cruiser_group* containing_group_of(cruiser* item);
cruiser_group* containing_open_group_of(cruiser* item);
// The top-level container that holds the item (shallow walk); null for a top-level item.
cruiser_group* outermost_enclosing_group(cruiser* item);
// The same over the whole tree, closed groups entered (the undo code restores items there).
cruiser_group* outermost_enclosing_group_deep(cruiser* item);
short number_of_private_floating_pictures(canvas* doc);

// ---- Compositing-order walks; each reads an item's successor before the callback runs ----
using floater_proc = void (*)(cruiser* item);
void for_all_selected_floaters(floater_proc proc);
void for_all_selected_floaters_on_canvas(canvas* doc, floater_proc proc);
void for_all_selected_shapes(floater_proc proc);
void fasf_group(cruiser_group* group, floater_proc proc, bool inherited);
void for_all_floaters(floater_proc proc);
void for_all_floaters_in_group(cruiser_group* group, floater_proc proc);
void fafg_group(cruiser_group* group, floater_proc proc, bool with_groups);
void for_all_floaters_including_group(cruiser_group* group, floater_proc proc);

// ---- Counts and tests ----
short count_selected_floaters(cruiser_group* group);
short count_visible_floaters(canvas* doc);
short count_selected_shapes(canvas* doc);
bool document_contains_shapes(cruiser_group* group);
bool asf_are_real_pictures(cruiser_group* group);
bool is_group_of_all_real_pictures(cruiser_group* group);

// ---- Iterator searches ----
cruiser_group* real_find_enclosing_group(cruiser_group* root, cruiser* target);
cruiser_group* find_tightest_enclosing_group(cruiser_group* root, cruiser* target);

// ---- Callbacks ----
void toggle_cruiser_visibility(cruiser* item);
void set_lock_proc(cruiser* item);
void set_unlock_proc(cruiser* item);

// A container's bounds become the union of its children's, recursively (the document's stay).
void compute_group_rect(cruiser_group* group);
// Clears the selected flag of every item of the document.
void deselect_all_items(canvas* doc);
// 0 when the current item is missing, a group, a shape or a text layer, or is not protected;
// 1 protected and inverted; 2 protected and not inverted.
int get_item_mask_value();
