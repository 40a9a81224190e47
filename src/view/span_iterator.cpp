#include "view/span_iterator.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "document/composite_host.h"
#include "document/items.h"
#include "raster/rip.h"
#include "raster/tile_manager.h"
#include "view/view_host.h"

namespace Vimbo::Tessary::Document {

namespace {

constexpr int kToolPerspectiveGuides = 37;
constexpr uint64_t kSpanBufferBytes = uint64_t{kSpanBufferPixels} * sizeof(uint32_t);

uint32_t* gSpanBuffer = nullptr;
SpanPixMap gSpanPix;

bool emptyRect(const ::Rect& r) { return r.top >= r.bottom || r.left >= r.right; }

::Rect intersect(const ::Rect& a, const ::Rect& b) {
    ::Rect r{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom), std::min(a.right, b.right)};
    if (emptyRect(r)) return ::Rect{0, 0, 0, 0};
    return r;
}

}  // namespace

bool view_host_default::make_room(uint64_t bytes) {
    IRIP* rip = RIP_instance();
    ITileManager* manager = rip ? rip->GetTileManager() : nullptr;
    return manager && manager->memory_prep(bytes);
}

// ---- The shared buffer ----

uint32_t* EditArea::SpanBuffer() {
    if (gSpanBuffer) return gSpanBuffer;
    if (!GetViewHost().make_room(kSpanBufferBytes)) return nullptr;
    gSpanBuffer = static_cast<uint32_t*>(std::malloc(kSpanBufferBytes));
    return gSpanBuffer;
}

SpanPixMap& EditArea::SpanPix() { return gSpanPix; }

void ReleaseSpanBuffer() {
    std::free(gSpanBuffer);
    gSpanBuffer = nullptr;
    gSpanPix = SpanPixMap{};
}

bool EditArea::isLayerMaskDisplayed() const { return GetCompositeHost().is_layer_mask_visible(&document); }

bool EditArea::drawsWholeView() const {
    const ViewHost& host = GetViewHost();
    return host.perspective_grid_shown() ||
           (host.current_tool_id() == kToolPerspectiveGuides && host.perspective_guides_visible(&document));
}

EditArea::span_iterator EditArea::begin(::Rect* pictureRect) { return span_iterator(this, pictureRect); }
EditArea::span_iterator EditArea::begin(::Rect* pictureRect, const SpanTarget* target) {
    return span_iterator(this, pictureRect, target);
}
EditArea::span_iterator EditArea::end() { return span_iterator(); }

// ---- The walk ----

EditArea::span_iterator::span_iterator(EditArea* a, ::Rect* pictureRect, const SpanTarget* t)
    : area(a), requested(pictureRect) {
    const ViewHost& host = GetViewHost();
    canvas& document = area->GetCanvas();
    autoPainting = host.auto_painting();
    highQuality = host.high_quality_display();
    tracing = area->isTracing();
    impasto = area->isImpasto();
    maskShown = area->isLayerMaskDisplayed();
    tracingSource = clone_source;
    atEnd = false;
    pictureBounds = ::Rect{0, 0, document.height, document.width};
    update = (!pictureRect || maskShown) ? pictureBounds : *pictureRect;
    host.update_plugin_layers(&document, update);
    chooseWindowRect(pictureRect);
    if (atEnd) return;
    buffer = SpanBuffer();
    if (!buffer) {
        atEnd = true;
        aborted = true;
        return;
    }
    initBuffers();
    if (t && t->pixels) {
        target = *t;
        inPlace = window.left == target.left && width == target.width && window.top >= target.top &&
                  window.bottom <= target.top + target.height;
    }
    gSpanPix.baseAddr = buffer;
    gSpanPix.rowBytes = (width * 4) | kPixMapMark;
    gSpanPix.bounds = ::Rect{0, 0, static_cast<int16_t>(rowsPerSpan), static_cast<int16_t>(width)};
    currentTop = window.top;
    step();
}

void EditArea::span_iterator::chooseWindowRect(const ::Rect* pictureRect) {
    if (area->drawsWholeView()) {
        window = *area->view_rect;
    } else if (pictureRect) {
        ::Rect bounds;
        area->GetCanvas().transforms.picture_rect_to_window_rect(pictureRect, &bounds);
        window = intersect(bounds, *area->edit_rect);
        if (emptyRect(window)) aborted = true;
    } else {
        window = *area->edit_rect;
    }
    // Nothing to draw (an empty rectangle, a zero-size view): the walk is over at once.
    if (emptyRect(window)) atEnd = true;
}

void EditArea::span_iterator::initBuffers() {
    width = window.right - window.left;
    const int height = window.bottom - window.top;
    const bool second = tracing || impasto;
    rowsPerSpan = int64_t{height} * width <= kSpanBufferPixels ? height : kSpanBufferPixels / width;
    // A second buffer (tracing rows or depth) takes the rest of the span buffer; the rows are
    // halved unless twice the window's rows already fit.
    if (second && (rowsPerSpan != height || 2 * height >= kSpanBufferPixels / width))
        rowsPerSpan = std::max(1, rowsPerSpan >> 1);
    uint32_t* rest = buffer + static_cast<std::size_t>(rowsPerSpan) * width;
    tracingBuffer = tracing ? rest : nullptr;
    depthBuffer = impasto ? rest : nullptr;
    depthBufferSize = impasto ? kSpanBufferPixels - width * rowsPerSpan : 0;
    const int32_t identity[4] = {0x10000, 0, 0, 0x10000};
    depthTransforms.Init(CFixedPoint2(0, 0), CFixedPoint2(0, 0), 0x10000, identity);
}

void EditArea::span_iterator::step() {
    if (atEnd || !buffer) return;
    const ViewHost& host = GetViewHost();
    canvas& document = area->GetCanvas();
    span = ::Rect{static_cast<int16_t>(currentTop), window.left,
                  static_cast<int16_t>(std::min<int>(window.bottom, currentTop + rowsPerSpan)), window.right};
    out = inPlace ? target.pixels + static_cast<std::ptrdiff_t>(currentTop - target.top) * width : buffer;
    ::Rect drawn = span;
    if (document.Image(out, drawn, document.transforms, aborted, &document, highQuality)) aborted = true;
    if (impasto && area->applyImpasto(out, depthBuffer, static_cast<unsigned long>(depthBufferSize), span,
                                      spanPicture, pictureBounds, update, depthTransforms, highQuality))
        aborted = true;
    if (tracing && tracingSource &&
        area->applyTracingPaper(out, tracingBuffer, tracingSource, span, static_cast<unsigned long>(span.bottom - span.top),
                                static_cast<unsigned long>(width), highQuality))
        aborted = true;
    if (!autoPainting) host.render_grid(area, out, span);
    host.render_text_selection(area, out, span);
}

EditArea::span_iterator& EditArea::span_iterator::operator++() {
    if (atEnd) return *this;
    currentTop += rowsPerSpan;
    if (currentTop >= window.bottom) {
        atEnd = true;
        return *this;
    }
    step();
    return *this;
}

EditArea::span_iterator EditArea::span_iterator::operator++(int) {
    span_iterator before = *this;
    ++*this;
    return before;
}

}  // namespace Vimbo::Tessary::Document
