#pragma once
// Drawing the view span by span: the window rectangle to draw is cut into horizontal bands that
// fit the one shared display buffer; each step composites the visible layers of the band through
// the view transform and lays the view's own lines over them. The caller copies each span out
// before advancing, unless the walk draws straight into the caller's pixels (see SpanTarget).
#include <cstdint>

#include "document/canvas_transforms.h"
#include "view/edit_area.h"

class picture;

namespace Vimbo::Tessary::Document {

// Window pixels a walk draws into in place of the shared buffer when its window rectangle lies
// inside them at full width (the display cache's own image): `pixels` holds the window rows from
// `top`, each `width` pixels from column `left`.
struct SpanTarget {
    uint32_t* pixels = nullptr;
    int left = 0, top = 0, width = 0, height = 0;
};

class EditArea::span_iterator {
public:
    // The end iterator.
    span_iterator() = default;
    span_iterator(EditArea* area, ::Rect* pictureRect, const SpanTarget* target = nullptr);

    span_iterator& operator++();
    span_iterator operator++(int);
    bool operator==(const span_iterator& o) const { return atEnd == o.atEnd; }
    bool operator!=(const span_iterator& o) const { return atEnd != o.atEnd; }
    span_iterator& operator*() { return *this; }
    span_iterator* operator->() { return this; }

    // The span's pixels: in the shared buffer, or in the target's rows when drawn in place.
    uint32_t* spanBuffer() const { return out; }
    bool drawsInPlace() const { return inPlace; }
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
    uint32_t* out = nullptr;
    SpanTarget target;
    bool inPlace = false;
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
