#pragma once
// The raster and vector items of a document's layer tree. Items are linked into intrusive
// queues by their `queue` base (behind the virtual-table pointer), are made by the picture
// factories and layer operations, and are always released through `Dispose`.
#include <cstdint>
#include <string>

#include "core/queue.h"
#include "core/rect.h"
#include "document/canvas_transforms.h"
#include "document/database_handle.h"

class Mip;
class DigitalWet;
class CText;
class layer_mask;
class base_undo_stack_entry;
class group_undo_stack_entry;

// Item kinds of `cruiser::kind`.
enum : int16_t {
    kItemRaster = 0,
    kItemGroup = 1,
    kItemShape = 2,
    kItemPlugin = 3,
    kItemWatercolor = 4,
    kItemLiquidInk = 5,
    kItemText = 6,
};

class base_cruiser : public queue {
public:
    base_cruiser() : queue{nullptr, nullptr} {}
    virtual ~base_cruiser() = default;
    virtual bool isPrivateLayer() const { return false; }

    // The item linked by a queue node.
    static base_cruiser* FromQueue(queue* q) { return static_cast<base_cruiser*>(q); }
};

class cruiser : public base_cruiser {
public:
    int16_t kind = kItemRaster;
    uint8_t selected = 0;
    uint8_t is_document = 0;
    int16_t origin_h = 0;  // database origin in document pixels
    int16_t origin_v = 0;
    Rect bounds{0, 0, 0, 0};
    std::string name;
    std::string note;
    layer_mask* mask = nullptr;
    uint8_t protect = 0;
    uint8_t inverted = 0;
    int16_t composite_method = 0;
    int16_t depth_method = 0;
    int16_t opacity = 0;
    uint8_t open = 0;
    uint8_t new_layer = 0;  // from creation until the layer's first undo entry

    cruiser() = default;
    ~cruiser() override = default;
    virtual void Dispose();
};

class cruiser_group : public cruiser {
public:
    queue children;
    cruiser_group() { initqueue(&children); }
    ~cruiser_group() override;
};

// Five database handles in picture layer type terms.
enum PictureLayerType : int { kLayerPD = 0, kLayerWD = 1, kLayerFD = 3, kLayerDD = 4 };

class picture : public cruiser_group {
public:
    Rect marquee_rect{0, 0, 0, 0};
    void* reserved_1 = nullptr;
    void* reserved_2 = nullptr;
    uint8_t bordered = 0;
    int16_t use_count = 0;
    int16_t height = 0;
    int16_t width = 0;
    int16_t content_h = 0;
    int16_t content_v = 0;
    picture_database pd;
    picture_database wd;
    picture_database dd;
    picture_database fd;
    picture_database td;
    Rect frisket_rect{0, 0, 0, 0};
    queue friskets;
    uint8_t feathered = 0;
    int32_t feather = 0;
    uint8_t frisket_flags[3] = {0, 0, 0};
    uint8_t frisket_outside = 0;
    uint8_t frisket_obey = 0;
    uint8_t frisket_shown = 0;
    uint8_t marquee_hidden = 0;
    uint8_t is_pattern = 0;
    int16_t pattern_type = 0;
    int16_t pattern_offset = 0;
    int16_t pattern_values[2] = {0, 0};
    queue channels;
    Mip* mip = nullptr;
    DigitalWet* digital_wet = nullptr;

    picture();
    ~picture() override;
    void Dispose() override;

    // The handle of a picture layer type, or null for other numbers.
    picture_database* database_of(int layer_type);

    // Writes a text dump of every live database; false when the file cannot be opened.
    bool dump_to_text_file(const char* path, const char* title, bool append, bool flag);
};

class layer : public picture {
public:
    uint8_t private_layer = 0;
    uint8_t layer_flags[4] = {0, 0, 0, 0};  // [1] bounds_stale, [2] inverted, [3] protect
    uint8_t mask_visible = 0;
    int16_t compositing_words[3] = {0, 0, 0};
    float resolution = 0.0f;
    int16_t settings[4] = {0, 0, 0, 0};
    uint8_t reference_kind = 0;
    cruiser* reference_source = nullptr;
    int32_t reference_transform[12] = {};
    int16_t reference_words[2] = {0, 0};
    uint8_t cleared_bytes[2] = {0, 0};
    uint64_t cleared_value = 0;

    layer() = default;
    ~layer() override;
    bool isPrivateLayer() const override { return private_layer != 0; }
    virtual void PoseAsFloatingPictureType(bool) {}
    void setPrivate() { private_layer = 1; }

    uint8_t& bounds_stale() { return layer_flags[1]; }
};

class shape : public cruiser {
public:
    int16_t value_1 = 0;
    void* pointer_1 = nullptr;
    uint8_t bytes[2] = {0, 0};
    int32_t values[4] = {0, 0, 0, 0};
    int16_t words[2] = {0, 0};
    char** control_points = nullptr;  // handle of control-point records
    queue members;
    int64_t wide[2] = {0, 0};
    int16_t words_2[2] = {0, 0};
    void* pointers[2] = {nullptr, nullptr};
    uint32_t flag_word = 0;  // the shape's 32-bit flags, exchanged by undo records

    shape() {
        kind = kItemShape;
        initqueue(&members);
    }
    ~shape() override;
};

class text_cruiser : public cruiser {
public:
    CText* text = nullptr;
    text_cruiser() { kind = kItemText; }
    ~text_cruiser() override;
};

class cruiser_plugin : public layer {
public:
    void* instance = nullptr;
    char** data_1 = nullptr;
    char** data_2 = nullptr;
    void* pointer_3 = nullptr;
    uint32_t instance_flags = 0;
    cruiser* auxiliary = nullptr;
    void* pointers[3] = {nullptr, nullptr, nullptr};

    cruiser_plugin() { kind = kItemPlugin; }
    ~cruiser_plugin() override;
};

// The open document: the root picture of its layer tree, with its view state and history.
class canvas : public picture {
public:
    static canvas* main_buffer;

    // History. Entries are newest first; while a compound operation is open the current queues
    // are the open group's children.
    queue undo_queue;
    queue redo_queue;
    queue* current_undo = nullptr;
    queue* current_redo = nullptr;
    group_undo_stack_entry* meta_group = nullptr;
    int16_t meta_undo_depth = 0;
    uint8_t undo_suppressed = 0;
    int16_t undo_in_progress = 0;
    uint32_t flag_word = 0;
    uint8_t changed = 0;

    // Current item and floating picture.
    cruiser* selected_cruiser = nullptr;
    picture* floating_picture = nullptr;
    uint8_t item_flags[2] = {0, 0};  // protect, inverted copies of the current item

    // Selection state.
    Rect selection_rect{0, 0, 0, 0};
    uint8_t selection_display = 0;
    uint8_t marquee_flag = 0;
    uint8_t selection_mask_flag = 0;
    uint32_t background_color = 0x00FFFFFF;
    queue mask_list;
    int16_t mask_list_value = 0;
    void* current_mask = nullptr;  // the current mask-list entry (mask_entry)

    // View state.
    int32_t zoom = 0x10000;
    int32_t view_matrix[4] = {0x10000, 0, 0, 0x10000};
    CFixedPoint2 window_anchor{0, 0};
    CFixedPoint2 picture_anchor{0, 0};
    int32_t view_values[2] = {0, 0};
    int16_t view_pairs[4] = {0, 0, 0, 0};
    CanvasTransforms transforms;
    void* ghost_info = nullptr;

    // Settings.
    float resolution = 0.0f;
    int16_t settings_pair[2] = {0, 0};
    int16_t preference_values[2] = {0, 0};
    int16_t setting_one = 0;
    std::string file_name;
    std::string folder;
    bool colour_managed = false;

    explicit canvas(bool colour_managed = false);
    ~canvas() override;
    void Dispose() override;

    queue* get_undo_stack() { return current_undo ? current_undo : &undo_queue; }
    queue* get_redo_stack() { return current_redo ? current_redo : &redo_queue; }
    void clean_redo_stack();
    void clean_undo_stack();
    void startMetaUndo(short code, short);
    void finalizeMetaUndo(bool keep);

    void setFileName(const std::string& n) { file_name = n; }
    void setPathPOSIX(const std::string& p) { folder = p; }
    void set_selected_cruiser(cruiser* item) { selected_cruiser = item; }
};

// Globals of the display code and the brush engine.
extern picture* main_drawing_picture;
extern picture* clone_source;

void dispose_cruiser(cruiser* item);
int picture_init();
