#pragma once
// The platform-neutral document window: the root of its view tree, owning the edit area and the
// two scroll bars, with the window-level work that needs no window system: layout, showing and
// hiding the bars, full screen, the ideal size, the next window to bring forward and closing a
// document with the save prompt. The window-system subclass supplies the native window.
// The class also carries the event-queue helpers long operations call by name.
#include <cstdint>
#include <string>
#include <vector>

#include "core/qd_point.h"
#include "view/doc_event.h"
#include "view/view_tree.h"

class canvas;
class TKVStringUTF8;

namespace Vimbo::Tessary::Document {

class EditArea;
class ScrollBar;

// The scroll-bar width in pixels (set at start-up).
extern int wf_scroll_bar_width;
// The edit areas of the Windows menu, in menu order.
extern std::vector<EditArea*> windows_on_menu;

inline constexpr int16_t kNoMouse = -32767;
inline constexpr uint32_t kCloneSourceFlag = 0x4000;
inline constexpr int kCloseStateChange = 841;

class DocWindow : public View {
public:
    explicit DocWindow(const Rect& frame);
    ~DocWindow() override;

    static float scrollBarWidth() { return static_cast<float>(wf_scroll_bar_width); }
    static DocWindow* GetCurrent();
    static int CountOpenWindows(bool* anyMovie);
    static void EnableOtherDocumentWindows(bool enable, EditArea* except);
    // The save prompt alone: true when the caller may go on.
    static bool test_changes(canvas* document);

    // ---- Operations of the window-system subclass (the base does the least) ----
    virtual void* GetWindowRef() const { return windowRef; }
    virtual void Activate(bool) {}
    virtual bool isActive() const { return false; }
    virtual void Enable(bool) {}
    virtual void BringWindowToFront() {}
    virtual void disposeNativeWindow() {}
    // Global screen pixels to the content's pixels and back; the base places the content's
    // top-left at `contentOrigin`.
    virtual void GlobalToLocal(Point* point) const;
    virtual void LocalToGlobal(Point* point) const;
    // The window's title (the base only keeps it).
    virtual void setTitle(const std::string& text) { title = text; }
    virtual std::string getTitle() const { return title; }

    void SetWindowRef(void* ref) { windowRef = ref; }
    void SetContentOrigin(Point origin) { contentOrigin = origin; }
    Point ptLocalToGlobal(const Point& p) const;
    Point ptGlobalToLocal(const Point& p) const;

    // ---- Layout ----
    // Makes the edit area for the document and the two bars, laid out in the window's bounds.
    void CreateControls(canvas& document);
    EditArea* GetEditArea() const { return editArea; }
    void SetEditArea(EditArea* area) { editArea = area; }
    ScrollBar* verticalBar() const { return verticalScrollBar; }
    ScrollBar* horizontalBar() const { return horizontalScrollBar; }
    void boundsChanged() override;
    virtual void resize_window();
    virtual void UpdateScrollBarPositions();
    virtual void ShowControls(bool show);
    virtual void ShowScrollBars(bool show);
    virtual void window_into_full_screen(bool, bool);
    virtual void window_out_of_full_screen();
    bool isFullScreenMode() const { return fullScreenMode; }
    void setFullScreenMode(bool on) { fullScreenMode = on; }
    // Whether the point lies in the window's bounds (right and bottom edges excluded).
    virtual bool containsPoint(Point p) const;
    // True when the point is the last one reported; otherwise it is kept and false returned.
    bool LastGlobalMouseLocation(DocPoint p);
    static double ToolTipDelay() { return 1.0 / 6.0; }
    // The ideal content size: v the height, h the width.
    Point GetIdealSize() const;

    // ---- Activation, closing ----
    virtual void OnActivate(bool active);
    uint32_t deactivatedAt() const { return deactivatedTick; }
    DocWindow* NextDocumentWindow() const;
    // Closes the document of this window; false when refused or cancelled (all stays open).
    bool CloseFile(bool ask);
    // Ends the window: its native side, its menu entry, its document. Deletes this window.
    void Dispose();
    bool isDisposing() const { return disposing; }

    // ---- Event-queue helpers ----
    static void DiscardEventsUpToLeftMouseUp();
    static void DispatchEvents();
    static void DispatchCurrentEvent();
    static bool CheckForCancelOperation();
    static bool CheckForUserCancel();
    // Forgets the remembered cancel state (tests).
    static void ResetUserCancel();

private:
    bool closeUnlessScriptPlays(canvas& document, bool ask);

    Point lastGlobalMouse{kNoMouse, kNoMouse};
    uint32_t deactivatedTick = 0;
    bool disposing = false;
    ScrollBar* verticalScrollBar = nullptr;
    ScrollBar* horizontalScrollBar = nullptr;
    bool fullScreenMode = false;
    EditArea* editArea = nullptr;
    void* windowRef = nullptr;
    Point contentOrigin{0, 0};
    std::string title;
};

class ScrollBar : public View {
public:
    explicit ScrollBar(const Rect& frame) : View(frame), vertical(frame.width < frame.height) {}
    virtual void updateBarPosition() {}
    bool isVertical() const { return vertical; }
    // The bar's range and position in scroll units of its window's edit area.
    void getNewValues(int& maximum, int& value) const;

private:
    bool vertical;
};

}  // namespace Vimbo::Tessary::Document
