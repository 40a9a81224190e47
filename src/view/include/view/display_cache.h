#pragma once
// The display cache of an edit area: one off-screen image of the canvas as shown in the view,
// the window rectangles whose pixels are stale, and the rules that keep both right when the
// document changes, the view scrolls or the window resizes. A redraw re-renders only the stale
// rectangles through the edit area's span iterator and copies the whole image to the screen.
#include <cstdint>
#include <vector>

#include "view/qn_drawing.h"
#include "view/qn_geometry.h"
#include "view/qn_resources.h"

namespace Vimbo::Tessary::Document {
class EditArea;
}

namespace Vimbo::Neutral::DisplayCache {

enum DirtyState : uint8_t { kClean = 0, kPartlyDirty = 1, kAllDirty = 2 };

// Stale rectangles adding up to more than this share of their bounds are rendered as one box.
inline constexpr float kMergeRatio = 0.75f;
// The soft-proofing conversion works on bands of this many rows.
inline constexpr int kProofBandRows = 32;

class QNDisplayCache {
public:
    QNDisplayCache() = default;
    ~QNDisplayCache();
    QNDisplayCache(const QNDisplayCache&) = delete;
    QNDisplayCache& operator=(const QNDisplayCache&) = delete;

    void SetOwner(Tessary::Document::EditArea* area) { owner = area; }
    Tessary::Document::EditArea* GetOwner() const { return owner; }

    bool IsDirty() const { return dirtyState != kClean; }
    void InvalidateAll();
    void KillCache();
    void CleanAll();
    void AddDirtyRect(const QNRect& r);
    // The view's contents moved by (-dx, -dy).
    void Scroll(float dx, float dy);
    void ScrollDirtyRects(float ox, float oy);
    bool CreateOrSizeCache(QNDrawingContext& ctx);
    bool UpdateCache(QNDrawingContext& ctx);

    // The window rectangle the cache should cover now: the edit rectangle, or the whole area
    // while an overlay draws across it.
    QNRect AreaToCache() const;

    QNImage* image = nullptr;
    QNRect cacheRect{0, 0, 0, 0};
    uint8_t dirtyState = kAllDirty;
    std::vector<QNRect> dirtyRects;
    int32_t dirtyArea = 0;
    QNRect dirtyBounds{0, 0, 0, 0};

private:
    void makeAllDirty();
    bool renderRect(QNDrawingContext& ctx, const QNRect& r, QNPoint offset, void* proof);
    bool carryOver(const QNRect& old, const QNRect& moved, const QNRect& area, float dx, float dy);

    Tessary::Document::EditArea* owner = nullptr;
};

// Converts a span in place through a display transform, in parallel over bands of 32 rows.
void ProofSpan(void* transform, uint32_t* pixels, int64_t rowBytes, int height);

}  // namespace Vimbo::Neutral::DisplayCache
