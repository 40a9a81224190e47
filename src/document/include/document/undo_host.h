#pragma once
// Services of later subsystems (views, selection paths, layers and the Layers panel, text, shapes,
// plug-in layers, the wet simulation, scripts, navigator and grids) that applying undo entries calls.
// The application installs the real services at start-up; tests install fakes through the same door.
// Rule for every door here: it has a default that does the least the undo code needs (nothing to
// refresh, nothing recorded, the document's own fields set where one is named), and callers call it
// without testing it. Never set a door to null.
#include <cstdint>

#include "core/door.h"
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

// The defaults of the doors that do work of their own.
// The real services of the layer code serve as the defaults of their doors.
void set_floating_picture(canvas* doc, cruiser* item, bool deselect_others, bool finish_watercolour);
// A reference layer re-rendered after its transform changed (reference_layers.cpp).
void redo_reference(layer* l);
void undo_set_floater_opacity(int opacity);
// The layer state (layer_selection.h): every layer control from the current layer, and the
// current layer from the selected items.
void flo_reset(bool rebuild_list);
void redo_floating_picture_from_selection();
void set_floater_feather(int feather);

// The selection and channel code's own functions, the defaults of their doors below.
void external_set_pencil(int mode);
void dirty_selection(const Rect* r);
void mask_list_reset();
void render_frisket_queue(picture* p, queue* paths, Rect* r);
void fri_reset(bool refresh);
void assure_frisket_display();
void change_friskets(canvas* doc);
// The floater move of the selection code, in the form undo calls it.
void translate_floater_for_undo(cruiser* item, int dh, int dv, const Rect* mask_rect);
namespace undo_host_default {
void redo_fri_list();
void clear_friskets(picture* p);
void invalidate_marquee(canvas* doc);
void trace_marquee(picture* p);

void add_delta_group(cruiser* group, int dh, int dv);
void translate_floater(cruiser* item, int dh, int dv, const Rect* mask_rect);
bool assure_eol(char** text);
// The composite-method settings (SetAlgorithm, SetDepthAlgorithm) as the doors' defaults.
bool set_algorithm(short method);
bool set_depth_algorithm(short method);
// The layer-mask code as the doors' defaults.
void layer_mask_operation(canvas* doc, cruiser* item, uint8_t type);
void new_layer_mask_from_trans(cruiser* item);
void apply_layer_mask(cruiser* item);
}  // namespace undo_host_default

struct UndoHost {
    // ---- Views and refresh ----
    // Invalidates an area of the document's edit area (canvas::Invalidate).
    void (*canvas_invalidate)(canvas* doc, const Rect& r) = kDoNothing;
    // Whether the document has an edit area.
    bool (*has_edit_area)(canvas* doc) = kDoNothing;
    // Marks the current edit area's embedded clone source stale (only with a current edit area).
    void (*clone_source_stale)() = kDoNothing;
    void (*inval_marquee_bits)() = kDoNothing;
    void (*menu_update)() = kDoNothing;
    // Lets the edit area recompute its screen rectangle from the selection bounds.
    void (*screen_bounding_rect)(canvas* doc) = kDoNothing;
    // After a resize exchange: redraw the edit area and fit its window, view and scroll bars.
    void (*resize_edit_area)(canvas* doc) = kDoNothing;
    void (*update_void_dispatcher)(short category, bool) = kDoNothing;
    void (*update_short_dispatcher)(short category, short value, bool) = kDoNothing;
    void (*navigator_update_dimensions)() = kDoNothing;
    void (*thumbnails_empty)(canvas* doc) = kDoNothing;
    void (*update_cut_copy_paste_state)() = kDoNothing;
    void (*autopaint_set_stop_state)() = kDoNothing;
    void (*reset_underpainting)() = kDoNothing;

    // ---- Text layers ----
    void (*text_undo_hook)(undo_stack_entry* e, bool redo) = kDoNothing;
    // Deletes characters [from, to) of the layer's text (select, then delete the selection).
    void (*text_delete)(text_cruiser* t, int from, int to) = kDoNothing;
    // Inserts the characters one by one at the position.
    void (*text_insert)(text_cruiser* t, int position, const TKVStringUTF8& characters) = kDoNothing;
    void (*update_text_layer_name)(text_cruiser* t) = kDoNothing;
    void (*save_text_parameters)(cruiser* t, text_parameters_record* r) = kDoNothing;
    void (*swap_text_parameters)(cruiser* t, text_parameters_record* r) = kDoNothing;
    void (*save_text_curve_parameters)(cruiser* t, text_curve_record* r) = kDoNothing;
    void (*swap_text_curve_parameters)(cruiser* t, text_curve_record* r) = kDoNothing;
    void (*text_total_update)(cruiser* t) = kDoNothing;

    // ---- Plug-in layers ----
    void (*pf_render)(cruiser* plugin_layer, const Rect& r) = kDoNothing;
    void (*pf_private_undo)(plugin_data_record* r, bool redo) = kDoNothing;

    // ---- Selection paths ----
    // The selection code serves as the default of the draw mode, re-trace, clear and render
    // doors.
    void (*external_set_pencil)(int mode) = ::external_set_pencil;
    void (*dirty_selection)(const Rect* r) = ::dirty_selection;
    void (*invalidate_marquee)(canvas* doc) = undo_host_default::invalidate_marquee;
    void (*trace_marquee)(picture* p) = undo_host_default::trace_marquee;
    void (*clear_friskets)(picture* p) = undo_host_default::clear_friskets;
    void (*render_frisket_queue)(picture* p, queue* paths, Rect* r) = ::render_frisket_queue;
    void (*fri_reset)(bool) = ::fri_reset;
    void (*assure_frisket_display)() = ::assure_frisket_display;
    void (*redo_fri_list)() = undo_host_default::redo_fri_list;
    void (*change_friskets)(canvas* doc) = ::change_friskets;

    // ---- Layers, channels and the Layers panel ----
    // Default: the document's current item becomes `item` (its picture form, when it has one,
    // the floating picture).
    void (*set_floating_picture)(canvas* doc, cruiser* item, bool, bool) = ::set_floating_picture;
    void (*redo_floating_picture)() = redo_floating_picture_from_selection;
    void (*flo_reset)(bool) = ::flo_reset;
    void (*mask_list_reset)() = ::mask_list_reset;
    // Default: the group and every member move by the delta.
    void (*add_delta_group)(cruiser* group, int dh, int dv) = undo_host_default::add_delta_group;
    void (*set_floater_opacity)(int opacity) = undo_set_floater_opacity;
    void (*set_floater_feather)(int feather) = ::set_floater_feather;
    void (*new_feather_value)(picture* p, int feather, bool) = kDoNothing;
    bool (*SetAlgorithm)(short method) = undo_host_default::set_algorithm;
    bool (*SetDepthAlgorithm)(short method) = undo_host_default::set_depth_algorithm;
    void (*redo_reference)(layer* l) = ::redo_reference;
    // Moves a floater by (dh, dv) whole pixels; `mask_rect` is the recorded layer-mask rectangle
    // on the undo side, null on the redo side.
    void (*translate_floater)(cruiser* item, int dh, int dv, const Rect* mask_rect) = ::translate_floater_for_undo;
    // Layer-mask operation of a type on an item, performed through the Layers data source.
    void (*layer_mask_operation)(canvas* doc, cruiser* item, uint8_t type) = undo_host_default::layer_mask_operation;
    // Redoing New Layer Mask from Transparency, and undoing it (the mask applied back).
    void (*new_layer_mask_from_trans)(cruiser* item) = undo_host_default::new_layer_mask_from_trans;
    void (*apply_layer_mask)(cruiser* item) = undo_host_default::apply_layer_mask;
    void (*update_canvas_view_mask)() = kDoNothing;
    // After undo, redo or a rollback of a layers-class entry (LayerOperations::Initialize).
    void (*layers_initialize)(canvas* doc) = kDoNothing;
    void (*update_thumbnail_ui)() = kDoNothing;
    void (*draw_picture)(canvas* doc) = kDoNothing;

    // ---- Shapes and the mosaic ----
    void (*shape_trans_fixed)(shape* s, int dx, int dy) = kDoNothing;
    void (*shape_bounds)(shape* s) = kDoNothing;
    // `r` is in 16.16 fixed point when `fixed` is set.
    void (*rerender_mosaic_rect)(picture* p, const Rect& r, bool fixed) = kDoNothing;
    // The document's mosaic setting (read and written by the mosaic exchange).
    int32_t* (*mosaic_setting)(canvas* doc) = kDoNothing;

    // ---- Document size ----
    void (*canvas_size_picture_translate)(picture* p, int dh, int dv, bool is_document, bool, bool) = kDoNothing;

    // ---- The wet simulation ----
    void (*wet_finalize)() = kDoNothing;  // LBM_Watercolor Finalize(true, false)
    bool (*wet_is_ready)(int width, int height) = kDoNothing;
    bool (*wet_databases_created)() = kDoNothing;
    // Water 0-2, pigment 3-6, oil 7-10: the simulation's database handles.
    picture_database* (*wet_database)(int index) = kDoNothing;
    // Dab type and method code of the current brush.
    void (*current_brush)(int* dab_type, int* method) = kDoNothing;
    void (*undo_wc_reset)() = kDoNothing;
    void (*undo_oil_reset)() = kDoNothing;
    void (*undo_temp_wc_layer)() = kDoNothing;
    // A new wet layer over the saved oil layer (null when it cannot be made).
    picture* (*create_wet_layer)(canvas* doc, picture* oil_layer) = kDoNothing;
    // Gives an entry opened for a wet stroke its copies of the simulation's databases and sets
    // the matching has_wet_* flags (default: no simulation, no copies).
    void (*wet_entry_copies)(undo_stack_entry* entry) = kDoNothing;

    // ---- Scripts ----
    void (*rec_token)(short token) = kDoNothing;
    void (*rec_token_direct)(session_channel* channel, short token) = kDoNothing;
    void (*register_keyword)(const char* keyword, ScriptTokenProc proc) = kDoNothing;
    void (*register_token)(short token, ScriptTokenProc proc, short flags) = kDoNothing;
    void (*script_output)(const char* line) = kDoNothing;
    // Default: true when only blanks (space, tab) remain up to the line end.
    bool (*assure_eol)(char** text) = undo_host_default::assure_eol;
};

void SetUndoHost(const UndoHost& host);
const UndoHost& GetUndoHost();
