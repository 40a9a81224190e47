// The edit area's drawing around the span walk: tracing paper laid over each span, the grey
// area around the picture, and the overlay drawn over the finished picture.
#include <cmath>
#include <memory>

#include "document/document_host.h"
#include "document/items.h"
#include "document/selection.h"
#include "view/edit_area.h"
#include "view/marquee_overlay.h"
#include "view/qn_drawing.h"
#include "view/qn_geometry.h"
#include "view/view_host.h"

namespace Vimbo::Tessary::Document {

namespace {

constexpr uint32_t kHalfMask = 0x7f7f7f7fu;
constexpr uint32_t kOpaque = 0xFF000000u;

// One byte of picture and tracing pixel at opacity t, rounded.
uint32_t blendByte(uint32_t p, uint32_t q, float t) {
    return static_cast<uint32_t>(static_cast<int>(static_cast<float>(p) * (1.0f - t) + static_cast<float>(q) * t + 0.5f));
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
