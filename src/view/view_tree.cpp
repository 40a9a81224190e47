#include "view/view_tree.h"

#include "platform/indexed_string.h"

namespace Vimbo::Tessary::Document {

View::View(const Rect& f) : frame(f) {}

View::~View() {
    for (View* child : children) delete child;
}

void View::invalidate() const {
    for (View* child : children) child->invalidate();
}

void View::invalidate(const Rect& area) const {
    for (View* child : children) child->invalidate(area);
}

void View::setVisible(bool visible) {
    for (View* child : children) child->setVisible(visible);
}

void View::boundsChanged() {
    for (View* child : children) child->boundsChanged();
}

std::wstring View::getToolTipString() const {
    std::wstring text;
    const int index = getToolTipIndex();
    if (index != 0) GetIndexString(text, kToolTipStringList, static_cast<short>(index));
    return text;
}

void View::addChild(View* child) {
    child->parent = this;
    child->window = window;
    children.push_back(child);
    child->create();
}

View* View::findChildView(const Utility::Point& point) const {
    for (View* child : children) {
        const Rect b = child->getBounds();
        if (point.x >= b.x && point.x <= b.x + b.width && point.y >= b.y && point.y <= b.y + b.height) return child;
    }
    return nullptr;
}

void View::move(int dx, int dy) {
    if (dx == 0 && dy == 0) return;
    invalidate();
    frame.x += dx;
    frame.y += dy;
    invalidate();
    boundsChanged();
    for (View* child : children) child->move(dx, dy);
}

bool View::resize(int dw, int dh, bool keepLeft, bool keepTop) {
    if (dw == 0 && dh == 0) return false;
    invalidate();
    if (!keepLeft) frame.x -= dw;
    frame.width += dw;
    if (!keepTop) frame.y -= dh;
    frame.height += dh;
    boundsChanged();
    for (View* child : children) {
        const ViewBindings& b = child->bindings;
        const int moveX = b.followHorizontally && !b.stretchHorizontally ? dw : 0;
        const int growX = b.followHorizontally && b.stretchHorizontally ? dw : 0;
        const int moveY = b.followVertically && !b.stretchVertically ? dh : 0;
        const int growY = b.followVertically && b.stretchVertically ? dh : 0;
        if (moveX != 0 || moveY != 0) child->move(moveX, moveY);
        if (growX != 0 || growY != 0) child->resize(growX, growY, keepLeft, keepTop);
    }
    return true;
}

}  // namespace Vimbo::Tessary::Document
