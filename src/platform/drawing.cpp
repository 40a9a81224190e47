#include "platform/drawing.h"

#include <cairo.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/color_value.h"

namespace {

// cairo's image surfaces stop at this side; larger bitmaps are refused before anything is
// allocated.
constexpr size_t kMaxBitmapSide = 32767;

// What a saved graphics state keeps besides cairo's own (the transform and the clip).
struct SavedColours {
    float stroke[4];
    float fill[4];
    float alpha;
};

// cairo draws into its own surface in its native layout; the context's bytes stay in the
// platform layout. Each drawing call copies the bytes in, draws, and copies them back, so the
// caller may read or write the bytes between calls.
struct Backend {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    std::vector<SavedColours> saved;
};

Backend* backendOf(CGContext* context) { return context ? static_cast<Backend*>(context->backend) : nullptr; }

uint32_t* surfaceRow(cairo_surface_t* surface, int y) {
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface) +
                                       static_cast<size_t>(y) * cairo_image_surface_get_stride(surface));
}

void bytesToSurface(const CGContext* context, cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const bool alphaFirst = context->bitmapInfo == kCGImageAlphaPremultipliedFirst;
    for (int y = 0; y < context->height; ++y) {
        const unsigned char* in = context->data + static_cast<size_t>(y) * context->bytesPerRow;
        uint32_t* out = surfaceRow(surface, y);
        for (int x = 0; x < context->width; ++x, in += 4) {
            out[x] = alphaFirst ? (uint32_t(in[0]) << 24 | uint32_t(in[1]) << 16 | uint32_t(in[2]) << 8 | in[3])
                                : (0xFF000000u | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2]);
        }
    }
    cairo_surface_mark_dirty(surface);
}

void surfaceToBytes(cairo_surface_t* surface, CGContext* context) {
    cairo_surface_flush(surface);
    const bool alphaFirst = context->bitmapInfo == kCGImageAlphaPremultipliedFirst;
    for (int y = 0; y < context->height; ++y) {
        const uint32_t* in = surfaceRow(surface, y);
        unsigned char* out = context->data + static_cast<size_t>(y) * context->bytesPerRow;
        for (int x = 0; x < context->width; ++x, out += 4) {
            const uint32_t p = in[x];
            if (alphaFirst) {
                out[0] = static_cast<unsigned char>(p >> 24), out[1] = static_cast<unsigned char>(p >> 16);
                out[2] = static_cast<unsigned char>(p >> 8), out[3] = static_cast<unsigned char>(p);
            } else {
                out[0] = static_cast<unsigned char>(p >> 16), out[1] = static_cast<unsigned char>(p >> 8);
                out[2] = static_cast<unsigned char>(p), out[3] = 0;
            }
        }
    }
}

// Runs one drawing call against the context's bytes.
template <typename Draw>
void drawing(CGContext* context, Draw&& draw) {
    Backend* b = backendOf(context);
    if (!b) return;
    bytesToSurface(context, b->surface);
    draw(b->cr);
    surfaceToBytes(b->surface, context);
}

bool isFinite(CGFloat v) { return std::isfinite(v); }
bool finiteRect(const CGRect& r) {
    return isFinite(r.origin.x) && isFinite(r.origin.y) && isFinite(r.size.width) && isFinite(r.size.height);
}

// A premultiplied cairo copy of an image (null when it cannot be made).
cairo_surface_t* surfaceOfImage(const CGImage* image) {
    if (!image || image->width <= 0 || image->height <= 0 || static_cast<size_t>(image->width) > kMaxBitmapSide ||
        static_cast<size_t>(image->height) > kMaxBitmapSide ||
        image->rgba.size() != static_cast<size_t>(image->width) * static_cast<size_t>(image->height) * 4)
        return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image->width, image->height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    const uint8_t* in = image->rgba.data();
    for (int y = 0; y < image->height; ++y) {
        uint32_t* out = surfaceRow(s, y);
        for (int x = 0; x < image->width; ++x, in += 4) {
            const uint32_t a = in[3];
            const uint32_t r = (in[0] * a + 127) / 255, g = (in[1] * a + 127) / 255, bl = (in[2] * a + 127) / 255;
            out[x] = a << 24 | r << 16 | g << 8 | bl;
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

uint8_t unpremultiply(uint8_t c, uint8_t a) {
    if (a == 0) return 0;
    return static_cast<uint8_t>(std::min(255, (c * 255 + a / 2) / a));
}

}  // namespace

// ---- bitmap contexts ----

CGContext* CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent, size_t bytesPerRow,
                                 uint32_t bitmapInfo) {
    if (!data || bitsPerComponent != 8 || width == 0 || height == 0 || width > kMaxBitmapSide ||
        height > kMaxBitmapSide || bytesPerRow < width * 4 || bytesPerRow > static_cast<size_t>(INT_MAX))
        return nullptr;
    if (bitmapInfo != kCGImageAlphaPremultipliedFirst && bitmapInfo != kCGImageAlphaNoneSkipLast) return nullptr;
    auto* b = new (std::nothrow) Backend;
    if (!b) return nullptr;
    const cairo_format_t format = bitmapInfo == kCGImageAlphaNoneSkipLast ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
    b->surface = cairo_image_surface_create(format, static_cast<int>(width), static_cast<int>(height));
    b->cr = cairo_create(b->surface);
    if (cairo_surface_status(b->surface) != CAIRO_STATUS_SUCCESS || cairo_status(b->cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(b->cr);
        cairo_surface_destroy(b->surface);
        delete b;
        return nullptr;
    }
    // The platform's origin is the bottom left.
    cairo_translate(b->cr, 0, static_cast<double>(height));
    cairo_scale(b->cr, 1, -1);
    auto* context = new (std::nothrow) CGContext;
    if (!context) {
        cairo_destroy(b->cr);
        cairo_surface_destroy(b->surface);
        delete b;
        return nullptr;
    }
    context->data = static_cast<unsigned char*>(data);
    context->width = static_cast<int>(width);
    context->height = static_cast<int>(height);
    context->bytesPerRow = static_cast<int>(bytesPerRow);
    context->bitmapInfo = bitmapInfo;
    context->backend = b;
    return context;
}

void CGContextRelease(CGContext* context) {
    if (!context) return;
    if (Backend* b = backendOf(context)) {
        cairo_destroy(b->cr);
        cairo_surface_destroy(b->surface);
        delete b;
    }
    delete context;
}

void* CGBitmapContextGetData(CGContext* context) { return context ? context->data : nullptr; }

CGImage* CGBitmapContextCreateImage(CGContext* context) {
    if (!context || !context->data) return nullptr;
    CGImage* image = CGImageCreateRGBA(context->width, context->height);
    if (!image) return nullptr;
    const bool alphaFirst = context->bitmapInfo == kCGImageAlphaPremultipliedFirst;
    uint8_t* out = image->rgba.data();
    for (int y = 0; y < context->height; ++y) {
        const unsigned char* in = context->data + static_cast<size_t>(y) * context->bytesPerRow;
        for (int x = 0; x < context->width; ++x, in += 4, out += 4) {
            if (alphaFirst) {
                out[0] = unpremultiply(in[1], in[0]), out[1] = unpremultiply(in[2], in[0]);
                out[2] = unpremultiply(in[3], in[0]), out[3] = in[0];
            } else {
                out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 255;
            }
        }
    }
    return image;
}

// ---- graphics state and drawing ----

void CGContextSaveGState(CGContext* context) {
    Backend* b = backendOf(context);
    if (!b) return;
    SavedColours s;
    std::memcpy(s.stroke, context->strokeColor, sizeof s.stroke);
    std::memcpy(s.fill, context->fillColor, sizeof s.fill);
    s.alpha = context->alpha;
    b->saved.push_back(s);
    cairo_save(b->cr);
}

void CGContextRestoreGState(CGContext* context) {
    Backend* b = backendOf(context);
    if (!b || b->saved.empty()) return;  // an unmatched restore is ignored
    const SavedColours& s = b->saved.back();
    std::memcpy(context->strokeColor, s.stroke, sizeof s.stroke);
    std::memcpy(context->fillColor, s.fill, sizeof s.fill);
    context->alpha = s.alpha;
    b->saved.pop_back();
    cairo_restore(b->cr);
}

// A transform cairo cannot invert would stop the context for good: such calls are ignored.
void CGContextTranslateCTM(CGContext* context, CGFloat tx, CGFloat ty) {
    Backend* b = backendOf(context);
    if (b && isFinite(tx) && isFinite(ty)) cairo_translate(b->cr, tx, ty);
}

void CGContextScaleCTM(CGContext* context, CGFloat sx, CGFloat sy) {
    Backend* b = backendOf(context);
    if (b && isFinite(sx) && isFinite(sy) && sx != 0 && sy != 0) cairo_scale(b->cr, sx, sy);
}

void CGContextClipToRect(CGContext* context, CGRect rect) {
    Backend* b = backendOf(context);
    if (!b || !finiteRect(rect)) return;
    cairo_rectangle(b->cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_clip(b->cr);
}

void CGContextBeginPath(CGContext* context) {
    if (Backend* b = backendOf(context)) cairo_new_path(b->cr);
}

void CGContextMoveToPoint(CGContext* context, CGFloat x, CGFloat y) {
    Backend* b = backendOf(context);
    if (b && isFinite(x) && isFinite(y)) cairo_move_to(b->cr, x, y);
}

void CGContextAddLineToPoint(CGContext* context, CGFloat x, CGFloat y) {
    Backend* b = backendOf(context);
    if (b && isFinite(x) && isFinite(y)) cairo_line_to(b->cr, x, y);
}

void CGContextAddArcToPoint(CGContext* context, CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, CGFloat radius) {
    Backend* b = backendOf(context);
    if (!b || !isFinite(x1) || !isFinite(y1) || !isFinite(x2) || !isFinite(y2) || !isFinite(radius)) return;
    cairo_t* cr = b->cr;
    if (!cairo_has_current_point(cr)) cairo_move_to(cr, x1, y1);
    double x0 = 0, y0 = 0;
    cairo_get_current_point(cr, &x0, &y0);
    double ux = x0 - x1, uy = y0 - y1, vx = x2 - x1, vy = y2 - y1;
    const double ul = std::hypot(ux, uy), vl = std::hypot(vx, vy);
    const double r = std::fabs(radius);
    if (ul == 0 || vl == 0 || r == 0) {
        cairo_line_to(cr, x1, y1);
        return;
    }
    ux /= ul, uy /= ul, vx /= vl, vy /= vl;
    const double cross = ux * vy - uy * vx;
    const double cosine = std::clamp(ux * vx + uy * vy, -1.0, 1.0);
    if (std::fabs(cross) < 1e-12) {  // the three points are in one line
        cairo_line_to(cr, x1, y1);
        return;
    }
    const double half = std::acos(cosine) / 2;  // half the angle at the corner
    const double along = r / std::tan(half);
    const double tx1 = x1 + ux * along, ty1 = y1 + uy * along;
    const double tx2 = x1 + vx * along, ty2 = y1 + vy * along;
    double bx = ux + vx, by = uy + vy;
    const double bl = std::hypot(bx, by);
    bx /= bl, by /= bl;
    const double cx = x1 + bx * r / std::sin(half), cy = y1 + by * r / std::sin(half);
    const double a1 = std::atan2(ty1 - cy, tx1 - cx), a2 = std::atan2(ty2 - cy, tx2 - cx);
    cairo_line_to(cr, tx1, ty1);
    double sweep = a2 - a1;
    while (sweep > M_PI) sweep -= 2 * M_PI;
    while (sweep <= -M_PI) sweep += 2 * M_PI;
    if (sweep > 0)
        cairo_arc(cr, cx, cy, r, a1, a1 + sweep);
    else
        cairo_arc_negative(cr, cx, cy, r, a1, a1 + sweep);
}

void CGContextAddRect(CGContext* context, CGRect rect) {
    Backend* b = backendOf(context);
    if (b && finiteRect(rect)) cairo_rectangle(b->cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
}

void CGContextClosePath(CGContext* context) {
    if (Backend* b = backendOf(context)) cairo_close_path(b->cr);
}

void CGContextFillPath(CGContext* context) {
    drawing(context, [context](cairo_t* cr) {
        const float* c = context->fillColor;
        cairo_set_source_rgba(cr, c[0], c[1], c[2], c[3] * context->alpha);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr);
    });
}

void CGContextFillRect(CGContext* context, CGRect rect) {
    if (!backendOf(context) || !finiteRect(rect)) return;
    CGContextBeginPath(context);
    CGContextAddRect(context, rect);
    CGContextFillPath(context);
}

void CGContextClearRect(CGContext* context, CGRect rect) {
    if (!finiteRect(rect)) return;
    drawing(context, [rect](cairo_t* cr) {
        cairo_save(cr);
        cairo_new_path(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
        cairo_fill(cr);
        cairo_restore(cr);
    });
}

void CGContextDrawImage(CGContext* context, CGRect rect, const CGImage* image) {
    if (!backendOf(context) || !finiteRect(rect) || rect.size.width == 0 || rect.size.height == 0) return;
    cairo_surface_t* source = surfaceOfImage(image);
    if (!source) return;
    drawing(context, [&](cairo_t* cr) {
        cairo_save(cr);
        cairo_new_path(cr);
        // The image's top row goes to the top of the rectangle (the larger y).
        cairo_translate(cr, rect.origin.x, rect.origin.y + rect.size.height);
        cairo_scale(cr, rect.size.width / image->width, -rect.size.height / image->height);
        cairo_rectangle(cr, 0, 0, image->width, image->height);
        cairo_clip(cr);
        cairo_set_source_surface(cr, source, 0, 0);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_paint_with_alpha(cr, context->alpha);
        cairo_restore(cr);
    });
    cairo_surface_destroy(source);
}

void CGContextDrawLinearGradient(CGContext* context, const CGGradient* gradient, CGPoint start, CGPoint end,
                                 uint32_t options) {
    if (!backendOf(context) || !gradient || !isFinite(start.x) || !isFinite(start.y) || !isFinite(end.x) || !isFinite(end.y))
        return;
    if (start.x == end.x && start.y == end.y) return;  // no direction: nothing to draw
    drawing(context, [&](cairo_t* cr) {
        cairo_pattern_t* p = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
        for (int i = 0; i < 2; ++i) {
            const float* c = gradient->components[i];
            cairo_pattern_add_color_stop_rgba(p, i, c[0], c[1], c[2], c[3]);
        }
        // cairo extends both ends or neither; one-sided extension is drawn as none.
        const uint32_t both = kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation;
        cairo_pattern_set_extend(p, (options & both) == both ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
        cairo_set_source(cr, p);
        cairo_paint_with_alpha(cr, context->alpha);
        cairo_pattern_destroy(p);
    });
}

CGImage* CGImageCreateWithImageInRect(const CGImage* image, CGRect rect) {
    if (!image || !finiteRect(rect)) return nullptr;
    const double x0 = std::max(0.0, std::floor(rect.origin.x)), y0 = std::max(0.0, std::floor(rect.origin.y));
    const double x1 = std::min<double>(image->width, std::ceil(rect.origin.x + rect.size.width));
    const double y1 = std::min<double>(image->height, std::ceil(rect.origin.y + rect.size.height));
    if (x1 <= x0 || y1 <= y0) return nullptr;
    CGImage* out = CGImageCreateRGBA(static_cast<int>(x1 - x0), static_cast<int>(y1 - y0));
    if (!out) return nullptr;
    for (int y = 0; y < out->height; ++y)
        std::memcpy(out->rgba.data() + static_cast<size_t>(y) * out->width * 4,
                    image->rgba.data() + ((static_cast<size_t>(y0) + y) * image->width + static_cast<size_t>(x0)) * 4,
                    static_cast<size_t>(out->width) * 4);
    return out;
}

// ---- helpers for interface pieces ----

using Vimbo::Tessary::Utility::Color;

CGGradient* CreateGradient(const Color& first, const Color& second) {
    auto* g = new (std::nothrow) CGGradient;
    if (!g) return nullptr;
    const Color* colours[2] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
        g->components[i][0] = colours[i]->R / 255.0f;
        g->components[i][1] = colours[i]->G / 255.0f;
        g->components[i][2] = colours[i]->B / 255.0f;
        g->components[i][3] = colours[i]->A / 255.0f;
    }
    return g;
}

void CGGradientRelease(CGGradient* gradient) { delete gradient; }

void DrawGradient(CGContext* context, const Color& first, const Color& second,
                  const Vimbo::Tessary::Utility::Point& start, const Vimbo::Tessary::Utility::Point& end) {
    if (!context) return;
    CGGradient* g = CreateGradient(first, second);
    if (!g) return;
    CGContextDrawLinearGradient(context, g, {double(start.x), double(start.y)}, {double(end.x), double(end.y)}, 0);
    CGGradientRelease(g);
}

// The area shows the part of the extent's gradient that lies under it, which is the direct draw
// of the extent clipped to the area (an off-screen copy of the extent cut at the area would have
// to flip the cut for the bottom-left origin).
void DrawGradient(CGContext* context, const Color& first, const Color& second,
                  const Vimbo::Tessary::Utility::Rect& area, const Vimbo::Tessary::Utility::Rect& extent) {
    if (!context) return;
    const Vimbo::Tessary::Utility::Point start{extent.x, extent.y};
    const Vimbo::Tessary::Utility::Point end{extent.x, static_cast<int32_t>(int64_t(extent.y) + extent.height)};
    if (area.y == extent.y && area.height == extent.height) {
        DrawGradient(context, first, second, start, end);
        return;
    }
    CGContextSaveGState(context);
    CGContextClipToRect(context, CGRectMake(extent.x, extent.y, extent.width, extent.height));
    CGContextClipToRect(context, CGRectMake(area.x, area.y, area.width, area.height));
    DrawGradient(context, first, second, start, end);
    CGContextRestoreGState(context);
}

void addRoundedRectToPath(CGContext* context, CGRect rect, float ovalWidth, float ovalHeight) {
    if (!context || !finiteRect(rect) || !std::isfinite(ovalWidth) || !std::isfinite(ovalHeight)) return;
    if (ovalWidth == 0 || ovalHeight == 0) {
        CGContextAddRect(context, rect);
        return;
    }
    CGContextSaveGState(context);
    CGContextTranslateCTM(context, rect.origin.x, rect.origin.y);
    CGContextScaleCTM(context, ovalWidth, ovalHeight);
    const float fw = static_cast<float>(rect.size.width / ovalWidth);
    const float fh = static_cast<float>(rect.size.height / ovalHeight);
    if (std::isfinite(fw) && std::isfinite(fh)) {
        CGContextMoveToPoint(context, fw, fh / 2);
        CGContextAddArcToPoint(context, fw, fh, fw / 2, fh, 1);
        CGContextAddArcToPoint(context, 0, fh, 0, fh / 2, 1);
        CGContextAddArcToPoint(context, 0, 0, fw / 2, 0, 1);
        CGContextAddArcToPoint(context, fw, 0, fw, fh / 2, 1);
        CGContextClosePath(context);
    }
    CGContextRestoreGState(context);
}

CGImage* CreateWithPremultipliedAlpha(const CGImage* image, float alpha) {
    if (!image || image->width <= 0 || image->height <= 0) return nullptr;
    unsigned char* pixels = nullptr;
    CGContext* context = CreateBitmapContext(image->width, image->height, &pixels);
    if (!context) return nullptr;
    CGContextSetAlpha(context, alpha);
    CGContextDrawImage(context, CGRectMake(0, 0, image->width, image->height), image);
    CGImage* out = CGBitmapContextCreateImage(context);
    CGContextRelease(context);
    std::free(pixels);
    return out;
}

namespace {

// width x height x 4 bytes, or 0 when that is past what the contexts can hold.
size_t bitmapBytes(int width, int height) {
    if (width <= 0 || height <= 0 || static_cast<size_t>(width) > kMaxBitmapSide ||
        static_cast<size_t>(height) > kMaxBitmapSide)
        return 0;
    return static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
}

}  // namespace

CGContext* CreateARGBBitmapContext(const CGImage* image, int& size) {
    if (!image) return nullptr;
    const size_t bytes = bitmapBytes(image->width, image->height);
    if (bytes == 0) return nullptr;
    size = static_cast<int>(bytes);
    void* pixels = std::malloc(bytes);
    if (!pixels) return nullptr;
    CGContext* context = CGBitmapContextCreate(pixels, static_cast<size_t>(image->width),
                                               static_cast<size_t>(image->height), 8,
                                               static_cast<size_t>(image->width) * 4, kCGImageAlphaNoneSkipLast);
    if (!context) std::free(pixels);
    return context;
}

CGContext* CreateBitmapContext(int width, int height, unsigned char** pixels) {
    if (!pixels) return nullptr;
    const size_t bytes = bitmapBytes(width, height);
    if (bytes == 0) return nullptr;
    auto* buffer = static_cast<unsigned char*>(std::calloc(bytes, 1));
    if (!buffer) return nullptr;
    CGContext* context = CGBitmapContextCreate(buffer, static_cast<size_t>(width), static_cast<size_t>(height), 8,
                                               static_cast<size_t>(width) * 4, kCGImageAlphaPremultipliedFirst);
    if (!context) {
        std::free(buffer);
        return nullptr;
    }
    *pixels = buffer;
    return context;
}
