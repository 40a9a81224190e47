#include "app/document_doors.h"

#include <cstring>
#include <string>

#include "app/alerts.h"
#include "app/progress.h"
#include "app/quorvel_bridge.h"
#include "binding/data_source.h"
#include "document/composite_host.h"
#include "document/draw_mode.h"
#include "document/drop_all.h"
#include "document/floater_drag.h"
#include "document/frisket_list.h"
#include "document/frisket_widen.h"
#include "document/items.h"
#include "document/layer_collapse.h"
#include "document/layer_drop.h"
#include "document/layer_handles.h"
#include "document/layer_masks.h"
#include "document/layer_selection.h"
#include "document/memory_info.h"
#include "document/mip_host.h"
#include "document/picture_bounds.h"
#include "document/reference_drags.h"
#include "document/script_tokens.h"
#include "document/selection.h"
#include "document/selection_host.h"
#include "document/undo_host.h"
#include "engine/digital_wet.h"
#include "platform/string_table.h"
#include "raster/rip.h"
#include "raster/tile_manager.h"
#include "scripting/playback.h"
#include "scripting/scripting_host.h"
#include "tools/tool_selector.h"
#include "host/door_ledger.h"

using namespace Vimbo::Tessary::Framework;

namespace {

canvas* document_of(void* document) { return static_cast<canvas*>(document); }
bool framework() { return QuorvelBridge::sInstance != nullptr; }

// What cannot be done in this version says so and does nothing.
void refuse(const char* what) {
    error((std::string(what) + " cannot be done in this version.").c_str());
}

// The player checks each token's preconditions against the document it plays into.
void scriptQuestions() {
    ScriptingHost h = scripting_host();
    h.is_selection = [](void* d, bool* marquee) { return is_selection(document_of(d), marquee); };
    h.selection_rect = [](void* d, Rect* r) {
        if (d && r) *r = document_of(d)->selection_rect;
    };
    h.is_floating = [](void* d) { return is_floating(document_of(d)); };
    h.layers_empty = [](void* d) { return !d || emptyqueue(&document_of(d)->children); };
    h.current_layer_is_watercolour = [](void* d) {
        const cruiser* c = d ? document_of(d)->selected_cruiser : nullptr;
        return c && c->kind == kItemWatercolor;
    };
    SetScriptingHost(h);
}

void dialogs() {
    DialogHost h = GetDialogHost();
    h.run_modal_dialog = [](const std::string& layout) { return framework() && Quorvel<IItemFactory>().RunModal(layout) > 0; };
    SetDialogHost(h);

    WidenHost w = GetWidenHost();
    w.run_dialog = [](const char* title_key, const char* text_key, float* pixels) -> short {
        // The dialog edits the width and shows its title and text through data sources of its
        // own, there for the length of the call.
        if (!framework() || !pixels) return 0;
        namespace DB = Vimbo::Tessary::DataBinding;
        const auto* table = Vimbo::Tessary::Utility::String::Table::instance();
        const std::wstring category = L"Do-Widen";
        const auto text = [&](const char* key) { return table->getString(category, std::wstring(key, key + std::strlen(key))); };
        DB::DataSource<float> value(DB::ByteString("do-widen-float"), *pixels);
        DB::DataSource<DB::WideString> title(DB::ByteString("do-widen-title"), DB::WideString(text(title_key)));
        DB::DataSource<DB::WideString> body(DB::ByteString("do-widen-text"), DB::WideString(text(text_key)));
        const int answer = Quorvel<IItemFactory>().RunModal("Do Widen");
        if (answer == 1) *pixels = value.getValue();
        return static_cast<short>(answer);
    };
    w.message = [](const char* category, const char* key) {
        if (framework()) Quorvel<IMessageBox>().showMessage(std::string(category) + "|" + key, 0);
    };
    SetWidenHost(w);
}

// Digital wet paint is shown over its picture and merged by every compositor until it dries.
picture_database& wetDatabase(picture* p, WetKind kind) { return kind == WetKind::Wet ? p->fd : p->td; }

void compositing() {
    CompositeHost h = GetCompositeHost();
    h.has_wet = [](picture* p, WetKind kind, WetTest test) {
        if (!p || !p->digital_wet || !wetDatabase(p, kind).valid()) return false;
        return test == WetTest::ContentOnly || kind == WetKind::Marker || !p->digital_wet->AllDry();
    };
    h.read_wet_row = [](picture* p, WetKind kind, int row, int col, int n, uint32_t* out) {
        wetDatabase(p, kind)->pb_get_extended(static_cast<short>(row), static_cast<short>(col), static_cast<short>(n), out);
    };
    h.read_wet_column = [](picture* p, WetKind kind, int row, int col, int n, uint32_t* out) {
        wetDatabase(p, kind)->pb_get_column_extended(static_cast<short>(row), static_cast<short>(col),
                                                      static_cast<short>(n), out);
    };
    h.apply_wet = [](picture*, WetApply how, uint32_t* pixels, const uint32_t* wet, int n, int fringe) {
        if (how == WetApply::Document)
            DigitalWet::ApplyWetPaint(pixels, wet, n, fringe);
        else
            DigitalWet::ApplyWetPaintLayer(pixels, wet, n, fringe);
    };
    h.wet_fringe = [] { return global_wet_fringe; };
    h.drag_delta = [](int16_t* dx, int16_t* dy) {
        if (dx) *dx = drag_delta_x;
        if (dy) *dy = drag_delta_y;
    };
    h.show_context_menu = [](const char* name) {
        if (framework()) Quorvel<IItemFactory>().ShowContextMenu(name);
    };
    SetCompositeHost(h);
}

void selection() {
    SelectionHost h = GetSelectionHost();
    h.has_edit_area = [](canvas* doc) { return doc && doc->GetEditArea() != nullptr; };
    h.invalidate_picture_in_window = [](canvas* doc, const Rect& r) { inval_picture_rect(doc, &r); };
    // The playing script's own version; a script that states none is of this version.
    h.script_version = [] {
        return global_pbs && global_pbs->script_version > 0 ? static_cast<int>(global_pbs->script_version)
                                                            : GetScriptVersionNumber();
    };
    h.map_playback_rect = [](Rect* r) {
        if (global_pbs && global_pbs->mapped) xform_Rect(global_pbs, r);
    };
    h.map_playback_delta = [](int16_t* dx, int16_t* dy) {
        if (!global_pbs || !global_pbs->mapped) return;
        xform_delta_x(global_pbs, dx);
        xform_delta_y(global_pbs, dy);
    };
    // No item current any more, the items' marks cleared; "deselect" is recorded when asked.
    h.deselect_floater = [](canvas* doc, bool record) {
        if (!doc || !doc->selected_cruiser) return;
        flo_deselect(doc);
        GetUndoHost().set_floating_picture(doc, nullptr, true, true);
        GetUndoHost().flo_reset(true);
        inval_picture_rect(doc, nullptr);
        if (record) record_token(nullptr, kTokenDeselect, 0);
    };
    h.set_tool = [](short tool) { Vimbo::Tessary::Tools::set_tool(tool); };
    h.note_alert = [](short list, short index) { note_alert(list, index, TKVStringUTF8(), 0); };
    SetSelectionHost(h);

    // The path list's own refresh, feather reset and unpacking serve the program as they are.
    FrisketListHost f = GetFrisketListHost();
    f.redo_fri_list = ::redo_fri_list;
    f.reset_feather = ::reset_feather;
    f.unpack_frisket_queue = unpack_stored_frisket_block;
    SetFrisketListHost(f);
}

void layers() {
    LayerDropHost drop = GetLayerDropHost();
    drop.drop_all = [](canvas* doc) { drop_all(doc, true, false); };
    drop.commit_plugin_layer = [] { refuse("Converting a plug-in layer"); };
    SetLayerDropHost(drop);

    LayerCollapseHost collapse = GetLayerCollapseHost();
    collapse.memory_prep = [] {
        ITileManager* m = RIP_instance()->GetTileManager();
        return m->memory_prep(static_cast<unsigned long long>(m->GetDesiredFreeMem()));
    };
    collapse.block_abort = [](bool blocked) { g_abortOperationIsAllowed = !blocked; };
    collapse.commit_layers_dialog = [](bool* dont_ask) {
        if (!framework()) return -1;
        Vimbo::Tessary::DataBinding::DataSource<bool> check(Vimbo::Tessary::DataBinding::ByteString("commit-layers-checkbox"), dont_ask && *dont_ask);
        const int answer = Quorvel<IItemFactory>().RunModal("Commit Layers");
        if (answer == 1 && dont_ask) *dont_ask = check.getValue();
        return answer;
    };
    SetLayerCollapseHost(collapse);

    // Shapes and text layers are not built: no item has their frames, so none shows handles.
    LayerHandleHost handles = GetLayerHandleHost();
    handles.shape_frame = [](shape*, int32_t*) { return false; };
    handles.text_display_bounds = [](text_cruiser*, float*) { return false; };
    SetLayerHandleHost(handles);

    LayerMaskHost masks = GetLayerMaskHost();
    masks.commit_to_floater_dialog = [](cruiser*) {
        refuse("Committing this kind of layer to pixels");
        return false;
    };
    SetLayerMaskHost(masks);

    ReferenceDragHost drags = GetReferenceDragHost();
    drags.set_cursor = [](short id) {
        if (framework()) Quorvel<ICursor>().SetCursor(id);
    };
    SetReferenceDragHost(drags);
}

}  // namespace

void install_document_doors() {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("install_document_doors");
    scriptQuestions();
    dialogs();
    compositing();
    selection();
    layers();
    install_mip_picture_host();
    install_wet_layer_tokens();
}
