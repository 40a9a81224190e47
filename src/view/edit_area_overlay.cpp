// The edit area's drawing around the span walk: tracing paper laid over each span, the grey
// area around the picture, and the overlay drawn over the finished picture.
#include <algorithm>
#include <cmath>
#include <memory>

#include "document/document_host.h"
#include "document/items.h"
#include "document/selection.h"
#include "document/view_tile.h"
#include "view/edit_area.h"
#include "view/marquee_overlay.h"
#include "view/qn_drawing.h"
#include "view/qn_geometry.h"
#include "view/view_host.h"

namespace Vimbo::Tessary::Document {

namespace {

constexpr uint32_t kHalfMask = 0x7f7f7f7fu;
constexpr uint32_t kOpaque = 0xFF000000u;
// Rows above a tile's valid rectangle that the tile rasteriser still samples.
constexpr int kSampleMargin = 2;

// One byte of picture and tracing pixel at opacity t, rounded.
uint32_t blendByte(uint32_t p, uint32_t q, float t) {
    return static_cast<uint32_t>(static_cast<int>(static_cast<float>(p) * (1.0f - t) + static_cast<float>(q) * t + 0.5f));
}

// The common part of two rectangles (empty when top >= bottom or left >= right).
::Rect sectRect(const ::Rect& a, const ::Rect& b) {
    return ::Rect{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom), std::min(a.right, b.right)};
}

}  // namespace

void BlendTracingPaper(uint32_t* pixels, const uint32_t* tracing, std::size_t count, float opacity) {
    if (opacity == 0.5f) {
        // Half and half: both pixels halved, each byte's low bit dropped.
        for (std::size_t i = 0; i < count; ++i) pixels[i] = ((pixels[i] >> 1) & kHalfMask) + ((tracing[i] >> 1) & kHalfMask);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i], q = tracing[i];
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8)
            out |= (blendByte((p >> shift) & 0xFF, (q >> shift) & 0xFF, opacity) & 0xFF) << shift;
        pixels[i] = out;
    }
}

bool EditArea::isTracing() const {
    const CloneSourcePrefs& prefs = document.clone_prefs;
    return prefs.use_source_image != 0 && prefs.tracing_paper_on != 0;
}

bool EditArea::isImpasto() const { return document.impasto_on && document.impasto_emap && !isTracing(); }

bool EditArea::applyTracingPaper(uint32_t* pixels, uint32_t* tracing, picture* source, ::Rect& spanRect,
                                 unsigned long rows, unsigned long width, bool highQuality) {
    if (!pixels || !tracing || !source) return false;
    ::Rect drawn = spanRect;
    const bool interrupted = document.Image(tracing, drawn, document.transforms, false, source, highQuality);
    BlendTracingPaper(pixels, tracing, static_cast<std::size_t>(rows) * width, document.clone_prefs.tracing_amount);
    return interrupted;
}

bool EditArea::applyImpasto(uint32_t* pixels, uint32_t* depth, unsigned long depthSize, ::Rect& spanRect,
                            ::Rect& spanPictureRect, ::Rect& /*pictureBounds*/, ::Rect updateRect,
                            CanvasTransforms& depthTransforms, bool highQuality) {
    if (!pixels || !depth || !document.impasto_emap) return false;
    // The lighting reads the depth one pixel (two with high quality) above and left of each pixel.
    const int border = highQuality ? 2 : 1;
    ::Rect window = spanRect;
    window_rect_to_picture_rect(&window, &spanPictureRect);
    spanPictureRect = sectRect(spanPictureRect, updateRect);
    if (spanPictureRect.top >= spanPictureRect.bottom || spanPictureRect.left >= spanPictureRect.right) return false;
    spanPictureRect.top = static_cast<int16_t>(spanPictureRect.top - border);
    spanPictureRect.left = static_cast<int16_t>(spanPictureRect.left - border);
    const int width = spanPictureRect.right - spanPictureRect.left;
    const int height = spanPictureRect.bottom - spanPictureRect.top;
    const int rows = static_cast<int>(std::min<unsigned long>(static_cast<unsigned long>(height + border), depthSize / width));
    if (rows <= border) return false;  // not even one row past the border fits
    bool interrupted = false;
    for (int top = spanPictureRect.top;; top += rows - border) {
        ::Rect band{static_cast<int16_t>(top), spanPictureRect.left,
                    static_cast<int16_t>(std::min<int>(top + rows, spanPictureRect.bottom)), spanPictureRect.right};
        if (document.ImageDepth(depth, band, depthTransforms, false, &document, highQuality)) interrupted = true;
        ::Rect inner{static_cast<int16_t>(band.top + border), static_cast<int16_t>(band.left + border), band.bottom,
                     band.right};
        ::Rect lit;
        picture_rect_to_window_rect(&inner, &lit);
        lit = sectRect(lit, spanRect);
        if (lit.top < lit.bottom && lit.left < lit.right) {
            Point corner{lit.top, lit.left};
            int start[2];
            window_point_to_picture_fixed(&corner, start);
            // Lighting is done in place, and the window rows of neighbouring bands overlap where
            // the view magnifies or turns: each pixel is lit by the one band whose rows below the
            // border hold its sample. The lighting keeps samples from two rows above the valid
            // rectangle's top, so that top sits two rows below the border.
            const ::Rect valid{static_cast<int16_t>(border + kSampleMargin), 0, static_cast<int16_t>(band.bottom - band.top),
                               static_cast<int16_t>(width)};
            RasterizeTile(kRasterImpasto, document.transforms.to_picture, lit, start[0], start[1], depth, nullptr,
                          nullptr, nullptr, band, static_cast<int16_t>(width), valid, pixels, spanRect, nullptr,
                          document.impasto_emap, nullptr, nullptr, nullptr, nullptr, *view_scale, highQuality, nullptr,
                          nullptr, nullptr, nullptr);
        }
        if (band.bottom >= spanPictureRect.bottom) break;
    }
    return interrupted;
}

void EditArea::draw_gray_area(Neutral::QNRect& bounds, Neutral::QNRect& pictureRect, Neutral::QNDrawingContext& ctx) {
    Neutral::QNRect edges[4];
    const int count = bounds.GenerateEdgeRects(pictureRect, edges);
    if (count <= 0) return;
    std::unique_ptr<Neutral::QNBrush> brush(Neutral::QNBrush::Create(kOpaque | window_background_color));
    ctx.SetPen(nullptr);
    ctx.SetBrush(brush.get());
    for (int i = 0; i < count; ++i) ctx.FillRect(edges[i]);
    ctx.SetBrush(nullptr);
}

void EditArea::drawOverlay(Neutral::QNDrawingContext& ctx) {
    const ViewHost& host = GetViewHost();
    const bool progressWasSuppressed = host.suppress_progress(true);
    if (IsCurrent() && is_selection(&document)) {
        put_marquee(*this, !host.skip_animating_selection(), ctx);
        host.draw_frisket_hotspots(this, ctx);
    }
    host.draw_tool_overlay(ctx, this);
    if (host.shows_control_points(host.current_tool_id())) host.shapes_update(this, ctx);
    if (brushGhost) brushGhost->draw(ctx);
    host.suppress_progress(progressWasSuppressed);
}

void EditArea::invalidateOverlay(bool full) {
    const Rect b = getBounds();
    Neutral::QNRect r(static_cast<float>(b.x), static_cast<float>(b.y), static_cast<float>(b.width),
                      static_cast<float>(b.height));
    if (!full && GetViewHost().rulers_shown(&document)) {
        // Top and left move to the rulers' inner edge; the bottom-right corner stays.
        const float right = r.x() + r.width(), bottom = r.y() + r.height();
        r = Neutral::QNRect(kRulerThickness, kRulerThickness, right - kRulerThickness, bottom - kRulerThickness);
    }
    invalidateOverlay(r);
}

void EditArea::invalidateBrushGhost() {
    if (EditArea* area = GetCurrent(); area && area->brushGhost) area->brushGhost->invalidate();
}

void EditArea::updateBrushGhost() {
    if (EditArea* area = GetCurrent(); area && area->brushGhost) area->brushGhost->update();
}

void EditArea::postDrawPicture(Neutral::QNDrawingContext& ctx) {
    if (modalDelegate) GetViewHost().draw_delegate_overlay(modalDelegate, ctx, this);
}

}  // namespace Vimbo::Tessary::Document
