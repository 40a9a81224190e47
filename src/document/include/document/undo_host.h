#pragma once
// Services of later subsystems (views, selection paths, layers and the Layers panel, text, shapes,
// plug-in layers, the wet simulation, scripts, navigator and grids) that applying undo entries calls.
// Every member may stay null: the default is the least the undo code needs (nothing to refresh,
// nothing recorded, the document's own fields set where one is named). The application installs
// the real services at start-up; tests install fakes through the same door.
#include <cstdint>

#include "core/rect.h"

struct queue;
class canvas;
class cruiser;
class cruiser_group;
class picture;
class layer;
class shape;
class text_cruiser;
class TKVStringUTF8;
class picture_database;
class undo_stack_entry;
struct session_channel;
struct token_header;
struct text_parameters_record;
struct text_curve_record;
struct plugin_data_record;

// A script token handler: mode 0 register, 1 parse text, 2 print, 3 play back, 4 editor list.
using ScriptTokenProc = bool (*)(short mode, session_channel* channel, token_header* token, char** text, bool);

struct UndoHost {
    // ---- Views and refresh ----
    // Invalidates an area of the document's edit area (canvas::Invalidate).
    void (*canvas_invalidate)(canvas* doc, const Rect& r) = nullptr;
    // Whether the document has an edit area.
    bool (*has_edit_area)(canvas* doc) = nullptr;
    // Marks the current edit area's embedded clone source stale (only with a current edit area).
    void (*clone_source_stale)() = nullptr;
    void (*inval_marquee_bits)() = nullptr;
    void (*menu_update)() = nullptr;
    // Lets the edit area recompute its screen rectangle from the selection bounds.
    void (*screen_bounding_rect)(canvas* doc) = nullptr;
    // After a resize exchange: redraw the edit area and fit its window, view and scroll bars.
    void (*resize_edit_area)(canvas* doc) = nullptr;
    void (*update_void_dispatcher)(short category, bool) = nullptr;
    void (*update_short_dispatcher)(short category, short value, bool) = nullptr;
    void (*navigator_update_dimensions)() = nullptr;
    void (*thumbnails_empty)(canvas* doc) = nullptr;
    void (*update_cut_copy_paste_state)() = nullptr;
    void (*autopaint_set_stop_state)() = nullptr;
    void (*reset_underpainting)() = nullptr;

    // ---- Text layers ----
    void (*text_undo_hook)(undo_stack_entry* e, bool redo) = nullptr;
    // Deletes characters [from, to) of the layer's text (select, then delete the selection).
    void (*text_delete)(text_cruiser* t, int from, int to) = nullptr;
    // Inserts the characters one by one at the position.
    void (*text_insert)(text_cruiser* t, int position, const TKVStringUTF8& characters) = nullptr;
    void (*update_text_layer_name)(text_cruiser* t) = nullptr;
    void (*save_text_parameters)(cruiser* t, text_parameters_record* r) = nullptr;
    void (*swap_text_parameters)(cruiser* t, text_parameters_record* r) = nullptr;
    void (*save_text_curve_parameters)(cruiser* t, text_curve_record* r) = nullptr;
    void (*swap_text_curve_parameters)(cruiser* t, text_curve_record* r) = nullptr;
    void (*text_total_update)(cruiser* t) = nullptr;

    // ---- Plug-in layers ----
    void (*pf_render)(cruiser* plugin_layer, const Rect& r) = nullptr;
    void (*pf_private_undo)(plugin_data_record* r, bool redo) = nullptr;

    // ---- Selection paths ----
    // Default for the three below: nothing drawn; render falls back to leaving the mask as is.
    void (*external_set_pencil)(int mode) = nullptr;
    void (*dirty_selection)(const Rect* r) = nullptr;
    void (*invalidate_marquee)(canvas* doc) = nullptr;
    void (*trace_marquee)(picture* p) = nullptr;
    void (*clear_friskets)(picture* p) = nullptr;
    void (*render_frisket_queue)(picture* p, queue* paths, Rect* r) = nullptr;
    void (*fri_reset)(bool) = nullptr;
    void (*assure_frisket_display)() = nullptr;
    void (*redo_fri_list)() = nullptr;
    void (*change_friskets)(canvas* doc) = nullptr;

    // ---- Layers, channels and the Layers panel ----
    // Default: the document's current item becomes `item` (its picture form, when it has one,
    // the floating picture).
    void (*set_floating_picture)(canvas* doc, cruiser* item, bool, bool) = nullptr;
    void (*redo_floating_picture)() = nullptr;
    void (*flo_reset)(bool) = nullptr;
    void (*mask_list_reset)() = nullptr;
    // Default: the group and every member move by the delta.
    void (*add_delta_group)(cruiser* group, int dh, int dv) = nullptr;
    void (*set_floater_opacity)(int opacity) = nullptr;
    void (*set_floater_feather)(int feather) = nullptr;
    void (*new_feather_value)(picture* p, int feather, bool) = nullptr;
    bool (*SetAlgorithm)(short method) = nullptr;
    bool (*SetDepthAlgorithm)(short method) = nullptr;
    void (*redo_reference)(layer* l) = nullptr;
    // Moves a floater by (dh, dv) whole pixels; `mask_rect` is the recorded layer-mask rectangle
    // on the undo side, null on the redo side.
    void (*translate_floater)(cruiser* item, int dh, int dv, const Rect* mask_rect) = nullptr;
    // Layer-mask operation of a type on an item, performed through the Layers data source.
    void (*layer_mask_operation)(canvas* doc, cruiser* item, uint8_t type) = nullptr;
    void (*new_layer_mask_from_trans)(cruiser* item) = nullptr;
    void (*apply_layer_mask)(cruiser* item) = nullptr;
    void (*update_canvas_view_mask)() = nullptr;
    // After undo, redo or a rollback of a layers-class entry (LayerOperations::Initialize).
    void (*layers_initialize)(canvas* doc) = nullptr;
    void (*update_thumbnail_ui)() = nullptr;
    void (*draw_picture)(canvas* doc) = nullptr;

    // ---- Shapes and the mosaic ----
    void (*shape_trans_fixed)(shape* s, int dx, int dy) = nullptr;
    void (*shape_bounds)(shape* s) = nullptr;
    // `r` is in 16.16 fixed point when `fixed` is set.
    void (*rerender_mosaic_rect)(picture* p, const Rect& r, bool fixed) = nullptr;
    // The document's mosaic setting (read and written by the mosaic exchange).
    int32_t* (*mosaic_setting)(canvas* doc) = nullptr;

    // ---- Document size ----
    void (*canvas_size_picture_translate)(picture* p, int dh, int dv, bool is_document, bool, bool) = nullptr;
    // Exchange the document's grid settings with the record's storage, then update the controls.
    void (*exchange_golden_grid)(canvas* doc, double values[7], uint8_t* flag) = nullptr;
    void (*exchange_layout_grid)(canvas* doc, double values[11], float* f, int16_t* w, uint8_t* flag) = nullptr;

    // ---- The wet simulation ----
    void (*wet_finalize)() = nullptr;  // LBM_Watercolor Finalize(true, false)
    bool (*wet_is_ready)(int width, int height) = nullptr;
    bool (*wet_databases_created)() = nullptr;
    // Water 0-2, pigment 3-6, oil 7-10: the simulation's database handles.
    picture_database* (*wet_database)(int index) = nullptr;
    // Dab type and method code of the current brush.
    void (*current_brush)(int* dab_type, int* method) = nullptr;
    void (*undo_wc_reset)() = nullptr;
    void (*undo_oil_reset)() = nullptr;
    void (*undo_temp_wc_layer)() = nullptr;
    // A new wet layer over the saved oil layer (null when it cannot be made).
    picture* (*create_wet_layer)(canvas* doc, picture* oil_layer) = nullptr;

    // ---- Scripts ----
    void (*rec_token)(short token) = nullptr;
    void (*rec_token_direct)(session_channel* channel, short token) = nullptr;
    void (*register_keyword)(const char* keyword, ScriptTokenProc proc) = nullptr;
    void (*register_token)(short token, ScriptTokenProc proc, short flags) = nullptr;
    void (*script_output)(const char* line) = nullptr;
    // Default: true when only blanks (space, tab) remain up to the line end.
    bool (*assure_eol)(char** text) = nullptr;
};

void SetUndoHost(const UndoHost& host);
const UndoHost& GetUndoHost();
