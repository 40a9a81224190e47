#include "view/doc_window.h"

namespace Vimbo::Tessary::Document {

DocWindow::DocWindow(const Rect& f) : View(f) { window = this; }

DocWindow::~DocWindow() = default;

void DocWindow::GlobalToLocal(Point* point) const {
    point->h = static_cast<int16_t>(point->h - contentOrigin.h);
    point->v = static_cast<int16_t>(point->v - contentOrigin.v);
}

void DocWindow::LocalToGlobal(Point* point) const {
    point->h = static_cast<int16_t>(point->h + contentOrigin.h);
    point->v = static_cast<int16_t>(point->v + contentOrigin.v);
}

bool DocWindow::containsPoint(Point globalPoint) const {
    Point local = globalPoint;
    GlobalToLocal(&local);
    return local.h >= 0 && local.v >= 0 && local.h < frame.width && local.v < frame.height;
}

}  // namespace Vimbo::Tessary::Document
