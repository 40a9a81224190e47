#pragma once
// Span compositors of 32-bit pixels: a run of source pixels (or one flat colour) combined
// into a run of destination pixels in place under one of eighteen modes. The destination
// always comes first. Transparency: byte 24-31 of a pixel, 0 opaque, 255 fully transparent.
//
// Opacity is a 16.16 fraction (65,536 full); 0 returns at once, as do a count of 0 or less
// and a mode outside 0 ... 17. Coverage per pixel: an int array element (16.16), a mask
// byte (times 257), or the source's own transparency ((255 - t) times 257).
//
// The dissolve mode (5) steps the process-wide engine random state once per pixel, without
// a lock: dissolve calls must not run beside other users of that state.
#include "core/color_math.h"
#include "core/pixel_view.h"

// Compositing mode codes.
enum : short {
    kCompositeNormal = 0,
    kCompositeReplaceChroma = 1,
    kCompositeReverseOut = 2,
    kCompositeZBuffer = 3,
    kCompositePseudocolor = 4,
    kCompositeDissolve = 5,
    kCompositeMultiply = 6,
    kCompositeScreen = 7,
    kCompositeOverlay = 8,
    kCompositeSoftLight = 9,
    kCompositeHardLight = 10,
    kCompositeDarken = 11,
    kCompositeLighten = 12,
    kCompositeDifference = 13,
    kCompositeHue = 14,
    kCompositeSaturation = 15,
    kCompositeColor = 16,
    kCompositeLuminosity = 17,
};

// Opaque black, all four bytes 0.
inline constexpr CPixel kPixelBlack = CPixel(0);

// a moved toward b by the 16.16 weight t (b whole at 65,536 or more, a at 0 or less; between,
// the colour bytes round to nearest and the transparency byte stays a's).
CPixel mix(CPixel a, CPixel b, int t);
// The same with a weight from 0.0 to 1.0.
CPixel mix_float(CPixel a, CPixel b, float f);
// The hue, saturation and brightness words of the hue modes are rgb2hsb and hsb2rgb of
// core/color_math.h (a CPixel is a plain 32-bit word, so those serve directly).

void composite_scan(short mode, int opacity, CPixel* dst, CPixel* src, int* coverage, short count);
void composite_scan8(short mode, int opacity, CPixel* dst, CPixel* src, unsigned char* mask, short count);
void composite_scan32(short mode, int opacity, CPixel* dst, CPixel* src, short count);

// Flat colour: the colour takes the place of the source pixel.
void composite_flat_color(short mode, int opacity, CPixel* dst, CPixel colour, int* coverage, short count);
void composite_flat_color8(short mode, int opacity, CPixel* dst, CPixel colour, unsigned char* mask,
                           short count);
void composite_flat_color8_inverse(short mode, int opacity, CPixel* dst, CPixel colour, unsigned char* mask,
                                   short count);
// Coverage from the transparency bytes of src; its colour bytes are not used.
void composite_scan32_flat_color(short mode, int opacity, CPixel* dst, CPixel* src, short count, CPixel colour);
// No coverage: every pixel is weighted by the opacity itself.
void composite_overlay_flat_color(short mode, int opacity, CPixel* dst, CPixel colour, short count);
// Normal mode through a repeating pattern of flags: pixel i is drawn only where
// pattern[((patternStart + i) mod 65,536) mod patternLength] is set. A pattern length of 0
// draws nothing.
void composite_flat_color_opacity(int opacity, CPixel* dst, CPixel colour, int* coverage, short count,
                                  const bool* pattern, unsigned short patternLength,
                                  unsigned short patternStart);

// Front-to-back: the destination holds what has been accumulated from the front; each call
// places a new layer behind it (plain over seen from the front, no mode).
void f2b_composite_scan8(int opacity, CPixel* dst, CPixel* src, unsigned char* mask, short count);
void f2b_composite_scan32(int opacity, CPixel* dst, CPixel* src, short count);
void f2b_composite_flat_color8(int opacity, CPixel* dst, CPixel colour, unsigned char* mask, short count);
void f2b_composite_flat_color(int opacity, CPixel* dst, CPixel colour, short count);

// The scalar forms of the full-opacity normal-mode loops that have a vectorised twin. The
// public compositors pick the twin at start-up when the processor has it; tests compare both.
namespace span_composite_reference {
void scan8_normal_full(CPixel* dst, const CPixel* src, const unsigned char* mask, int count);
void scan32_normal_full(CPixel* dst, const CPixel* src, int count);
void flat8_normal_full(CPixel* dst, CPixel colour, const unsigned char* mask, int count);
// True when the vectorised twins are in use on this machine.
bool vectorised();
// Forces the scalar forms (false) or restores the automatic choice (true).
void allow_vectorised(bool allow);
} // namespace span_composite_reference
