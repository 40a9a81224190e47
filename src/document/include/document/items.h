#pragma once
// The raster and vector items of a document's layer tree. Items are linked into intrusive
// queues by their `queue` base (behind the virtual-table pointer), are made by the picture
// factories and layer operations, and are always released through `Dispose`.
#include <cstdint>
#include <string>
#include <vector>

#include "core/queue.h"
#include "core/rect.h"
#include "document/canvas_settings.h"
#include "document/canvas_transforms.h"
#include "document/changes_bool.h"
#include "document/database_handle.h"
#include "document/window_types.h"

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

// Bits of `cruiser::flags`.
enum : uint32_t {
    CRUISER_SHAPE_OPEN = 0x1,
    CRUISER_SHAPE_FILL = 0x2,
    CRUISER_SHAPE_STROKE = 0x4,
    CRUISER_SHAPE_EVEN_ODD = 0x8,
    CRUISER_SHAPE_BOUNDS_STALE = 0x20,
    CRUISER_HIDDEN = 0x40,
    CRUISER_TEMP_RASTER = 0x100,
    CRUISER_ART = 0x200,
    CRUISER_MAP_REGION = 0x400,
    CRUISER_MAP_RECT = 0x800,
    CRUISER_MAP_OVAL = 0x1000,
    CRUISER_MAP_POLY = 0x2000,
    CRUISER_CLONE_SOURCE = 0x4000,
    CRUISER_HAS_BUDDY = 0x8000,
    CRUISER_IS_BUDDY = 0x10000,
    CRUISER_LOCKED = 0x40000,
    CRUISER_PATH_MARK = 0x80000,
};
// Composite methods of a shape's fill (bits 20 to 25) and stroke (bits 26 to 31).
inline constexpr int kCruiserFillMethodShift = 20;
inline constexpr int kCruiserStrokeMethodShift = 26;
inline constexpr uint32_t kCruiserMethodMask = 0x3F;
inline int cruiser_fill_method(uint32_t flags) { return static_cast<int>((flags >> kCruiserFillMethodShift) & kCruiserMethodMask); }
inline int cruiser_stroke_method(uint32_t flags) { return static_cast<int>((flags >> kCruiserStrokeMethodShift) & kCruiserMethodMask); }

class cruiser : public base_cruiser {
public:
    // The main document's current layer, or the main document itself.
    static cruiser* active_cruiser;

    int16_t kind = kItemRaster;
    int16_t level = 0;  // 1 for a child of the document, 2 below that ...; written by the walks
    uint8_t selected = 0;
    uint8_t open = 0;
    uint8_t is_document = 0;
    int16_t origin_h = 0;  // document x of raster column 0
    int16_t origin_v = 0;
    Rect bounds{0, 0, 0, 0};
    uint32_t flags = 0;
    std::string name;
    std::string uid_text;  // decimal digits of the item's address at construction
    std::string note;
    ::layer_mask* layer_mask = nullptr;
    uint8_t mask_display = 0;
    uint8_t mask_display_alone = 0;
    uint8_t mask_display_overlay = 0;
    uint8_t mask_cache_dirty = 0;
    picture* mask_cache = nullptr;  // raster rendering drawn in place of a masked non-raster item

    cruiser();
    ~cruiser() override;
    virtual void Dispose();

    bool hidden() const { return (flags & CRUISER_HIDDEN) != 0; }
    // A group, or a raster item holding children: the walks enter its list.
    bool is_container() const;
    void AddNote(const std::string& text) { note = text; }
    void SetCacheDirty(bool dirty) { mask_cache_dirty = dirty ? 1 : 0; }
    // Builds `mask_cache` and returns it (the item itself for a raster item; null on failure).
    cruiser* CreateLMCache();
    void DestroyLMCache();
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
    // Compositing attributes of an item with pixels.
    uint16_t opacity = 0xFFFF;
    int16_t composite_method = 0;
    int16_t depth_method = 0;
    uint8_t item_protect = 0;   // item masking on
    uint8_t item_inverted = 0;  // item masking inverted
    uint8_t image_protect = 0;
    uint8_t image_inverted = 0;
    uint8_t floater_flag = 0;  // a layer from its creation until its first undo entry
    uint8_t mask_present = 0;     // the picture's mask is its own, not rendered from its paths
    uint8_t mask_from_paths = 0;  // the mask was rendered from the selection paths
    uint8_t paths_changed = 0;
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
    uint8_t frisket_shown = 0;  // a canvas keeps its active-selection flag in selection_display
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
    uint8_t layer_flags[2] = {0, 0};  // [1] bounds_stale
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
    int16_t point_count = 0;
    void* pointer_1 = nullptr;
    uint8_t bytes[2] = {0, 0};
    int32_t values[4] = {0, 0, 0, 0};  // [0] the stroke width (16.16 pixels)
    int16_t words[2] = {0, 0};
    char** control_points = nullptr;  // handle of control-point records
    queue members;
    int64_t wide[2] = {0, 0};
    uint16_t fill_opacity = 0xFFFF;
    uint16_t stroke_opacity = 0xFFFF;
    void* pointers[2] = {nullptr, nullptr};
    // Temporary raster copies of the fill and the stroke, owned by the shape while set.
    layer* fill_raster = nullptr;
    layer* stroke_raster = nullptr;

    shape() {
        kind = kItemShape;
        initqueue(&members);
    }
    ~shape() override;
    int32_t& stroke_width() { return values[0]; }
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

class CThumbnails;
class CEmap;
class TsryFileType;
class Paper;
class FlowMap;
class ICMDocument;
class CloneSourceImage;
class frisket_backup;
struct AutoPaintingSettings;
struct multiframe_file;
struct mask_entry;

// The open document: the root picture of its layer tree, with its history, view state and
// everything else that belongs to one document rather than to one layer.
class canvas : public picture {
public:
    // A compound operation's group of undo entries and the name it gives them.
    class CMetaUndo {
    public:
        canvas* owner = nullptr;
        group_undo_stack_entry* group = nullptr;
        std::wstring name_table;
        std::wstring name_key;
        int16_t name_code = 0;  // above 0: entry of the undo-name string list

        CMetaUndo() = default;
        CMetaUndo(canvas* owner, short name_code, short group_code);
        CMetaUndo(canvas* owner, const std::wstring& name_table, const std::wstring& name_key, short group_code);
        ~CMetaUndo();
        CMetaUndo(const CMetaUndo&) = delete;
        CMetaUndo& operator=(const CMetaUndo&) = delete;
        void start(int group_code);
        void commitMetaUndoGroup();
        // The step's name, given to every entry of the group (names of 512 or more are not).
        void name_entries();
    };

    static canvas* main_buffer;

    CChangesBool changed;
    CThumbnails* thumbnails = nullptr;
    bool is_movie = false;
    bool undo_suspended = false;
    queue undo_queue;  // newest first
    queue redo_queue;
    int16_t undo_redo_depth = 0;
    bool rectangular_selection = false;
    cruiser* selected_cruiser = nullptr;  // the current layer; null: the document itself
    int32_t selected_cruiser_type = 0;
    void* window_extension = nullptr;

    // View state, driven by the document's edit area.
    int32_t zoom = 0;
    int32_t view_reserved = 0;
    int16_t raster_divisor = 0;
    long_rect raster_rect{0, 0, 0, 0};
    long_rect raster_view{0, 0, 0, 0};
    Rect window_rect{0, 0, 0, 0};
    Rect edit_rect{0, 0, 0, 0};
    int32_t raster_margin_v = 0;
    int32_t raster_margin_h = 0;
    CFixedPoint2 window_centre{0, 0};
    CFixedPoint2 picture_centre{0, 0};
    CFixedPoint2 window_centre_offset{0, 0};
    CFixedPoint2 picture_centre_offset{0, 0};
    int32_t view_angle = 0;
    int32_t view_rotation[4] = {0, 0, 0, 0};
    // Symmetry painting: n mirror lines (0 = none, at most 12) at their angles less the base
    // angle (radians) through the centre (document pixels). Strokes are painted in 2 n copies.
    static constexpr int kMaxMirrorLines = 12;
    int mirror_count = 0;
    double mirror_base_angle = 0.0;
    double mirror_angles[kMaxMirrorLines] = {};
    double mirror_center[2] = {0.0, 0.0};
    CanvasTransforms transforms;
    intptr_t view_extra = 0;
    bool impasto_on = false;
    CEmap* impasto_emap = nullptr;

    // File and document settings.
    int16_t header_word_a = 0;
    int16_t header_word_b = 0;
    bool save_uncompressed = false;
    int32_t paper_colour = 0;
    float resolution = 0.0f;
    int16_t stored_format = 0;
    int16_t width_units = 0;
    int16_t height_units = 0;
    int16_t resolution_units = 0;
    uint8_t current_item_inverted = 0;  // copies of the current item's masking flags
    uint8_t current_item_protect = 0;
    int16_t library_values[3] = {0, 0, 0};
    multiframe_file* frame_stack = nullptr;
    queue mosaic_tiles;
    queue mosaic_attributes;
    void* ruler_settings = nullptr;
    void* guides = nullptr;
    // [1] next shape number, [4] first visible layer row, [6] first visible mask row,
    // [7] next channel number.
    int16_t name_counters[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    mask_entry* current_mask = nullptr;
    queue mask_list;
    queue edge_queue_1;
    queue edge_queue_2;
    queue edge_queue_3;
    void* crop_info = nullptr;
    void* wand_info = nullptr;
    void* ghost_info = nullptr;
    frisket_backup* selection_backup = nullptr;
    golden_grid_settings golden_grid;
    layout_grid_settings layout_grid;
    CSymmetryData symmetry;
    PerspectiveGuidesData perspective_guides;
    CloneSourcePrefs clone_prefs;
    std::vector<CloneSourceImage*> source_images;
    AutoPaintingSettings* autopaint_settings = nullptr;
    bool is_new_file = false;
    bool has_file = false;  // bound to a file that Save may overwrite without asking
    DocWindow* window = nullptr;
    TsryFileType* file_type = nullptr;
    picture* source_picture = nullptr;
    bool source_picture_stale = false;
    bool edit_warned = false;
    canvas* clone_reference = nullptr;
    canvas* reference_owner = nullptr;
    std::string reference_source_name;
    std::string file_name;
    std::string temp_file_name;
    std::string folder_path;  // empty or ending in "/"
    Paper* paper = nullptr;
    std::wstring paper_id;
    std::wstring flow_map_id;
    ICMDocument* cm_document = nullptr;
    std::vector<cruiser*> selected_layers;
    bool autopaint_touched = false;
    queue* undo_queue_in_use;
    queue* redo_queue_in_use;
    CMetaUndo* meta_undo = nullptr;
    int16_t meta_undo_depth = 0;

    // Selection state kept on the document by the selection code.
    Rect selection_rect{0, 0, 0, 0};
    Rect selection_local_rect{0, 0, 0, 0};  // selection_rect relative to the current item
    Rect selection_window_rect{0, 0, 0, 0};
    uint8_t selection_display = 0;  // the selection is active and shown (undo saves it)
    uint8_t marquee_flag = 0;
    uint8_t selection_mask_flag = 0;
    // The feather recorded and played back with the selection paths (16.16 pixels).
    uint8_t selection_feather_on = 0;
    int32_t selection_feather = 0;
    uint32_t background_color = 0x00FFFFFF;
    uint32_t flag_word = 0;
    int32_t view_values[2] = {0, 0};

    explicit canvas(bool with_colour_management = false);
    ~canvas() override;
    void Dispose() override;

    // The picture form of the current layer (null for the document itself, a group, a shape or
    // a text layer).
    picture* floating_picture() const;

    // ---- History (newest entries, trimming, meta-undo) ----
    queue* get_undo_stack() { return meta_undo_depth > 0 && meta_undo ? undo_queue_in_use : &undo_queue; }
    queue* get_redo_stack() { return meta_undo_depth > 0 && meta_undo ? redo_queue_in_use : &redo_queue; }
    base_undo_stack_entry* get_latest_undo() const;
    base_undo_stack_entry* get_latest_redo() const;
    base_undo_stack_entry* get_latest_commited_undo() const;
    base_undo_stack_entry* get_latest_commited_redo() const;
    base_undo_stack_entry* get_latest_active_undo() const;
    base_undo_stack_entry* get_latest_active_redo() const;
    static base_undo_stack_entry* get_undo_of(base_undo_stack_entry* e);
    base_undo_stack_entry* get_second_latest_active_undo() const;
    void clean_redo_stack();
    void clean_undo_stack();
    void removeLastRedo();
    void dispose_undo_redo();
    void startMetaUndo(short name_code, short group_code);
    void startMetaUndo(const std::wstring& name_table, const std::wstring& name_key, short group_code);
    void finalizeMetaUndo(bool commit);

    // ---- Current item, names and paths, window ----
    void set_selected_cruiser(cruiser* item);
    void setFileName(const std::string& n) { file_name = n; }
    std::string getPathPOSIX() const { return folder_path; }
    std::string getFullPathPOSIX() const { return folder_path + file_name; }
    void setPathPOSIX(const std::string& folder);
    void setFullPathPOSIX(const std::string& path);
    std::string getWindowFrameString() const;
    Rect decodeWindowFrameString(const std::string& text) const;
    DocWindow* getWindow() const { return window; }
    EditArea* GetEditArea() const;
    void UpdateWindowTitle();
    void Invalidate(const Rect& r);
    void Invalidate();
    canvas* duplicate();
    void setPaperFrom(const Paper& from);
    void setFlowMapFrom(const FlowMap& map);

    // ---- Coordinates: picture (document pixels), window (edit area) and raster (the view's
    // rotated raster). Fixed values are 16.16 (x, y); fixed24 values are 24.8. Integer results
    // clamp to their 16-bit fields. ----
    void _picture_point_to_window_point(Point* in, Point* out);
    void _window_point_to_picture_point(Point* in, Point* out);
    void _picture_point_to_window_fixed(Point* in, int* out);
    void _window_point_to_picture_fixed(Point* in, int* out);
    void _picture_fixed_to_window_fixed(int* in, int* out);
    void _window_fixed_to_picture_fixed(int* in, int* out);
    void _picture_fixed_to_window_point(int* in, Point* out);
    void _window_fixed_to_picture_point(int* in, Point* out);
    void _window_fixed_to_picture_fixed_vector(int* in, int* out);
    void _picture_rect_to_window_rect(Rect* in, Rect* out);
    void _window_rect_to_picture_rect(Rect* in, Rect* out);
    void _picture_rect_to_window_rect4(Rect* in, int* out);
    void _window_rect_to_picture_rect4(Rect* in, int* out);
    void _screen_bounding_rect(Rect* in, Rect* out);
    void _screen_bounding_rect_noclip(Rect* in, Rect* out);
    int _window_scale(int v);
    int _picture_scale(int v);
    int _one_pixel() const;
    int _at_least_one_pixel();
    void _picture_to_window_pair(short* h, short* v);
    void _picture_fixed_to_raster_long(int* in, long_point* out);
    void _picture_fixed_to_raster_fixed24(int* in, int* out);
    void _raster_long_to_picture_fixed(long_point* in, int* out);
    void _raster_fixed24_to_picture_fixed(int* in, int* out);
    void _raster_bounding_longrect(Rect* in, long_rect* out);
    void _picture_rect_to_raster_longrect4(Rect* in, int* out);
    void SnapToGrid(Point* point, int* fixed_out, int* snapped_copy);

    // ---- The view compositor ----
    // Draws `picture`'s tree (the document) into the window pixels of `window_rect` through the
    // view transforms; `interpolate` samples between pixels. Returns `keep_background`, or true
    // when no scan buffer could be had (nothing drawn).
    bool Image(uint32_t* window_pixels, Rect& window_rect, CanvasTransforms& transforms, bool keep_background,
               picture* picture, bool interpolate);
    // The impasto depth of the same area, for the view's lighting.
    bool ImageDepth(uint32_t* window_pixels, Rect& window_rect, CanvasTransforms& transforms, bool keep_background,
                    picture* picture, bool interpolate);

    // ---- Selected-layer list ----
    std::vector<cruiser*>& GetSelectedLayers();
    void SelectAllInsideGroup(cruiser_group* group);
    void LookInsideGroup(cruiser_group* group);
    void AddToLayerList(cruiser* item);

private:
    void open_meta_undo(CMetaUndo* record, short group_code);
};

// The main document's colour database, or null.
IPictureDatabase* qt_get_main_pd();
// Makes the main document a movie over the frame stack.
void qt_set_frame_stack(multiframe_file* stack);

// Globals of the display code and the brush engine.
extern picture* main_drawing_picture;
// The document being drawn into.
extern canvas* main_drawing_buffer;
extern picture* clone_source;

void dispose_cruiser(cruiser* item);
// A new, unlinked, closed group (null when memory runs out).
cruiser_group* make_empty_cruiser_group();
// Whether `item` is a direct child of `group`.
bool at_top_level(cruiser_group* group, cruiser* item);
// Brings an item's bounds up to date and copies them out.
void compute_item_rect(cruiser* item, Rect* out);
// Whether compositing the item can let what lies below show through.
bool cruiser_has_transparency(cruiser* item);
int picture_init();
