#include "desktop/document_view.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTabletEvent>
#include <QWheelEvent>

#include <cairo.h>

#include <cmath>
#include <memory>

#include "app/app_events.h"
#include "app/application.h"
#include "app/monitors.h"
#include "desktop/desktop_application.h"
#include "desktop/document_window.h"
#include "desktop/tablet_input.h"
#include "document/document_host.h"
#include "document/items.h"
#include "host/event_record.h"
#include "host/tablet_events.h"
#include "tools/event_entry.h"
#include "tools/tool_selector.h"
#include "tools/tools_host.h"
#include "view/qn_drawing.h"
#include "view/view_host.h"

namespace Vimbo::Tessary::Desktop {

namespace {

constexpr int kLeftArrowChar = 28;
constexpr int kRightArrowChar = 29;
constexpr int kScrollerSteps = 10000;
constexpr float kMarkedTextSize = 20.0f;

// Tells the tablet layer of a plain pointer event (no pen data). The button state goes first:
// the spooler reads it when the samples of a drag run out, and a button seen up ends the stroke.
void dispatchPointer(uint32_t kind, double x, double y, double seconds) {
    if (kind == host::kEventMouseDown) host::SetButtonState(true);
    else if (kind == host::kEventMouseUp) host::SetButtonState(false);
    host::HostEvent e;
    e.eventClass = host::kEventClassMouse;
    e.kind = kind;
    e.x = std::isfinite(x) ? x : 0.0;
    e.y = std::isfinite(y) ? y : 0.0;
    e.time = seconds;
    host::DispatchEvent(e);
}

// A pen sample's global position in whole pixels: the rounding its point record already made,
// except for an infinite position, which the record counts as 0 and the document event rounds
// to the 32-bit limit as for the mouse.
[[gnu::cold]] Document::DocPoint unboundedPenPoint(const TabletSample& s) { return {RoundedInt32(s.x), RoundedInt32(s.y)}; }
[[gnu::hot]] Document::DocPoint globalPointOf(const TabletSample& s, const host::HostEvent& record) {
    if (std::isfinite(s.x) && std::isfinite(s.y)) [[likely]] return {record.point.absX, record.point.absY};
    return unboundedPenPoint(s);
}

// The sample of a pen event (TabletSampleOfQt), read where the view's handler can take it in.
inline TabletSample penSampleOf(const QTabletEvent& ev);

// The scroll bar a toolkit scroller serves.
const char* const kBarProperty = "tessaryScrollBar";

}  // namespace

[[gnu::hot]] uint32_t DocModifiersOfQt(unsigned m) {
    uint32_t out = 0;
    if (m & Qt::ShiftModifier) out |= Document::kDocShift;
    if (m & Qt::ControlModifier) out |= Document::kDocCommand;
    if (m & Qt::AltModifier) out |= Document::kDocOption;
    if (m & Qt::MetaModifier) out |= Document::kDocControl;
    return out;
}

EditAreaView::EditAreaView(QWidget* parent, Document::Cocoa::EditArea* area) : QWidget(parent), editArea(area) {
    setAttribute(Qt::WA_InputMethodEnabled, true);
    setAttribute(Qt::WA_TabletTracking, true);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    createTrackingAreas();
}

EditAreaView::~EditAreaView() = default;

Document::DocEvent EditAreaView::docEventAt(double x, double y, unsigned qtModifiers, uint32_t ticks) const {
    return docEventAt(Document::DocPoint{RoundedInt32(x), RoundedInt32(y)}, qtModifiers, ticks);
}

[[gnu::hot]] Document::DocEvent EditAreaView::docEventAt(Document::DocPoint global, unsigned qtModifiers, uint32_t ticks) const {
    return Document::DocEvent(static_cast<Document::EditArea*>(editArea), global, false, DocModifiersOfQt(qtModifiers), ticks);
}

// The document window the view fills is the key window.
[[gnu::hot]] inline bool EditAreaView::windowIsKey() const {
    const Document::DocWindow* w = editArea ? editArea->getWindow() : nullptr;
    return w && w->isActive();
}

void EditAreaView::createTrackingAreas() {
    tracking = std::make_unique<TrackingArea>(TrackingArea{0, 0, width(), height(), kEditViewTracking});
}

namespace {
// The pixel holding a view coordinate (rounded down, without the maths library); NaN lies far
// outside.
int pixelOf(double v) {
    const double c = v > -1e9 ? (v < 1e9 ? v : 1e9) : -1e9;
    const int whole = static_cast<int>(c);
    return whole - (c < whole ? 1 : 0);
}
}  // namespace

[[gnu::hot]] inline bool EditAreaView::tracks(TrackingOption kind, QPointF local) const {
    return tracking && tracking->delivers(kind, pixelOf(local.x()), pixelOf(local.y()), isAppActive());
}

[[gnu::hot]] inline void EditAreaView::pointerEvent(Pointer kind, const Document::DocEvent& e, bool rightButton) {
    if (!editArea) return;
    const Tools::ToolsHost& tools = Tools::GetToolsHost();
    switch (kind) {
    case Pointer::Down:
        if (rightButton) {
            editArea->ContextClick(e);
            return;
        }
        if (tools.semi_modal_open() && tools.semi_modal_mouse_down(e)) return;
        if (!e.IsValid()) return;
        if (e.IsContextClick()) editArea->ContextClick(e);
        else EDI__mouse_down_event(e);
        return;
    case Pointer::Up:
        if (tools.semi_modal_open() && tools.semi_modal_mouse_up(e)) return;
        if (e.IsValid()) EDI__mouse_up_event(e);
        return;
    case Pointer::Drag:
        if (tools.semi_modal_open() && tools.semi_modal_mouse_move(e)) return;
        if (windowIsKey() && e.IsValid()) EDI__null_event(e);
        return;
    case Pointer::Move:
        if (tools.semi_modal_open() && tools.semi_modal_mouse_move(e)) return;
        if (windowIsKey() && e.IsValid()) EDI__key_window_move(e);
        return;
    }
}

void EditAreaView::mousePressEvent(QMouseEvent* ev) {
    const QPointF g = ev->globalPosition();
    const double seconds = ev->timestamp() / 1000.0;
    const bool right = ev->button() == Qt::RightButton;
    if (!right) dispatchPointer(host::kEventMouseDown, g.x(), g.y(), seconds);
    pointerEvent(Pointer::Down, docEventAt(g.x(), g.y(), ev->modifiers().toInt(), right ? 0 : TicksOfEventTime(seconds)), right);
    ev->accept();
}

void EditAreaView::mouseReleaseEvent(QMouseEvent* ev) {
    if (ev->button() == Qt::RightButton) return;
    const QPointF g = ev->globalPosition();
    const double seconds = ev->timestamp() / 1000.0;
    dispatchPointer(host::kEventMouseUp, g.x(), g.y(), seconds);
    pointerEvent(Pointer::Up, docEventAt(g.x(), g.y(), ev->modifiers().toInt(), TicksOfEventTime(seconds)), false);
    ev->accept();
}

void EditAreaView::mouseMoveEvent(QMouseEvent* ev) {
    ev->accept();
    const bool dragging = ev->buttons() & Qt::LeftButton;
    if (!dragging) {
        // Plain moves come through the tracking area; pending pen proximity is read first.
        if (!tracks(kTrackMouseMoved, ev->position())) return;
        if (const auto process = GetShellHost().processTabletEvents) process();
    }
    const QPointF g = ev->globalPosition();
    const double seconds = ev->timestamp() / 1000.0;
    dispatchPointer(dragging ? host::kEventMouseDragged : host::kEventMouseMoved, g.x(), g.y(), seconds);
    const Document::DocEvent e = docEventAt(g.x(), g.y(), ev->modifiers().toInt(), TicksOfEventTime(seconds));
    pointerEvent(dragging ? Pointer::Drag : Pointer::Move, e, false);
}

// The pointer came into the tracking area: the cursor is brought up to date.
void EditAreaView::enterEvent(QEnterEvent* ev) {
    if (!editArea || !tracks(kTrackCursorUpdate, ev->position()) || Tools::GetToolsHost().semi_modal_open()) return;
    const QPointF g = ev->globalPosition();
    const Document::DocEvent e = docEventAt(g.x(), g.y(), QApplication::keyboardModifiers().toInt(), 0);
    if (e.IsValid()) EDI__track_cursor(e);
}

void EditAreaView::leaveEvent(QEvent*) {
    if (!editArea || !windowIsKey() || Tools::GetToolsHost().semi_modal_open()) return;
    const QPoint g = QCursor::pos();
    if (!tracks(kTrackEnteredExited, QPointF(mapFromGlobal(g)))) return;
    const Document::DocEvent e = docEventAt(g.x(), g.y(), QApplication::keyboardModifiers().toInt(), 0);
    if (e.IsValid()) EDI__track_cursor(e);
}

void EditAreaView::wheelEvent(QWheelEvent* ev) {
    ev->accept();
    const int notches = GatherWheelNotches(wheelGathered, ev->angleDelta().y());
    const QPointF g = ev->globalPosition();
    const double seconds = ev->timestamp() / 1000.0;
    dispatchPointer(kEventMouseWheelMoved, g.x(), g.y(), seconds);
    if (!editArea) return;
    const Document::DocEvent e = docEventAt(g.x(), g.y(), ev->modifiers().toInt(), TicksOfEventTime(seconds));
    if (!e.IsValid()) return;
    const Point at{static_cast<int16_t>(e.window_point.y), static_cast<int16_t>(e.window_point.x)};
    GetDocumentViewHost().handle_mouse_wheel(at, e.modifiers, notches);
}

// Every pen sample passes through this and the functions it calls, across the desktop, view,
// tools and host modules; those are marked hot so the linker keeps them together, where they
// crowd the toolkit's own delivery code out of the instruction cache less.
[[gnu::hot]] void EditAreaView::tabletEvent(QTabletEvent* ev) {
    ev->accept();
    const bool hovering = ev->type() == QEvent::TabletMove && !(ev->buttons() & Qt::LeftButton);
    if (hovering) {
        if (!tracks(kTrackMouseMoved, ev->position())) return;
        if (const auto process = GetShellHost().processTabletEvents) process();
    }
    const TabletSample sample = penSampleOf(*ev);
    if (sample.phase == TabletPhase::Press) host::SetButtonState(true);
    else if (sample.phase == TabletPhase::Release) host::SetButtonState(false);
    // The tablet layer reads the pen data before the document hears of the event.
    const Document::DocPoint global = dispatchPen(sample);
    const Document::DocEvent e = docEventAt(global, ev->modifiers().toInt(), TicksOfEventTime(sample.time));
    switch (ev->type()) {
    case QEvent::TabletPress: pointerEvent(Pointer::Down, e, ev->button() == Qt::RightButton); break;
    case QEvent::TabletRelease: pointerEvent(Pointer::Up, e, false); break;
    default: pointerEvent(hovering ? Pointer::Move : Pointer::Drag, e, false); break;
    }
}

// The view's own record is filled in place; a pen event arriving while a handler still reads
// it (a handler that runs the event loop) gets a record of its own.
[[gnu::hot]] inline Document::DocPoint EditAreaView::dispatchPen(const TabletSample& sample) {
    if (readingPenRecord) {
        const host::HostEvent own = HostEventOfSample(sample);
        host::DispatchEvent(own);
        return globalPointOf(sample, own);
    }
    FillTabletPointEvent(sample, penRecord);
    readingPenRecord = true;
    host::DispatchEvent(penRecord);
    readingPenRecord = false;
    return globalPointOf(sample, penRecord);
}

void EditAreaView::keyPressEvent(QKeyEvent* ev) {
    if (!editArea) return;
    if (is_text_editing_active()) {
        if (doCommandForKey(ev->key(), ev->modifiers().toInt())) return;
        const QString text = ev->text();
        if (!text.isEmpty() && text[0].unicode() >= 0x20)
            insertText(std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())));
        return;
    }
    KeyEventInfo info;
    EventRecord record;
    if (!KeyEventInfoFromQt(*ev, info) || !VTAppConvertNSEventToEventRecord(info, &record)) return;
    const unsigned short c = info.characters.empty() ? 0 : info.characters[0];
    handleKeyDownEvent(record, c);
}

void EditAreaView::keyReleaseEvent(QKeyEvent* ev) {
    if (!editArea || is_text_editing_active()) return;
    KeyEventInfo info;
    EventRecord record;
    if (!KeyEventInfoFromQt(*ev, info) || !VTAppConvertNSEventToEventRecord(info, &record)) return;
    handleKeyUpEvent(record);
}

void EditAreaView::insertText(const std::u16string& text) {
    if (!editArea) return;
    unmarkText();
    canvas* document = &editArea->GetCanvas();
    for (char16_t c : text) GetDocumentViewHost().insert_text_character(document, c);
}

void EditAreaView::setMarkedText(const std::u16string& text) {
    if (!editArea) return;
    unmarkText();
    marked = text;
    editArea->invalidateOverlay(Neutral::QNRect(0, 0, static_cast<float>(width()), static_cast<float>(height())));
}

bool EditAreaView::doCommandForKey(int key, unsigned modifiers) {
    if (!editArea) return false;
    canvas* document = &editArea->GetCanvas();
    const DocumentViewHost& host = GetDocumentViewHost();
    const bool shift = modifiers & Qt::ShiftModifier;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: host.text_tool_return(document); return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete: host.delete_text_character(document); return true;
    case Qt::Key_Left:
        if (shift) host.text_arrow_key_select(document, kLeftArrowChar);
        else host.text_arrow_key(document, kLeftArrowChar);
        return true;
    case Qt::Key_Right:
        if (shift) host.text_arrow_key_select(document, kRightArrowChar);
        else host.text_arrow_key(document, kRightArrowChar);
        return true;
    default: return false;
    }
}

void EditAreaView::inputMethodEvent(QInputMethodEvent* ev) {
    const QString commit = ev->commitString();
    if (!commit.isEmpty())
        insertText(std::u16string(reinterpret_cast<const char16_t*>(commit.utf16()), static_cast<size_t>(commit.size())));
    const QString pre = ev->preeditString();
    if (!pre.isEmpty() || hasMarkedText())
        setMarkedText(std::u16string(reinterpret_cast<const char16_t*>(pre.utf16()), static_cast<size_t>(pre.size())));
    ev->accept();
}

QVariant EditAreaView::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query == Qt::ImCursorRectangle) return QRect(0, 0, 5, 5);
    return QWidget::inputMethodQuery(query);
}

void EditAreaView::resizeEvent(QResizeEvent* ev) {
    QWidget::resizeEvent(ev);
    if (editArea) {
        editArea->onBoundsChanged();
        if (Tools::CTool* tool = Tools::CToolSelector::g_Tool.current()) tool->RemoveOverlay(editArea);
    }
    updateTrackingAreas();
}

[[gnu::hot]] bool EditAreaView::event(QEvent* ev) {
    if (windowEnabled && !*windowEnabled && IsInputEvent(ev)) return true;
    if (ev->type() == QEvent::WindowActivate && editArea) editArea->windowBecameActive();
    if (ev->type() == QEvent::WindowDeactivate && editArea) editArea->windowBecameInactive();
    if (ev->type() == QEvent::ParentChange) createTrackingAreas();
    return QWidget::event(ev);
}

void EditAreaView::paintEvent(QPaintEvent* ev) {
    if (!editArea) return;
    const QRect d = ev->rect();
    ::Rect image;
    clip_image_area(*editArea, &image);
    const ::Rect r{std::max<int16_t>(static_cast<int16_t>(d.top()), image.top), std::max<int16_t>(static_cast<int16_t>(d.left()), image.left),
                   std::min<int16_t>(static_cast<int16_t>(d.bottom() + 1), image.bottom),
                   std::min<int16_t>(static_cast<int16_t>(d.right() + 1), image.right)};
    Neutral::QNDrawingSurface_Cairo surface(std::max(1, width()), std::max(1, height()));
    Neutral::QNDrawingContext_Cairo ctx(&surface);
    ctx.size = Neutral::QNSize(static_cast<float>(width()), static_cast<float>(height()));
    ctx.updateRect = Neutral::QNRect(d.x(), d.y(), d.width(), d.height());
    // The background around the picture.
    std::unique_ptr<Neutral::QNBrush> gray(Neutral::QNBrush::Create(0xFF000000u | (window_background_color & 0x00FFFFFFu)));
    ctx.SetPen(nullptr);
    ctx.SetBrush(gray.get());
    if (r.top < r.bottom && r.left < r.right)
        for (const Rect& band : GrayAreaBands(r, *editArea->edit_rect)) ctx.FillRect(Neutral::QNRect(band));
    const DocumentViewHost& host = GetDocumentViewHost();
    canvas* document = &editArea->GetCanvas();
    if (void* space = host.display_colour_space(document)) ctx.UseColorManagement(space, host.display_rendering_intent());
    Tools::CTool* tool = Tools::CToolSelector::g_Tool.current();
    if (editArea->IsCurrent() && tool) tool->EraseGhost(editArea, false);
    auto& cache = editArea->displayCache();
    cache.UpdateCache(ctx);
    const ::Rect& corner = editArea->drawsWholeView() ? *editArea->view_rect : *editArea->edit_rect;
    if (cache.image) ctx.DrawImage(cache.image, Neutral::QNPoint(corner.left, corner.top), false);
    editArea->drawOverlay(ctx);
    editArea->postDrawPicture(ctx);
    drawMarkedText(ctx);
    drawGuidesAndGhosts(ctx);
    ctx.SetBrush(nullptr);
    cairo_surface_t* s = surface.surface();
    cairo_surface_flush(s);
    const QImage frame(cairo_image_surface_get_data(s), cairo_image_surface_get_width(s), cairo_image_surface_get_height(s),
                       cairo_image_surface_get_stride(s), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(this);
    painter.drawImage(d, frame, d);
}

// The current tool's ghosts (not while a painting plays back), then the guides and rulers on top.
void EditAreaView::drawGuidesAndGhosts(Neutral::QNDrawingContext& ctx) {
    const DocumentViewHost& host = GetDocumentViewHost();
    const Document::DocWindow* window = editArea->getWindow();
    const Document::EditArea* current = Document::EditArea::GetCurrent();
    if (window && window->isActive() && !Document::GetViewHost().auto_painting() && current)
        host.draw_ghosts(&current->GetCanvas());
    canvas* document = &editArea->GetCanvas();
    if (host.guides_shown(document)) host.draw_guides(*editArea, ctx);
    if (Tools::GetToolsHost().rulers_shown(document)) host.draw_rulers(*editArea, ctx);
}

// The input method's composition text in a white box at the text caret, underlined.
void EditAreaView::drawMarkedText(Neutral::QNDrawingContext& ctx) {
    if (!editArea || marked.empty() || !is_text_editing_active()) return;
    const DocumentViewHost& host = GetDocumentViewHost();
    float caret[4];
    if (!host.text_caret_bounds(&editArea->GetCanvas(), caret)) return;
    const std::wstring name = host.current_font_name();
    if (!font || name != std::wstring(font->name)) font.reset(ctx.CreateFont(name.c_str(), kMarkedTextSize, false, false));
    if (!font) return;
    ctx.SetFont(font.get());
    ::Rect picture{static_cast<int16_t>(caret[1]), static_cast<int16_t>(caret[0]), static_cast<int16_t>(caret[3]),
                   static_cast<int16_t>(caret[2])};
    ::Rect w;
    editArea->picture_rect_to_window_rect(&picture, &w);
    const std::wstring text(marked.begin(), marked.end());
    ctx.SetPen(Neutral::QNPen::BlackPen());
    ctx.SetBrush(Neutral::QNBrush::WhiteBrush());
    const Neutral::QNPoint p(w.right, w.bottom);
    const Neutral::QNRect size = ctx.MeasureText(text.c_str());
    ctx.FillRect(Neutral::QNRect(p.x, p.y, size.width() + 10, size.height() + 5));
    ctx.SetPen(Neutral::QNPen::TightZebraPen());
    ctx.DrawLine(Neutral::QNPoint(p.x, p.y + size.height() + 1), Neutral::QNPoint(p.x + size.width() + 10, p.y + size.height() + 2));
    ctx.SetBrush(Neutral::QNBrush::BlackBrush());
    ctx.DrawText(text.c_str(), p, 0);
    ctx.SetFont(nullptr);
}

// ---- Calls of the edit area and the scroll bars ----

EditAreaView* MakeEditAreaView(QWidget* window, Document::Cocoa::EditArea* area) {
    auto* view = new EditAreaView(window, area);
    const auto f = area->getFrame();
    view->setGeometry(f.x, f.y, f.width, f.height);
    view->show();
    view->setFocus();
    return view;
}

void DetachView(EditAreaView* view) {
    if (!view) return;
    view->editArea = nullptr;
    view->hide();
    view->deleteLater();
}

Utility::Rect ViewBounds(const EditAreaView* view) { return Utility::Rect{0, 0, view->width(), view->height()}; }
void RequestRedraw(EditAreaView* view, const Utility::Rect& r) { view->update(r.x, r.y, r.width, r.height); }
void RedrawNow(EditAreaView* view, const Utility::Rect& r) { view->repaint(r.x, r.y, r.width, r.height); }
void DrawPendingNow(EditAreaView* view) {
    if (view->isVisible()) view->repaint();
}
void ShowView(EditAreaView* view, bool visible) {
    view->setVisible(visible);
    if (visible) view->setFocus();
}

int BestMonitorOf(const Rect& frame) { return Monitors::instance()->findBestMonitorIndex(frame); }

QScrollBar* MakeScroller(QWidget* window, Document::Cocoa::ScrollBar* bar) {
    auto* scroller = new QScrollBar(bar->isVertical() ? Qt::Vertical : Qt::Horizontal, window);
    scroller->installEventFilter(window);
    const auto f = bar->getFrame();
    scroller->setGeometry(f.x, f.y, f.width, f.height);
    scroller->setRange(0, kScrollerSteps);
    scroller->setPageStep(kScrollerSteps / 10);
    scroller->setProperty(kBarProperty, QVariant::fromValue(static_cast<void*>(bar)));
    QObject::connect(scroller, &QAbstractSlider::actionTriggered, scroller, [scroller](int action) {
        auto* owner = static_cast<Document::Cocoa::ScrollBar*>(scroller->property(kBarProperty).value<void*>());
        if (!owner) return;
        ScrollerPart part = ScrollerPart::Other;
        switch (action) {
        case QAbstractSlider::SliderPageStepSub: part = ScrollerPart::DecrementPage; break;
        case QAbstractSlider::SliderPageStepAdd: part = ScrollerPart::IncrementPage; break;
        case QAbstractSlider::SliderSingleStepSub: part = ScrollerPart::DecrementLine; break;
        case QAbstractSlider::SliderSingleStepAdd: part = ScrollerPart::IncrementLine; break;
        case QAbstractSlider::SliderMove: part = ScrollerPart::Knob; break;
        default: break;
        }
        owner->scrollerFeedback(part);
    });
    scroller->show();
    return scroller;
}

void DetachScroller(QScrollBar* scroller) {
    if (!scroller) return;
    scroller->setProperty(kBarProperty, QVariant::fromValue(static_cast<void*>(nullptr)));
    scroller->deleteLater();
}

float ScrollerValue(const QScrollBar* scroller) {
    if (!scroller) return 0.0f;
    return static_cast<float>(scroller->sliderPosition()) / static_cast<float>(kScrollerSteps);
}

void SetScrollerValue(QScrollBar* scroller, float value) {
    if (!scroller) return;
    const QSignalBlocker quiet(scroller);
    scroller->setValue(static_cast<int>(std::lround(std::clamp(value, 0.0f, 1.0f) * kScrollerSteps)));
}

void ShowScroller(QScrollBar* scroller, bool visible) {
    if (scroller) scroller->setVisible(visible);
}

namespace {

// The device a proximity sample names. Kept apart from the samples' path, which never needs it.
[[gnu::cold]] void namePenDevice(const QPointingDevice* device, TabletSample& s) {
    if (device) {
        s.deviceName = device->name().toStdString();
        s.uniqueId = device->uniqueId().numericId();
        switch (device->pointerType()) {
        case QPointingDevice::PointerType::Pen: s.pointer = PointerKind::Pen; break;
        case QPointingDevice::PointerType::Eraser: s.pointer = PointerKind::Eraser; break;
        case QPointingDevice::PointerType::Cursor: s.pointer = PointerKind::Cursor; break;
        default: s.pointer = PointerKind::Unknown; break;
        }
        const auto caps = device->capabilities();
        if (caps & QInputDevice::Capability::Pressure) s.capabilities |= kCapPressure;
        if (caps & QInputDevice::Capability::XTilt) s.capabilities |= kCapXTilt;
        if (caps & QInputDevice::Capability::YTilt) s.capabilities |= kCapYTilt;
        if (caps & QInputDevice::Capability::Rotation) s.capabilities |= kCapRotation;
        if (caps & QInputDevice::Capability::TangentialPressure) s.capabilities |= kCapTangentialPressure;
        if (caps & QInputDevice::Capability::ZPosition) s.capabilities |= kCapZ;
    }
}

}  // namespace

namespace {

[[gnu::hot]] inline TabletSample penSampleOf(const QTabletEvent& ev) {
    TabletSample s;
    switch (ev.type()) {
    case QEvent::TabletPress: s.phase = TabletPhase::Press; break;
    case QEvent::TabletRelease: s.phase = TabletPhase::Release; break;
    case QEvent::TabletEnterProximity: s.phase = TabletPhase::EnterProximity; break;
    case QEvent::TabletLeaveProximity: s.phase = TabletPhase::LeaveProximity; break;
    default: s.phase = ev.buttons() == Qt::NoButton ? TabletPhase::Hover : TabletPhase::Move; break;
    }
    const QPointF g = ev.globalPosition();
    s.x = g.x();
    s.y = g.y();
    s.time = ev.timestamp() / 1000.0;
    s.pressure = ev.pressure();
    s.xTilt = ev.xTilt();
    s.yTilt = ev.yTilt();
    s.rotation = ev.rotation();
    s.tangentialPressure = ev.tangentialPressure();
    s.z = ev.z();
    s.buttons = static_cast<uint16_t>(ev.buttons().toInt() & 0xFFFF);
    // Only the proximity record names the device; the samples between need none of it.
    const bool proximity = s.phase == TabletPhase::EnterProximity || s.phase == TabletPhase::LeaveProximity;
    if (proximity) namePenDevice(ev.pointingDevice(), s);
    return s;
}

}  // namespace

TabletSample TabletSampleOfQt(const QTabletEvent& ev) { return penSampleOf(ev); }

void DeliverTabletProximity(const QTabletEvent& ev) { host::DispatchEvent(HostEventOfSample(TabletSampleOfQt(ev))); }

}  // namespace Vimbo::Tessary::Desktop
