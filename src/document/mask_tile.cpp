#include "document/mask_tile.h"

#include <algorithm>

#include "core/color_math.h"
#include "document/view_sampling.h"
#include "document/view_tile.h"
#include "raster/rip.h"

namespace {

// A mask tile is 240 mask values square whatever the stored row length.
constexpr int32_t kMaskTileSide = 240;

const unsigned char* alpha_table() {
    if (!transfer_table_alpha) RIP_setup_transfer_tables();
    return transfer_table_alpha;
}

// The n mask bytes of a run, the source point advancing by (a, b); the constant-row and
// constant-column kinds only hoist the address arithmetic.
template <class F>
inline void for_run(const uint8_t* mask, int L, int16_t kind, int32_t sx, int32_t sy, int32_t a, int32_t b, int n,
                    F&& f) {
    if (kind == 1) {
        const uint8_t* row = mask + static_cast<ptrdiff_t>(sy >> 16) * L;
        for (int k = 0; k < n; ++k, sx += a) f(k, row[sx >> 16]);
    } else if (kind == 2) {
        const uint8_t* col = mask + (sx >> 16);
        for (int k = 0; k < n; ++k, sy += b) f(k, col[static_cast<ptrdiff_t>(sy >> 16) * L]);
    } else {
        for (int k = 0; k < n; ++k, sx += a, sy += b) f(k, mask[static_cast<ptrdiff_t>(sy >> 16) * L + (sx >> 16)]);
    }
}

inline bool inside(int64_t x, int64_t y, int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax) {
    return x >= xmin && x < xmax && y >= ymin && y < ymax;
}

inline int32_t wrap_add(int32_t v, int32_t step) {
    return static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(step));
}

}  // namespace

uint16_t mask_overlay_weight(int16_t mode, uint8_t m, uint16_t opacity) {
    const uint32_t amount = mode == kMaskOverlay ? 255u - m : m;
    return static_cast<uint16_t>((static_cast<uint32_t>(opacity) * amount + 0x8000u) >> 8);
}

void RasterizeMaskTile(int16_t mode, const COffsetAffine2D& transform, const Rect& windowRect,
                       const CFixedPoint2& picturePoint, const uint8_t* mask, const Rect& tileRect, int16_t rowLength,
                       const Rect& validRect, uint32_t* dest, const Rect& destRect, uint32_t* span, uint32_t colour,
                       uint16_t opacity) {
    if (mode < kMaskGrey || mode > kMaskOverlayInverse || !mask || !dest || rowLength <= 0) return;
    if ((mode == kMaskLayer || mode == kMaskLayerTransfer) && !span) return;
    int a, b, c, d;
    transform.Fetch(&a, &b, &c, &d, nullptr, nullptr, nullptr, nullptr);
    const int32_t xmin = validRect.left > 2 ? (validRect.left - 2) * 65536 : 0;
    const int32_t ymin = validRect.top > 2 ? (validRect.top - 2) * 65536 : 0;
    // Never past the tile, whatever the valid rectangle says.
    const int32_t xmax = std::min<int32_t>(validRect.right, kMaskTileSide) * 65536;
    const int32_t ymax = std::min<int32_t>(validRect.bottom, kMaskTileSide) * 65536;
    const int W = destRect.right - destRect.left;
    if (W <= 0) return;
    uint32_t* rowp = dest + static_cast<ptrdiff_t>(windowRect.top - destRect.top) * W;
    int32_t x = picturePoint.x - tileRect.left * 65536, y = picturePoint.y - tileRect.top * 65536;
    const int L = rowLength;
    const unsigned char* alpha = (mode == kMaskGreyTransfer || mode == kMaskLayerTransfer) ? alpha_table() : nullptr;
    if ((mode == kMaskGreyTransfer || mode == kMaskLayerTransfer) && !alpha) return;

    for (int r = windowRect.top; r < windowRect.bottom; ++r, x += c, y += d, rowp += W) {
        int first;
        int16_t count, kind = 0;
        int32_t sx, sy;
        DetermineRotatedPixelExtents(windowRect.left, windowRect.right, x, y, a, b, ymin, xmin, ymax, xmax, &first,
                                     &count, &sx, &sy, &kind);
        int n = count;
        // The extents round their lead-in through 16.16, which at steps above one pixel can keep
        // a pixel just outside the bounds; a mask has no end guard, so such pixels are dropped
        // here rather than read from beyond the tile.
        while (n > 0 && !inside(sx, sy, xmin, ymin, xmax, ymax)) {
            ++first;
            --n;
            sx = wrap_add(sx, a);
            sy = wrap_add(sy, b);
        }
        while (n > 0 && !inside(sx + int64_t(a) * (n - 1), sy + int64_t(b) * (n - 1), xmin, ymin, xmax, ymax)) --n;
        if (n < 1) continue;
        uint32_t* out = rowp + (first - destRect.left);
        switch (mode) {
            case kMaskGrey:
                for_run(mask, L, kind, sx, sy, a, b, n, [&](int k, uint8_t m) { out[k] = m * 0x010101u; });
                break;
            case kMaskGreyTransfer:
                for_run(mask, L, kind, sx, sy, a, b, n, [&](int k, uint8_t m) { out[k] = alpha[m] * 0x010101u; });
                break;
            case kMaskLayer:
                for_run(mask, L, kind, sx, sy, a, b, n, [&](int k, uint8_t m) { span[k] = m * 0x01010101u; });
                CombineViewSpan(out, span, n, windowRect.left, r);
                break;
            case kMaskLayerTransfer:
                for_run(mask, L, kind, sx, sy, a, b, n, [&](int k, uint8_t m) { span[k] = alpha[m] * 0x010101u; });
                CombineViewSpan(out, span, n, windowRect.left, r);
                break;
            case kMaskOverlay:
                for_run(mask, L, kind, sx, sy, a, b, n, [&](int k, uint8_t m) {
                    if (m != 255) out[k] = mix_colors(out[k], colour, mask_overlay_weight(kMaskOverlay, m, opacity));
                });
                break;
            case kMaskOverlayInverse:
                for_run(mask, L, kind, sx, sy, a, b, n, [&](int k, uint8_t m) {
                    if (m != 0)
                        out[k] = mix_colors(out[k], colour, mask_overlay_weight(kMaskOverlayInverse, m, opacity));
                });
                break;
            default:
                break;
        }
    }
}
