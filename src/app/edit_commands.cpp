#include "app/edit_commands.h"

#include "app/command_registry.h"
#include "app/document_commands.h"
#include "app/prefs.h"
#include "app/progress.h"
#include "app/quorvel_bridge.h"
#include "app/shutdown.h"
#include "brushes/clone_points.h"
#include "core/brush_state.h"
#include "document/document_host.h"
#include "document/items.h"
#include "edit/clipboard.h"
#include "edit/clone_commands.h"
#include "edit/fill_operation.h"
#include "edit/flip.h"
#include "edit/paint_bucket_options.h"
#include "edit/paste.h"
#include "edit/pasteboard.h"
#include "scripting/scripting_host.h"
#include "tools/brush_tool.h"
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

void install_edit_commands() {
    install_clone_commands();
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
