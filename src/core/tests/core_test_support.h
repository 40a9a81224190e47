#pragma once
// Literals and wrappers shared by the core tests.

#include <vector>

#include "core/mask8.h"
#include "core/pixel16.h"
#include "core/pixel_view.h"
#include "core/rect.h"

namespace core_test {

// A 32-bit pixel from its transparency, red, green and blue bytes.
constexpr CPixel P(unsigned t, unsigned r, unsigned g, unsigned b) { return (t << 24) | (r << 16) | (g << 8) | b; }

// A 16-bit pixel from its coverage bit and three 5-bit channels.
constexpr Pixel16 P16(unsigned cov, unsigned r, unsigned g, unsigned b) {
    return Pixel16((cov << 15) | (r << 10) | (g << 5) | b);
}

// A rectangle from left, top, right, bottom.
inline CRect R(int left, int top, int right, int bottom) { return CRect(top, left, bottom, right); }

// A mask over caller-held bytes, width bytes per row.
inline CMask8 wrapMask(std::vector<unsigned char>& bytes, int width, int height, bool topDown = true) {
    TKVPixelBucket b{};
    b.baseAddress = reinterpret_cast<char*>(bytes.data());
    b.rowBytes = width;
    b.width = width;
    b.height = height;
    b.depth = b.storedDepth = 8;
    b.bytesPerPixel = 1;
    b.topDown = topDown ? 1 : 0;
    b.valid = 1;
    return CMask8(&b);
}

}  // namespace core_test
