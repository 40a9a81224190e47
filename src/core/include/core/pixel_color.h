#pragma once
// Single-pixel colour helpers in double precision: the packed hue word and a 15-bit mix.
//
// Packed hue word: hue in bits 24-31 (a full turn is 256, starting at blue: red 85, green
// 171), saturation 16-23, lightness 8-15, and in bits 0-7 the transparency byte of the pixel
// it came from. The values differ in places from the integer rgb2hsv/hsv2rgb pair of
// core/color_math.h, which shares the layout.
//
// CPixel is a plain 32-bit word, so these overloads would have the very signatures of the
// integer forms; they live in their own namespace to stay apart.
#include "core/pixel_view.h"

namespace pixel_color {

// For red, green and blue: a + (((b - a) * (weight >> 1) + 16,384) >> 15). Only the colour
// bytes are computed; the transparency byte of the result is a's.
CPixel mix_colors(CPixel a, CPixel b, unsigned short weight);
// The packed hue word of p.
CPixel RGBToHSV(CPixel p);
// The pixel of a packed hue word; its transparency byte is the word's low byte.
CPixel hsv2rgb(CPixel h);

} // namespace pixel_color

using pixel_color::RGBToHSV;
