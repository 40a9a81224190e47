#pragma once
// The selected layers as a whole (their count, rectangle and statistics, Select All and Deselect
// All of layers, the lowest selected item, locks) and the refresh of every layer control from the
// current layer, with the older layer list's scroll position and the layer indicators option.
#include <cstdint>
#include <string>

#include "binding/data_source.h"
#include "core/door.h"
#include "core/rect.h"

class canvas;
class cruiser;
class cruiser_group;
class picture;

// ---- Counting state (set afresh by each counting routine) ----
extern bool sel_virgin;
extern int16_t sel_number;
extern Rect sel_rect;
extern cruiser* sel_first_pic;
extern int16_t sel_selection_count, sel_group_count, sel_shape_count, sel_picture_count, sel_compound_count, sel_text_count;
extern bool sel_shapes_only, sel_pictures_only, sel_pfloaters_only, sel_all_writable;
extern bool sel_has_shapes, sel_has_pictures, sel_has_pfloaters, sel_has_open_group;
extern bool all_writable;
extern int16_t current_highest_index;
// Height in pixels of the older layer list; nothing sets it, so the list shows no rows.
extern int16_t gnFloListHeight;

// Where a document keeps the first visible row of the older layer list (`name_counters`).
inline constexpr int kLayerListTopCounter = 4;
// Spacing of the older layer list's rows around a thumbnail.
inline constexpr int kLayerListRowPadding = 6;

// Statistics of the selected items (deep walk: members of closed groups count).
struct SelectionStats {
    Rect rect{0, 0, 0, 0};
    int16_t groups = 0, shapes = 0, pictures = 0, compounds = 0, texts = 0, selected = 0;
    bool shapes_only = true, pictures_only = true, has_shapes = false, has_pictures = false, has_pfloaters = false;
    bool pfloaters_only = true, all_writable = true, has_open_group = false;
};

// The selected items of the main document over the panel walk: count, union rectangle and the
// top-most; false (nothing written) without an edit area, or when nothing is selected.
bool floating_picture_selection(Rect* rect, short* count, cruiser** first);
short sel_proc(cruiser_group*, cruiser* item, short, short, int*);
bool floating_selection_stats(Rect* rect, short* groups, short* shapes, short* pictures, short* compounds, short* texts,
                              short* selected, bool* shapes_only, bool* pictures_only, bool* has_shapes, bool* has_pictures,
                              bool* has_pfloaters, bool* pfloaters_only, bool* all_writable, bool* has_open_group);
// The same as one record.
bool floating_selection_stats(SelectionStats* out);
short sel_contains_proc(cruiser_group*, cruiser* item, short, short, int*);
bool GetAllLayersUnlocked();
short any_contains_proc(cruiser_group*, cruiser* item, short, short, int*);

void deselect_all_floating_selections(canvas* doc);
short des_proc(cruiser_group*, cruiser* item, short, short, int*);
short des_proc2(cruiser_group*, cruiser* item, short, short);
void select_all_floating_selections();
short sal_proc(cruiser_group*, cruiser* item, short, short, int*);
cruiser* get_lowest_selected_floater(picture* group, cruiser* fallback);
short get_highest_index_proc(cruiser_group*, cruiser* item, short, short, int*);

bool accomodate_floating_selection(canvas* doc);
struct scroll_bar_object;
void flo_scroll_metrics(scroll_bar_object* bar, unsigned long* min, unsigned long* max, unsigned long* value,
                        unsigned long* page);
void cruiser_inval_rect(cruiser* item, Rect* rect);

// Member queries of a group at any depth.
bool group_has_lock(cruiser_group* group);
bool group_has_shapes(cruiser_group* group);
bool group_has_real_pictures(cruiser_group* group);
bool group_has_pfloaters(cruiser_group* group);
bool is_group_of_all_shapes(cruiser_group* group);
bool is_group_of_all_pfloaters(cruiser_group* group);

// ---- The layer controls follow the current layer ----
extern bool display_item_marquee;
// "layer-selected": true while the main document has a current layer.
extern Vimbo::Tessary::DataBinding::DataSource<bool>& sLayerSelected;

// Update categories of the layer controls.
enum : short {
    kDepthMethodCategory = 184,
    kCompositeMethodCategory = 185,
    kLayerListCategory = 191,
    kItemMaskingCategory = 192,
    kLayerIndicatorsCategory = 196,
    kPickUpColourCategory = 275,
    kPreserveTransparencyCategory = 280,
    kLayerLockCategory = 391,
    kLayerIndicatorsMenuCategory = 43,
};
// The short parameter of the layer indicators option in scripts.
inline constexpr short kShowSelectionMarqueeParameter = 65;
// The transform tool's number: the layer controls are off while it is current.
inline constexpr short kTransformTool = 3;

void flo_reset(bool rebuild_list);
void flo_deselect(canvas* doc);
void flo_accomodate(canvas* doc);
// Deselects every item of the main document (closed groups' members stay as they are).
void deselect_all_items();
bool dai_group(cruiser_group* group);
void clear_all_selected(picture* pic);
// Makes the top-most selected item current (none when nothing is selected) and refreshes the
// controls; `redo_floating_picture()` of the undo code runs it through its door.
void redo_floating_picture_from_selection();
void do_floater_inval(cruiser* item);
void init_flo_list();
short number_of_floating_pictures(picture* pic);
void toggle_display_item_marquee();
void display_marquee_changeproc(short, bool on);
void reset_show_hide_flt_marquee(std::wstring& caption);

// Services of later modules. Every door has a default (core/door.h).
void delete_empty_text_floater(canvas* doc);

struct LayerStateHost {
    void (*update_underpainting_controls)() = kDoNothing;
    void (*update_auto_painting_ui)() = kDoNothing;
    void (*enable_category)(short category, bool enable) = kDoNothing;
    void (*update_long_dispatcher)(short category, int value) = kDoNothing;
    // The shapes property bar for an item (null: no shape) and the text bar for a text layer.
    void (*update_shape_bar)(cruiser* item) = kDoNothing;
    void (*update_text_state)(cruiser* item) = kDoNothing;
    void (*refresh_brush_caution)() = kDoNothing;
    // Control points of the shapes inside an item.
    void (*select_control_points)(cruiser* item, bool select) = kDoNothing;
    // Records the selected items' paths (Select All) and a short parameter change.
    void (*rec_item_selection_path)(bool all) = kDoNothing;
    void (*rec_short_parameter)(short parameter, int16_t value) = kDoNothing;
    // The older layer list's thumbnail size in pixels.
    int (*floater_thumbnail_size)() = [] { return 32; };
    // Tells the Layers panel that an item's row shows a new name.
    void (*layer_row_renamed)(canvas* doc, cruiser* item) = kDoNothing;
    // Removes the document's current text layer when it holds no text.
    void (*delete_empty_text_floater)(canvas* doc) = ::delete_empty_text_floater;
};
void SetLayerStateHost(const LayerStateHost& host);
const LayerStateHost& GetLayerStateHost();
