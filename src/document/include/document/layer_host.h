#pragma once
// Services of later modules that the document object and the layer tree call: the Layers panel
// model, thumbnails, the document window and edit area, owned objects of other subsystems,
// conversion of shapes, text and plug-in layers to pixels, the layer controls' update
// categories, script recording and the progress meter. Every member has a default that does
// the least its caller needs, so callers never test for null; the application installs the
// real services at start-up and tests install fakes through the same door.
#include <cstdint>
#include <string>

#include "core/rect.h"
#include "document/window_types.h"

struct queue;
class base_cruiser;
class canvas;
class cruiser;
class cruiser_group;
class picture;
class layer;
class shape;
class text_cruiser;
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
struct session_channel;
struct token_header;
using ScriptTokenProc = bool (*)(short mode, session_channel* channel, token_header* token, char** text, bool);

// The least the two doors below need: the new layer is linked on top of the document (or just
// above its current layer, inside that layer's list); the floater becomes the current layer.
void insert_new_layer(canvas* doc, layer* item, bool above_current);
void make_floater_current(canvas* doc, cruiser* item, bool select, bool extend, bool with_undo);
bool default_index_string(short list, short index, std::string& out);
// Deletes the Reselect snapshot (null is ignored).
void delete_frisket_backup(frisket_backup* backup);
// The selection code's own services, the defaults of their doors below.
void inval_floating_selection(canvas* doc, cruiser* item, const Rect* r);
void update_layer_corner_info(bool force);
bool selection_bounds_of(canvas* doc, Rect* out);
void feather_selection_mask(int32_t radius);
void set_frisket_queue_feather(queue* paths, int32_t feather);
// The layer state's range check of the older layer list's top row.
void init_flo_list();
// The group collapse (layer_collapse.cpp): an item rendered into its mask cache, and a group
// merged into one layer with the menu command's options.
bool collapse_into_mask_cache(cruiser* item, picture* into);
bool collapse_group_to_layer(canvas* doc, cruiser_group* group);

struct LayerHost {
    // ---- Objects of other subsystems a document owns (defaults: none are ever made) ----
    ICMDocument* (*create_cm_document)() = [] { return static_cast<ICMDocument*>(nullptr); };
    void (*delete_cm_document)(ICMDocument*) = [](ICMDocument*) {};
    AutoPaintingSettings* (*make_autopaint_settings)() = [] { return static_cast<AutoPaintingSettings*>(nullptr); };
    void (*free_autopaint_settings)(AutoPaintingSettings*) = [](AutoPaintingSettings*) {};
    TsryFileType* (*make_file_type)() = [] { return static_cast<TsryFileType*>(nullptr); };
    void (*delete_file_type)(TsryFileType*) = [](TsryFileType*) {};
    // The thumbnail cache the picture factory gives a document.
    CThumbnails* (*make_thumbnails)(canvas*) = [](canvas*) { return static_cast<CThumbnails*>(nullptr); };
    void (*delete_thumbnails)(CThumbnails*) = [](CThumbnails*) {};
    void (*delete_emap)(CEmap*) = [](CEmap*) {};
    void (*destroy_clone_source_image)(CloneSourceImage*) = [](CloneSourceImage*) {};
    void (*destroy_wand_info)(canvas*) = [](canvas*) {};
    void (*destroy_crop_info)(canvas*) = [](canvas*) {};
    // One node of the mosaic lists, already unlinked.
    void (*free_mosaic_tile)(queue*) = [](queue*) {};
    void (*free_mosaic_attributes)(queue*) = [](queue*) {};
    void (*cleanup_edges)(canvas*) = [](canvas*) {};
    void (*delete_selection_backup)(frisket_backup*) = delete_frisket_backup;
    // The ruler settings and guides blocks (made by the factory, freed by the document).
    void* (*make_ruler_settings)() = [] { return static_cast<void*>(nullptr); };
    void* (*make_guides)() = [] { return static_cast<void*>(nullptr); };
    void (*free_platform_block)(void*) = [](void*) {};
    // The unit code of the unit preference for sizes (default 0, pixels).
    int16_t (*unit_preference)() = [] { return static_cast<int16_t>(0); };
    // Paper and flow map: the document's own paper copy takes the given paper's values
    // (default: no paper library, the field is left as it is).
    Paper* (*assign_paper)(Paper* own, const Paper& from) = [](Paper* own, const Paper&) { return own; };
    void (*delete_paper)(Paper*) = [](Paper*) {};
    std::wstring (*paper_unique_id)(const Paper&) = [](const Paper&) { return std::wstring(); };
    std::wstring (*flow_map_unique_id)(const FlowMap&) = [](const FlowMap&) { return std::wstring(); };

    // ---- The document window and its edit area (defaults: no window) ----
    bool (*window_content_frame)(DocWindow*, Rect* out) = [](DocWindow*, Rect*) { return false; };
    EditArea* (*window_edit_area)(DocWindow*) = [](DocWindow*) { return static_cast<EditArea*>(nullptr); };
    void (*edit_area_update_title)(EditArea*) = [](EditArea*) {};
    // x, y, width, height in window pixels.
    void (*edit_area_invalidate_rect)(EditArea*, int x, int y, int w, int h) = [](EditArea*, int, int, int, int) {};
    void (*edit_area_invalidate)(EditArea*) = [](EditArea*) {};

    // ---- Native file and movies ----
    // Writes the document to memory and reads it back (default: no native file code, null).
    canvas* (*duplicate_document)(canvas*) = [](canvas*) { return static_cast<canvas*>(nullptr); };
    // Frame buffers and frame-stack window of a movie (default: nothing to prepare).
    void (*start_frame_stack)(multiframe_file*, canvas*) = [](multiframe_file*, canvas*) {};

    // ---- Thumbnails ----
    void (*thumbnails_dirty)(CThumbnails*, base_cruiser*) = [](CThumbnails*, base_cruiser*) {};
    void (*thumbnails_dirty_combined)(CThumbnails*) = [](CThumbnails*) {};

    // ---- Clone sources and the clone reference document ----
    // After an embedded clone source item went: the auto-painting palette and the source-image
    // palette (enabled when the main document has embedded sources).
    void (*clone_source_item_destroyed)(bool enable_image_source) = [](bool) {};
    // The warning shown when a clone reference document is edited (default: none).
    void (*clone_reference_modified_warning)(canvas*) = [](canvas*) {};

    // ---- The Layers panel model ----
    // After a document went: the panel's rows of it are cleared (notified when allowed).
    void (*layers_clear)(canvas*, bool notify) = [](canvas*, bool) {};
    // An item's row was selected or deselected.
    void (*notify_selection_changed)(canvas*, cruiser*, bool selected) = [](canvas*, cruiser*, bool) {};
    // Removes an item's row and its wrapper.
    void (*remove_from_layer_view)(cruiser*) = [](cruiser*) {};
    // Puts a new layer into the tree and adds its row (default: the insertion alone).
    void (*create_layer)(canvas*, layer*, bool above_current) = insert_new_layer;
    // Collapses a group into one raster layer.
    bool (*collapse_group)(canvas*, cruiser_group*) = collapse_group_to_layer;
    // Rebuilds the layer list display.
    void (*init_flo_list)() = ::init_flo_list;

    // ---- Rendering of non-raster items ----
    // Renders an item into a picture (the group-collapsing routine).
    bool (*collapse_proc)(cruiser* item, picture* into) = collapse_into_mask_cache;
    bool (*create_impasto_db)(picture*) = [](picture*) { return false; };
    // Whether a text layer lets what lies below show through (default: opaque text).
    bool (*text_has_transparency)(text_cruiser*) = [](text_cruiser*) { return false; };
    // Invalidates an item's area of a document (null rectangle: the whole item).
    void (*inval_floating_selection)(canvas*, cruiser*, const Rect*) = ::inval_floating_selection;
    void (*inval_shape_with_wings)(shape*) = [](shape*) {};

    // ---- Current layer ----
    // Script playback suppresses broadcasts (default: no).
    bool (*playback_suspend_broadcasting)() = [] { return false; };
    void (*text_bar_update)() = [] {};
    void (*update_layer_corner_info)(bool) = ::update_layer_corner_info;
    // Whether dabs can be aligned to a path now, and the brush control that says so.
    bool (*can_align_to_path)() = [] { return false; };
    void (*set_align_to_path_enabled)(bool) = [](bool) {};

    // ---- Coordinates ----
    // Snaps a picture 16.16 point (x, y) to the grid in place (default: no grid).
    void (*snap_point_to_grid)(int32_t* fixed_point) = [](int32_t*) {};

    // ---- Tools and cursors ----
    // The current tool's number (-1: none).
    int16_t (*current_tool_number)() = [] { return static_cast<int16_t>(-1); };
    // The shape tools' cursor number at an event (default: the normal cursor, -1).
    int (*set_shapes_cursor)(const void* platform_event) = [](const void*) { return -1; };
    // Whether a 16.16 document point lies inside a text layer's text box.
    bool (*point_inside_text_box)(text_cruiser*, const int32_t* point) = [](text_cruiser*, const int32_t*) { return false; };

    // ---- Layer controls ----
    void (*update_fixed_dispatcher)(short category, int value, bool force) = [](short, int, bool) {};
    void (*update_bool_dispatcher)(short category, bool value, bool force) = [](short, bool, bool) {};
    // The pointer tool's current subtool (default 0, the layer adjuster).
    int16_t (*pointer_subtool_index)() = [] { return static_cast<int16_t>(0); };
    // Feathers the selection by a 16.16 radius (default: the selection code, with undo).
    void (*feather_selection)(int32_t radius) = feather_selection_mask;

    // ---- Layer creation and conversion ----
    // An entry of a numbered string list (default: the program's string tables).
    bool (*index_string)(short list, short index, std::string& out) = default_index_string;
    // The document's selection rectangle when it has a selection or a floating selection.
    bool (*selection_bounds)(canvas*, Rect* out) = selection_bounds_of;
    // Makes an item the document's selected floater (default: it becomes the current layer).
    void (*select_floater)(canvas*, cruiser*, bool select, bool extend, bool with_undo) = make_floater_current;
    bool (*shape_to_floater)(shape*) = [](shape*) { return false; };
    bool (*pf_to_floater)(cruiser*, bool) = [](cruiser*, bool) { return false; };
    // Settles a watercolour or liquid-ink layer into plain pixels.
    bool (*commit_wet_layer)(layer*) = [](layer*) { return false; };
    bool (*convert_text_to_layers)(text_cruiser*, bool) = [](text_cruiser*, bool) { return false; };
    // The progress meter: start with a title, report a fraction (true: cancelled), end.
    void (*wk_start)(const std::string& title) = [](const std::string&) {};
    bool (*wk_fraction)(int32_t fraction) = [](int32_t) { return false; };
    void (*wk_done)() = [] {};

    // ---- Script recording ----
    // Appends one typed block to the token being recorded: 6 an 8-byte header, 1 a 16-bit
    // integer, 3 a 32-bit integer, 0 raw bytes (default: nothing is recording).
    void (*token_put)(const void* data, short length, short type) = [](const void*, short, short) {};
    // The same into one session (while script text is turned into tokens).
    void (*token_put_inner)(session_channel*, const void* data, short length, short type) =
        [](session_channel*, const void*, short, short) {};
    // Reads the next typed block of the token being played or printed; 0 on success (default:
    // no session, nothing to read).
    short (*session_get_bytes)(session_channel*, void* out, short length, short type) =
        [](session_channel*, void*, short, short) { return static_cast<short>(-1); };
    // A script-editor row for a value at a token offset: kind 0 a short field, 1 a fixed-point
    // slider, with its label of the script-editor string list and its range.
    void (*add_sl_row)(short kind, short label, int offset, int low, int high) = [](short, short, int, int, int) {};

    // The header argument of the token being played or printed (default 0).
    short (*token_argument)(token_header*) = [](token_header*) { return static_cast<short>(0); };
    // The whole length of that token, header included (default 0: not known).
    int32_t (*token_length)(token_header*) = [](token_header*) { return int32_t{0}; };
    // A second keyword for a token that sets the header argument; the extra flags of a token.
    void (*register_keyword_alternate)(const char* keyword, ScriptTokenProc proc, bool argument) =
        [](const char*, ScriptTokenProc, bool) {};
    void (*register_token_flags)(short token, short extra) = [](short, short) {};

    // ---- Selection paths of a picture ----
    // Gives every path of a list (and of the path groups in it) a feather.
    void (*set_queue_feather)(queue* paths, int32_t feather) = set_frisket_queue_feather;
};

void SetLayerHost(const LayerHost& host);
const LayerHost& GetLayerHost();
