#pragma once
// Undo entries: one undoable step of a document. An entry holds the state it saved (tiles,
// databases, items, records) and exchanges it with the live document when applied, so the
// same entry serves undo and redo.
#include <cstdint>
#include <string>

#include "core/queue.h"
#include "core/rect.h"
#include "document/database_handle.h"

class canvas;
class picture;
class cruiser;
class user_mask;
class layer_mask;
class cruiser_group;
class DigitalWet;

// Entries name their document and target `canvas` and `picture`, which hide the class names
// inside the entry; these aliases stand for the types there.
using canvas_ptr = canvas*;
using picture_ptr = picture*;

class base_undo_stack_entry : public queue {
public:
    int32_t is_group;

    explicit base_undo_stack_entry(int group) : queue{nullptr, nullptr}, is_group(group) {}
    virtual ~base_undo_stack_entry() = default;
    // Applies the entry backwards; it then moves to the front of `destination`, or is destroyed
    // when `dispose` is set. `holder` is the queue the entry is in.
    virtual void undo(bool dispose, queue* destination, queue* holder, bool* wet_pending, bool record) = 0;
    virtual void redo(queue* destination, queue* holder, bool* wet_pending) = 0;
    // Closes the entry after its operation (once).
    virtual void done_with_undo() = 0;
    virtual void undo_redo_inner(bool undoing, queue* holder, bool* wet_pending) = 0;

    static base_undo_stack_entry* FromQueue(queue* q) { return static_cast<base_undo_stack_entry*>(q); }
};

// Records of the typed queues of an entry; each kind of record frees what it holds.
struct undo_record : queue {
    int16_t type = 0;
    undo_record() : queue{nullptr, nullptr} {}
    virtual ~undo_record() = default;
};

// A per-picture snapshot of a whole-document change (flip, rotation, size).
struct picture_data_swap : undo_record {
    uint8_t is_document = 0;
    picture_ptr target = nullptr;
    user_mask* mask = nullptr;
    int16_t height = 0, width = 0;
    Rect bounds{0, 0, 0, 0};
    int16_t origin_h = 0, origin_v = 0;
    picture_database pd, dd, fd;
    queue paths;  // the document's selection paths at the snapshot
    // Further state a whole-document change exchanges.
    picture_database wd;
    picture_database aux_pd;  // a plug-in layer's auxiliary colour database
    DigitalWet* digital_wet = nullptr;
    // Whether the snapshot took `wd` and the digital-wet state (only then are they exchanged, so
    // a snapshot without them never strips the picture of its own).
    bool has_wd = false, has_digital_wet = false;
    int16_t offset[2] = {0, 0};  // horizontal, vertical
    Rect second_rect{0, 0, 0, 0};
    queue channels;   // the document's channels and mask list (resize of the document)
    queue mask_list;
    int32_t view_values[2] = {0, 0};
    Rect selection_rect{0, 0, 0, 0};
    Rect layer_mask_bounds{0, 0, 0, 0};
    bool has_golden_grid = false;
    double golden_grid[7] = {};
    uint8_t golden_grid_flag = 0;
    bool has_layout_grid = false;
    double layout_grid[11] = {};
    float layout_grid_float = 0.0f;
    int16_t layout_grid_word = 0;
    uint8_t layout_grid_flag = 0;
    picture_data_swap() {
        initqueue(&paths);
        initqueue(&channels);
        initqueue(&mask_list);
    }
    ~picture_data_swap() override;
};

struct mask_parameters_to_save {
    uint8_t represents = 0;
    int16_t setting16 = 0;
    int32_t setting32 = 0;
    std::string name;
};

// Entry kinds whose entry owns `undo_tiles` and `floater`.
inline bool is_tile_kind(int kind) { return kind >= 0 && kind < 64 && ((0x80006C2ull >> kind) & 1); }
inline bool is_detached_item_kind(int kind) { return kind >= 0 && kind < 64 && ((0x190ull >> kind) & 1); }

class undo_stack_entry : public base_undo_stack_entry {
public:
    int32_t time_stamp;
    bool layer_entry;
    bool tiles_only;
    uint8_t saved_item_flags[2];
    bool mask_target;
    bool initialising;
    bool saved_aux_flags[4];  // wd, dd, fd, td
    bool pending_cleanup;
    int16_t kind;
    int16_t op_code;
    char** attached_handle;
    canvas_ptr canvas;    // the document
    picture_ptr picture;  // the canvas or layer whose pixels were saved
    int16_t saved_extent[4];
    int16_t saved_origin[2];
    picture_database undo_tiles;
    picture_database saved_aux[4];
    picture_database wet_water[3];
    picture_database wet_pigment[4];
    picture_database wet_oil[5];
    bool has_wet_water;
    bool has_wet_pigment;
    bool has_wet_oil;
    bool new_oil_layer;
    picture_ptr oil_layer;
    user_mask* mask;
    user_mask* channel_anchor;
    user_mask* detached_channel;
    uint8_t saved_rubber_rect[8];
    queue saved_paths;
    cruiser* floater;
    cruiser* neighbour;
    Rect saved_bounds;
    Rect saved_selection_rect;
    Rect saved_path_rect;
    queue detached_items;
    queue item_moves;
    queue picture_swaps;
    queue records;
    queue attribute_swaps;
    queue string_records;
    std::string saved_name;
    std::string saved_note;
    int16_t saved_value_1, saved_value_2, saved_value_3;
    int32_t saved_int;
    queue mosaic_records;
    queue mosaic_swaps;
    float saved_resolution;
    mask_parameters_to_save saved_mask_parameters;
    user_mask* parameters_channel;
    uint8_t saved_mask_flag;
    layer_mask* detached_layer_mask;
    layer_mask* parameters_layer_mask;
    picture_database saved_pixels;
    // The remembered predecessor of an item taken out of the tree: an item's link or the head of
    // its parent's list (a head is no item, so it is not kept in `neighbour`).
    queue* predecessor_link;
    // The item made current by the group exchanges (it may be a group, which is no picture).
    cruiser* item_current;
    // The name of the step, given by a compound operation.
    std::wstring undo_name;

    undo_stack_entry();
    ~undo_stack_entry() override;
    undo_stack_entry(const undo_stack_entry&) = delete;
    undo_stack_entry& operator=(const undo_stack_entry&) = delete;

    // Back to the opening state; frees no records or items (for a fresh or emptied entry).
    void clean();

    bool init_stack_entry(canvas_ptr doc, queue* q, bool mask_target, short code, void* mask_entry);
    bool init_floating_stack_entry(canvas_ptr doc, queue* q, picture_ptr item, bool mask_target, short code,
                                   void* mask_entry, bool wet);
    bool init_other_stack_entry(canvas_ptr doc, queue* q, short kind, short code, bool with_fd);

    void undo(bool dispose, queue* destination, queue* holder, bool* wet_pending, bool record) override;
    void redo(queue* destination, queue* holder, bool* wet_pending) override;
    void done_with_undo() override;
    void undo_redo_inner(bool undoing, queue* holder, bool* wet_pending) override;

    // Exchanges the saved tiles of a pixel entry, with the wet simulation's databases; true when
    // the wet simulation must be finalised.
    bool UndoRedoSwapFloatingDatabases(queue* holder);
    // The outermost closed group around `item` (or `item` itself).
    cruiser* get_outmost_closed_enclosing_group(cruiser* item);
};

class group_undo_stack_entry : public base_undo_stack_entry {
public:
    queue children;
    int16_t kind;

    explicit group_undo_stack_entry(short kind);
    ~group_undo_stack_entry() override;

    void undo(bool dispose, queue* destination, queue* holder, bool* wet_pending, bool record) override;
    void redo(queue* destination, queue* holder, bool* wet_pending) override;
    void done_with_undo() override;
    void undo_redo_inner(bool undoing, queue* holder, bool* wet_pending) override;
};

bool undo_frame_has_ud(undo_stack_entry* e);
bool undo_frame_has_allocated_saved_picture(undo_stack_entry* e);
void dispose_picture_data_swaps(picture_data_swap* record);

// Globals of the history.
extern base_undo_stack_entry* undo_plugin_limit;
extern base_undo_stack_entry* redo_plugin_limit;
extern int32_t undo_errors_in_operation;
extern Rect undo_redraw;
extern bool do_pf_rerender;
extern int16_t max_undo_vector;
// The tools' last rubber-band rectangle, exchanged by pixel entries.
extern Rect rubberlast;

// Publishes whether undo, redo and save are possible for the current document ("enable-undo",
// "enable-redo", "enable-save").
void update_save_undo_redo_state();
bool undo_state_enabled();
bool redo_state_enabled();
bool save_state_enabled();

// Exchanges the entry's selection paths with its picture's and rebuilds the selection from them.
void undo_friskets(undo_stack_entry* e, bool trace_from_mask, bool);
// The item directly under `root` on whose branch `item` lies, when that branch item is a group or
// raster item holding items; null when `item` is directly under `root` or not found. Not
// re-entrant: the search keeps its state in the three globals below.
cruiser_group* undo_outermost_enclosing_group(cruiser_group* root, cruiser_group* item);

