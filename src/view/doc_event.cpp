#include "view/doc_event.h"

#include "core/qd_point.h"
#include "host/event_record.h"
#include "host/ticks.h"
#include "view/doc_window.h"
#include "view/edit_area.h"

namespace Vimbo::Tessary::Document {

namespace {

DocWindow* currentWindow() {
    EditArea* current = EditArea::GetCurrent();
    return current ? current->getWindow() : nullptr;
}

}  // namespace

[[gnu::hot]] inline void DocEvent::Initialize(DocWindow* w, uint32_t stamp) {
    modifiers = 0;
    from_script = false;
    when = stamp != 0 ? stamp : static_cast<uint32_t>(TickCount());
    window = w ? w : currentWindow();
}

DocEvent::DocEvent(DocWindow* w) { Initialize(w); }

DocEvent::DocEvent(EditArea* area) { Initialize(area ? area->getWindow() : nullptr); }

DocEvent::DocEvent(DocWindow* w, DocPoint point, bool isLocal, unsigned m) : DocEvent(w) {
    if (window) SetFromWindowPoint(point, isLocal);
    modifiers = m;
}

DocEvent::DocEvent(EditArea* area, DocPoint point, bool isLocal, unsigned m) : DocEvent(area) {
    if (window) SetFromWindowPoint(point, isLocal);
    modifiers = m;
}

[[gnu::hot]] DocEvent::DocEvent(EditArea* area, DocPoint point, bool isLocal, unsigned m, uint32_t stamp) {
    Initialize(area ? area->getWindow() : nullptr, stamp);
    if (window) positionAt(point, isLocal);
    modifiers = m;
}

void DocEvent::SetFromWindowPoint(DocPoint point, bool isLocal) { positionAt(point, isLocal); }

[[gnu::hot]] inline void DocEvent::positionAt(DocPoint point, bool isLocal) {
    fixed_area = nullptr;
    if (!window) return;
    Point p{static_cast<int16_t>(point.y), static_cast<int16_t>(point.x)};
    if (!isLocal) window->GlobalToLocal(&p);
    window_point = DocPoint{p.h, p.v};
    EditArea* area = window->GetEditArea();
    if (!area) return;
    Point picture{};
    area->window_point_to_picture_both(p, picture_fixed, &picture);
    picture_point = DocPoint{picture.h, picture.v};
    fixed_of = window_point;
    fixed_area = area;
}

[[gnu::hot]] void DocEvent::PictureFixed(int out[2]) const {
    EditArea* area = window ? window->GetEditArea() : nullptr;  // GetArea, without the call
    if (area && area == fixed_area && window_point.x == fixed_of.x && window_point.y == fixed_of.y) {
        out[0] = picture_fixed[0];
        out[1] = picture_fixed[1];
        return;
    }
    out[0] = out[1] = 0;
    if (!area) return;
    Point p{static_cast<int16_t>(window_point.y), static_cast<int16_t>(window_point.x)};
    area->window_point_to_picture_fixed(&p, out);
}

void DocEvent::Export(EventRecord& record, bool local) const {
    record = EventRecord{};
    record.what = kNullEvent;
    record.when = when;
    Point p{static_cast<int16_t>(window_point.y), static_cast<int16_t>(window_point.x)};
    if (!local && window) window->LocalToGlobal(&p);
    record.where = EventPoint{p.v, p.h};
    record.modifiers = static_cast<uint16_t>(modifiers);
}

[[gnu::hot]] bool DocEvent::IsValid() const { return window && window->GetEditArea() && window->GetWindowRef(); }
[[gnu::hot]] EditArea* DocEvent::GetArea() const { return window ? window->GetEditArea() : nullptr; }

[[gnu::hot]] canvas* DocEvent::GetCanvas() const {
    EditArea* area = GetArea();
    return area ? &area->GetCanvas() : nullptr;
}

void* DocEvent::GetWindow() const { return window ? window->GetWindowRef() : nullptr; }

}  // namespace Vimbo::Tessary::Document
