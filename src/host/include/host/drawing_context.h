#pragma once
// The drawing context of the platform's 2-D graphics: the current stroke and fill colours (each
// red, green, blue and alpha in 0..1), the constant alpha of what is drawn next and, for a bitmap
// context, the pixels it draws into with their layout. The drawing back end keeps its own state
// behind `backend`; nothing here depends on it.
#include <cstdint>

// Pixel layouts of bitmap contexts (the platform's bitmap information values).
enum : uint32_t {
    kCGImageAlphaPremultipliedFirst = 2,  // bytes alpha, red, green, blue; colour premultiplied
    kCGImageAlphaNoneSkipLast = 5,        // bytes red, green, blue and one unused byte
};

struct CGContext {
    float strokeColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float fillColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float alpha = 1.0f;
    // The bitmap: `height` rows of `bytesPerRow` bytes, 4 bytes per pixel in the `bitmapInfo`
    // layout. The context does not own the pixels.
    unsigned char* data = nullptr;
    int width = 0;
    int height = 0;
    int bytesPerRow = 0;
    uint32_t bitmapInfo = 0;
    void* backend = nullptr;
};

inline void CGContextSetRGBStrokeColor(CGContext* context, float red, float green, float blue, float alpha) {
    if (!context) return;
    context->strokeColor[0] = red;
    context->strokeColor[1] = green;
    context->strokeColor[2] = blue;
    context->strokeColor[3] = alpha;
}

inline void CGContextSetRGBFillColor(CGContext* context, float red, float green, float blue, float alpha) {
    if (!context) return;
    context->fillColor[0] = red;
    context->fillColor[1] = green;
    context->fillColor[2] = blue;
    context->fillColor[3] = alpha;
}

inline void CGContextSetAlpha(CGContext* context, float alpha) {
    if (!context) return;
    context->alpha = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : (alpha == alpha ? alpha : 0.0f));
}
