#pragma once
// Colour helpers of the raster engine: exact integer mixing, the two packed hue forms, density
// mixing through the host's tables, and premultiplied single-precision colour.
//
// Pixel word: red bits 16-23, green 8-15, blue 0-7, top byte (transparency or mask) 24-31.

unsigned int RIP_mix_colors(unsigned int c, unsigned int d, unsigned short w);
unsigned int RIP_mix_colors_mask(unsigned int c, unsigned int d, unsigned short w);
unsigned int RIP_mix_colors_float(unsigned int c, unsigned int d, float f);
unsigned int RIP_rgb2hsb(unsigned int c);
unsigned int RIP_hsb2rgb(unsigned int p);
unsigned int RIP_rgb2hsv(unsigned int c);
unsigned int RIP_hsv2rgb(unsigned int p);
unsigned int RIP_colormix1(unsigned int c, unsigned int d, unsigned short w);
float ClampChannel(float x);
void RIP_premultiply_alpha(unsigned int c, float& a, float& r, float& g, float& b);
unsigned int RIP_unpremultiply_alpha(float a, float r, float g, float b);
void RIP_ApplyOpacity(float o, float& a, float& r, float& g, float& b);

