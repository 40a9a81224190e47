#include "desktop/document_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QWidget>

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "desktop/document_view.h"
#include "document/items.h"
#include "host/door_ledger.h"
#include "tools/event_entry.h"
#include "tools/tool_selector.h"
#include "tools/tools_host.h"
#include "view/idle_table.h"
#include "view/view_host.h"

namespace Vimbo::Tessary::Desktop {

namespace {

DocumentViewHost gHost;

// The window style of a document window: titled, closable, minimisable, resizable.
constexpr Qt::WindowFlags kDocumentWindowFlags =
    Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint;
constexpr int kLegacyMinimumSide = 32;
constexpr const char* kDocumentWindowProperty = "tessaryDocumentWindow";
constexpr double kForcedDrawInterval = 0.05;  // seconds between forced draws while auto-painting

// Raising a window is asked for by several steps of one switch (the new window, the main
// document's change, the full-screen layout); the request is kept and carried out once, on the
// next pass of the run loop, for the window asked last. While the window system is telling a
// window that it became active, no raise is asked at all: answering an activation with another
// one made two windows hand the focus back and forth without end.
QPointer<QWidget> gFrontRequest;
bool gFrontPosted = false;
int gActivationDepth = 0;

void raiseRequested() {
    gFrontPosted = false;
    QWidget* window = gFrontRequest.data();
    gFrontRequest = nullptr;
    if (!window || !window->isVisible() || window->isActiveWindow()) return;
    window->raise();
    window->activateWindow();
}

void requestFront(QWidget* window) {
    gFrontRequest = window;
    if (gFrontPosted || !QCoreApplication::instance()) return;
    gFrontPosted = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), raiseRequested, Qt::QueuedConnection);
}

struct ActivationScope {
    ActivationScope() { ++gActivationDepth; }
    ~ActivationScope() { --gActivationDepth; }
    ActivationScope(const ActivationScope&) = delete;
    ActivationScope& operator=(const ActivationScope&) = delete;
};

QElapsedTimer& clock() {
    static QElapsedTimer timer;
    if (!timer.isValid()) timer.start();
    return timer;
}

SystemRect systemOf(const QRect& topLeft) {
    return FlipRect(SystemRect{double(topLeft.x()), double(topLeft.y()), double(topLeft.width()),
                               double(topLeft.height())},
                    PrimaryScreenHeight());
}

QRect topLeftOf(const SystemRect& r) {
    const SystemRect t = FlipRect(r, PrimaryScreenHeight());
    return QRect(static_cast<int>(std::trunc(t.x)), static_cast<int>(std::trunc(t.y)), static_cast<int>(std::trunc(t.width)),
                 static_cast<int>(std::trunc(t.height)));
}

}  // namespace

void SetDocumentViewHost(const DocumentViewHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetDocumentViewHost");
    gHost = host;
}
const DocumentViewHost& GetDocumentViewHost() { return gHost; }

double PrimaryScreenHeight() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0.0;
}

// The top-level widget of a document window. While disabled it swallows every input event and
// cannot become active.
class NativeDocWindow : public QWidget {
public:
    explicit NativeDocWindow(Document::Cocoa::DocWindow* owner) : QWidget(nullptr, kDocumentWindowFlags), docWindow(owner) {
        setAttribute(Qt::WA_DeleteOnClose, false);
        // The framework attaches the application's menu bar to every window marked so.
        setProperty(kDocumentWindowProperty, true);
    }
    void setEnabledFlag(bool on) {
        enabledFlag = on;
        if (!on && isActiveWindow()) clearFocus();
    }
    bool enabledFlag = true;
    Document::Cocoa::DocWindow* docWindow;

    // The content's global origin, found again only after the window moved, resized or was shown,
    // so that each pointer event is made window-local without walking the toolkit's mapping.
    QPoint globalOrigin() {
        if (!originKnown) {
            origin = mapToGlobal(QPoint(0, topInset()));
            originKnown = true;
        }
        return origin;
    }
    void forgetOrigin() { originKnown = false; }

    // The height of the menu bar the framework puts at the top of document windows; the picture
    // and its scroll bars sit below it.
    int topInset() const {
        for (QObject* child : children())
            if (auto* bar = qobject_cast<QMenuBar*>(child); bar && !bar->isHidden())
                return std::max(bar->height(), bar->sizeHint().height());
        return 0;
    }

    // The window's own widgets pass their input through here, so a disabled window swallows it.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (!enabledFlag && isInputEvent(e)) return true;
        return QWidget::eventFilter(watched, e);
    }

protected:
    bool event(QEvent* e) override {
        switch (e->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::ParentChange:
        case QEvent::WindowStateChange: originKnown = false; break;
        default: break;
        }
        if (!enabledFlag && isInputEvent(e)) return true;
        const bool handled = QWidget::event(e);
        switch (e->type()) {
        case QEvent::Resize:
            if (docWindow) docWindow->fitContentToWindow();
            break;
        case QEvent::ChildAdded:
            // The menu bar's height is known once it is laid out: fit on the next pass.
            if (qobject_cast<QMenuBar*>(static_cast<QChildEvent*>(e)->child())) {
                QPointer<NativeDocWindow> self(this);
                QMetaObject::invokeMethod(
                    this, [self] { if (self && self->docWindow) self->docWindow->fitContentToWindow(); }, Qt::QueuedConnection);
            }
            break;
        default: break;
        }
        return handled;
    }
    void closeEvent(QCloseEvent* e) override {
        // The owner decides; when it closes the document it disposes of this widget itself.
        e->ignore();
        if (docWindow) docWindow->windowShouldClose();
    }

private:
    QPoint origin;
    bool originKnown = false;

    static bool isInputEvent(const QEvent* e) { return IsInputEvent(e); }
};

bool IsInputEvent(const QEvent* e) {
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::InputMethod: return true;
    default: return false;
    }
}

void InstallDesktopDocumentWindows() {
    Document::ViewHost host = Document::GetViewHost();
    host.create_edit_area = [](const Document::View::Rect& frame, canvas& document,
                               Document::DocWindow* window) -> Document::EditArea* {
        return new Document::Cocoa::EditArea(frame, document, window);
    };
    host.create_scroll_bar = [](const Document::View::Rect& frame) -> Document::ScrollBar* {
        return new Document::Cocoa::ScrollBar(frame);
    };
    host.draw_picture = [](canvas* document) {
        Document::DocWindow* window = document ? document->getWindow() : nullptr;
        if (auto* area = window ? dynamic_cast<Document::Cocoa::EditArea*>(window->GetEditArea()) : nullptr)
            area->drawPicture(nullptr, true);
    };
    // When a two-finger pan, zoom or turn ends, the scroll bars, ghost, menus, title and the
    // navigator catch up with the view.
    host.update_after_gesture = [](Document::EditArea* area) {
        MFTUpdateWindow(area);
        MFTUpdateNavigator(area);
    };
    Document::SetViewHost(host);
}

}  // namespace Vimbo::Tessary::Desktop

namespace Vimbo::Tessary::Document::Cocoa {

using Desktop::NativeDocWindow;
using Desktop::SystemRect;

// ---- The document window ----

DocWindow::DocWindow(const Utility::Rect& rect, canvas& document) : Document::DocWindow(rect) {
    native = new NativeDocWindow(this);
    // The global rectangle places the window on the screen holding the larger part of it.
    native->setGeometry(rect.x, rect.y, std::max(1, rect.width), std::max(1, rect.height));
    SetWindowRef(native);
    CreateControls(document);
    if (Desktop::GetDocumentViewHost().legacy_window_feature()) {
        native->setMinimumSize(Desktop::kLegacyMinimumSide, Desktop::kLegacyMinimumSide);
    } else {
        const Point ideal = GetIdealSize();
        native->setMinimumSize(std::max<int>(1, ideal.h), std::max<int>(1, ideal.v));
    }
}

DocWindow::~DocWindow() { disposeNativeWindow(); }

DocWindow* DocWindow::CreateDocWindow(canvas& document, const Utility::Rect& rect) { return new DocWindow(rect, document); }

View::Rect DocWindow::getFrame() const {
    if (!native) return frame;
    const QRect g = native->geometry();
    return Rect{g.x(), g.y(), g.width(), g.height()};
}

void DocWindow::setFrame(const Rect& f) {
    if (native) native->setGeometry(Desktop::topLeftOf(Desktop::systemOf(QRect(f.x, f.y, f.width, f.height))));
}

void* DocWindow::GetWindowRef() const { return native; }

void DocWindow::Activate(bool active) {
    if (active) BringWindowToFront();
}

// The application's active window answers at once in the usual case; the toolkit's own test
// then adds its cases for tool and embedded windows.
[[gnu::hot]] bool DocWindow::isActive() const {
    return native && (QApplication::activeWindow() == native || native->isActiveWindow());
}

void DocWindow::Enable(bool enable) {
    if (native) native->setEnabledFlag(enable);
}

bool DocWindow::isEnabled() const { return native && native->enabledFlag; }
const bool* DocWindow::inputEnabledFlag() const { return native ? &native->enabledFlag : nullptr; }

void DocWindow::BringWindowToFront() {
    if (!native || !native->enabledFlag) return;
    native->show();
    if (Desktop::gActivationDepth > 0) return;
    Desktop::requestFront(native);
}

void DocWindow::disposeNativeWindow() {
    if (!native) return;
    NativeDocWindow* gone = native;
    native = nullptr;
    gone->docWindow = nullptr;
    gone->hide();
    SetWindowRef(nullptr);
    gone->deleteLater();
}

[[gnu::hot]] void DocWindow::GlobalToLocal(Point* p) const {
    if (!p || !native) return;
    const QPoint local = QPoint(p->h, p->v) - native->globalOrigin();
    p->h = static_cast<int16_t>(local.x());
    p->v = static_cast<int16_t>(local.y());
}

void DocWindow::LocalToGlobal(Point* p) const {
    if (!p || !native) return;
    const QPoint global = QPoint(p->h, p->v) + native->globalOrigin();
    p->h = static_cast<int16_t>(global.x());
    p->v = static_cast<int16_t>(global.y());
}

void DocWindow::setTitle(const std::string& title) {
    if (native) native->setWindowTitle(QString::fromStdString(title));
}

std::string DocWindow::getTitle() const { return native ? native->windowTitle().toStdString() : std::string(); }

QWidget* DocWindow::getNSWindow() const { return native; }

// The window was resized (by the user, the window manager or a frame change) or a menu bar came
// into it: the document's views take the content area and the widgets follow their frames.
void DocWindow::fitContentToWindow() {
    if (!native || fitting || !GetEditArea()) return;
    fitting = true;
    const int inset = native->topInset();
    const int dw = native->width() - frame.width, dh = native->height() - inset - frame.height;
    if (dw != 0 || dh != 0) resize(dw, dh, true, true);
    for (View* child : children) {
        const Rect f = child->getFrame();
        const QRect g(f.x, f.y + inset, f.width, f.height);
        if (auto* area = dynamic_cast<EditArea*>(child)) area->placeView(g);
        else if (auto* bar = dynamic_cast<ScrollBar*>(child); bar && bar->scroller()) bar->scroller()->setGeometry(g);
    }
    native->forgetOrigin();
    fitting = false;
}

void DocWindow::window_into_full_screen(bool a, bool b) {
    if (!native) return;
    setFullScreenMode(true);
    const Rect f = getFrame();
    if (EditArea* area = dynamic_cast<EditArea*>(GetEditArea()))
        area->GetCanvas().window_rect = ::Rect{static_cast<int16_t>(f.y), static_cast<int16_t>(f.x),
                                               static_cast<int16_t>(f.y + f.height), static_cast<int16_t>(f.x + f.width)};
    saved = Desktop::systemOf(native->geometry());
    native->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    QScreen* screen = native->screen() ? native->screen() : QGuiApplication::primaryScreen();
    if (screen) native->setGeometry(screen->geometry());
    native->show();
    Document::DocWindow::window_into_full_screen(a, b);
}

void DocWindow::window_out_of_full_screen() {
    if (!native) return;
    native->setWindowFlags(Desktop::kDocumentWindowFlags);
    if (Document::EditArea* area = GetEditArea()) area->UpdateWindowTitle();
    native->setGeometry(Desktop::topLeftOf(saved));
    native->show();
    setFullScreenMode(false);
    Document::DocWindow::window_out_of_full_screen();
}

void DocWindow::zoom() {
    if (!native) return;
    const Point ideal = GetIdealSize();
    const QRect content = native->geometry();
    QScreen* screen = native->screen() ? native->screen() : QGuiApplication::primaryScreen();
    const SystemRect visible = screen ? Desktop::systemOf(screen->availableGeometry()) : SystemRect{};
    SystemRect next;
    const SystemRect contentRect{0, 0, double(content.width()), double(content.height())};
    if (!Desktop::ZoomFrame(zoomState, Desktop::systemOf(content), contentRect, ideal.h, ideal.v, visible, &next)) return;
    native->setGeometry(Desktop::topLeftOf(next));
}

int DocWindow::FindWindowRef(const DocEvent& event, void** windowRef, canvas** document) {
    constexpr int kInContent = 3;
    *windowRef = nullptr;
    *document = nullptr;
    auto* current = dynamic_cast<DocWindow*>(Document::DocWindow::GetCurrent());
    if (!current || !current->native) return 0;
    const int16_t x = static_cast<int16_t>(event.window_point.x), y = static_cast<int16_t>(event.window_point.y);
    const QPoint global = current->native->mapToGlobal(QPoint(x, y));
    QWidget* hit = QApplication::topLevelAt(global);
    if (!hit) return 0;
    const ViewHost& host = GetViewHost();
    for (canvas* doc = host.first_open_document(); doc; doc = host.next_open_document(doc)) {
        auto* w = dynamic_cast<DocWindow*>(doc->getWindow());
        if (w && w->native == hit) {
            *windowRef = w->GetWindowRef();
            *document = doc;
            return kInContent;
        }
    }
    return 0;
}

bool DocWindow::windowShouldClose() {
    if (Desktop::GetDocumentViewHost().modal_menu_state()) return false;
    return CloseFile(true);
}

// ---- The edit area ----

EditArea::EditArea(const Rect& frame, canvas& document, Document::DocWindow* window)
    : Document::EditArea(frame, document, window) {
    cache.SetOwner(this);
}

EditArea::~EditArea() {
    // The touch-device registry must not keep reporting fingers to a destroyed area.
    if (IsCurrent()) UnregisterAllDevicesForFingerRead();
    VTIdleTable::globalIdleTable().unregisterObject(this);
    if (areaView) Desktop::DetachView(areaView);
    areaView = nullptr;
}

void EditArea::create() {
    Document::EditArea::create();
    auto* window = dynamic_cast<Cocoa::DocWindow*>(getWindow());
    QWidget* parent = window ? window->getNSWindow() : nullptr;
    if (!parent) return;
    areaView = Desktop::MakeEditAreaView(parent, this);
    if (!areaView) return;
    areaView->windowEnabled = window->inputEnabledFlag();
    VTIdleTable& idle = VTIdleTable::globalIdleTable();
    idle.registerDelayedActivity(this, "handleIdleWetData:", [this](uint32_t t) { return handleIdleWetData(t); }, 0);
    idle.registerDelayedActivity(this, "handleIdleLongTime:", [this](uint32_t t) { return handleIdleLongTime(t); }, 150);
    idle.registerDelayedActivity(this, "handleIdleDiskErr:", [this](uint32_t t) { return handleIdleDiskErr(t); }, 2);
    idle.registerRegularInterval(this, "handleIdleSelectionMarquee", [this](uint32_t) { return handleIdleSelectionMarquee(); }, 4);
    idle.registerRegularInterval(this, "handleIdleCursor", [this](uint32_t) { return handleIdleCursor(); }, 34);
    lastBounds = Desktop::ViewBounds(areaView);
}

void EditArea::invalidateWindow(const Rect& r) const {
    cache.AddDirtyRect(Neutral::QNRect(static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
                                       static_cast<float>(r.height)));
    if (areaView) Desktop::RequestRedraw(areaView, r);
}

void EditArea::invalidate() const {
    const Rect f = getFrame();
    invalidateWindow(Rect{static_cast<int16_t>(f.x), static_cast<int16_t>(f.y), static_cast<int16_t>(f.width),
                          static_cast<int16_t>(f.height)});
}

void EditArea::invalidateOverlay(const Neutral::QNRect& r) const {
    if (areaView) Desktop::RequestRedraw(areaView, Utility::Rect{int(r.x()), int(r.y()), int(std::ceil(r.width())) + 1,
                                                                 int(std::ceil(r.height())) + 1});
}

void EditArea::setVisible(bool visible) {
    Document::EditArea::setVisible(visible);
    if (areaView) Desktop::ShowView(areaView, visible);
}

int EditArea::GetMonitorIndex() const {
    const Document::DocWindow* w = getWindow();
    if (!w) return Document::EditArea::GetMonitorIndex();
    const Rect f = w->getFrame();
    return Desktop::BestMonitorOf(::Rect{static_cast<int16_t>(f.y), static_cast<int16_t>(f.x),
                                         static_cast<int16_t>(f.y + f.height), static_cast<int16_t>(f.x + f.width)});
}

void EditArea::move_window_real(::Rect r, int dh, int dv) {
    const ::Rect cached = cache.cacheRect;
    const ::Rect edit = *edit_rect;
    const ::Rect u{std::min(cached.top, edit.top), std::min(cached.left, edit.left), std::max(cached.bottom, edit.bottom),
                   std::max(cached.right, edit.right)};
    Document::EditArea::move_window_real(r, dh, dv);
    cache.Scroll(static_cast<float>(dh), static_cast<float>(dv));
    if (areaView) Desktop::RedrawNow(areaView, Utility::Rect{u.left, u.top, u.right - u.left, u.bottom - u.top});
}

bool EditArea::drawPicture(::Rect* pictureRect, bool) {
    if (pictureRect) {
        ::Rect w;
        picture_rect_to_window_rect(pictureRect, &w);
        const Rect r{w.left, w.top, w.right - w.left, w.bottom - w.top};
        if (!g_bItsJustAPaint) cache.AddDirtyRect(Neutral::QNRect(float(r.x), float(r.y), float(r.width), float(r.height)));
        if (areaView) Desktop::RequestRedraw(areaView, r);
    } else {
        if (!g_bItsJustAPaint) cache.InvalidateAll();
        if (areaView) Desktop::RequestRedraw(areaView, lastBounds);
    }
    forceDrawIfNeeded();
    return true;
}

void EditArea::forceDrawIfNeeded() {
    if (!areaView) return;
    if (GetViewHost().auto_painting()) {
        const double now = Desktop::clock().elapsed() / 1000.0;
        if (lastForcedDraw >= 0 && now - lastForcedDraw <= Desktop::kForcedDrawInterval) return;
        lastForcedDraw = now;
    }
    Desktop::DrawPendingNow(areaView);
}

void EditArea::placeView(const QRect& g) {
    if (!areaView) return;
    // Known before the toolkit reports the new size, so the report resizes nothing again.
    lastBounds = Utility::Rect{0, 0, g.width(), g.height()};
    areaView->setGeometry(g);
}

void EditArea::onBoundsChanged() {
    if (!areaView) return;
    const Utility::Rect b = Desktop::ViewBounds(areaView);
    const int dw = b.width - lastBounds.width, dh = b.height - lastBounds.height;
    if (Document::DocWindow* w = getWindow()) w->resize(dw, dh, true, true);
    lastBounds = b;
}

void EditArea::windowBecameActive() {
    const Desktop::ActivationScope activating;
    if (Document::DocWindow* w = getWindow()) w->OnActivate(true);
}

void EditArea::windowBecameInactive() {
    const Desktop::ActivationScope activating;
    if (Document::DocWindow* w = getWindow()) w->OnActivate(false);
}

CBrushGhost* EditArea::getBrushGhost() {
    const bool enhanced = Tools::GetToolsHost().enhanced_brush_ghost();
    if (brushGhost && enhancedGhost != enhanced) brushGhost.reset();
    if (!brushGhost) {
        brushGhost.reset(Desktop::GetDocumentViewHost().make_brush_ghost(this, enhanced));
        enhancedGhost = enhanced;
    }
    return brushGhost.get();
}

void EditArea::RegisterAllDevicesForFingerRead() {
    const Desktop::DocumentViewHost& host = Desktop::GetDocumentViewHost();
    if (!host.multi_touch_enabled()) return;
    const Document::DocWindow* w = getWindow();
    const Rect f = w ? w->getFrame() : Rect{0, 0, 0, 0};
    host.register_all_finger_devices(this, static_cast<float>(f.x), static_cast<float>(f.y), static_cast<float>(f.width),
                                     static_cast<float>(f.height));
}

void EditArea::UnregisterAllDevicesForFingerRead() { Desktop::GetDocumentViewHost().unregister_all_finger_devices(); }

void EditArea::RegisterDeviceForFingerRead(int device, int fingers) {
    const Desktop::DocumentViewHost& host = Desktop::GetDocumentViewHost();
    if (host.multi_touch_enabled()) host.register_finger_device(this, device, fingers);
}

void EditArea::UnregisterDeviceForFingerRead(int device) { Desktop::GetDocumentViewHost().unregister_finger_device(device); }

int EditArea::handleIdleWetData(uint32_t idleTime) {
    const Desktop::DocumentViewHost& host = Desktop::GetDocumentViewHost();
    const int timeout = host.wet_timeout();
    if (static_cast<int64_t>(idleTime) < timeout) return timeout - static_cast<int>(idleTime);
    if (!host.wet_step()) return -1;
    return host.wet_flow_time() ? VTIdleTable::kMagicDelay : 0;
}

int EditArea::handleIdleLongTime(uint32_t) {
    const Desktop::DocumentViewHost& host = Desktop::GetDocumentViewHost();
    const bool resumed = host.resume_memory();
    if (host.recompute_mask_bounds()) return 0;
    if (resumed) {
        if (host.take_swap_overflow()) host.stop_alert(Desktop::kSwapOverflowAlert);
        return -1;
    }
    // Memory is still short: try again after a pause rather than at once, which would spin the
    // run loop and starve the other background work.
    return Desktop::kMemoryRetryTicks;
}

int EditArea::handleIdleDiskErr(uint32_t) {
    const Desktop::DocumentViewHost& host = Desktop::GetDocumentViewHost();
    if (host.take_disk_error()) host.stop_alert(Desktop::kDiskErrorAlert);
    return 15;
}

int EditArea::handleIdleSelectionMarquee() {
    const Desktop::DocumentViewHost& host = Desktop::GetDocumentViewHost();
    const Document::DocWindow* w = getWindow();
    if (!w || !w->isActive()) return -1;
    int r = -1;
    if (!Tools::g_bSkipAnimatingSelection && host.animate_selection(this)) r = 1;
    if (IsCurrent()) {
        constexpr short kCropTool = 9;
        if (Tools::CToolSelector::g_Tool.currentId() == kCropTool) {
            if (host.animate_crop(this)) r = 1;
        } else {
            host.remove_crop_rect(this);
        }
    }
    return r;
}

int EditArea::handleIdleCursor() { return Desktop::GetDocumentViewHost().text_loop() ? 1 : -1; }

// ---- Scroll bars ----

ScrollBar::ScrollBar(const Rect& frame) : Document::ScrollBar(frame) {}

ScrollBar::~ScrollBar() {
    if (bar) Desktop::DetachScroller(bar);
    bar = nullptr;
}

void ScrollBar::create() {
    Document::ScrollBar::create();
    auto* window = dynamic_cast<Cocoa::DocWindow*>(getWindow());
    QWidget* parent = window ? window->getNSWindow() : nullptr;
    if (!parent) return;
    bar = Desktop::MakeScroller(parent, this);
    knob = Desktop::ScrollerValue(bar);
}

void ScrollBar::setVisible(bool visible) {
    Document::ScrollBar::setVisible(visible);
    if (bar) Desktop::ShowScroller(bar, visible);
}

int ScrollBar::getDocumentSize() const {
    const Document::DocWindow* w = getWindow();
    const Document::EditArea* area = w ? w->GetEditArea() : nullptr;
    if (!area) return 0;
    const ::Rect& r = *area->view_rect;
    return isVertical() ? r.bottom - r.top : r.right - r.left;
}

void ScrollBar::scrollerFeedback(Desktop::ScrollerPart part) {
    setKnobPosition(Desktop::ScrollerFeedback(part, knob, Desktop::ScrollerValue(bar)));
}

void ScrollBar::setKnobPosition(float k) {
    if (k == knob) return;
    Document::DocWindow* w = getWindow();
    Document::EditArea* area = w ? w->GetEditArea() : nullptr;
    if (!area) return;
    int range = 0, value = 0;
    getNewValues(range, value);
    const int delta = static_cast<int>(std::trunc(range * (knob - k)));
    if (isVertical()) area->MoveViewport(0, delta);
    else area->MoveViewport(delta, 0);
    knob = k;
    Desktop::SetScrollerValue(bar, k);
}

void ScrollBar::updateBarPosition() {
    int range = 0, value = 0;
    getNewValues(range, value);
    knob = range != 0 ? static_cast<float>(value) / static_cast<float>(range) : 0.0f;
    Desktop::SetScrollerValue(bar, knob);
}

}  // namespace Vimbo::Tessary::Document::Cocoa
