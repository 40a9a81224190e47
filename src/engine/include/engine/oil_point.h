#pragma once
// A tablet point of the oil tool in floats, shared with the colour mixer pad. As a point:
// picture column and row in pixels, pressure 0 to 1, tilt and bearing in radians. As a
// direction: the change of each field per pixel travelled.
struct CColorMixTabletPoint {
  float x = 0, y = 0, pressure = 0, tilt = 0, bearing = 0;
};
