#include "app/document_windows.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/alerts.h"
#include "app/document_commands.h"
#include "app/features.h"
#include "app/handed_over_files.h"
#include "app/monitors.h"
#include "app/startup.h"
#include "document/current_layer.h"
#include "document/draw_mode.h"
#include "document/floating_items.h"
#include "document/items.h"
#include "document/picture_factory.h"
#include "document/selection.h"
#include "document/undo_host.h"
#include "edit/paste.h"
#include "formats/native_document.h"
#include "formats/read_file.h"
#include "host/door_ledger.h"
#include "platform/kv_string.h"
#include "platform/string_table.h"
#include "scripting/recording.h"
#include "tools/tool.h"
#include "tools/tool_selector.h"
#include "view/doc_window.h"
#include "view/edit_area.h"
#include "view/view_host.h"
#include "view/view_modes.h"
#include "view/zoom_control.h"
#include "wet/lbm_watercolor.h"

namespace {

using Vimbo::Tessary::Document::DocWindow;
using Vimbo::Tessary::Document::EditArea;
using Vimbo::Tessary::Tools::CToolSelector;

WindowLifecycleHost gLifecycle;

// Zoom levels tried, largest first, for the default size of a legacy window.
constexpr double kLegacyZoomLevels[] = {1.0, 2.0 / 3.0, 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0, 0.125, 1.0 / 12.0, 0.0625, 0.05, 0.0425};

bool legacyWindows() { return Vimbo::Tessary::Feature::Enabled("LegacyDocumentWindow"); }

void resetToolAction() {
    if (Vimbo::Tessary::Tools::CTool* tool = CToolSelector::g_Tool.current()) tool->ResetAction();
}

EditArea* areaOf(canvas* doc) {
    DocWindow* w = doc ? doc->getWindow() : nullptr;
    return w ? w->GetEditArea() : nullptr;
}

// The legacy window's size: the first zoom level at which the picture and the scroll bars fit.
void shrinkToPicture(canvas* doc, Rect& rect) {
    const int64_t scale = doc->zoom > 0 ? doc->zoom : 0x10000;
    const double w = static_cast<double>((int64_t{doc->width} * scale + 32768) >> 16);
    const double h = static_cast<double>((int64_t{doc->height} * scale + 32768) >> 16);
    const int availableW = rect.right - rect.left, availableH = rect.bottom - rect.top;
    for (double z : kLegacyZoomLevels) {
        const int W = std::max(kMinLegacyWindow, static_cast<int>(w * z + window_scroll_bar_width));
        const int H = std::max(kMinLegacyWindow, static_cast<int>(h * z + window_scroll_bar_height));
        if (availableW >= W && availableH >= H) {
            rect.right = static_cast<int16_t>(rect.left + W);
            rect.bottom = static_cast<int16_t>(rect.top + H);
            return;
        }
    }
}

// The window's frame: the stored one when it is large enough, else the default.
Rect frameOf(canvas* doc, TKVStringUTF8* frame) {
    if (frame) {
        const Rect stored = doc->decodeWindowFrameString(frame->GetUTF8());
        if (stored.right - stored.left >= kMinStoredFrame && stored.bottom - stored.top >= kMinStoredFrame) return stored;
    }
    return get_default_window_rect(doc);
}

void layOut(DocWindow* window, canvas* doc) {
    window->resize_window();
    if (EditArea* area = window->GetEditArea()) area->set_view_transform();
    window->UpdateScrollBarPositions();
    doc->UpdateWindowTitle();
}

}  // namespace

namespace {

constexpr uint32_t kUnselectedTop = 0xFF000000u;
constexpr uint32_t kColourBits = 0x00FFFFFFu;
constexpr short kNewCanvasAlert = 73;

canvas* newFileWithWindow(int16_t width, int16_t height, double dpu, int16_t whUnit, int16_t resolutionUnit,
                          uint32_t paper, const TKVStringUTF8* name) {
    const std::string title = name && !name->IsEmpty() ? std::string(name->GetUTF8()) : get_untitled_name();
    canvas* doc = new_canvas(width, height, dpu, whUnit, resolutionUnit, paper,
                             gLifecycle.new_document_folder() + title, true, true);
    if (!doc) {
        stop_alert(kNewCanvasAlert);
        return nullptr;
    }
    if (!make_edit_window(doc, nullptr, true)) {
        dispose_picture(doc);
        return nullptr;
    }
    return doc;
}

bool openedWindow(canvas* doc, const TKVStringUTF8* frame) {
    return make_edit_window(doc, const_cast<TKVStringUTF8*>(frame), true);
}

// A file handed over from outside (command line, a second launch's open request) opens in a
// window of its own; a document that cannot get one is not left open without a window.
bool handedOverWindow(canvas* doc) {
    if (make_edit_window(doc, nullptr, true)) return true;
    dispose_picture(doc);
    return false;
}

}  // namespace

void SetWindowLifecycleHost(const WindowLifecycleHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetWindowLifecycleHost");
    gLifecycle = host;
    // The document commands keep their windowless roads until windows can be made.
    DocumentCommandHost commands = GetDocumentCommandHost();
    if (host.create_doc_window) {
        commands.new_file = newFileWithWindow;
        commands.make_edit_window = openedWindow;
        commands.close_file = close_file;
    } else {
        if (commands.new_file == newFileWithWindow) commands.new_file = nullptr;
        if (commands.make_edit_window == openedWindow) commands.make_edit_window = nullptr;
        if (commands.close_file == close_file) commands.close_file = nullptr;
    }
    SetDocumentCommandHost(commands);
    HandedOverHost handed = GetHandedOverHost();
    if (host.create_doc_window) handed.make_edit_window = handedOverWindow;
    else if (handed.make_edit_window == handedOverWindow) handed.make_edit_window = nullptr;
    SetHandedOverHost(handed);
}

std::string get_untitled_name() {
    bool found = false;
    std::wstring pattern =
        Vimbo::Tessary::Utility::String::Table::instance()->getString(L"File New Dialog", L"Default Document Name", found);
    if (!found || pattern.empty()) pattern = L"Untitled-{0}";
    std::string text = TKVStringUTF8(pattern).GetUTF8();
    const std::string number = std::to_string(untitled_index++);
    if (const std::size_t at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, number);
    return text;
}

canvas* new_canvas(short width, short height, double resolution, short sizeUnit, short resolutionUnit,
                   unsigned paperColour, const std::string& path, bool busy, bool whole) {
    canvas* doc = make_picture(height, width, path, (paperColour & kColourBits) | kUnselectedTop, busy, whole);
    if (!doc) return nullptr;
    doc->resolution = static_cast<float>(resolution);
    doc->resolution_units = resolutionUnit;
    doc->width_units = doc->height_units = sizeUnit;
    doc->selection_display = 0;
    doc->marquee_flag = 0;
    doc->selection_mask_flag = 0;
    initqueue(&doc->friskets);
    doc->paper_colour = static_cast<int32_t>(paperColour & kColourBits);
    doc->background_color = paperColour & kColourBits;
    return doc;
}
const WindowLifecycleHost& GetWindowLifecycleHost() { return gLifecycle; }

void GetMaxWorkingAreaRect(Rect& rect) {
    const Rect* active = Monitors::instance()->getActive();
    rect = active ? *active : Rect{0, 0, 0, 0};
}

void GetMaxEditWindowRect(Rect& rect) {
    GetMaxWorkingAreaRect(rect);
    gLifecycle.trim_framework_palettes(rect);
}

Rect get_default_window_rect(canvas* doc) {
    const bool legacy = legacyWindows();
    Rect r;
    if (legacy) GetMaxEditWindowRect(r);
    else GetMaxWorkingAreaRect(r);
    r.top = static_cast<int16_t>(r.top + window_top_structure_height + 1);
    r.left = static_cast<int16_t>(r.left + window_left_structure_width + 1);
    r.right = static_cast<int16_t>(r.right - window_right_structure_width - (legacy ? 0 : window_structure_horz_edge) - 1);
    r.bottom = static_cast<int16_t>(r.bottom - window_bottom_structure_height - 1);
    if (legacy && doc) shrinkToPicture(doc, r);
    return r;
}

bool make_edit_window(canvas* doc, TKVStringUTF8* frame, bool activate) {
    if (!doc) return false;
    resetToolAction();
    if (!gLifecycle.create_doc_window) return false;
    EditArea* current = EditArea::GetCurrent();
    if (activate && current && current->getWindow()) current->getWindow()->Activate(false);
    const Rect r = frameOf(doc, frame);
    DocWindow* window = gLifecycle.create_doc_window(
        *doc, Vimbo::Tessary::Utility::Rect{r.left, r.top, r.right - r.left, r.bottom - r.top});
    if (!window) return false;
    doc->view_angle = 0;
    layOut(window, doc);
    add_open_document(doc);
    if (EditArea* area = window->GetEditArea()) Vimbo::Tessary::Document::windows_on_menu.push_back(area);
    if (activate) make_buffer_active(doc);
    const bool legacy = legacyWindows();
    if (!legacy) {
        window->ShowScrollBars(Vimbo::Tessary::Document::GetViewHost().show_scroll_bars_preference());
        window->window_into_full_screen(true, false);
    }
    if (EditArea* area = EditArea::GetCurrent()) zoom_to_fit(area, false, true);
    sDocumentInFullScreenMode.notify(nullptr);
    const int fronts = activate && !legacy ? 2 : 1;
    for (int i = 0; i < fronts; ++i)
        if (EditArea* area = EditArea::GetCurrent(); area && area->getWindow()) area->getWindow()->BringWindowToFront();
    return true;
}

void make_buffer_active(canvas* doc) {
    if (doc == canvas::main_buffer) return;
    CToolSelector::StateManager state;
    if (!state.AcceptStateChange(kDocumentSwitchStateChange)) return;
    if (EditArea* old = areaOf(canvas::main_buffer)) old->OnActivate(false);
    EditArea* area = areaOf(doc);
    if (area) area->OnActivate(true);
    resetToolAction();
    if (area && area->getWindow()) area->getWindow()->BringWindowToFront();
    goto_buffer(doc);
    if (doc) {
        std::string name = doc->name.substr(0, 255);
        unsigned char pascal[256] = {static_cast<unsigned char>(name.size())};
        std::copy(name.begin(), name.end(), pascal + 1);
        rec_pascal_string(kTokenGotoDocument, pascal);
    }
    gLifecycle.after_switch(doc);
    if (area) doc->UpdateWindowTitle();
}

void goto_buffer(canvas* doc) {
    const Vimbo::Tessary::Document::ViewHost& view = Vimbo::Tessary::Document::GetViewHost();
    view.apply_underpainting();
    if (LBM_Watercolor* engine = LBM_Watercolor::instance()) engine->Finalize(true, true);
    EditArea* area = areaOf(doc);
    EditArea::SetCurrent(area);
    canvas::main_buffer = doc;
    reset_active_cruiser();
    if (area) area->invalidate();
    frisket_new_file();
    update_zoom_menus();
    view.redo_windows_menu();
    rot_angle_update_proc(false);
    EditArea::invalidateBrushGhost();
    mask_list_reset();
    flo_reset(true);
    gLifecycle.refresh_for_document(doc);
    view.menu_update();
    update_rt_corner_info(false);
    update_layer_corner_info(false);
}

bool close_file(bool flag) {
    EditArea* area = EditArea::GetCurrent();
    if (!area || !area->getWindow()) return false;
    return area->getWindow()->CloseFile(flag);
}

bool close_all_documents(bool flag) {
    while (EditArea::GetCurrent())
        if (!close_file(flag)) return false;
    return true;
}

void install_document_windows() {
    Vimbo::Tessary::Document::ViewHost view = Vimbo::Tessary::Document::GetViewHost();
    view.make_buffer_active = make_buffer_active;
    // A window's ideal size is bounded by the screen it opens on, less the window frame.
    view.feature = [](const char* name) { return Vimbo::Tessary::Feature::Enabled(name); };
    view.max_window_rect = [](bool legacy) {
        Rect r;
        if (legacy) GetMaxEditWindowRect(r);
        else GetMaxWorkingAreaRect(r);
        return r;
    };
    view.window_structure = [] {
        return Vimbo::Tessary::Document::WindowStructure{window_top_structure_height, window_left_structure_width,
                                                         window_right_structure_width, window_bottom_structure_height,
                                                         window_structure_horz_edge};
    };
    // The open documents in order of opening; a closed window's document leaves them.
    view.first_open_document = [] { return open_documents().empty() ? nullptr : open_documents().front(); };
    view.next_open_document = [](canvas* doc) -> canvas* {
        const std::vector<canvas*>& all = open_documents();
        const auto at = std::find(all.begin(), all.end(), doc);
        return at == all.end() || at + 1 == all.end() ? nullptr : *(at + 1);
    };
    view.close_document = [](canvas* doc) {
        remove_open_document(doc);
        dispose_read_document(doc);
    };
    Vimbo::Tessary::Document::SetViewHost(view);
}
