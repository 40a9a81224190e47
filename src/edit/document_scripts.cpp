#include "edit/document_scripts.h"
#include "edit/clone_commands.h"
#include "edit/layer_tokens.h"
#include "edit/reference_tokens.h"
#include "edit/wet_layer_dialogs.h"

#include "document/draw_mode.h"
#include "edit/channel_tokens.h"
#include "edit/colour_select.h"
#include "edit/frisket_tokens.h"
#include "edit/path_palette.h"
#include "edit/path_library_tokens.h"
#include "document/floating_items.h"
#include "document/layer_controls.h"
#include "document/layer_creation.h"
#include "document/layer_host.h"
#include "document/layer_selection.h"
#include "document/selection_tokens.h"
#include "document/undo.h"
#include "document/undo_host.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/script_list.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

namespace {

// Script-editor row kinds the document asks for.
constexpr short kShortRow = 0;

void install_doors() {
    UndoHost undo = GetUndoHost();
    undo.rec_token = [](short token) { rec_token(token); };
    undo.rec_token_direct = [](session_channel* channel, short token) { rec_token_direct(channel, token); };
    undo.register_keyword = [](const char* keyword, ScriptTokenProc proc) { register_keyword(keyword, proc); };
    undo.register_token = [](short token, ScriptTokenProc proc, short flags) { register_token(token, proc, flags); };
    undo.script_output = [](const char* line) { script_output(line); };
    SetUndoHost(undo);

    LayerHost layers = GetLayerHost();
    layers.token_put = [](const void* data, short length, short type) {
        token_put(static_cast<const char*>(data), length, type);
    };
    layers.token_put_inner = [](session_channel* channel, const void* data, short length, short type) {
        token_put_inner(channel, static_cast<const char*>(data), length, type);
    };
    layers.session_get_bytes = [](session_channel* channel, void* out, short length, short type) {
        return session_get_bytes(channel, static_cast<char*>(out), length, type);
    };
    layers.add_sl_row = [](short kind, short label, int offset, int low, int high) {
        if (kind == kShortRow) add_sl_short(label, offset, static_cast<short>(low), static_cast<short>(high));
        else add_sl_Fixed(label, offset, low, high);
    };
    layers.token_argument = [](token_header* header) { return header ? header->arg : static_cast<short>(0); };
    layers.token_length = [](token_header* header) { return header ? header->length : int32_t{0}; };
    layers.register_keyword_alternate = [](const char* keyword, ScriptTokenProc proc, bool argument) {
        register_keyword_alternate(keyword, proc, argument);
    };
    layers.register_token_flags = [](short token, short extra) { register_token_flags(token, extra); };
    SetLayerHost(layers);

    LayerStateHost state = GetLayerStateHost();
    state.rec_short_parameter = [](short parameter, int16_t value) { rec_short_parameter_change(parameter, value); };
    SetLayerStateHost(state);

    install_frisket_recording();
}

}  // namespace

void InstallDocumentScriptHandlers() {
    install_doors();
    InstallLayerTreeDoors();
    struct Slot {
        ScriptHandlerSlot slot;
        script_proc proc;
    };
    static const Slot kSlots[] = {
        {ScriptHandlerSlot::proc_deselect, proc_deselect},
        {ScriptHandlerSlot::proc_clone, proc_clone},
        {ScriptHandlerSlot::proc_clone_open, proc_clone_open},
        {ScriptHandlerSlot::proc_quick_clone, proc_quick_clone},
        {ScriptHandlerSlot::proc_invert_selection, proc_invert_selection},
        {ScriptHandlerSlot::proc_transform_selection, proc_transform_selection},
        {ScriptHandlerSlot::proc_remove_selection, proc_remove_selection},
        {ScriptHandlerSlot::proc_reselect, proc_reselect},
        {ScriptHandlerSlot::proc_undo, proc_undo},
        {ScriptHandlerSlot::proc_redo, proc_redo},
        {ScriptHandlerSlot::proc_frisket_draw_mode, proc_frisket_draw_mode},
        {ScriptHandlerSlot::proc_float_delta_move, proc_float_move_delta},
        {ScriptHandlerSlot::proc_float_duplicate, proc_floating_duplicate},
        {ScriptHandlerSlot::proc_create_floater, proc_create_floater},
        {ScriptHandlerSlot::proc_convert_to_floater, proc_convert_to_floater},
        {ScriptHandlerSlot::proc_floatwin_opacity, proc_floatwin_opacity},
        {ScriptHandlerSlot::proc_floatwin_feather, proc_floatwin_feather},
        {ScriptHandlerSlot::proc_floatwin_linewidth, proc_floatwin_linewidth},
        {ScriptHandlerSlot::proc_shape_fill, proc_shape_fill},
        {ScriptHandlerSlot::proc_compositing_method, proc_compositing_method},
        {ScriptHandlerSlot::proc_depth_compositing_method, proc_depth_compositing_method},
        {ScriptHandlerSlot::proc_floatwin_masking, proc_floatwin_masking},
        {ScriptHandlerSlot::proc_float_select, proc_float_select},
        {ScriptHandlerSlot::proc_floater_move, proc_floater_move},
        {ScriptHandlerSlot::proc_floater_list_attributes, proc_floater_list_attributes},
        {ScriptHandlerSlot::proc_drop, proc_drop},
        {ScriptHandlerSlot::proc_floatwin_dropall, proc_floatwin_dropall},
        {ScriptHandlerSlot::proc_floatwin_restore_frisket, proc_floatwin_restore_frisket},
        {ScriptHandlerSlot::proc_drop_with_mask, proc_drop_with_mask},
        {ScriptHandlerSlot::proc_float_open_close_group, proc_float_open_close_group},
        {ScriptHandlerSlot::proc_float_group, proc_float_group},
        {ScriptHandlerSlot::proc_float_front_back, proc_float_front_back},
        {ScriptHandlerSlot::proc_float_forward_backward, proc_float_forward_backward},
        {ScriptHandlerSlot::proc_trim, proc_trim},
        {ScriptHandlerSlot::proc_collapse, proc_collapse},
        {ScriptHandlerSlot::proc_float_name, proc_float_name},
        {ScriptHandlerSlot::proc_liquid_ink_options, proc_liquid_ink_options},
        {ScriptHandlerSlot::proc_free_transform, proc_free_transform},
        {ScriptHandlerSlot::proc_commit_transform, proc_commit_transform},
        {ScriptHandlerSlot::proc_set_transform, proc_set_transform},
        {ScriptHandlerSlot::proc_set_duplicate_transform, proc_set_duplicate_transform},
        {ScriptHandlerSlot::proc_place, proc_place},
        {ScriptHandlerSlot::proc_auto_select_layer, proc_auto_select_layer},
        {ScriptHandlerSlot::proc_preserve_transparency, proc_preserve_transparency},
        {ScriptHandlerSlot::proc_pick_up_underlying_color, proc_pick_up_underlying_color},
        {ScriptHandlerSlot::proc_colour_mask_cs, proc_colour_mask_cs},
        {ScriptHandlerSlot::proc_new_mask, proc_new_mask},
        {ScriptHandlerSlot::proc_delete_mask, proc_delete_mask},
        {ScriptHandlerSlot::proc_copy_mask, proc_copy_mask},
        {ScriptHandlerSlot::proc_copy_mask_to_floater, proc_copy_mask_to_floater},
        {ScriptHandlerSlot::proc_translate_sel, proc_translate_sel},
        {ScriptHandlerSlot::proc_frisket_selection, proc_frisket_selection},
        {ScriptHandlerSlot::proc_incremental_frisket_selection, proc_incremental_frisket_selection},
        {ScriptHandlerSlot::proc_frisket_clear, proc_frisket_clear},
        {ScriptHandlerSlot::proc_mask_color, proc_mask_color},
        {ScriptHandlerSlot::proc_transparent_mask_check_box, proc_transparent_mask_check_box},
        {ScriptHandlerSlot::proc_frisket_library_change, proc_frisket_library_change},
        {ScriptHandlerSlot::proc_frisket_place, proc_frisket_place},
        {ScriptHandlerSlot::proc_frisket_body, proc_frisket_body},
    };
    for (const Slot& s : kSlots) install_script_handler(s.slot, s.proc);
}
