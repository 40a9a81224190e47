#pragma once
// The gradation overlay shared by the 32-bit and 16-bit views: the walk computes the 12-bit
// weight of every row or column, and the drivers move the colour channels of the view's
// pixels toward the colour by it.
#include "core/pixel_view.h"
#include "core/rect.h"
#include "pixel_traits.h"
#include "view_common.h"

#include <algorithm>

namespace tessary_detail {

// The 12-bit weight of a level and a curve position. Levels far outside 0 ... 1 are pinned so
// the conversion to an integer stays defined.
inline int gradation_weight(double a, short curve, double t) {
    const double k = a * 4096.0 * CPicture::InterpolationFunction(curve, t);
    if (!(k > -1048576.0)) return k != k ? 0 : -1048576;
    if (k > 1048576.0) return 1048576;
    return int(k);
}

// Walks `count` rows or columns starting at local index `first` of a gradation `size` long.
// apply(i, k) receives the view-relative index i (from 0) and the weight k (4,096 = full).
template <class Apply>
void gradation_walk(short direction, double level0, double level1, short curve, int first, int count,
                    int size, Apply apply) {
    if (size <= 0 || count <= 0) return;
    const double H = double(size);
    double a, t;
    double da, dt;
    if (direction == 0 || direction == 1) {
        a = level1 - (level1 - level0) * first / H;
        t = 1.0 - first / H;
        da = -(level1 - level0) / H;
        dt = -1.0 / H;
        if (first == 0) {
            a = level1;
            t = 1.0;
        }
    } else if (direction == 2 || direction == 3) {
        const double s = (level1 - level0) / H;
        if (first == 0) {
            a = level0 + s;
            t = 1.0 / H;
        } else {
            a = level0 + (first + 1) * (level1 - level0) / H;
            t = (first + 1) / H;
        }
        da = s;
        dt = 1.0 / H;
    } else {
        return;
    }
    for (int i = 0; i < count; ++i) {
        apply(i, gradation_weight(a, curve, t));
        a += da;
        t += dt;
    }
}

// The overlay over a view whose first row and column are local row firstRow and column
// firstCol of a gradation fullHeight by fullWidth.
template <class Tr>
void gradation_view(const TKVPixelBucket& view, typename Tr::Pixel colour, short direction, double level0,
                    double level1, short curve, int firstRow, int firstCol, int fullHeight, int fullWidth) {
    using T = typename Tr::Pixel;
    if (!has_pixels(view)) return;
    if (direction == 0 || direction == 2) {
        gradation_walk(direction, level0, level1, curve, firstRow, view.height, fullHeight,
                       [&](int y, int k) {
                           T* row = view_row<T>(view, y);
                           for (int x = 0; x < view.width; ++x)
                               row[x] = grade_colour<Tr>(row[x], colour, k);
                       });
    } else if (direction == 1 || direction == 3) {
        gradation_walk(direction, level0, level1, curve, firstCol, view.width, fullWidth, [&](int x, int k) {
            for (int y = 0; y < view.height; ++y) {
                T* row = view_row<T>(view, y);
                row[x] = grade_colour<Tr>(row[x], colour, k);
            }
        });
    }
}

// The part form: the view holds the pixels of `area`, a part of the gradation spanning `full`.
// The walk covers the local rectangle, written from the view's first row or column; it stops
// at the view's own edge.
template <class Tr>
void gradation_part(const TKVPixelBucket& view, typename Tr::Pixel colour, short direction, double level0,
                    double level1, short curve, const CRect& area, const CRect& full) {
    // Differences in 64 bits: rectangles far apart must not overflow.
    const int64_t localTop = int64_t(area.top) - full.top, localLeft = int64_t(area.left) - full.left;
    const int64_t H = int64_t(full.bottom) - full.top, W = int64_t(full.right) - full.left;
    if (!has_pixels(view) || H <= 0 || W <= 0 || H > INT32_MAX || W > INT32_MAX) return;
    if (localTop < INT32_MIN + 1 || localTop > INT32_MAX - 1 || localLeft < INT32_MIN + 1 || localLeft > INT32_MAX - 1)
        return;
    TKVPixelBucket part = view;
    part.height = int(std::min<int64_t>(view.height, int64_t(area.bottom) - area.top));
    part.width = int(std::min<int64_t>(view.width, int64_t(area.right) - area.left));
    if (part.height <= 0 || part.width <= 0) return;
    // Row 0 of a bottom-up view is its last memory row; keep it there for the shorter view.
    if (!view.topDown)
        part.baseAddress = reinterpret_cast<char*>(view_row<typename Tr::Pixel>(view, part.height - 1));
    gradation_view<Tr>(part, colour, direction, level0, level1, curve, int(localTop), int(localLeft), int(H), int(W));
}

} // namespace tessary_detail
