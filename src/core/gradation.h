#pragma once
// The gradation walk shared by the 32-bit and 16-bit views: computes the 12-bit weight of
// every row or column and hands it to apply(row-or-column index, weight).
#include "core/rect.h"
#include "core/sampling.h"

namespace tessary_detail {

// Walks `count` rows or columns starting at local index `first` of a gradation `size` long.
// apply(i, k) receives the view-relative index i (from 0) and the weight k (4,096 = full).
template <class Apply>
void gradation_walk(short direction, double level0, double level1, short curve, int first, int count, int size,
                    Apply apply) {
    if (size <= 0 || count <= 0)
        return;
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
        const int k = int(a * 4096.0 * InterpolationFunction(curve, t));
        apply(i, k);
        a += da;
        t += dt;
    }
}

} // namespace tessary_detail
