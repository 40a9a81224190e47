#pragma once
// The platform-neutral view tree of a document window: the window is the root, its children the
// edit area and the scroll bars. A view knows its frame in its parent, its window, its children
// (owned) and how it follows a resize of its parent; the window-system classes derive from these
// and do the native drawing.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen_rect.h"

namespace Vimbo::Tessary::Document {

class DocWindow;

// How a view follows a resize of its parent: without `follow` it ignores the change; with it,
// it grows by the change when `stretch` is set and moves by it otherwise.
struct ViewBindings {
    bool stretchHorizontally = false;
    bool followHorizontally = false;
    bool stretchVertically = false;
    bool followVertically = false;
};

// The string list of view tool tips.
inline constexpr short kToolTipStringList = 401;

class View {
public:
    using Rect = Utility::Rect;

    explicit View(const Rect& frame);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Called once the view is in the tree, so derived views can build their native side.
    virtual void create() {}
    virtual void invalidate() const;
    virtual void invalidate(const Rect& area) const;
    virtual void setVisible(bool visible);
    virtual Rect getFrame() const { return frame; }
    virtual void setFrame(const Rect&) {}
    virtual Rect getBounds() const { return Rect{0, 0, frame.width, frame.height}; }
    virtual void setBounds(const Rect&) {}
    // Grows by (dw, dh); the left and top edges stay only when asked. False when nothing changed.
    virtual bool resize(int dw, int dh, bool keepLeft, bool keepTop);
    virtual void move(int dx, int dy);
    virtual void boundsChanged();
    virtual int getToolTipIndex() const { return toolTipIndex; }
    virtual std::wstring getToolTipString() const;
    virtual void setToolTipIndex(int index) { toolTipIndex = index; }

    // Takes ownership of the child, gives it this view's window and calls its create().
    void addChild(View* child);
    DocWindow* getWindow() const { return window; }
    void setWindow(DocWindow* w) { window = w; }
    View* getParent() const { return parent; }
    ViewBindings& getBindings() { return bindings; }
    const std::vector<View*>& getChildren() const { return children; }
    // The first child whose bounds hold the point (edges included), or null.
    View* findChildView(const Utility::Point& point) const;

protected:
    View* parent = nullptr;
    DocWindow* window = nullptr;
    Rect frame;
    ViewBindings bindings;
    std::vector<View*> children;
    int toolTipIndex = 0;
};

}  // namespace Vimbo::Tessary::Document
