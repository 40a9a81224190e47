#pragma once
// Icon state variants (disabled, tinted, hover and selection glow) made by a short chain of image
// filters of our own. Filters work on premultiplied floating-point colour in a coordinate space
// whose pixel (0, 0) is the input's top-left pixel; an image's extent may grow (resampling, blur)
// and move away from the origin. Every function returns a new image the caller releases, or null
// for a null or empty image or parameters that are not numbers.
#include <variant>
#include <vector>

#include "platform/cg_image.h"

// A colour of the filters: red, green, blue and alpha in 0..1.
struct CIColor {
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 1;
};

namespace Vimbo::Tessary::Utility::ImageFilters {

// Straight colour times a matrix plus a bias, each result clamped to 0..1. Row r of the matrix
// gives output component r (red, green, blue, alpha) from the input's (red, green, blue, alpha).
struct ColorMatrix {
    float matrix[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    float bias[4] = {0, 0, 0, 0};
};
// The colour times the pixel's luminance (Rec. 709 weights: 0.2126 red, 0.7152 green, 0.0722
// blue, on straight colour); alpha unchanged.
struct Monochrome {
    CIColor colour;
};
// A point p goes to (scaleX x p.x + translateX, scaleY x p.y + translateY), resampled
// bilinearly; the extent grows to the whole pixels the moved image touches.
struct AffineTransform {
    float scaleX = 1, scaleY = 1, translateX = 0, translateY = 0;
};
// Each straight colour component c in 0..1 becomes c to the power.
struct GammaAdjust {
    float power = 1;
};
// A Gaussian blur of standard deviation `radius`; the extent grows by ceil(3 x radius) each side.
struct GaussianBlur {
    float radius = 0;
};
using Filter = std::variant<ColorMatrix, Monochrome, AffineTransform, GammaAdjust, GaussianBlur>;

// Where the image's pixel (0, 0) lies in the filter coordinates of the input, after the filters
// of `filters` (the extent's top-left corner).
struct Placed {
    CGImage* image = nullptr;
    int originX = 0;
    int originY = 0;
};
// Runs the filters in order and renders the final extent; null image when a filter's parameters
// are not finite numbers or the extent cannot be held.
Placed Run(const CGImage* image, const std::vector<Filter>& filters);

}  // namespace Vimbo::Tessary::Utility::ImageFilters

// The filters in order over the image (the common runner of the effects below).
CGImage* applyFilters(const CGImage* image, const std::vector<Vimbo::Tessary::Utility::ImageFilters::Filter>& filters);
// The image with its alpha multiplied by `alpha`, colour unchanged.
CGImage* CreateDisabledEffect(const CGImage* image, float alpha);
// The image with (red, green, blue) added to its straight colour.
CGImage* colorizeImage(float red, float green, float blue, const CGImage* image);
// A glow of the image in one colour: monochrome, moved so that a point p goes to
// scale x (p + radius) on each axis, gamma 0.5, blurred with standard deviation `radius`. The
// result holds the whole moved and blurred extent; its pixel (0, 0) lies at glowImageOrigin() on
// both axes of the glow's coordinates.
CGImage* glowImage(const CGImage* image, const CIColor& colour, float scale, float radius);
int glowImageOrigin(float scale, float radius);
CGImage* CreateHoverGlowEffect(const CGImage* image);
CGImage* CreateSelectedGlowEffect(const CGImage* image);
// The parameters of the two glows.
constexpr CIColor kHoverGlowColour{1.0f, 0.5826298f, 0.02208291f, 1.0f};
constexpr float kHoverGlowScale = 1.1f, kHoverGlowRadius = 3.0f;
constexpr CIColor kSelectedGlowColour{0.06294103f, 0.3550907f, 0.9377205f, 1.0f};
constexpr float kSelectedGlowScale = 1.08f, kSelectedGlowRadius = 4.0f;
