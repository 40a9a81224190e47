#include "view/display_cache.h"

#include <algorithm>
#include <cmath>

#include <omp.h>

#include "document/items.h"
#include "view/edit_area.h"
#include "view/span_iterator.h"
#include "view/view_host.h"

namespace Vimbo::Neutral::DisplayCache {

using Tessary::Document::EditArea;
using Tessary::Document::GetViewHost;
using Tessary::Document::ViewHost;

namespace {

// Exact equality of all four floats (QNRect has only tolerant comparisons of its parts).
bool sameRect(const QNRect& a, const QNRect& b) {
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

int32_t truncatedArea(const QNRect& r) { return static_cast<int32_t>(r.width() * r.height()); }

QNRect moveBy(const QNRect& r, float dx, float dy) { return QNRect(r.x() + dx, r.y() + dy, r.width(), r.height()); }

}  // namespace

QNDisplayCache::~QNDisplayCache() { KillCache(); }

void QNDisplayCache::makeAllDirty() {
    dirtyState = kAllDirty;
    dirtyRects.clear();
}

void QNDisplayCache::InvalidateAll() { makeAllDirty(); }

void QNDisplayCache::KillCache() {
    makeAllDirty();
    delete image;
    image = nullptr;
    dirtyBounds.size = QNSize(0, 0);
}

void QNDisplayCache::CleanAll() {
    dirtyState = kClean;
    dirtyRects.clear();
    dirtyBounds = QNRect(0, 0, 0, 0);
    dirtyArea = 0;
}

void QNDisplayCache::AddDirtyRect(const QNRect& r) {
    if (dirtyState == kAllDirty || r.width() == 0 || r.height() == 0) return;
    const QNRect c = r.Normalize().clipRect(cacheRect);
    if (sameRect(c, cacheRect)) {
        makeAllDirty();
        return;
    }
    if (dirtyState == kClean) {
        dirtyBounds = c;
        dirtyState = kPartlyDirty;
        dirtyArea = 0;
    } else {
        dirtyBounds = dirtyBounds.unionRect(c);
        for (const QNRect& e : dirtyRects)
            if (sameRect(e.unionRect(c), e)) return;
    }
    dirtyArea += truncatedArea(c);
    dirtyRects.push_back(c);
}

QNRect QNDisplayCache::AreaToCache() const {
    if (!owner) return QNRect(0, 0, 0, 0);
    return QNRect(owner->drawsWholeView() ? *owner->view_rect : *owner->edit_rect);
}

bool QNDisplayCache::CreateOrSizeCache(QNDrawingContext& ctx) {
    if (!owner) return false;
    const QNRect area = AreaToCache();
    if (image && !sameRect(area, cacheRect)) {
        if (area.size == cacheRect.size) {
            cacheRect = area;
            makeAllDirty();
        } else {
            KillCache();
        }
    }
    if (image) return true;
    image = ctx.CreateImage(false);
    if (!image) return false;
    if (!image->Allocate(&ctx, area.size, kImageRGB)) {
        delete image;
        image = nullptr;
        return false;
    }
    cacheRect = area;
    makeAllDirty();
    return true;
}

namespace {

// The image's pixels held for a walk to draw into, released (and so marked changed) at the end.
struct HeldPixels {
    QNImage* image;
    QNImageData32 data;
    int token = 0;
    explicit HeldPixels(QNImage* i) : image(i) { image->Lock(&data, true, &token); }
    ~HeldPixels() { image->Unlock(&data, &token); }
    HeldPixels(const HeldPixels&) = delete;
    HeldPixels& operator=(const HeldPixels&) = delete;
};

}  // namespace

// Renders one stale window rectangle; false when a span reported an interrupted composite. A
// span as wide as the image is drawn straight into it; any other is copied in from the shared
// buffer.
bool QNDisplayCache::renderRect(QNDrawingContext& ctx, const QNRect& r, QNPoint offset, void* proof) {
    ::Rect window = r;
    // An empty rectangle (one that lay outside the cache) has nothing to render.
    if (window.top >= window.bottom || window.left >= window.right) return true;
    ::Rect pictureRect;
    owner->window_rect_to_picture_rect(&window, &pictureRect);
    const int imageW = static_cast<int>(image->size.width), imageH = static_cast<int>(image->size.height);
    HeldPixels held(image);
    Tessary::Document::SpanTarget target;
    if (held.data.pixels && held.data.rowBytes == int64_t{imageW} * 4)
        target = Tessary::Document::SpanTarget{held.data.pixels, -static_cast<int>(offset.x), -static_cast<int>(offset.y),
                                               imageW, imageH};
    auto it = owner->begin(&pictureRect, &target);
    if (it.wasAborted()) return false;
    for (; it != owner->end(); ++it) {
        if (it->wasAborted()) return false;
        const ::Rect& s = it->spanRect();
        const int64_t rowBytes = int64_t{it->ss_width()} * 4;
        if (proof) ProofSpan(proof, it->spanBuffer(), rowBytes, s.bottom - s.top);
        if (it->drawsInPlace()) continue;
        // The span in image pixels, clipped to the image.
        const int x0 = s.left + static_cast<int>(offset.x), y0 = s.top + static_cast<int>(offset.y);
        const int cx0 = std::max(0, x0), cy0 = std::max(0, y0);
        const int cx1 = std::min(imageW, s.right + static_cast<int>(offset.x));
        const int cy1 = std::min(imageH, s.bottom + static_cast<int>(offset.y));
        if (cx0 >= cx1 || cy0 >= cy1) continue;
        const uint32_t* data = it->spanBuffer() + static_cast<int64_t>(cy0 - y0) * it->ss_width() + (cx0 - x0);
        image->UpdateRect(&ctx, QNRect(static_cast<float>(cx0), static_cast<float>(cy0), static_cast<float>(cx1 - cx0),
                                       static_cast<float>(cy1 - cy0)),
                          data, rowBytes);
    }
    return true;
}

bool QNDisplayCache::UpdateCache(QNDrawingContext& ctx) {
    if (!owner) return true;
    if (!CreateOrSizeCache(ctx)) return false;
    if (dirtyState == kClean) return true;
    if (dirtyState == kAllDirty) {
        dirtyBounds = cacheRect;
        dirtyRects.assign(1, dirtyBounds);
    } else if (static_cast<float>(dirtyArea) / (dirtyBounds.width() * dirtyBounds.height()) > kMergeRatio) {
        dirtyRects.assign(1, dirtyBounds);
    }
    ++image->deferCount;
    const QNPoint offset(-AreaToCache().x(), -AreaToCache().y());
    const ViewHost& host = GetViewHost();
    canvas& document = owner->GetCanvas();
    void* proof = host.proof_transform(&document, owner->GetMonitorIndex());
    for (const QNRect& r : dirtyRects) {
        if (!renderRect(ctx, r, offset, proof)) {
            image->DecDefer(&ctx);
            return true;
        }
    }
    CleanAll();
    image->DecDefer(&ctx);
    return true;
}

void QNDisplayCache::ScrollDirtyRects(float ox, float oy) {
    if (dirtyState != kPartlyDirty) return;
    dirtyArea = 0;
    std::vector<QNRect> kept;
    kept.reserve(dirtyRects.size());
    for (const QNRect& r : dirtyRects) {
        const QNRect m = moveBy(r, ox, oy).clipRect(cacheRect);
        if (m.width() <= 0 || m.height() <= 0) continue;
        dirtyArea += truncatedArea(m);
        kept.push_back(m);
    }
    dirtyRects.swap(kept);
    dirtyBounds = moveBy(dirtyBounds, ox, oy).clipRect(cacheRect);
    if (dirtyBounds.width() <= 0 || dirtyBounds.height() <= 0) dirtyState = kClean;
}

// Copies what stays visible of the old image into a new one of the changed area.
bool QNDisplayCache::carryOver(const QNRect& old, const QNRect& moved, const QNRect& area, float dx, float dy) {
    if (!image || !image->CanCopyRect()) return false;
    const QNRect kept = moved.clipRect(area);
    const QNRect source(kept.x() + dx - old.x(), kept.y() + dy - old.y(), kept.width(), kept.height());
    const QNPoint destination(kept.x() - area.x(), kept.y() - area.y());
    QNImage* n = image->CreateOfSameType();
    if (!n || !n->Allocate(nullptr, area.size, kImageRGB) ||
        (kept.width() > 0 && kept.height() > 0 && !n->CopyRect(nullptr, image, source, destination))) {
        delete n;
        return false;
    }
    delete image;
    image = n;
    cacheRect = area;
    ScrollDirtyRects(-dx, -dy);
    QNRect bands[4];
    const int count = area.GenerateEdgeRects(kept, bands);
    for (int i = count - 1; i >= 0; --i) AddDirtyRect(bands[i]);
    return true;
}

void QNDisplayCache::Scroll(float dx, float dy) {
    if (dirtyState == kAllDirty || !owner) return;
    const QNRect old = cacheRect;
    const QNRect moved(old.x() - dx, old.y() - dy, old.width(), old.height());
    const QNRect area(*owner->edit_rect);
    if (sameRect(moved, area)) {
        cacheRect = moved;
        ScrollDirtyRects(-dx, -dy);
        return;
    }
    if (sameRect(old, area)) {
        if (!image || !image->Scroll(static_cast<int>(std::trunc(-dx)), static_cast<int>(std::trunc(-dy)))) {
            makeAllDirty();
            return;
        }
        cacheRect = area;
        ScrollDirtyRects(-dx, -dy);
        AddDirtyRect(cacheRect.MakeHScrollDirtyRect(dx));
        // The strip uncovered at the bottom is dy rows ending at the last row; the strip helper
        // stops one row short of it, which would leave that row stale.
        QNRect vertical = cacheRect.MakeVScrollDirtyRect(dy);
        if (dy > 0 && dy < cacheRect.height()) vertical.size.height += 1;
        AddDirtyRect(vertical);
        return;
    }
    if (!carryOver(old, moved, area, dx, dy)) makeAllDirty();
}

void ProofSpan(void* transform, uint32_t* pixels, int64_t rowBytes, int height) {
    if (!transform || !pixels || height <= 0) return;
    const int bands = static_cast<int>((height + 31) * 0.03125);
    const auto apply = GetViewHost().apply_transform;
#pragma omp parallel
    {
        const int threads = omp_get_num_threads(), t = omp_get_thread_num();
        const int per = (bands + threads - 1) / threads;
        for (int b = t * per; b < std::min(bands, (t + 1) * per); ++b) {
            const int rows = b == bands - 1 ? height - kProofBandRows * (bands - 1) : kProofBandRows;
            apply(transform, reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(pixels) + b * kProofBandRows * rowBytes),
                  rowBytes, rows);
        }
    }
}

}  // namespace Vimbo::Neutral::DisplayCache
