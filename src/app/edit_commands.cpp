#include "app/edit_commands.h"
#include "app/features.h"

#include <algorithm>

#include "app/brush_engine_host.h"
#include "app/command_registry.h"
#include "app/document_commands.h"
#include "app/prefs.h"
#include "app/progress.h"
#include "app/quorvel_bridge.h"
#include "app/shutdown.h"
#include "brushes/clone_points.h"
#include "brushes/image_hose_state.h"
#include "core/brush_state.h"
#include "document/document_host.h"
#include "engine/clone_mapping.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/layer_order.h"
#include "document/undo_host.h"
#include "edit/auto_mask.h"
#include "edit/canvas_resize.h"
#include "edit/canvas_size.h"
#include "edit/crop_tool.h"
#include "edit/clipboard.h"
#include "edit/clone_commands.h"
#include "edit/fill_operation.h"
#include "edit/flip.h"
#include "edit/mask_edit.h"
#include "edit/paint_bucket_options.h"
#include "edit/paste.h"
#include "edit/shift_pattern.h"
#include "formats/file_dialog.h"
#include "formats/read_file.h"
#include "formats/save_flow.h"
#include "edit/pasteboard.h"
#include "scripting/scripting_host.h"
#include "tools/brush_tool.h"
#include "tools/replacement_host.h"
#include "view/doc_event.h"

// Without the Fill dialog the effect runs as the dialog opens: the current colour and fill
// source at full amount.
void CMDFill(CMDParams const&) {
    if (!canvas::main_buffer) return;
    FillEffectArguments args;
    args.fill_source = FillWith::get_fill_with_value();
    args.amount = 1.0f;
    args.fill_colour = pBSR ? pBSR->cur_color : 0u;
    EffectsManager::scriptEffect("Fill", args, kTokenEditFill);
}

void CMDCopy(CMDParams const&) { copy(); }
void CMDCut(CMDParams const&) { cut(); }
void CMDCopyMerged(CMDParams const&) { copy_merged(); }
void CMDPaste(CMDParams const&) { paste(false, 0, 0); }
void CMDPasteInPlace(CMDParams const&) {
    paste_in_register = true;
    paste(false, 0, 0);
    paste_in_register = false;
}
void CMDPasteInNewImage(CMDParams const&) { paste_into_new_picture(); }
void CMDClear(CMDParams const&) { clear(canvas::main_buffer, true); }

void CMDFlipHorizontal(CMDParams const&) { do_flip_horizontal(); }
void CMDFlipVertical(CMDParams const&) { do_flip_vertical(); }
void CMDFlipCanvasHoriz(CMDParams const&) { do_flip_canvas_horizontal(CanvasFlipRole::Alone); }
void CMDFlipCanvasVert(CMDParams const&) { do_flip_canvas_vertical(CanvasFlipRole::Alone); }
void CMDRotateCanvas180(CMDParams const&) { do_rotate_canvas_180(); }

namespace {

// The Quick Clone options byte of the preference record.
constexpr std::size_t kPrefsCloneOptions = 676;
constexpr uint32_t kOptionKeyModifier = 0x0800;

void install_clone_commands() {
    install_command_handler("CMDClone",
                            [](CMDParams const& p) { CMDClone((p.event.modifiers & kOptionKeyModifier) != 0); });
    install_command_handler("CMDQuickClone", [](CMDParams const&) { CMDQuickClone(); });
    install_command_handler("CMDCloneOpen", [](CMDParams const&) { CMDCloneOpen(); });
    install_command_handler("CMDAutoPaintingQuickClone", [](CMDParams const&) { CMDAutoPaintingQuickClone(); });
    CloneCommandHost clone = GetCloneCommandHost();
    clone.make_clone_source = [](canvas* source) {
        clone_source = source;
        set_clone_src_cp_to_corners();
    };
    clone.clear_clone_movie = [] { clone_movie = false; };
    clone.clone_options = [] { return prefs[kPrefsCloneOptions]; };
    clone.stop_alert = [](short number) { GetDocumentHost().stop_alert(number); };
    clone.progress_start = [](const TKVStringUTF8& title) { wk_start(static_cast<std::wstring>(title)); };
    clone.progress_fraction = [](int32_t fraction) { wk_fraction(static_cast<float>(fraction) / 65536.0f, true); };
    clone.progress_done = [] { wk_done(); };
    clone.make_edit_window = [](canvas* doc) {
        const DocumentCommandHost& documents = GetDocumentCommandHost();
        if (documents.make_edit_window) documents.make_edit_window(doc, nullptr);
        else canvas::main_buffer = doc;
    };
    SetCloneCommandHost(clone);
    // Clone and Quick Clone are not offered in a clone-reference document; Clone Source needs a
    // document.
    install_update_handler("CMDCloningUpdate", [](CMDUpdateParams& p) {
        return CMDGenericUpdate(p) && !(canvas::main_buffer && canvas::main_buffer->reference_owner);
    });
    // The brush tool's Option-clicks place, pick up and drag the clone points.
    namespace Tools = Vimbo::Tessary::Tools;
    Tools::BrushToolHost tool = Tools::GetBrushToolHost();
    tool.clone_marker_down = [](const Vimbo::Tessary::Document::DocEvent& event, bool destination) {
        const Point at{static_cast<int16_t>(event.picture_point.y), static_cast<int16_t>(event.picture_point.x)};
        return clone_marker_down(event.GetCanvas(), at, destination);
    };
    tool.clone_marker_move = [](int index, bool destination, int x, int y) {
        clone_marker_drag(index, destination, Point{static_cast<int16_t>(y), static_cast<int16_t>(x)});
    };
    tool.clone_marker_up = [](int index, bool destination, int dx, int dy) {
        clone_marker_up(index, destination, dx, dy);
    };
    Tools::SetBrushToolHost(tool);
    install_update_handler("CMDNoDocumentUpdate",
                           [](CMDUpdateParams& p) { return CMDGenericUpdate(p) && canvas::main_buffer != nullptr; });
}

}  // namespace

void CMDInvertMask(CMDParams const&) { invert_the_mask(); }
void CMDClearMask(CMDParams const&) { clear_the_mask(); }
void CMDFeatherSelect(CMDParams const&) { feather_mask(FeatherAsk::Dialog, FeatherForm::Selection); }
void CMDFeatherMask(CMDParams const&) { feather_mask(FeatherAsk::Dialog, FeatherForm::Mask); }

namespace {

// Runs a named dialog layout modally; without a user interface every dialog is cancelled.
int run_modal_layout(const char* layout) {
    using namespace Vimbo::Tessary::Framework;
    return QuorvelBridge::sInstance ? Quorvel<IItemFactory>().RunModal(layout) : 0;
}

void install_mask_edit() {
    install_command_handler("CMDInvertMask", CMDInvertMask);
    install_command_handler("CMDClearMask", CMDClearMask);
    install_command_handler("CMDFeatherSelect", CMDFeatherSelect);
    install_command_handler("CMDFeatherMask", CMDFeatherMask);
    InstallMaskEditScriptHandlers();
    MaskEditHost masks = GetMaskEditHost();
    masks.run_modal = run_modal_layout;
    masks.message = [](const char* category, const char* key) {
        using namespace Vimbo::Tessary::Framework;
        if (QuorvelBridge::sInstance) Quorvel<IMessageBox>().showMessage(std::string(category) + "|" + key, 0);
    };
    SetMaskEditHost(masks);
}

}  // namespace

void CMDCropDocument(CMDParams const&) { crop(canvas::main_buffer); }
void CMDCancelCropDocument(CMDParams const&) { crop_tool_cancel(canvas::main_buffer); }
void CMDCanvasSize(CMDParams const&) { canvas_size(MarginsFrom::Dialog, 0, 0, 0, 0, LayerRole::SetAside); }
void CMDAutoSelect(CMDParams const&) { do_generate_selection(GenerateFrom::User); }
void CMDAutoMask(CMDParams const&) { do_generate_mask(GenerateFrom::User); }

namespace {

// The image hose's nozzle files: native documents read without joining the open documents,
// from the nozzle folder, and saved back when their layout was asked for.
canvas* read_nozzle_document(std::string& path, const std::string& title) {
    TKVStringUTF8 file(path);
    TKVStringUTF8 dialog_title(title);
    canvas* doc = read_file(file, false, true, false, false, false, false, true, false, nullptr,
                            title.empty() ? nullptr : &dialog_title);
    path = static_cast<std::string>(file);
    return doc == kFilePicked ? nullptr : doc;
}

// The current document's selected layer group, or null.
cruiser_group* selected_nozzle_group() {
    canvas* doc = canvas::main_buffer;
    cruiser* item = doc ? doc->selected_cruiser : nullptr;
    return item && item->kind == kItemGroup ? static_cast<cruiser_group*>(item) : nullptr;
}

void install_nozzle_commands() {
    install_command_handler("CMDLoadNozzle", [](CMDParams const&) { structured_clone_open(); });
    install_command_handler("CMDSetNozzleScale", [](CMDParams const&) { nozzle_scale_dialog(); });
    install_command_handler("CMDMakeNozzleFromGroup", [](CMDParams const&) {
        if (cruiser_group* group = selected_nozzle_group()) group_to_structured_clone(group);
    });
    install_update_handler("CMDMakeNozzleFromGroupUpdate", [](CMDUpdateParams& p) {
        return CMDGenericUpdate(p) && selected_nozzle_group() != nullptr;
    });
    NozzleDoor door = nozzle_door();
    door.read_document = read_nozzle_document;
    door.write_document = [](canvas* doc) {
        return write_out_file(doc, 0, true, save_backup_rule(), false) == kSaveOk;
    };
    door.nozzle_folder = [] { return w_to_utf8(Vimbo::Tessary::FileLocationMgr::ImageHose().get()); };
    door.modal_dialog = [](const char* name) { return static_cast<short>(run_modal_layout(name)); };
    door.stop_alert = [](short number) { GetDocumentHost().stop_alert(number); };
    door.show_new_document = [](canvas* doc) {
        const DocumentCommandHost& documents = GetDocumentCommandHost();
        if (documents.make_edit_window) documents.make_edit_window(doc, nullptr);
        else canvas::main_buffer = doc;
        GetUndoHost().mask_list_reset();
        GetUndoHost().flo_reset(true);
        GetUndoHost().menu_update();
    };
    SetNozzleDoor(door);
}

void install_auto_mask() {
    install_command_handler("CMDAutoSelect", CMDAutoSelect);
    install_command_handler("CMDAutoMask", CMDAutoMask);
    InstallAutoMaskScriptHandlers();
    AutoMaskHost host = GetAutoMaskHost();
    host.run_modal = run_modal_layout;
    // The current paper's grain, as the brushes read it (flat without a paper).
    host.paper_grain = [](int16_t row, int16_t column, int16_t count, uint8_t* out) {
        const BrushEngineServices& services = GetBrushEngineServices();
        if (services.paper_grain) services.paper_grain(row, column, count, out);
        else std::fill(out, out + count, uint8_t{255});
    };
    host.clone_get = clone_get;
    host.clone_get_lum = clone_get_lum;
    host.current_colour = [] { return pBSR ? pBSR->cur_color & 0x00FFFFFFu : 0u; };
    SetAutoMaskHost(host);
}

}  // namespace

namespace {

// The navigation tool's pattern drag shifts and records through the pattern shift.
void install_shift_pattern() {
    InstallShiftPatternScriptHandlers();
    namespace Tools = Vimbo::Tessary::Tools;
    Tools::ReplacementHost r = Tools::GetReplacementHost();
    r.shift_pattern = [](picture* p, short which, short dx, short dy) { shift_pattern(p, which, dx, dy); };
    r.rec_shift_pattern = [](short dx, short dy) { rec_shift_pattern(dx, dy); };
    Tools::SetReplacementHost(r);
}

// Trim and Expand of the layer commands, Canvas Size and the undo of every resize by margins.
void install_canvas_resize() {
    install_command_handler("CMDCanvasSize", CMDCanvasSize);
    install_update_handler("CMDCanvasSizeUpdate",
                           [](CMDUpdateParams& p) { return CMDGenericUpdate(p) && canvas::main_buffer != nullptr; });
    InstallCanvasSizeScriptHandlers();
    CanvasSizeHost sizes = GetCanvasSizeHost();
    sizes.run_modal = run_modal_layout;
    sizes.simple_canvas_size = [] { return Vimbo::Tessary::Feature::Enabled("SimpleCanvasSize"); };
    SetCanvasSizeHost(sizes);
    LayerOrderHost order = GetLayerOrderHost();
    order.trim_proc = trim_proc;
    order.canvas_size_interactive = [] { canvas_size(MarginsFrom::Dialog, 0, 0, 0, 0, LayerRole::Target); };
    SetLayerOrderHost(order);
    UndoHost undo = GetUndoHost();
    undo.canvas_size_picture_translate = canvas_size_undo_translate;
    // Documents of the program have their windows: the size exchange of undo moves the contents
    // back (unless the view has installed its own answer).
    if (undo.has_edit_area == UndoHost{}.has_edit_area) undo.has_edit_area = [](canvas* doc) { return doc != nullptr; };
    SetUndoHost(undo);
    // The crop rectangle: its commands, its record freed with its document, its data source.
    install_command_handler("CMDCropDocument", CMDCropDocument);
    install_command_handler("CMDCancelCropDocument", CMDCancelCropDocument);
    LayerHost layers = GetLayerHost();
    layers.destroy_crop_info = destroy_crop_info;
    SetLayerHost(layers);
    update_crop_info();
}

}  // namespace

void install_edit_commands() {
    install_clone_commands();
    install_mask_edit();
    install_auto_mask();
    install_nozzle_commands();
    install_shift_pattern();
    install_canvas_resize();
    install_command_handler("CMDFill", CMDFill);
    install_command_handler("CMDCopy", CMDCopy);
    install_command_handler("CMDCut", CMDCut);
    install_command_handler("CMDCopyMerged", CMDCopyMerged);
    install_command_handler("CMDPaste", CMDPaste);
    install_command_handler("CMDPasteInPlace", CMDPasteInPlace);
    install_command_handler("CMDPasteInNewImage", CMDPasteInNewImage);
    install_command_handler("CMDClear", CMDClear);
    install_command_handler("CMDFlipHorizontal", CMDFlipHorizontal);
    install_command_handler("CMDFlipVertical", CMDFlipVertical);
    install_command_handler("CMDFlipCanvasHoriz", CMDFlipCanvasHoriz);
    install_command_handler("CMDFlipCanvasVert", CMDFlipCanvasVert);
    install_command_handler("CMDRotateCanvas180", CMDRotateCanvas180);
    InstallFillScriptHandlers();
    InstallFlipScriptHandlers();
    InstallClipboardScriptHandlers();
    ScriptingHost scripting = scripting_host();
    scripting.clipboard_empty = [] { return get_scrap_holder()->item == nullptr; };
    SetScriptingHost(scripting);
    ClipboardHost clipboard = GetClipboardHost();
    clipboard.message = [](const char* key, int argument) {
        using namespace Vimbo::Tessary::Framework;
        if (QuorvelBridge::sInstance) Quorvel<IMessageBox>().ConfirmMessage(key, argument);
    };
    clipboard.paper_colour = new_picture_paper_color;
    clipboard.make_edit_window = [](canvas* doc) {
        const DocumentCommandHost& documents = GetDocumentCommandHost();
        if (documents.make_edit_window) documents.make_edit_window(doc, nullptr);
        else canvas::main_buffer = doc;
    };
    SetClipboardHost(clipboard);
    // At quit the promised pictures are delivered and the system clipboard emptied.
    SetQuitStep(14, [] {
        finalize_mac_scrap();
        return true;
    });
    update_cut_copy_paste_state();
}
