#pragma once
// A tablet point of the oil tool in floats, shared with the colour mixer pad. As a point:
// picture column and row in pixels, pressure 0 to 1, tilt and bearing in radians. As a
// direction: the change of each field per pixel travelled.
#include <cmath>
#include <cstdint>

struct CColorMixTabletPoint {
  float x = 0, y = 0, pressure = 0, tilt = 0, bearing = 0;
};

// The oil tool's rounding: half away from zero.
inline int32_t RoundReal(float x) { return static_cast<int32_t>(x >= 0 ? x + 0.5f : x - 0.5f); }

// Field-by-field arithmetic of tablet points; distances count x and y alone.
inline CColorMixTabletPoint oil_add(const CColorMixTabletPoint& a, const CColorMixTabletPoint& b) {
  return {a.x + b.x, a.y + b.y, a.pressure + b.pressure, a.tilt + b.tilt, a.bearing + b.bearing};
}
inline CColorMixTabletPoint oil_sub(const CColorMixTabletPoint& a, const CColorMixTabletPoint& b) {
  return {a.x - b.x, a.y - b.y, a.pressure - b.pressure, a.tilt - b.tilt, a.bearing - b.bearing};
}
inline CColorMixTabletPoint oil_scale(const CColorMixTabletPoint& a, float k) {
  return {a.x * k, a.y * k, a.pressure * k, a.tilt * k, a.bearing * k};
}
inline CColorMixTabletPoint oil_mid(const CColorMixTabletPoint& a, const CColorMixTabletPoint& b) {
  return oil_scale(oil_add(a, b), 0.5f);
}
inline float oil_distance(const CColorMixTabletPoint& a, const CColorMixTabletPoint& b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}
