#include "app/edit_doors.h"

#include <cstdio>
#include <string>

#include "app/document_windows.h"
#include "app/quorvel_bridge.h"
#include "core/brush_state.h"
#include "document/items.h"
#include "document/undo_host.h"
#include "edit/canvas_resize.h"
#include "edit/clone_sources.h"
#include "edit/colour_select.h"
#include "edit/fill_operation.h"
#include "edit/flip.h"
#include "edit/layer_attribute_dialog.h"
#include "edit/paint_bucket.h"
#include "edit/paint_bucket_options.h"
#include "edit/pasteboard.h"
#include "edit/path_library_tokens.h"
#include "edit/path_palette.h"
#include "edit/reference_place.h"
#include "edit/reference_tokens.h"
#include "host/door_ledger.h"
#include "platform/string_table.h"
#include "scripting/scripting_host.h"
#include "tools/cursor.h"
#include "tools/tool_selector.h"
#include "view/edit_area.h"
#include "view/view_host.h"

namespace {

using Vimbo::Tessary::Document::EditArea;

// What this version cannot do yet is said to the user and answered with a refusal, so that no
// caller goes on as if it had been done.
bool refuse(const char* what) {
    char text[256];
    std::snprintf(text, sizeof text, "%s is not available in this version.", what);
    error(text);
    return false;
}

uint32_t current_colour() {
    return pBSR ? pBSR->cur_color & 0x00FFFFFFu : 0u;
}
void set_current_colour(uint32_t rgb) {
    if (pBSR) pBSR->cur_color = (pBSR->cur_color & 0xFF000000u) | (rgb & 0x00FFFFFFu);
}

int run_modal(const char* layout) {
    using namespace Vimbo::Tessary::Framework;
    return QuorvelBridge::sInstance && layout ? Quorvel<IItemFactory>().RunModal(layout) : 0;
}

void menu_update() {
    Vimbo::Tessary::Document::GetViewHost().menu_update();
}
void set_cursor(int id) {
    Vimbo::Tessary::CCursor::set_cursor(id);
}

// Layers of other kinds (shapes, text, plug-ins, reference images) cannot be turned into pixels
// yet: every tool that needs pixels hears no.
constexpr const char* kCommitToPixels = "Turning this kind of layer into an image layer";

void install_bucket() {
    BucketHost options = GetBucketHost();
    options.update_void = [](short category, bool flag) {
        GetUndoHost().update_void_dispatcher(category, flag);
    };
    options.set_tool = [](short tool) { Vimbo::Tessary::Tools::set_tool(tool); };
    options.current_colour = current_colour;
    options.run_dialog = [](const char* name) { return QuorvelBridge::sInstance ? run_modal(name) : -1; };
    SetBucketHost(options);

    PaintBucketHost bucket = GetPaintBucketHost();
    bucket.commit_to_floater = [](canvas*, layer*, bool) { return refuse(kCommitToPixels); };
    bucket.set_cursor = set_cursor;
    bucket.menu_update = menu_update;
    bucket.stop_alert = [](short number, short index) {
        if (index)
            stop_alert(number, index, TKVStringUTF8(), 0);
        else
            stop_alert(number);
    };
    SetPaintBucketHost(bucket);

    FillOperationHost fill = GetFillOperationHost();
    fill.current_colour = current_colour;
    fill.menu_update = menu_update;
    SetFillOperationHost(fill);
}

void install_canvas_resize() {
    CanvasResizeHost resize = GetCanvasResizeHost();
    // The window keeps showing the same part of the image: the view is recomputed for the new
    // picture size and redrawn.
    resize.move_view = [](canvas* doc, int, int) {
        if (EditArea* area = doc ? doc->GetEditArea() : nullptr) area->set_view_transform_inval(true);
    };
    SetCanvasResizeHost(resize);
}

void install_clone_reference() {
    CloneReferenceHost ref = GetCloneReferenceHost();
    ref.make_window = [](canvas* doc, const std::string& placement) {
        TKVStringUTF8 frame(placement);
        return make_edit_window(doc, &frame, true);
    };
    ref.make_current = [](canvas* doc) {
        if (doc) goto_buffer(doc);
    };
    ref.fit_window = [](canvas* doc) {
        if (EditArea* area = doc ? doc->GetEditArea() : nullptr) area->set_view_transform_inval(true);
    };
    ref.invalidate = [](canvas* doc) {
        if (EditArea* area = doc ? doc->GetEditArea() : nullptr) area->set_view_transform_inval(true);
    };
    ref.retitle = [](canvas* doc) {
        if (doc) doc->UpdateWindowTitle();
    };
    SetCloneReferenceHost(ref);
}

void install_colour_select() {
    ColourSelectHost colours = GetColourSelectHost();
    // The framework runs modal dialogs only; the windows that stay open beside the document
    // (Colour Select, placing a reference image) say that they cannot be had.
    colours.open_window = [](const char* layout) {
        const std::string what = std::string("The window \"") + (layout ? layout : "") + "\"";
        return refuse(what.c_str());
    };
    colours.close_window = [] {};
    colours.commit_to_floater = [](cruiser*, bool) { return refuse(kCommitToPixels); };
    colours.current_colour = current_colour;
    colours.set_current_colour = set_current_colour;
    colours.dialog_string = [](const char* key, std::wstring& out) {
        if (!key) return false;
        bool found = false;
        out = Vimbo::Tessary::Utility::String::Table::instance()->getString(
            static_cast<std::wstring>(TKVStringUTF8(kColourSelectLayout)),
            static_cast<std::wstring>(TKVStringUTF8(key)), found);
        return found;
    };
    SetColourSelectHost(colours);
}

void install_flip() {
    FlipHost flip = GetFlipHost();
    flip.commit_to_floater_dialog = [](cruiser*) { return refuse(kCommitToPixels); };
    SetFlipHost(flip);
}

// A dialog of the framework: its layout runs by name, and OK counts only while it is enabled.
struct LayoutDialog {
    std::string layout;
    bool ok_enabled = true;
};

void install_layer_dialogs() {
    using namespace Vimbo::Tessary;
    LayerDialogHost dialogs = GetLayerDialogHost();
    dialogs.create = [](const char* layout) -> void* {
        if (!layout || !QuorvelBridge::sInstance) return nullptr;
        return new LayoutDialog{layout, true};
    };
    dialogs.run_modal = [](void* dialog) {
        auto* d = static_cast<LayoutDialog*>(dialog);
        const int result = d ? run_modal(d->layout.c_str()) : 0;
        return result == 1 && d->ok_enabled ? 1 : 0;
    };
    dialogs.enable_ok = [](void* dialog, bool enabled) {
        if (dialog) static_cast<LayoutDialog*>(dialog)->ok_enabled = enabled;
    };
    dialogs.ok_enabled = [](void* dialog) {
        return dialog && static_cast<LayoutDialog*>(dialog)->ok_enabled;
    };
    dialogs.release = [](void* dialog) { delete static_cast<LayoutDialog*>(dialog); };
    dialogs.stop_alert = [](short id, const TKVStringUTF8& text) { stop_alert(id, 0, text, 0); };
    SetLayerDialogHost(dialogs);
}

void install_pasteboard() {
    PasteboardHost board = GetPasteboardHost();
    board.encode = [](const std::string& flavour, const std::vector<uint32_t>& rgba, int w, int h,
                      std::vector<uint8_t>& out) {
        if (flavour == kUTTypeTIFF) return encode_tiff_lzw(rgba, w, h, out);
        if (flavour == kUTTypePDF) return encode_pdf(rgba, w, h, out);
        return false;
    };
    // Pictures come in as TIFF; a PDF on the clipboard is not read.
    board.decode = [](const std::string& flavour, const std::vector<uint8_t>& data,
                      std::vector<uint32_t>& rgba, int& w,
                      int& h) { return flavour == kUTTypeTIFF && decode_tiff(data, rgba, w, h); };
    board.text_feature_off = [] { return false; };
    board.pasted_name = [] { return "Pasted Picture"; };
    SetPasteboardHost(board);
}

// No path library is kept yet: nothing is current, no item is found, and saving a selection
// into one says so.
void install_paths() {
    PathLibraryHost library = GetPathLibraryHost();
    library.current_key = [] { return std::string(); };
    library.make_current = [](const std::string&) { return false; };
    library.find_item = [](const std::string&) -> void* { return nullptr; };
    library.selected_item = []() -> void* { return nullptr; };
    library.handle_lost_item = [](short, const std::string&) { return refuse("The path library"); };
    library.ask_name = [](const char*, const char*, const std::string&) {
        refuse("The path library");
        return std::string();
    };
    SetPathLibraryHost(library);

    PathPaletteHost palette = GetPathPaletteHost();
    palette.choose_local_color = [](uint32_t, short, uint32_t*) { return refuse("The colour picker"); };
    SetPathPaletteHost(palette);
}

void install_reference_images() {
    // The window system keeps sending a pressed window the pointer's moves while the button is
    // down, so there is nothing to lock.
    using namespace Vimbo::Tessary::Effects;
    PlaceDialogHost place = GetPlaceDialogHost();
    place.lock_mouse = [](EditArea*, bool) {};
    SetPlaceDialogHost(place);

    ReferenceTokenHost tokens;
    tokens.free_transform = reference_token_free_transform;
    tokens.commit_transform = reference_token_commit;
    tokens.place_file = reference_token_place_file;
    SetReferenceTokenHost(tokens);
}

} // namespace

void install_edit_doors() {
    Vimbo::Tessary::Host::NoteDoorInstalled("install_edit_doors");
    install_bucket();
    install_canvas_resize();
    install_clone_reference();
    install_colour_select();
    install_flip();
    install_layer_dialogs();
    install_pasteboard();
    install_paths();
    install_reference_images();
}
