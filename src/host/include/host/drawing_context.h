#pragma once
// The drawing context of the platform's 2-D graphics, as far as our code uses it so far: the
// current stroke and fill colours, each as red, green, blue and alpha in 0..1. The drawing back
// end that renders paths with them comes with the overlay and print code.

struct CGContext {
    float strokeColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float fillColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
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
