#pragma once
// Span compositors of 16-bit pixels: blue bits 0-4, green 5-9, red 10-14, and bit 15 a
// coverage flag (1 covered). Only normal (0) and multiply (6) exist; any other mode does
// nothing. Opacity, coverage and the weight rule are those of the 32-bit compositors.
#include <cstdint>

using Pixel16 = uint16_t;

// a moved toward b by the 16.16 weight t on each 5-bit field; bit 15 stays a's unless t
// reaches 65,536.
Pixel16 mix16(Pixel16 a, Pixel16 b, int t);
// The rule of the 32-bit mix_colors on the three fields; the coverage bit of the result is 0.
Pixel16 mix_colors16(Pixel16 a, Pixel16 b, unsigned short weight);

void composite_scan16(short mode, int opacity, Pixel16* dst, Pixel16* src, int* coverage, short count);
void composite_scan8_16(short mode, int opacity, Pixel16* dst, Pixel16* src, unsigned char* mask,
                        short count);
// Drawn only where bit 15 of src[i] is set, weighted by the opacity.
void composite_scan16_alpha(short mode, int opacity, Pixel16* dst, Pixel16* src, short count);
void composite_scan16_flat_color(short mode, int opacity, Pixel16* dst, Pixel16* src, short count,
                                 Pixel16 colour);
void composite_flat_color16(short mode, int opacity, Pixel16* dst, Pixel16 colour, int* coverage,
                            short count);
void composite_flat_color8_16(short mode, int opacity, Pixel16* dst, Pixel16 colour, unsigned char* mask,
                              short count);
void composite_flat_color8_inverse16(short mode, int opacity, Pixel16* dst, Pixel16 colour,
                                     unsigned char* mask, short count);
void composite_overlay_flat_color16(short mode, int opacity, Pixel16* dst, Pixel16 colour, short count);
