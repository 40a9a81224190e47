// Coverage bytes of the prebuilt dabs: the circular dab through the shared distance and profile
// tables, the elliptic Gaussian dab, the static bristle dab and the water-colour edge.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/fixed_point.h"
#include "core/random.h"
#include "engine/brush_definition.h"
#include "engine/host_tables.h"
#include "engine/pen_set.h"

Handle standard_dab = nullptr;

namespace {

constexpr int kProfileTablesOffset = kDistanceSide * kDistanceSide * 2;
constexpr int kUnit = 65536;
constexpr int kInsideLimit = 16384;  // distance table value of the unit circle
constexpr int32_t kBristleSeed = 19088743;

const BrushDefinition& def() { return *glbTessary.bdef; }


const int16_t* distance_table() { return reinterpret_cast<const int16_t*>(*standard_dab); }
const unsigned char* profile_table(int p) {
  return reinterpret_cast<const unsigned char*>(*standard_dab) + kProfileTablesOffset + (p - 1) * kProfileEntries;
}

double profile_value(int p, double x) {
  switch (p) {
    case kProfileCusp: return (1 - x) * (1 - x);
    case kProfileCubic: return 2 * x * x * x - 3 * x * x + 1;
    case kProfileLinear: return 1 - x;
    default: return 1 - x * x;
  }
}

unsigned char clamp_byte(double v) {
  const double r = std::round(v);  // half away from zero
  return static_cast<unsigned char>(std::clamp(r, 0.0, 255.0));
}

// The even rim, odd inner ramp and body 65 of a water-colour edge, with the flat zone ending at
// `flat` pixels and the falling ramp at `body` pixels.
unsigned char water_edge(double t, double flat, double body) {
  if (t < 0) return 65;
  double v;
  bool rim = false;
  if (t <= 1.3) {
    v = (std::sin(t / 1.3 * M_PI - M_PI / 2) + 1) * 0.5;
    rim = true;
  } else if (t < flat) {
    v = 1.0;
  } else if (t < body) {
    v = (std::sin(std::pow((t - flat) / (body - flat), 0.6) * M_PI + M_PI / 2) + 1) * 0.375 + 0.25;
  } else {
    return 65;
  }
  int b = std::clamp(static_cast<int>(v * 255 + 0.5), 0, 255);
  return static_cast<unsigned char>(rim ? (b & ~1) : (b | 1));
}

// The dab's own frame for the pixels of one circular dab.
struct ShapeFrame {
  int m[4] = {kUnit, 0, 0, kUnit};
  bool matrix = false;   // apply m
  int thinness = kUnit;  // v = y / thinness when no matrix
  bool plain = false;    // thinness 1: the unit disc as it stands
};

int frame_product(int a, int x) { return trunc_to_int(static_cast<double>(a) * x / 65536.0); }

void fixed_tool_matrix(double theta, double thin, ShapeFrame& f) {
  const float c = static_cast<float>(std::cos(theta)), s = static_cast<float>(std::sin(theta));
  f.m[0] = trunc_to_int(c * 65536.0);
  f.m[1] = trunc_to_int(-s * 65536.0);
  f.m[2] = trunc_to_int(s / thin * 65536.0);
  f.m[3] = trunc_to_int(c / thin * 65536.0);
  f.thinness = trunc_to_int(thin * 65536.0);
  f.matrix = true;
}

ShapeFrame shape_frame(int dab_type, int profile, int angle, bool squeezed, const int inverse[4]) {
  ShapeFrame f;
  const double bearing = def().mouse_bearing * 6.283;
  if (squeezed) {
    std::memcpy(f.m, inverse, sizeof(f.m));
    f.matrix = true;
    return f;
  }
  switch (dab_type) {
    case 6: case 15: case 20: case 25: fixed_tool_matrix(bearing + 1.57075, 0.3, f); f.thinness = 19661; return f;
    case 7: case 16: case 21: fixed_tool_matrix(bearing + 3.1415, 0.05, f); f.thinness = 3277; return f;
    case 24: case 26: fixed_tool_matrix(bearing + 1.57075, 0.5, f); f.thinness = 32768; return f;
    default: break;
  }
  f.thinness = round_fixed(def().thinness);
  if (angle != 0) {
    std::memcpy(f.m, inverse, sizeof(f.m));
    f.matrix = true;
  }
  f.plain = f.thinness == kUnit && profile != kProfilePencil && dab_type != kDabCaptured;
  return f;
}

int effective_profile(int dab_type) {
  switch (dab_type) {
    case 6: case 7: case 8: case 15: case 16: case 17: case 20: case 21: case 22: case 24: case 25: case 26:
      return kProfileTrapezoid;
    default: break;
  }
  if ((def().pen_type == 41 || def().pen_type == 43) && def().stroke_type != 3) return kProfileWaterColor;
  return def().profile;
}

// Interpolated distance from the centre, 16,384 at the unit circle; kInsideLimit or more outside.
int table_distance(int u, int v) {
  const int a = std::abs(u), b = std::abs(v);
  if (a >= kUnit || b >= kUnit) return kInsideLimit;
  const int16_t* T = distance_table();
  const int i = a >> 9, j = b >> 9, fa = a & 511, fb = b & 511;
  int t0 = T[j * kDistanceSide + i], t1 = T[j * kDistanceSide + i + 1];
  if (fb != 0) {
    t0 += ((T[(j + 1) * kDistanceSide + i] - t0) * fb) >> 9;
    t1 += ((T[(j + 1) * kDistanceSide + i + 1] - t1) * fb) >> 9;
  }
  return fa != 0 ? t0 + ((fa * (t1 - t0)) >> 9) : t0;
}

unsigned char pencil_value(int u, int v, int sx, bool squeezed) {
  const double k = u / 65536.0;
  double W = -0.8;
  if (squeezed) {
    const double half = (def().min_x_squeeze - def().max_x_squeeze) / 2.0;
    const double mid = def().max_x_squeeze + half;
    const double f = sx / 65536.0;
    if (std::fabs(half) > 0.00001 && ((half > 0 && f >= def().max_x_squeeze && f < mid) ||
                                      (half < 0 && f <= def().max_x_squeeze && f > mid)))
      W = -0.8 * (f - def().max_x_squeeze) / (mid - def().max_x_squeeze);
  }
  double V = 0.0;
  if (k < W) V = (k - W) / (-1 - W);
  else if (k > W) V = std::sqrt((k - W) / (1 - W));
  double value = (1 - V) * 255;
  const double h = std::sqrt(std::max(0.0, 1 - k * k)) * 0.5;
  const double av = std::fabs(v / 65536.0);
  if (av > h && h > 0) value *= 1 - (av - h) / h;
  return static_cast<unsigned char>(std::clamp(std::nearbyint(value), 0.0, 255.0));
}

struct CoverageInputs {
  int profile;
  int r;
  int Z;
  const unsigned char* water;
  int sx;
  bool squeezed;
};

unsigned char coverage_at(const CoverageInputs& in, int u, int v) {
  const int w = table_distance(u, v);
  if (w >= kInsideLimit) return 0;
  const int d = 4 * w;
  switch (in.profile) {
    case 1: case 2: case 3: case 4: return profile_table(in.profile)[w >> 2];
    case kProfileWaterColor: {
      const int e = in.r - trunc_to_int(static_cast<double>(d) * in.r / 65536.0);
      if (e < 0) return 0;
      if ((e >> 12) >= kWaterTableSize) return 65;
      return in.water ? in.water[e >> 12] : 65;
    }
    case kProfileTrapezoid: {
      const int H = kUnit - in.Z;
      if (d < H) return 255;
      const int v8 = (16711680 - trunc_to_int(static_cast<double>(d - H) * in.r / 65536.0) * 255) >> 16;
      return static_cast<unsigned char>(std::clamp(v8, 0, 255));
    }
    case kProfilePencil: return pencil_value(u, v, in.sx, in.squeezed);
    default: return 0;
  }
}

}  // namespace

bool make_standard_dab() {
  if (standard_dab) return true;
  standard_dab = NewHandleClear(kStandardDabBytes);
  if (!standard_dab) return false;
  int16_t* T = reinterpret_cast<int16_t*>(*standard_dab);
  for (int j = 0; j < kDistanceSide; ++j)
    for (int k = 0; k < kDistanceSide; ++k) T[j * kDistanceSide + k] = static_cast<int16_t>(quick_length(j, k) >> 9);
  for (int p = 1; p <= 4; ++p) {
    unsigned char* table = reinterpret_cast<unsigned char*>(*standard_dab) + kProfileTablesOffset + (p - 1) * kProfileEntries;
    for (int i = 0; i < kProfileEntries; ++i) table[i] = clamp_byte(profile_value(p, i / 4096.0) * 255.0);
  }
  return true;
}

unsigned char water_profile(double t) { return water_edge(t, 2.0, 4.0); }

void small_radius_water_table(double R, unsigned char* table) {
  const double w = std::min(R - 1, 4.0), L = std::min(w, 2.0);
  for (int i = 0; i < kWaterTableSize; ++i) table[i] = water_edge(i / 16.0, L, w);
}

unsigned char penpic_get_tmap(const unsigned char* image, int x, int y) {
  const int rows = *glbTessary.penpic_nrows, cols = *glbTessary.penpic_ncols;
  if (!image || rows <= 0 || cols <= 0) return 0;
  const int c0 = std::clamp(x >> 16, 0, cols - 1), r0 = std::clamp(y >> 16, 0, rows - 1);
  const int c1 = std::min(c0 + 1, cols - 1), r1 = std::min(r0 + 1, rows - 1);
  const int fx = (x >> 8) & 255, fy = (y >> 8) & 255;
  const int top = image[r0 * cols + c0] * (256 - fx) + image[r0 * cols + c1] * fx;
  const int bottom = image[r1 * cols + c0] * (256 - fx) + image[r1 * cols + c1] * fx;
  return static_cast<unsigned char>((top * (256 - fy) + bottom * fy + 32768) >> 16);
}

void compute_circular_pen_dab(unsigned char** out, unsigned char** captured_image, int r, int angle, int sx,
                              int sy, int shift_x, int shift_y, unsigned char* water_table, int, int inverse[4],
                              int /*forward*/[4], bool squeezed) {
  if (r <= 0 || !make_standard_dab()) return;
  const int dab_type = def().dab_type;
  const int profile = effective_profile(dab_type);
  const int N = (sx < kUnit || sy < kUnit) ? trunc_to_int(r * (std::max(sx, sy) / 65536.0)) : r;
  const int n = 2 * (N >> 16) + 4;
  const int Z = trunc_to_int(65536.0 / r * 65536.0);
  const int X0 = trunc_to_int((-static_cast<double>(shift_x) - (N >> 16) * 65536.0 - 131072.0) / r * 65536.0);
  const int Y0 = trunc_to_int((-static_cast<double>(shift_y) - (N >> 16) * 65536.0 - 131072.0) / r * 65536.0);
  const ShapeFrame f = shape_frame(dab_type, profile, angle, squeezed, inverse);
  const bool captured = dab_type == kDabCaptured && captured_image && *captured_image;
  const CoverageInputs in{profile, r, Z, water_table, sx, squeezed};
  unsigned char* dst = *out;
  int y = Y0;
  for (int i = 0; i < n; ++i, y += Z) {
    int x = X0;
    for (int j = 0; j < n; ++j, x += Z) {
      int u = x, v = y;
      if (!f.plain) {
        if (f.matrix) {
          u = frame_product(f.m[0], x) + frame_product(f.m[1], y);
          v = frame_product(f.m[2], x) + frame_product(f.m[3], y);
        } else {
          v = trunc_to_int(static_cast<double>(y) / f.thinness * 65536.0);
        }
      }
      unsigned char c;
      if (captured) {
        c = (u <= -kUnit || u >= kUnit || v <= -kUnit || v >= kUnit)
                ? 0
                : penpic_get_tmap(*captured_image, ((u + kUnit) >> 1) * *glbTessary.penpic_ncols,
                                  ((v + kUnit) >> 1) * *glbTessary.penpic_nrows);
      } else {
        c = coverage_at(in, u, v);
      }
      dst[i * n + j] = c;
    }
  }
}

void compute_psstyle_dab(unsigned char** out, int r, int angle) {
  const double R = r / 65536.0, phi = angle / 65536.0;
  const double o = def().dab_opacity, h = def().hardness;
  double t = def().thinness;
  const double A = R * h, B = (R - A) / 2;
  const double I = B <= 0.00001 ? 10000.0 : 1 / B;
  const double hi = 0.02 * o, lo = 0.002 * o, F = hi / (hi - lo);
  int C = static_cast<int>(o * 255 + 0.5);
  if (A < 0.499 && h < 1.0) {
    const double J = std::min(0.5, 0.5 - (0.5 - R) * h) / 20;
    const int m = static_cast<int>(A / J);
    double sum = o * A / J;
    for (int q = m + 1; q <= 20; ++q) {
      const double z = (q * J - A) * I;
      sum += o * std::exp(-z * z);
    }
    C = static_cast<int>(sum / 20 * 255 + 0.5);
  }
  if (A + B < 1.0 && A + B > 0) t = t / (A + B);
  if (R * t < 1.42) t = std::min(1.0, 1.42 / R);
  int n = static_cast<int>(std::ceil((R + 1.5 * B) * 2 - 0.0001) + 0.0001);
  if ((n & 1) != (static_cast<int>(2 * R + 0.5) & 1)) ++n;
  const double X = n / 2;  // truncated, then used as a real
  const double cs = std::cos(phi), sn = std::sin(phi);
  unsigned char* dst = *out;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const double dx = X - j, dy = X - i;
      double p = dx, q = dy / t;
      if (phi > 0.00001) {
        p = cs * dx - sn * dy;
        q = (sn * dx + cs * dy) / t;
      }
      const double D2 = p * p + q * q;
      int c;
      if (D2 <= A * A) {
        c = C;
      } else if (h > 0.999999) {
        c = 0;
      } else {
        const double z = (std::sqrt(D2) - A) * I;
        double g = o * std::exp(-z * z / 2);
        if (g <= lo) g = 0;
        else if (g <= hi) g = hi - (hi - g) * F;
        c = static_cast<int>(g * 255 + 0.5);
      }
      dst[i * n + j] = static_cast<unsigned char>(std::clamp(c, 0, 255));
    }
  }
}

namespace {

struct BristleGrid {
  double S, I;            // cell size in pixels, one pixel in cell units
  double shift_x, shift_y;  // in pixels
  int org_h, org_v;
  double cell_x(double col) const { return (col - org_h - shift_x) * I + 0.5; }
  double cell_y(double row) const { return (row - org_v - shift_y) * I + 0.5; }
};

void paint_bristle_dot(const BristleGrid& g, const pen_header& h, unsigned char* bytes, double dot_x, double dot_y,
                       double rho, double a) {
  // The dot's box in bitmap columns and rows.
  const double px = (dot_x - 0.5) / g.I + g.shift_x + g.org_h, py = (dot_y - 0.5) / g.I + g.shift_y + g.org_v;
  const double extent = rho / g.I;
  const int c0 = std::max(0, static_cast<int>(std::floor(px - extent)));
  const int c1 = std::min<int>(h.width - 1, static_cast<int>(std::ceil(px + extent)));
  const int r0 = std::max(0, static_cast<int>(std::floor(py - extent)));
  const int r1 = std::min<int>(h.height - 1, static_cast<int>(std::ceil(py + extent)));
  const double rho2 = rho * rho;
  for (int row = r0; row <= r1; ++row) {
    const double ey = g.cell_y(row) - dot_y;
    for (int col = c0; col <= c1; ++col) {
      const double ex = g.cell_x(col) - dot_x;
      const double e2 = ex * ex + ey * ey;
      if (e2 >= rho2) continue;
      const int value = static_cast<int>(a * 255 * std::min(1.0, (1 - std::sqrt(e2 / rho2)) * rho * g.S));
      unsigned char& b = bytes[row * h.width + col];
      if (value > b) b = static_cast<unsigned char>(std::min(value, 255));
    }
  }
}

}  // namespace

void compute_static_bristle_dab(Handle dab, int r, int rho, int shift_x, int shift_y) {
  const pen_header h = *dab_header(dab);
  unsigned char* bytes = dab_bytes(dab);
  std::memset(bytes, 0, static_cast<size_t>(h.height) * h.width);
  if (!pointbuf || npoints <= 0) return;
  const BrushDefinition& d = def();
  const double R = r / 65536.0;
  const double S = d.speckle_scale * s_scale * std::pow(rho / 65536.0, d.scale_size);
  if (!(S > 0) || !std::isfinite(S)) return;
  const BristleGrid g{S, 1 / S, shift_x / 65536.0, shift_y / 65536.0, h.org_h, h.org_v};
  const double cx = g.cell_x(h.org_h), cy = g.cell_y(h.org_v);
  const double limit = R / S;
  const int gx0 = static_cast<int>(std::floor(g.cell_x(0))), gx1 = static_cast<int>(std::floor(g.cell_x(h.width - 1)));
  const int gy0 = static_cast<int>(std::floor(g.cell_y(0))), gy1 = static_cast<int>(std::floor(g.cell_y(h.height - 1)));
  int32_t s = kBristleSeed;  // a sequence of the dab's own, the same in every build
  for (int p = 0; p < npoints; ++p) {
    for (int gy = gy0; gy <= gy1; ++gy) {
      for (int gx = gx0; gx <= gx1; ++gx) {
        const double dot_x = gx + pointbuf[p].x, dot_y = gy + pointbuf[p].y;
        const double delta2 = (dot_x - cx) * (dot_x - cx) + (dot_y - cy) * (dot_y - cy);
        if (delta2 >= limit * limit) continue;
        s = park_miller_step(s);
        const double e = s / 2147483647.0 - 0.5;
        double rd = ((e * d.rand_rad) + 1) * d.factor * avgmindist *
                    std::min(1.0, (1 - std::sqrt(delta2) / limit) * 5);
        double a = 1.0;
        if (rd < g.I) {
          a = rd * S;
          rd = g.I;
        }
        if (rd <= 0 || a <= 0) continue;
        paint_bristle_dot(g, h, bytes, dot_x, dot_y, rd, a);
      }
    }
  }
  if (d.pen_type >= 41 && d.pen_type <= 45 && d.stroke_type != 3) {
    for (int i = 0; i < h.height * h.width; ++i) bytes[i] = bytes[i] < 10 ? 0 : 65;
  }
}
