#pragma once
// The platform-neutral document window: the root of its view tree, holding the edit area. The
// window-system subclass supplies the native window, its reference and its screen position.
// The class also carries the event-queue helpers long operations call by name.
#include "core/qd_point.h"
#include "view/view_tree.h"

namespace Vimbo::Tessary::Document {

class EditArea;

class DocWindow : public View {
public:
    explicit DocWindow(const Rect& frame);
    ~DocWindow() override;

    // The edit area of this window (a child of it), or null.
    EditArea* GetEditArea() const { return editArea; }
    void SetEditArea(EditArea* area) { editArea = area; }
    // The window system's reference of the window; null until it has one.
    virtual void* GetWindowRef() const { return windowRef; }
    void SetWindowRef(void* ref) { windowRef = ref; }
    // Global screen pixels to the window content's pixels and back (the content's top-left in
    // global coordinates is `contentOrigin`).
    virtual void GlobalToLocal(Point* point) const;
    virtual void LocalToGlobal(Point* point) const;
    void SetContentOrigin(Point origin) { contentOrigin = origin; }
    // Whether a global point lies in the window's content.
    virtual bool containsPoint(Point globalPoint) const;
    virtual void ShowScrollBars(bool) {}
    bool isFullScreenMode() const { return fullScreen; }
    void setFullScreenMode(bool on) { fullScreen = on; }

    // ---- Event-queue helpers ----
    static void DiscardEventsUpToLeftMouseUp();
    static void DispatchEvents();
    static void DispatchCurrentEvent();
    static bool CheckForCancelOperation();
    static bool CheckForUserCancel();
    // Forgets the remembered cancel state (tests).
    static void ResetUserCancel();

private:
    EditArea* editArea = nullptr;
    void* windowRef = nullptr;
    Point contentOrigin{0, 0};
    bool fullScreen = false;
};

}  // namespace Vimbo::Tessary::Document
