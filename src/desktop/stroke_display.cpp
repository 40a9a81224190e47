// How painting reaches the screen. The document's invalidation of a rectangle (or of an item, or
// of the whole picture) marks that part of the window's display stale, to be drawn on the next
// pass of the run loop; a live stroke's flush draws its rectangle at once, so a drag shows while
// it goes on rather than when the button comes up; undo and redo redraw what they gave back.
#include "desktop/stroke_display.h"

#include "brushes/live_stroke.h"
#include "desktop/document_window.h"
#include "document/document_host.h"
#include "document/items.h"
#include "document/undo_host.h"

namespace Vimbo::Tessary::Desktop {

namespace {

Document::Cocoa::EditArea* areaOf(canvas* document) {
    if (!document) document = canvas::main_buffer;
    return document ? dynamic_cast<Document::Cocoa::EditArea*>(document->GetEditArea()) : nullptr;
}

// A picture rectangle in the view's coordinates, a pixel wider all round: the view's resampling
// reads a pixel past each edge.
Document::View::Rect windowRectOf(const Document::Cocoa::EditArea& area, const ::Rect& picture) {
    ::Rect in = picture, w;
    area.picture_rect_to_window_rect(&in, &w);
    return Document::View::Rect{w.left - 1, w.top - 1, w.right - w.left + 2, w.bottom - w.top + 2};
}

void invalidateBack(canvas* document, cruiser* item, const ::Rect* rect, bool, bool, const ::Rect*) {
    Document::Cocoa::EditArea* area = areaOf(document);
    if (!area) return;
    if (rect) {
        area->invalidateWindow(windowRectOf(*area, *rect));
    } else if (item && !item->is_document) {
        area->invalidateWindow(windowRectOf(*area, item->bounds));
    } else {
        area->invalidate();
    }
}

void drawStrokeNow(canvas* document, const ::Rect& rect) {
    Document::Cocoa::EditArea* area = areaOf(document);
    if (!area || rect.left >= rect.right || rect.top >= rect.bottom) return;
    ::Rect picture = rect;
    area->drawPicture(&picture, true);
}

} // namespace

void InstallStrokeDisplay() {
    DocumentHost document = GetDocumentHost();
    document.inval_back = invalidateBack;
    SetDocumentHost(document);
    // Undo and redo give back pixels the same way: the area they swapped, then a draw.
    UndoHost undo = GetUndoHost();
    undo.canvas_invalidate = [](canvas* doc, const ::Rect& r) {
        invalidateBack(doc, nullptr, &r, true, true, nullptr);
    };
    undo.draw_picture = [](canvas* doc) {
        if (Document::Cocoa::EditArea* area = areaOf(doc)) area->drawPicture(nullptr, true);
    };
    SetUndoHost(undo);
    LiveStrokeDoor stroke = GetLiveStrokeDoor();
    stroke.draw_picture = drawStrokeNow;
    SetLiveStrokeDoor(stroke);
}

} // namespace Vimbo::Tessary::Desktop
