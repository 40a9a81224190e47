#pragma once
// Drawing the view span by span: the window rectangle to draw is cut into horizontal bands that
// fit the one shared display buffer; each step composites the visible layers of the band through
// the view transform and lays the view's own lines over them. The caller copies each span out
// before advancing.
#include <cstdint>

#include "document/canvas_transforms.h"
#include "view/edit_area.h"

class picture;

namespace Vimbo::Tessary::Document {

class EditArea::span_iterator {
public:
    // The end iterator.
    span_iterator() = default;
    span_iterator(EditArea* area, ::Rect* pictureRect);

    span_iterator& operator++();
    span_iterator operator++(int);
    bool operator==(const span_iterator& o) const { return atEnd == o.atEnd; }
    bool operator!=(const span_iterator& o) const { return atEnd != o.atEnd; }
    span_iterator& operator*() { return *this; }
    span_iterator* operator->() { return this; }

    uint32_t* spanBuffer() const { return buffer; }
    const ::Rect& spanRect() const { return span; }
    int spanHeight() const { return rowsPerSpan; }
    int ss_width() const { return width; }
    bool wasAborted() const { return aborted; }
    const ::Rect& windowRect() const { return window; }
    const ::Rect& updateRect() const { return update; }
    // Renders the span at the current top again.
    void step();

private:
    void chooseWindowRect(const ::Rect* pictureRect);
    void initBuffers();

    EditArea* area = nullptr;
    const ::Rect* requested = nullptr;
    uint32_t* buffer = nullptr;
    uint32_t* tracingBuffer = nullptr;
    picture* tracingSource = nullptr;
    uint32_t* depthBuffer = nullptr;
    int depthBufferSize = 0;
    bool aborted = false;
    bool autoPainting = false;
    bool highQuality = true;
    bool tracing = false;
    bool impasto = false;
    bool maskShown = false;
    bool atEnd = true;
    ::Rect pictureBounds{0, 0, 0, 0};
    ::Rect window{0, 0, 0, 0};
    ::Rect span{0, 0, 0, 0};
    ::Rect spanPicture{0, 0, 0, 0};
    ::Rect update{0, 0, 0, 0};
    CanvasTransforms depthTransforms;
    int width = 0;
    int rowsPerSpan = 0;
    int currentTop = 0;
};

// Frees the shared span buffer (tests; the buffer otherwise lives until the program ends).
void ReleaseSpanBuffer();

}  // namespace Vimbo::Tessary::Document
