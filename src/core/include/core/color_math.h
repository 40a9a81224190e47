#pragma once
// Integer colour arithmetic on packed pixels: blue in bits 0-7, green 8-15, red 16-23 and the
// transparency in 24-31 (0 opaque). Mixing, removal, subtractive mixing through absorption
// and density tables, and the hue-based forms:
// - packed hue word (rgb2hsv): hue 24-31 (a full turn is 256, starting at blue; red 85,
//   green 170), saturation 16-23, lightness 8-15, the pixel's transparency in 0-7;
// - packed hue, saturation, brightness word (rgb2hsb): the same places, brightness = max;
// - 12-bit triple (rgb2hsv2): hue, saturation, lightness, each 0 to 4,095.
// Mixing weights are unsigned 16-bit, 65,535 meaning all of the second colour.

// a + (b - a) * w per colour byte; transparency byte 0.
unsigned mix_colors(unsigned a, unsigned b, unsigned short w);
// The same on all four bytes, transparency included.
unsigned mix_colors_mask(unsigned a, unsigned b, unsigned short w);
// mix_colors with a float weight (1.0 or more: all of b; below 0: all of a).
unsigned mix_colors_float(unsigned a, unsigned b, float f);
// Row forms: dst[i] = mix_colors_float(dst[i], src[i] or c, f) for count pixels.
void mix_colors_float_SSE2(unsigned* dst, const unsigned* src, float f, int count);
void mix_colors_float_const_SSE2(unsigned* dst, unsigned c, float f, int count);

// Pushes a away from b (the opposite of a mix), limited to 0 to 255; transparency byte 0.
unsigned remove_color(unsigned a, unsigned b, unsigned short w);

// Subtractive mixes: the absorption of b, scaled by w / 65,536 (colormix1) or w / 8,192
// (colormix3), added to that of a. load_colormix_tables() must have succeeded first.
unsigned colormix1(unsigned a, unsigned b, unsigned short w);
unsigned colormix3(unsigned a, unsigned b, unsigned short w);

// Where load_colormix_tables() fetches the two tables. The wet-paint framework installs its
// own at start-up; until then both functions give null and loading fails.
struct ColorMixTableProvider {
  const short* (*absorption)();
  const unsigned char* (*density)();
};
void SetColorMixTableProvider(const ColorMixTableProvider& provider);
// Fetches the tables into the brush engine state (pBSR must be set); true when both exist.
bool load_colormix_tables();

// Mixes the colour p (taken as opaque) with q, which carries a transparency; w is the weight
// of p from 0 (all q) to 65,536 (all p).
unsigned TransMix(unsigned p, unsigned q, int w);

// Conversions between RGB and the hue-based forms.
unsigned rgb2hsv(unsigned p);
unsigned hsv2rgb(unsigned h);
void rgb2hsv2(unsigned p, short* out);
unsigned hsv2rgb2(const short* in);
unsigned rgb2hsb(unsigned p);
unsigned hsb2rgb(unsigned h);
// Luma grey in all three colour bytes; transparency byte 0.
unsigned rgb2gray(unsigned p);

// Colour as three floats in 0 to 1.
struct TColorRGB {
  float red;
  float green;
  float blue;

  TColorRGB() = default;
  TColorRGB(float r, float g, float b) : red(r), green(g), blue(b) {}
  explicit TColorRGB(unsigned p);
  // Each component times 255, truncated and limited to 0 to 255; transparency byte 0.
  unsigned ConvertToPixel() const;
};
