#include "view/doc_window.h"

#include <algorithm>
#include <cmath>

#include "document/items.h"
#include "host/ticks.h"
#include "platform/string_table.h"
#include "view/edit_area.h"
#include "view/view_host.h"

namespace Vimbo::Tessary::Document {

int wf_scroll_bar_width = kScrollBarWidth;
std::vector<EditArea*> windows_on_menu;

namespace {

int truncated(double v) { return static_cast<int>(std::trunc(v)); }

void replaceAll(std::wstring& text, const std::wstring& what, const std::wstring& with) {
    for (std::size_t pos = text.find(what); pos != std::wstring::npos; pos = text.find(what, pos + with.size()))
        text.replace(pos, what.size(), with);
}

constexpr short kAnswerSave = 1;
constexpr short kAnswerCancel = 3;
constexpr int kSaveStyle = 9;

}  // namespace

DocWindow::DocWindow(const Rect& f) : View(f) {
    window = this;
    fullScreenMode = GetViewHost().feature("FullScreenMode");
}

DocWindow::~DocWindow() = default;

DocWindow* DocWindow::GetCurrent() {
    EditArea* current = EditArea::GetCurrent();
    return current ? current->getWindow() : nullptr;
}

int DocWindow::CountOpenWindows(bool* anyMovie) {
    const ViewHost& host = GetViewHost();
    int count = 0;
    for (canvas* doc = host.first_open_document(); doc; doc = host.next_open_document(doc)) {
        if (doc->getWindow()) ++count;
        if (anyMovie && doc->is_movie) *anyMovie = true;
    }
    return count;
}

void DocWindow::EnableOtherDocumentWindows(bool enable, EditArea* except) {
    for (EditArea* area : windows_on_menu)
        if (area != except && area->getWindow()) area->getWindow()->Enable(enable);
}

void DocWindow::GlobalToLocal(Point* point) const {
    point->h = static_cast<int16_t>(point->h - contentOrigin.h);
    point->v = static_cast<int16_t>(point->v - contentOrigin.v);
}

void DocWindow::LocalToGlobal(Point* point) const {
    point->h = static_cast<int16_t>(point->h + contentOrigin.h);
    point->v = static_cast<int16_t>(point->v + contentOrigin.v);
}

Point DocWindow::ptLocalToGlobal(const Point& p) const {
    Point copy = p;
    LocalToGlobal(&copy);
    return copy;
}

Point DocWindow::ptGlobalToLocal(const Point& p) const {
    Point copy = p;
    GlobalToLocal(&copy);
    return copy;
}

// ---- Layout ----

void DocWindow::CreateControls(canvas& document) {
    const ViewHost& host = GetViewHost();
    const Rect b = getBounds();
    const double s = scrollBarWidth();
    const Rect areaFrame{0, 0, truncated(b.width - s), truncated(b.height - s)};
    editArea = host.create_edit_area ? host.create_edit_area(areaFrame, document, this)
                                     : new EditArea(areaFrame, document, this);
    addChild(editArea);
    document.window = this;
    editArea->getBindings() = {true, true, true, true};
    const Rect verticalFrame{truncated(b.width - s), 0, truncated(s + 1), truncated(b.height - s)};
    verticalScrollBar = host.create_scroll_bar ? host.create_scroll_bar(verticalFrame) : new ScrollBar(verticalFrame);
    verticalScrollBar->getBindings() = {false, true, true, true};
    addChild(verticalScrollBar);
    const Rect horizontalFrame{0, truncated(b.height - s), truncated(b.width - s), truncated(s + 1)};
    horizontalScrollBar =
        host.create_scroll_bar ? host.create_scroll_bar(horizontalFrame) : new ScrollBar(horizontalFrame);
    horizontalScrollBar->getBindings() = {true, true, false, true};
    addChild(horizontalScrollBar);
}

void DocWindow::UpdateScrollBarPositions() {
    if (verticalScrollBar) verticalScrollBar->updateBarPosition();
    if (horizontalScrollBar) horizontalScrollBar->updateBarPosition();
}

void DocWindow::boundsChanged() {
    if (!editArea) return;
    resize_window();
    editArea->set_view_transform();
    invalidate();
    UpdateScrollBarPositions();
    GetViewHost().navigator_frame_moved();
}

void DocWindow::resize_window() {
    const ViewHost& host = GetViewHost();
    editArea->UnregisterAllDevicesForFingerRead();
    const Rect b = getBounds();
    const int16_t w = static_cast<int16_t>(b.width), h = static_cast<int16_t>(b.height);
    const double s = scrollBarWidth();
    const bool legacy = host.feature("LegacyDocumentWindow");
    const bool withBars = legacy ? !fullScreenMode : host.show_scroll_bars_preference();
    const int16_t width = withBars ? static_cast<int16_t>(truncated(w - s)) : w;
    const int16_t height = withBars ? static_cast<int16_t>(truncated(h - s)) : h;
    canvas& doc = editArea->GetCanvas();
    *editArea->view_rect = ::Rect{0, 0, height, width};
    *editArea->window_center = CFixedPoint2(width * 32768, height * 32768);
    const CFixedPoint2 pictureAnchor(editArea->picture_center->x + editArea->picture_center_offset->x,
                                     editArea->picture_center->y + editArea->picture_center_offset->y);
    const CFixedPoint2 windowAnchor(editArea->window_center->x + editArea->window_center_offset->x,
                                    editArea->window_center->y + editArea->window_center_offset->y);
    doc.transforms.Init(pictureAnchor, windowAnchor, *editArea->view_scale, editArea->view_rotation);
    editArea->compute_edit_rect();
    editArea->RegisterAllDevicesForFingerRead();
    host.navigator_frame_moved();
}

void DocWindow::ShowControls(bool show) {
    for (View* child : children)
        if (child != editArea) child->setVisible(show);
    if (editArea) {
        const Rect b = getBounds();
        const double s = show ? scrollBarWidth() : 0.0;
        const Rect now = editArea->getBounds();
        const int dw = truncated(b.width - s) - now.width;
        const int dh = truncated(b.height - s) - now.height;
        if (editArea->resize(dw, dh, true, true)) {
            resize_window();
            editArea->set_view_transform();
        }
    }
    invalidate();
    GetViewHost().navigator_frame_moved();
}

void DocWindow::ShowScrollBars(bool show) {
    if (show) UpdateScrollBarPositions();
    ShowControls(show);
    if (editArea) {
        ::Rect out;
        editArea->screen_bounding_rect(nullptr, &out);
    }
    GetViewHost().send_framework_message("show-hide-scrollbars");
}

void DocWindow::window_into_full_screen(bool, bool) {
    EditArea* current = EditArea::GetCurrent();
    if (current) current->UnregisterAllDevicesForFingerRead();
    ShowControls(false);
    if (editArea) {
        ::Rect out;
        editArea->screen_bounding_rect(nullptr, &out);
    }
    if (current) current->RegisterAllDevicesForFingerRead();
}

void DocWindow::window_out_of_full_screen() {
    EditArea* current = EditArea::GetCurrent();
    if (current) current->UnregisterAllDevicesForFingerRead();
    UpdateScrollBarPositions();
    ShowControls(true);
    if (editArea) {
        ::Rect out;
        editArea->screen_bounding_rect(nullptr, &out);
    }
    if (current) current->RegisterAllDevicesForFingerRead();
}

bool DocWindow::containsPoint(Point p) const {
    const Rect b = getBounds();
    return p.h >= b.x && p.v >= b.y && p.h < b.x + b.width && p.v < b.y + b.height;
}

bool DocWindow::LastGlobalMouseLocation(DocPoint p) {
    const Point q{static_cast<int16_t>(p.y), static_cast<int16_t>(p.x)};
    if (q.h == lastGlobalMouse.h && q.v == lastGlobalMouse.v) return true;
    lastGlobalMouse = q;
    return false;
}

Point DocWindow::GetIdealSize() const {
    const ViewHost& host = GetViewHost();
    const bool legacy = host.feature("LegacyDocumentWindow");
    const double s = scrollBarWidth();
    const canvas* doc = editArea ? &editArea->GetCanvas() : nullptr;
    const double zoom = editArea ? *editArea->view_scale / 65536.0 : 1.0;
    const int16_t neededW = static_cast<int16_t>(truncated((doc ? doc->width : 0) * zoom + s));
    const int16_t neededH = static_cast<int16_t>(truncated((doc ? doc->height : 0) * zoom + s));
    ::Rect r = host.max_window_rect(legacy);
    const WindowStructure st = host.window_structure();
    r.top = static_cast<int16_t>(r.top + st.top + 1);
    r.left = static_cast<int16_t>(r.left + st.left + 1);
    r.right = static_cast<int16_t>(r.right - st.right - (legacy ? 0 : st.horizontalEdge) - 1);
    r.bottom = static_cast<int16_t>(r.bottom - st.bottom - 1);
    const int16_t availW = static_cast<int16_t>(r.right - r.left), availH = static_cast<int16_t>(r.bottom - r.top);
    if (!legacy) return Point{availH, availW};
    return Point{std::min(neededH, availH), std::min(neededW, availW)};
}

// ---- Activation and closing ----

void DocWindow::OnActivate(bool active) {
    const ViewHost& host = GetViewHost();
    if (active) {
        if (editArea) {
            editArea->UpdateCursor();
            if (!editArea->IsCurrent()) host.make_buffer_active(&editArea->GetCanvas());
        }
    } else {
        host.erase_ghost(editArea);
        deactivatedTick = static_cast<uint32_t>(TickCount());
    }
    host.menu_update();
}

DocWindow* DocWindow::NextDocumentWindow() const {
    const ViewHost& host = GetViewHost();
    DocWindow* best = nullptr;
    for (canvas* doc = host.first_open_document(); doc; doc = host.next_open_document(doc)) {
        if (doc->flags & kCloneSourceFlag) continue;
        DocWindow* w = doc->getWindow();
        if (!w || w == this || !w->GetEditArea()) continue;
        if (!best || w->deactivatedTick > best->deactivatedTick) best = w;
    }
    return best;
}

bool DocWindow::test_changes(canvas* document) {
    if (!document || !document->changed.value) return true;
    const ViewHost& host = GetViewHost();
    std::wstring text = Utility::String::Table::instance()->getString(L"Message Boxes", L"ConfirmSave");
    replaceAll(text, L"{0}", static_cast<std::wstring>(TKVStringUTF8(document->name)));
    const short answer = host.message_box(text, kSaveStyle);
    if (answer == kAnswerCancel) return false;
    if (answer != kAnswerSave) return true;
    if (!host.write_file(document)) return false;
    host.add_recent_document(document);
    return true;
}

bool DocWindow::closeUnlessScriptPlays(canvas& document, bool ask) {
    const ViewHost& host = GetViewHost();
    if (host.full_playback()) return true;
    if (document.is_movie) {
        host.save_current_frame(&document);
        return true;
    }
    return !ask || test_changes(&document);
}

bool DocWindow::CloseFile(bool ask) {
    if (!editArea) return false;
    const ViewHost& host = GetViewHost();
    canvas& document = editArea->GetCanvas();
    const std::string name = document.name;
    const bool wasCurrent = editArea->IsCurrent();
    if (!host.accept_state_change(kCloseStateChange)) return false;
    host.apply_underpainting();
    if (!closeUnlessScriptPlays(document, ask)) return false;
    host.close_recent_document(&document);
    DocWindow* next = nullptr;
    if (isActive() || wasCurrent) {
        if (document.is_movie) host.end_frame_access(&document);
        host.make_buffer_active(nullptr);
        next = NextDocumentWindow();
        if (next) {
            next->BringWindowToFront();
            if (next->GetEditArea()) host.make_buffer_active(&next->GetEditArea()->GetCanvas());
        }
    }
    Dispose();
    host.redo_windows_menu();
    if (!next && wasCurrent) host.refresh_panels_after_last_window();
    host.record_close(!wasCurrent, name);
    return true;
}

void DocWindow::Dispose() {
    const ViewHost& host = GetViewHost();
    disposing = true;
    host.tool_reset_action();
    disposeNativeWindow();
    std::erase(windows_on_menu, editArea);
    if (editArea) {
        canvas& document = editArea->GetCanvas();
        document.window = nullptr;
        host.close_document(&document);
        host.clear_drawing_buffer();
    }
    delete this;
}

void ScrollBar::getNewValues(int& maximum, int& value) const {
    EditArea* area = window ? window->GetEditArea() : nullptr;
    if (!area || *area->scroll_unit == 0) {
        maximum = value = 0;
        return;
    }
    const long_rect& extent = *area->raster_extent;
    const long_rect& vis = *area->visible_raster_rect;
    const int unit = *area->scroll_unit;
    if (vertical) {
        maximum = (extent.bottom - vis.bottom + vis.top) / unit;
        value = vis.top / unit;
    } else {
        maximum = (extent.right - vis.right + vis.left) / unit;
        value = vis.left / unit;
    }
    maximum = std::max(maximum, 0);
}

}  // namespace Vimbo::Tessary::Document
