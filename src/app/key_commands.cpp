#include "app/key_commands.h"

#include <cmath>

#include "app/command_registry.h"
#include "app/prefs.h"
#include "app/quorvel_bridge.h"
#include "binding/event.h"
#include "document/channels.h"
#include "document/draw_mode.h"
#include "document/floating_items.h"
#include "document/frisket.h"
#include "document/frisket_pick.h"
#include "document/frisket_transform.h"
#include "document/items.h"
#include "document/layer_drop.h"
#include "document/layer_selection.h"
#include "document/layer_tree.h"
#include "document/masks.h"
#include "document/picture_bounds.h"
#include "document/selection.h"
#include "document/undo.h"
#include "document/undo_host.h"
#include "edit/clipboard.h"
#include "edit/paste.h"
#include "engine/digital_wet.h"
#include "host/door_ledger.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"
#include "tools/event_entry.h"
#include "tools/tool.h"
#include "tools/tool_selector.h"
#include "tools/tools_host.h"
#include "view/edit_area.h"
#include "view/view_host.h"
#include "view/window_utilities.h"
#include "wet/lbm_watercolor.h"

using Vimbo::Tessary::Tools::CToolSelector;
using Vimbo::Tessary::Tools::KeyEvent;

namespace {

// ---- Key words ----
constexpr uint8_t kFirstPrintable = 33, kLastPrintable = 126;
constexpr uint8_t kEnterChar = 3, kReturnChar = 13, kEscapeChar = 27;
// The keys 1, 2 and 3 of the classic layout choose the selection drawing mode where they do not
// type the digits.
constexpr uint8_t kFirstModeKey = 18, kLastModeKey = 20;
constexpr uint8_t kFirstModeDigit = '0', kLastModeDigit = '3';
constexpr char kEscapeResponder[] = "global-escape-pressed-event";

std::string frameworkCommandFor(uint32_t word) {
    if (!QuorvelBridge::sInstance) return std::string();
    return QuorvelBridge::sInstance->GetBarManager().GetCommandForShortcut(word);
}

KeyCommandHost gKeyHost{frameworkCommandFor, KeyCommandHost{}.move_control_points};

uint8_t lowerCase(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c - 'A' + 'a') : c; }

canvas* currentDocument() {
    Vimbo::Tessary::Document::EditArea* area = Vimbo::Tessary::Document::EditArea::GetCurrent();
    return area ? &area->GetCanvas() : nullptr;
}

// A bound command runs with the checks of a menu command, inside a tool-state change.
void runBoundCommand(const std::string& command, const KeyEvent& event) {
    if (!is_command_enabled(command, std::string())) return;
    CMDExecuteProc handler = get_handler(command);
    if (!handler) return;
    CToolSelector::StateManager state;
    if (!state.AcceptStateChange(static_cast<unsigned>(get_command_id(command)))) return;
    CMDParams params(0, 0, command, std::string(), command);
    params.event.message = event.message;
    params.event.auto_repeat = event.isAutoKey ? 1 : 0;
    params.event.reserved = event.handled ? 1 : 0;
    handler(params);
}

void unboundKey(uint8_t character, canvas* doc) {
    Vimbo::Tessary::Tools::CTool* tool = CToolSelector::g_Tool.current();
    if (character == kEnterChar || character == kReturnChar) {
        if (!doc || !tool) return;
        tool->OnEnterKey();
        CToolSelector::g_Tool.SwitchToNextTool();
    } else if (character == kEscapeChar) {
        if (tool) tool->OnEscapeKey();
        using Vimbo::Tessary::DataBinding::EventResponderRegistry;
        if (auto* responder = EventResponderRegistry::instance()->find(kEscapeResponder))
            responder->onEvent(nullptr, nullptr, nullptr);
    }
}

}  // namespace

uint32_t key_word(uint8_t character, uint8_t keyCode, uint32_t modifiers) {
    uint32_t word = character;
    if (character < kFirstPrintable || character > kLastPrintable) word |= uint32_t{keyCode} << 8;
    if (modifiers & 0x0100) word |= kKeyWordCommand;
    if (modifiers & 0x0200) word |= kKeyWordShift;
    if (modifiers & 0x0800) word |= kKeyWordOption;
    if (modifiers & 0x1000) word |= kKeyWordControl;
    return word;
}

void SetKeyCommandHost(const KeyCommandHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetKeyCommandHost");
    gKeyHost = host;
    if (!gKeyHost.command_for_key_word) gKeyHost.command_for_key_word = frameworkCommandFor;
    if (!gKeyHost.move_control_points) gKeyHost.move_control_points = KeyCommandHost{}.move_control_points;
}

void edit_key(KeyEvent& event, unsigned short const&) {
    canvas* doc = currentDocument();
    uint8_t character = static_cast<uint8_t>(event.message & 0xFF);
    const auto keyCode = static_cast<uint8_t>((event.message >> 8) & 0xFF);
    unsigned char layout = 0;
    const bool looked = Vimbo::Tessary::Utility::CocoaKitchenSink::ConvertVirtualKey(keyCode, &layout);
    std::string command;
    if (looked) {
        character = lowerCase(layout);
        command = gKeyHost.command_for_key_word(key_word(character, keyCode, event.modifiers));
    }
    event.handled = !command.empty() && get_handler(command) != nullptr;
    const auto typed = static_cast<uint8_t>(event.message & 0xFF);
    if (keyCode >= kFirstModeKey && keyCode <= kLastModeKey && !(typed >= kFirstModeDigit && typed <= kLastModeDigit)) {
        if (doc) frisket_draw_select(Frisket(keyCode - kFirstModeKey));
        return;
    }
    if (event.handled) {
        runBoundCommand(command, event);
        return;
    }
    unboundKey(typed, doc);
}

// ---- Nudge ----

namespace {

constexpr int kToolLayerAdjuster = 2, kToolPathAdjuster = 10;
constexpr short kUndoTranslateLayers = 32;
constexpr short kUndoClearMask = 41;
constexpr short kUndoDeletePixels = 49;
constexpr uint32_t kFullyTransparent = 0xFF000000u;
constexpr uint8_t kMaskEntryLayerSelection = 1;

int16_t wholePixels(int32_t v) { return static_cast<int16_t>((v + 32768) >> 16); }

void translateLayers(canvas* doc, const KeyEvent& key) {
    if (!key.isAutoKey) init_operations_undo(kUndoTranslateLayers, doc);
    tran_xoff = total_tran_xoff = wholePixels(trans_delta[0]);
    tran_yoff = total_tran_yoff = wholePixels(trans_delta[1]);
    for_all_selected_floaters_on_canvas(doc, add_undo_trans_floater);
    tran_record = true;
    for_all_selected_floaters_on_canvas(doc, [](cruiser* item) { translate_floater(item); });
    update_layer_corner_info(false);
}

}  // namespace

bool tool_allows_nudge(int toolId) {
    switch (toolId) {
    case 2: case 3: case 4: case 5: case 6: case 7: case 10: case 11: case 12: case 13: case 14: case 16: case 17:
    case 18: case 19: case 20: case 34:
        return true;
    default:
        return false;
    }
}

void ProcessArrowKeys(const KeyEvent& key, int dx, int dy, bool tenfold) {
    canvas* doc = currentDocument();
    const int tool = CToolSelector::g_Tool.currentId();
    if (!doc || !tool_allows_nudge(tool)) return;
    trans_delta[0] = tenfold ? static_cast<int32_t>(std::trunc(dx * 10.0)) : dx;
    trans_delta[1] = tenfold ? static_cast<int32_t>(std::trunc(dy * 10.0)) : dy;
    if (Vimbo::Tessary::Document::GetViewHost().shows_control_points(tool) && tool != kToolLayerAdjuster) {
        gKeyHost.move_control_points(trans_delta);
    } else if (doc->selected_cruiser) {
        translateLayers(doc, key);
    } else if (are_selected_friskets(doc)) {
        if (tool == kToolPathAdjuster) set_frisket_hotspot_display(doc, false);
        frisket_trans_commit(doc, trans_delta[0], trans_delta[1]);
        update_rt_corner_info(false);
    }
}

// ---- Delete ----

namespace {

// The selection's part of the current pixel layer: its selection mask cleared when the current
// mask entry is the layer's own, else its pixels emptied (to the paper colour when transparency
// is preserved).
void deleteLayerPixels(canvas* doc, layer* l, bool rectangle) {
    Rect local = doc->selection_local_rect;
    const mask_entry* e = doc->current_mask;
    if (e && e->type == kMaskEntryLayerSelection) {
        save_floating_for_undo_inner(doc, &local, true, kUndoClearMask);
        if (rectangle) clear_selmask_rect(l, &local, true);
        else clear_floater_mask_frisket(l, &local, true);
    } else {
        save_floating_for_undo_inner(doc, &local, false, kUndoDeletePixels);
        const uint32_t colour = get_prefs_preserve_transparency() ? static_cast<uint32_t>(doc->paper_colour) : kFullyTransparent;
        if (rectangle) fill_picture_rect(l, local, colour, true, true);
        else fill_picture_rect_mask(l, local, colour, true);
    }
    recompute_mask_bounds(l, false);
}

bool isPixelLayer(const cruiser* item) {
    return item && (item->kind == kItemRaster || item->kind == kItemWatercolor || item->kind == kItemLiquidInk);
}

// The selected layers go in one undo step; the current layer's owner stays current.
void deleteSelectedLayers(canvas* doc) { delete_selected_layers(doc, true); }

// A mask entry of the Channels list is current: it is cleared inside the selection.
bool deleteInMask(canvas* doc, bool rectangle) {
    mask_entry* e = doc->current_mask;
    if (!e || !(e->type == kMaskEntryChannel || e->type == kMaskEntryLayerChannel || e->type == kMaskEntryLayerMask))
        return false;
    Rect r = doc->selection_rect;
    save_for_undo(doc, &r, kUndoClearMask);
    if (rectangle) clear_mask_rect(e, &r);
    else clear_mask_frisket(e, &r, true);
    do_selection_none(doc);
    inval_picture_rect(doc, &r);
    doc->changed = true;
    done_with_undo();
    return true;
}

void deleteInSelection(canvas* doc, cruiser* item, bool rectangle) {
    Rect r = doc->selection_rect;
    if (item) {
        deleteLayerPixels(doc, static_cast<layer*>(item), rectangle);
    } else {
        save_for_undo(doc, &r, kUndoDeletePixels);
        const auto paper = static_cast<uint32_t>(doc->paper_colour);
        if (rectangle) fill_picture_rect(doc, r, paper, false, true);
        else fill_picture_rect_mask(doc, r, paper, false);
    }
    do_selection_none(doc);
    inval_picture_rect(doc, &r);
    doc->changed = true;
    done_with_undo();
    mask_list_reset();
    flo_reset(true);
    Vimbo::Tessary::Document::GetViewHost().menu_update();
}

// The delete steps in order; answers nothing, every road ends at the caller's restore.
void pixelDelete(canvas* doc, bool layersOnly, bool floatersFirst) {
    bool plain = false, onItem = false, onMask = false, whole = false, rectangle = false;
    is_selection_effect(doc, &plain, &onItem, &onMask, &whole, true, true);
    if (LBM_Watercolor* engine = LBM_Watercolor::instance()) engine->Finalize(true, false);
    if ((floatersFirst || layersOnly) && is_floating(doc)) return deleteSelectedLayers(doc);
    if (layersOnly) return;
    const bool selection = is_selection(doc, &rectangle);
    if (selection && deleteInMask(doc, rectangle)) return;
    cruiser* item = doc->selected_cruiser;
    if (selection && (!item || isPixelLayer(item))) return deleteInSelection(doc, item, rectangle);
    if (!item) return;
    SelectionStats stats;
    if (!floating_selection_stats(&stats)) return;
    deleteSelectedLayers(doc);
}

}  // namespace

void do_pixel_delete(canvas* doc, bool layersOnly, bool floatersFirst) {
    if (!doc) return;
    const bool previous = temp_suspend_broadcasting();
    pixelDelete(doc, layersOnly, floatersFirst);
    temp_resume_broadcasting(previous);
    Vimbo::Tessary::Document::GetViewHost().menu_update();
}

void canvas_clear(canvas* doc) {
    if (!doc) return;
    if (doc->digital_wet && !doc->digital_wet->AllDry()) doc->digital_wet->DryAll(doc, global_wet_fringe);
    const Rect whole{0, 0, doc->height, doc->width};
    fill_picture_rect(doc, whole, static_cast<uint32_t>(doc->paper_colour), false, true);
    do_selection_none(doc);
    inval_picture_rect(doc, &whole);
}

// ---- Commands and installation ----

namespace {

// One screen pixel in picture units: the whole-pixel step when a layer moves.
int screenStep() {
    Vimbo::Tessary::Document::EditArea* area = Vimbo::Tessary::Document::EditArea::GetCurrent();
    if (!area) return 0;
    return area->GetCanvas().selected_cruiser ? area->at_least_one_pixel() : area->one_pixel();
}

KeyEvent keyOf(CMDParams const& params) {
    KeyEvent key;
    key.message = static_cast<uint32_t>(params.event.message);
    key.isAutoKey = params.event.auto_repeat != 0;
    return key;
}

template <int DX, int DY, bool Tenfold>
void arrowCommand(CMDParams const& params) {
    const int step = screenStep();
    ProcessArrowKeys(keyOf(params), DX * step, DY * step, Tenfold);
}

}  // namespace

void install_key_commands() {
    install_script_handler(ScriptHandlerSlot::proc_backspace, proc_backspace);
    struct Command {
        const char* name;
        CMDExecuteProc execute;
    } commands[] = {{"CMDMoveSelectionLeft", arrowCommand<-1, 0, true>},   {"CMDMoveSelectionRight", arrowCommand<1, 0, true>},
                    {"CMDMoveSelectionUp", arrowCommand<0, -1, true>},     {"CMDMoveSelectionDown", arrowCommand<0, 1, true>},
                    {"CMDNudgeSelectionLeft", arrowCommand<-1, 0, false>}, {"CMDNudgeSelectionRight", arrowCommand<1, 0, false>},
                    {"CMDNudgeSelectionUp", arrowCommand<0, -1, false>},   {"CMDNudgeSelectionDown", arrowCommand<0, 1, false>}};
    for (const Command& c : commands) install_command_handler(c.name, c.execute);
    namespace T = Vimbo::Tessary::Tools;
    T::ToolsHost tools = T::GetToolsHost();
    tools.edit_key = [](KeyEvent& key, unsigned short extra) { edit_key(key, extra); };
    T::SetToolsHost(tools);
    ClearHost clear = GetClearHost();
    clear.do_pixel_delete = [](canvas* doc) { do_pixel_delete(doc, false, false); };
    clear.rec_backspace = rec_backspace;
    SetClearHost(clear);
}
