#pragma once
// The colour value of the newer interface code: alpha, red, green, blue bytes (alpha 255 opaque)
// with conversions to the raster pixel (transparency 255 - alpha in the top byte), the 32-bit
// alpha-first value, the platform's 16-bit colour record and a "0x%08x" text.
#include <cstdint>
#include <string>

#include "core/pixel_view.h"
#include "host/drawing_context.h"
#include "platform/utility_strings.h"  // RGBColor

namespace Vimbo::Tessary::Utility {

class Color {
public:
    Color() = default;
    Color(unsigned char r, unsigned char g, unsigned char b) : A(255), R(r), G(g), B(b) {}
    Color(unsigned char a, unsigned char r, unsigned char g, unsigned char b) : A(a), R(r), G(g), B(b) {}
    // From a raster pixel (also a CPixel: the two share one layout).
    Color(const unsigned int& pixel)  // NOLINT: converting by design
        : A(static_cast<unsigned char>(255 - (pixel >> 24))), R(static_cast<unsigned char>(pixel >> 16)),
          G(static_cast<unsigned char>(pixel >> 8)), B(static_cast<unsigned char>(pixel)) {}

    void Init(unsigned char a, unsigned char r, unsigned char g, unsigned char b) {
        A = a;
        R = r;
        G = g;
        B = b;
    }

    unsigned int ToPixel() const {
        return (static_cast<unsigned int>(255 - A) << 24) | (static_cast<unsigned int>(R) << 16) |
               (static_cast<unsigned int>(G) << 8) | B;
    }
    operator unsigned int() const { return ToPixel(); }  // NOLINT
    static Color FromPixel(const unsigned int& pixel) { return Color(pixel); }
    CPixel ToCPixel() const { return ToPixel(); }
    static Color FromCPixel(const CPixel& pixel) { return Color(static_cast<unsigned int>(pixel)); }

    unsigned int ToValue() const {
        return (static_cast<unsigned int>(A) << 24) | (static_cast<unsigned int>(R) << 16) |
               (static_cast<unsigned int>(G) << 8) | B;
    }
    static Color FromValue(unsigned int& value) {
        return Color(static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
                     static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value));
    }

    operator RGBColor() const {  // NOLINT
        return RGBColor{static_cast<uint16_t>(R * 256), static_cast<uint16_t>(G * 256), static_cast<uint16_t>(B * 256)};
    }
    static Color FromRGBColor(const RGBColor& c) {
        return Color(static_cast<unsigned char>(c.red >> 8), static_cast<unsigned char>(c.green >> 8),
                     static_cast<unsigned char>(c.blue >> 8));
    }

    std::wstring ToString() const;
    operator std::wstring() const { return ToString(); }  // NOLINT
    // An empty text, one without a hexadecimal number, or one that does not fit in 32 bits gives
    // the all-zero colour.
    static Color FromString(const std::wstring& text);
    static Color FromString(const std::string& text);

    // Each component divided by 255 in single precision.
    void SetCGContextStrokeColor(CGContext* context) const {
        CGContextSetRGBStrokeColor(context, R / 255.0f, G / 255.0f, B / 255.0f, A / 255.0f);
    }
    void SetCGContextFillColor(CGContext* context) const {
        CGContextSetRGBFillColor(context, R / 255.0f, G / 255.0f, B / 255.0f, A / 255.0f);
    }

    bool operator==(const Color& o) const { return A == o.A && R == o.R && G == o.G && B == o.B; }

    unsigned char A = 0;
    unsigned char R = 0;
    unsigned char G = 0;
    unsigned char B = 0;
};

}  // namespace Vimbo::Tessary::Utility
