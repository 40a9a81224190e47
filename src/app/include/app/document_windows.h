#pragma once
// Document windows from the application's side: a document (new, opened or generated) gets its
// window and edit area, sized and listed; one document is the main document, and switching it
// brings the tools and panels in line; documents close one by one with their save prompts.
#include <string>

#include "core/rect.h"
#include "view/view_tree.h"
#include "platform/alert_numbers.h"

class canvas;
class TKVStringUTF8;

namespace Vimbo::Tessary::Document {
class DocWindow;
}

// Stop alert of a window record that could not be allocated.
inline constexpr short kWindowMemoryAlert = Vimbo::Tessary::Utility::kAlertNoMemory;
// The tool-state change code of a switch of the main document.
inline constexpr unsigned kDocumentSwitchStateChange = 841;
// Script token of the main document's change (its name as a length-prefixed string).
inline constexpr short kTokenGotoDocument = 59;
// A stored window frame smaller than this in either direction is not used.
inline constexpr int kMinStoredFrame = 50;
// The legacy window's smallest default size.
inline constexpr int kMinLegacyWindow = 100;

// What switching and making windows needs of the window system and the panels; each default
// does the least (no window can be made, nothing to refresh).
struct WindowLifecycleHost {
    Vimbo::Tessary::Document::DocWindow* (*create_doc_window)(canvas& document,
                                                              const Vimbo::Tessary::Utility::Rect& frame) = nullptr;
    // The docked palettes of the framework taken off a rectangle.
    void (*trim_framework_palettes)(Rect& rect) = [](Rect&) {};
    // The document's panels, libraries and tool readouts after it became the main document (or
    // none is left): layers panel, grids, paper and flow-map libraries, clone reference, source
    // image and auto-painting palettes, movie frames, perspective guides, navigator, marching ants.
    void (*refresh_for_document)(canvas* document) = [](canvas*) {};
    // Save, undo and redo menus and the auto-painting stop after a switch.
    void (*after_switch)(canvas* document) = [](canvas*) {};
    // The folder new documents are named in ("" or ending in a separator; default: none).
    std::string (*new_document_folder)() = [] { return std::string(); };
};
void SetWindowLifecycleHost(const WindowLifecycleHost& host);
const WindowLifecycleHost& GetWindowLifecycleHost();

// The active monitor's rectangle, and the same less the framework's docked palettes.
void GetMaxWorkingAreaRect(Rect& rect);
void GetMaxEditWindowRect(Rect& rect);
// The default window rectangle of a document: the work area less the window frame, and in the
// legacy window mode the first of the zoom levels at which the picture fits.
Rect get_default_window_rect(canvas* doc);
// Gives the document its window and edit area; false when no window could be made (the
// document stays as it is) or the window record could not be allocated (the document is
// disposed).
bool make_edit_window(canvas* doc, TKVStringUTF8* frame, bool activate);
// Makes the document the main one when the current tool accepts.
void make_buffer_active(canvas* doc);
// Brings the current edit area, the main document, the tools and panels in line with `doc`
// (null: no document left).
void goto_buffer(canvas* doc);
bool close_file(bool flag);
// Closes documents front to back; false at the first whose close is refused.
bool close_all_documents(bool flag);
// The next untitled name: the string table's "Default Document Name" with its number.
std::string get_untitled_name();
// A new document's canvas of the settings (no window); null when it cannot be made.
canvas* new_canvas(short width, short height, double resolution, short sizeUnit, short resolutionUnit,
                   unsigned paperColour, const std::string& path, bool busy, bool whole);
// Switches the view's main-document door to make_buffer_active. Once a window factory is
// installed (SetWindowLifecycleHost), new and opened documents of the document commands get
// their windows here.
void install_document_windows();
