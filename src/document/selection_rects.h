#pragma once
// Small rectangle helpers of the selection code (16-bit, bottom and right exclusive).
#include <algorithm>

#include "core/rect.h"

namespace selection_rects {

inline Rect grown(const Rect& r, int by) {
    return Rect{static_cast<int16_t>(r.top - by), static_cast<int16_t>(r.left - by), static_cast<int16_t>(r.bottom + by),
                static_cast<int16_t>(r.right + by)};
}

inline Rect united(const Rect& a, const Rect& b) {
    return Rect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom), std::max(a.right, b.right)};
}

}  // namespace selection_rects
