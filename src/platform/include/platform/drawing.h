#pragma once
// Drawing into bitmap contexts: the platform's 2-D graphics calls our code uses (bitmap contexts,
// images drawn and taken back, rectangles and paths filled, linear gradients), and the helpers
// built on them for small interface pieces (two-colour gradients, rounded rectangles, the two
// bitmap context makers, a premultiplied copy of an image). Coordinates have their origin at the
// bottom left of the bitmap, y upwards. Every function that returns an object returns a new one
// that the caller releases; null arguments do nothing (or answer null).
#include <cstddef>
#include <cstdint>

#include "host/drawing_context.h"
#include "platform/cg_geometry.h"
#include "platform/cg_image.h"
#include "platform/screen_rect.h"

namespace Vimbo::Tessary::Utility {
class Color;
}

// A two-stop gradient: red, green, blue and alpha at location 0 and at location 1.
struct CGGradient {
    float components[2][4] = {};
};

// ---- bitmap contexts ----

// A context drawing into `data` (not owned): `bitsPerComponent` 8, `bytesPerRow` at least
// 4 x width, layout kCGImageAlphaPremultipliedFirst or kCGImageAlphaNoneSkipLast. Null for any
// other layout, a size of 0 or below, or rows past what an int can address.
CGContext* CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent,
                                 size_t bytesPerRow, uint32_t bitmapInfo);
void CGContextRelease(CGContext* context);
void* CGBitmapContextGetData(CGContext* context);
// A new image of the bitmap's current pixels (colour taken out of premultiplication).
CGImage* CGBitmapContextCreateImage(CGContext* context);

// ---- graphics state and drawing ----

void CGContextSaveGState(CGContext* context);
void CGContextRestoreGState(CGContext* context);
void CGContextTranslateCTM(CGContext* context, CGFloat tx, CGFloat ty);
void CGContextScaleCTM(CGContext* context, CGFloat sx, CGFloat sy);
void CGContextClipToRect(CGContext* context, CGRect rect);
void CGContextBeginPath(CGContext* context);
void CGContextMoveToPoint(CGContext* context, CGFloat x, CGFloat y);
void CGContextAddLineToPoint(CGContext* context, CGFloat x, CGFloat y);
// A line towards the tangent point of a circle of `radius` touching the lines current point to
// (x1, y1) and (x1, y1) to (x2, y2), then the arc; a plain line when the points are in one line.
void CGContextAddArcToPoint(CGContext* context, CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, CGFloat radius);
void CGContextAddRect(CGContext* context, CGRect rect);
void CGContextClosePath(CGContext* context);
// Fills the path (non-zero winding) with the fill colour at the context's alpha and clears it.
void CGContextFillPath(CGContext* context);
void CGContextFillRect(CGContext* context, CGRect rect);
// Makes the rectangle fully transparent (black for a layout without alpha).
void CGContextClearRect(CGContext* context, CGRect rect);
// Draws the image scaled into the rectangle, source over, at the context's alpha.
void CGContextDrawImage(CGContext* context, CGRect rect, const CGImage* image);
enum : uint32_t { kCGGradientDrawsBeforeStartLocation = 1, kCGGradientDrawsAfterEndLocation = 2 };
void CGContextDrawLinearGradient(CGContext* context, const CGGradient* gradient, CGPoint start, CGPoint end,
                                 uint32_t options);

// ---- images ----

// The rectangle (top-left origin, whole pixels) of the image, clipped to it; null when nothing
// is left.
CGImage* CGImageCreateWithImageInRect(const CGImage* image, CGRect rect);

// ---- helpers for interface pieces ----

CGGradient* CreateGradient(const Vimbo::Tessary::Utility::Color& first, const Vimbo::Tessary::Utility::Color& second);
void CGGradientRelease(CGGradient* gradient);
// The gradient from `start` (first colour) to `end` (second colour), not extended past either end.
void DrawGradient(CGContext* context, const Vimbo::Tessary::Utility::Color& first,
                  const Vimbo::Tessary::Utility::Color& second, const Vimbo::Tessary::Utility::Point& start,
                  const Vimbo::Tessary::Utility::Point& end);
// Fills `area` with its part of the vertical gradient that spans `extent` (first colour at the
// extent's y, second at its y + height): the pixels equal those of drawing the whole extent.
void DrawGradient(CGContext* context, const Vimbo::Tessary::Utility::Color& first,
                  const Vimbo::Tessary::Utility::Color& second, const Vimbo::Tessary::Utility::Rect& area,
                  const Vimbo::Tessary::Utility::Rect& extent);
// Adds a closed rounded rectangle whose corners are ovalWidth across and ovalHeight high; an oval
// size of 0 adds the plain rectangle. Non-finite sizes add nothing.
void addRoundedRectToPath(CGContext* context, CGRect rect, float ovalWidth, float ovalHeight);

// A copy of the image drawn at a constant alpha into a premultiplied (layout 2) bitmap.
CGImage* CreateWithPremultipliedAlpha(const CGImage* image, float alpha);
// A layout-5 context of the image's size over a new buffer of height x width x 4 bytes (the size
// is stored in `size` first). The caller frees the buffer (std::free of CGBitmapContextGetData)
// after releasing the context.
CGContext* CreateARGBBitmapContext(const CGImage* image, int& size);
// A layout-2 context over a new zero-filled buffer of width x height x 4 bytes, stored in
// `*pixels`; the caller frees it with std::free after releasing the context. Null (and nothing
// allocated) for sizes of 0 or below or past what an int or the address range can hold.
CGContext* CreateBitmapContext(int width, int height, unsigned char** pixels);
