#pragma once
// The edit-area view: the widget that fills a document window's content. It draws the picture
// (background bands, the display cache's image, the tool's overlay) and turns the toolkit's
// mouse, tablet, wheel, key and input-method events into document events for the classic entry
// points. The document window and the edit area reach it only through the calls below.
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

#include "core/rect.h"
#include "desktop/window_rules.h"
#include "host/tablet_events.h"
#include "platform/screen_rect.h"
#include "view/doc_event.h"

class QScrollBar;
class QTabletEvent;

namespace Vimbo::Neutral {
class QNDrawingContext;
class QNFont;
}  // namespace Vimbo::Neutral

namespace Vimbo::Tessary::Document::Cocoa {
class EditArea;
class ScrollBar;
}  // namespace Vimbo::Tessary::Document::Cocoa

namespace Vimbo::Tessary::Desktop {

struct TabletSample;

// Classic document modifiers of the toolkit's: Ctrl is command, Alt option, Meta control.
uint32_t DocModifiersOfQt(unsigned qtModifiers);

class EditAreaView : public QWidget {
public:
    EditAreaView(QWidget* parent, Document::Cocoa::EditArea* area);
    ~EditAreaView() override;
    Document::Cocoa::EditArea* editArea = nullptr;
    // The document window's enabled state: while it reads false the view swallows input events.
    const bool* windowEnabled = nullptr;
    // The input method's composition text (empty when none).
    std::u16string markedText() const { return marked; }
    bool hasMarkedText() const { return !marked.empty(); }
    void unmarkText() { marked.clear(); }
    // The text input client: committed text and the editing commands of keys.
    void insertText(const std::u16string& text);
    void setMarkedText(const std::u16string& text);
    // Editing keys while the text tool edits; true when the key was one of them.
    bool doCommandForKey(int qtKey, unsigned qtModifiers);
    // The document event of a global position (pixels), with a tick stamp (0: the tick count).
    Document::DocEvent docEventAt(double globalX, double globalY, unsigned qtModifiers, uint32_t ticks) const;
    // The same for a global position already rounded to whole pixels.
    Document::DocEvent docEventAt(Document::DocPoint global, unsigned qtModifiers, uint32_t ticks) const;
    // The tracking area over the view's bounds: made anew when the frame changes or the view
    // moves into a window; null while the view has none.
    void createTrackingAreas();
    void updateTrackingAreas() { createTrackingAreas(); }
    const TrackingArea* trackingArea() const { return tracking.get(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    enum class Pointer : uint8_t { Down, Up, Drag, Move };
    // The steps every pointer and pen event takes, defined with the event handlers (inline, so
    // the compiler may fold them into the handlers).
    inline void pointerEvent(Pointer kind, const Document::DocEvent& e, bool rightButton);
    inline bool windowIsKey() const;
    // Hands a pen sample's record to the tablet layer; its global position in whole pixels.
    inline Document::DocPoint dispatchPen(const TabletSample& sample);
    inline bool tracks(TrackingOption kind, QPointF local) const;
    void drawMarkedText(Neutral::QNDrawingContext& ctx);
    void drawGuidesAndGhosts(Neutral::QNDrawingContext& ctx);

    std::u16string marked;
    std::unique_ptr<Neutral::QNFont> font;
    std::unique_ptr<TrackingArea> tracking;
    int64_t wheelGathered = 0;  // wheel movement short of a notch
    // The tablet layer's record of the last pen sample, and whether its handlers are reading it.
    host::HostEvent penRecord;
    bool readingPenRecord = false;
};

// The pointer, key and input-method events a disabled document window swallows.
bool IsInputEvent(const QEvent* event);

// ---- What the edit area and the scroll bars ask of their widgets ----
EditAreaView* MakeEditAreaView(QWidget* window, Document::Cocoa::EditArea* area);
void DetachView(EditAreaView* view);
Utility::Rect ViewBounds(const EditAreaView* view);
void RequestRedraw(EditAreaView* view, const Utility::Rect& r);
void RedrawNow(EditAreaView* view, const Utility::Rect& r);
void DrawPendingNow(EditAreaView* view);
void ShowView(EditAreaView* view, bool visible);
int BestMonitorOf(const Rect& frame);

QScrollBar* MakeScroller(QWidget* window, Document::Cocoa::ScrollBar* bar);
void DetachScroller(QScrollBar* scroller);
float ScrollerValue(const QScrollBar* scroller);
void SetScrollerValue(QScrollBar* scroller, float value);
void ShowScroller(QScrollBar* scroller, bool visible);

// The sample of a toolkit tablet event (position, pressure, tilt, rotation, device).
TabletSample TabletSampleOfQt(const QTabletEvent& event);

}  // namespace Vimbo::Tessary::Desktop
