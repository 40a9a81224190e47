#include "engine/warp_lib.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr double kQuadEpsilon = 1e-7;
constexpr double kAffineEpsilon = 1e-11;

void identity(double* M) {
  static const double I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::memcpy(M, I, sizeof(I));
}

// Truncation toward zero, held inside the 32-bit range so no conversion overflows.
int to_int(double v) {
  if (!(v > -2147483648.0)) return v != v ? 0 : INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<int>(v);
}

short to_short(double v) {
  if (v != v) return 0;
  if (v < -32768.0) return -32768;
  if (v > 32767.0) return 32767;
  return static_cast<short>(v);
}

}  // namespace

void mat_mul3(double* out, const double* A, const double* B) {
  double r[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[3 * i + j] = A[3 * i] * B[j] + A[3 * i + 1] * B[3 + j] + A[3 * i + 2] * B[6 + j];
  std::memcpy(out, r, sizeof(r));
}

void vec_mul3(double* out, const double* v, const double* M) {
  double r[3];
  for (int j = 0; j < 3; ++j) r[j] = v[0] * M[j] + v[1] * M[3 + j] + v[2] * M[6 + j];
  std::memcpy(out, r, sizeof(r));
}

void show_mat3(const double* M) {
  for (int r = 0; r < 3; ++r) std::printf("%6.3f %6.3f %6.3f\n", M[3 * r], M[3 * r + 1], M[3 * r + 2]);
}

void invert_affine_mat(const double* M, double* out) {
  double D = M[0] * M[4] - M[1] * M[3];
  if (std::fabs(D) < kAffineEpsilon) {
    if (out != M) std::memcpy(out, M, 9 * sizeof(double));
    return;
  }
  double r00 = M[4] / D, r01 = -M[1] / D, r10 = -M[3] / D, r11 = M[0] / D;
  double r20 = (M[3] * M[7] - M[4] * M[6]) / D, r21 = (M[1] * M[6] - M[0] * M[7]) / D;
  out[0] = r00, out[1] = r01, out[3] = r10, out[4] = r11, out[6] = r20, out[7] = r21;
}

void find_affine_map(double x0, double y0, double x1, double y1, double x2, double y2, double p0, double q0,
                     double p1, double q1, double p2, double q2, double* out) {
  double det = x0 * (y1 - y2) + x1 * (y2 - y0) + x2 * (y0 - y1);
  // Coincident or collinear points have no affine map: keep the identity rather than divide by
  // zero and let NaN reach the integer positions.
  if (det == 0.0 || !std::isfinite(det)) {
    identity(out);
    return;
  }
  const double t[3][3] = {{p0, p1, p2}, {q0, q1, q2}, {1, 1, 1}};
  for (int k = 0; k < 3; ++k) {
    const double* c = t[k];
    out[k] = (c[0] * (y1 - y2) + c[1] * (y2 - y0) + c[2] * (y0 - y1)) / det;
    out[3 + k] = (c[0] * (x2 - x1) + c[1] * (x0 - x2) + c[2] * (x1 - x0)) / det;
    out[6 + k] = (c[0] * (x1 * y2 - x2 * y1) + c[1] * (x2 * y0 - x0 * y2) + c[2] * (x0 * y1 - x1 * y0)) / det;
  }
}

void mat_find_affine_map(const double* P, const double* Q, double* out) {
  double r[9];
  double x0 = P[0], y0 = P[1], x1 = P[3], y1 = P[4], x2 = P[6], y2 = P[7];
  double det = x0 * (y1 - y2) + x1 * (y2 - y0) + x2 * (y0 - y1);
  if (det == 0.0 || !std::isfinite(det)) {
    identity(out);
    return;
  }
  for (int k = 0; k < 3; ++k) {
    double t0 = Q[k], t1 = Q[3 + k], t2 = Q[6 + k];
    r[k] = (t0 * (y1 - y2) + t1 * (y2 - y0) + t2 * (y0 - y1)) / det;
    r[3 + k] = (t0 * (x2 - x1) + t1 * (x0 - x2) + t2 * (x1 - x0)) / det;
    r[6 + k] = (t0 * (x1 * y2 - x2 * y1) + t1 * (x2 * y0 - x0 * y2) + t2 * (x0 * y1 - x1 * y0)) / det;
  }
  std::memcpy(out, r, sizeof(r));
}

int lxf_x(int x, int y, const double* f) { return to_int(f[0] * x + f[2] * y + 65536.0 * f[4]); }
int lxf_y(int x, int y, const double* f) { return to_int(f[1] * x + f[3] * y + 65536.0 * f[5]); }
short lxf_x_short(short x, short y, const double* f) { return to_short(f[0] * x + f[2] * y + f[4]); }
short lxf_y_short(short x, short y, const double* f) { return to_short(f[1] * x + f[3] * y + f[5]); }

void setup_bilinear_quad_mapping(const double* q, double* coef) {
  for (int k = 0; k < 2; ++k) {
    double c0 = q[k], c1 = q[2 + k], c2 = q[4 + k], c3 = q[6 + k];
    double* out = coef + 4 * k;
    out[0] = c0;
    out[1] = c1 - c0;
    out[2] = c3 - c0;
    out[3] = c2 - c3 - c1 + c0;
  }
}

void map_bilinear_square_to_quad(const double* uv, double* xy, const double* c) {
  double u = uv[0], v = uv[1];
  xy[0] = c[0] + c[1] * u + c[2] * v + c[3] * u * v;
  xy[1] = c[4] + c[5] * u + c[6] * v + c[7] * u * v;
}

void map_bilinear_quad_to_square(const double* xy, double* uv, const double* c, int ccw) {
  double x = xy[0], y = xy[1];
  const double a0 = c[0], a1 = c[1], a2 = c[2], a3 = c[3], b0 = c[4], b1 = c[5], b2 = c[6], b3 = c[7];
  double A = a3 * b2 - a2 * b3;
  double B = a1 * b2 - a2 * b1 + b3 * (x - a0) + a3 * (b0 - y);
  double C = b1 * (x - a0) + a1 * (b0 - y);
  double v;
  if (std::fabs(A) > kQuadEpsilon) {
    double s = std::sqrt(std::fabs(B * B - 4 * A * C));
    v = ccw ? -(B + s) / (2 * A) : (s - B) / (2 * A);
  } else if (std::fabs(B) > kQuadEpsilon) {
    v = -C / B;
  } else {
    uv[0] = x, uv[1] = y;
    return;
  }
  double den = a1 + a3 * v;
  // A vanishing denominator has no parameter u: keep the point as it is.
  if (den == 0.0 || !std::isfinite(v)) {
    uv[0] = x, uv[1] = y;
    return;
  }
  uv[0] = (x - a0 - a2 * v) / den;
  uv[1] = v;
}

void setup_perspective_square_to_quad_mapping(const double* q, double* M) {
  double dx1 = q[2] - q[4], dx2 = q[6] - q[4], dx3 = q[0] - q[2] + q[4] - q[6];
  double dy1 = q[3] - q[5], dy2 = q[7] - q[5], dy3 = q[1] - q[3] + q[5] - q[7];
  double den = dx1 * dy2 - dx2 * dy1;
  if (!(std::fabs(den) > kQuadEpsilon)) {
    identity(M);
    return;
  }
  double g = (dx3 * dy2 - dx2 * dy3) / den, h = (dx1 * dy3 - dx3 * dy1) / den;
  double a = q[2] - q[0] + g * q[2], b = q[6] - q[0] + h * q[6], c = q[0];
  double d = q[3] - q[1] + g * q[3], e = q[7] - q[1] + h * q[7], f = q[1];
  const double r[9] = {a, d, g, b, e, h, c, f, 1};
  std::memcpy(M, r, sizeof(r));
}

void setup_perspective_quad_to_square_mapping(const double* q, double* M) {
  double S[9];
  setup_perspective_square_to_quad_mapping(q, S);
  double a = S[0], d = S[1], g = S[2], b = S[3], e = S[4], h = S[5], c = S[6], f = S[7], i = 1.0;
  const double r[9] = {e * i - f * h, f * g - d * i, d * h - e * g, c * h - b * i, a * i - c * g,
                       b * g - a * h, b * f - c * e, c * d - a * f, a * e - b * d};
  std::memcpy(M, r, sizeof(r));
}

void map_3x3_norm(const double* in, double* out, const double* M) {
  double x = in[0], y = in[1];
  double w = x * M[2] + y * M[5] + M[8];
  if (!(std::fabs(w) > kQuadEpsilon)) {
    out[0] = x, out[1] = y;
    return;
  }
  out[0] = (x * M[0] + y * M[3] + M[6]) / w;
  out[1] = (x * M[1] + y * M[4] + M[7]) / w;
}

double wrap_unit(double t) {
  t -= std::floor(t);
  if (t < 0) t += 1.0;
  return t;
}

namespace {

template <bool Wrap>
void bilinear_map(const double* cd, const double* cs, const double* in, double* out, int ccw) {
  double uv[2];
  map_bilinear_quad_to_square(in, uv, cd, ccw);
  double u = Wrap ? wrap_unit(uv[0]) : uv[0], v = Wrap ? wrap_unit(uv[1]) : uv[1];
  out[0] = (cs[3] * v + cs[1]) * u + (cs[2] * v + cs[0]);
  out[1] = (cs[7] * v + cs[5]) * u + (cs[6] * v + cs[4]);
}

template <bool Wrap>
void perspective_map(const double* Md, const double* Ms, const double* in, double* out) {
  double uv[2];
  map_3x3_norm(in, uv, Md);
  if (Wrap) uv[0] = wrap_unit(uv[0]), uv[1] = wrap_unit(uv[1]);
  map_3x3_norm(uv, out, Ms);
}

}  // namespace

void bilinear_quad_map(const double* cd, const double* cs, const double* in, double* out, int ccw) {
  bilinear_map<false>(cd, cs, in, out, ccw);
}
void bilinear_quad_wrap_map(const double* cd, const double* cs, const double* in, double* out, int ccw) {
  bilinear_map<true>(cd, cs, in, out, ccw);
}
void perspective_quad_map(const double* Md, const double* Ms, const double* in, double* out) {
  perspective_map<false>(Md, Ms, in, out);
}
void perspective_quad_wrap_map(const double* Md, const double* Ms, const double* in, double* out) {
  perspective_map<true>(Md, Ms, in, out);
}

void single_bilinear_quad_map(const double* qd, const double* qs, const double* in, double* out, int ccw) {
  double cd[8], cs[8];
  setup_bilinear_quad_mapping(qd, cd);
  setup_bilinear_quad_mapping(qs, cs);
  bilinear_map<false>(cd, cs, in, out, ccw);
}
void single_bilinear_quad_wrap_map(const double* qd, const double* qs, const double* in, double* out, int ccw) {
  double cd[8], cs[8];
  setup_bilinear_quad_mapping(qd, cd);
  setup_bilinear_quad_mapping(qs, cs);
  bilinear_map<true>(cd, cs, in, out, ccw);
}
void single_perspective_quad_map(const double* qd, const double* qs, const double* in, double* out) {
  double Md[9], Ms[9];
  setup_perspective_quad_to_square_mapping(qd, Md);
  setup_perspective_square_to_quad_mapping(qs, Ms);
  perspective_map<false>(Md, Ms, in, out);
}
void single_perspective_quad_wrap_map(const double* qd, const double* qs, const double* in, double* out) {
  double Md[9], Ms[9];
  setup_perspective_quad_to_square_mapping(qd, Md);
  setup_perspective_square_to_quad_mapping(qs, Ms);
  perspective_map<true>(Md, Ms, in, out);
}

int is_bilinear_ccw(const double* q) {
  double s = q[0] * (q[3] - q[7]) + q[2] * (q[5] - q[1]) + q[4] * (q[7] - q[3]) + q[6] * (q[1] - q[5]);
  return s != 0 && s / 2 < 0 ? 1 : 0;
}

int poly_centroid(const double* xy, int n, double* cx, double* cy, double* area) {
  if (n < 3) return 1;
  double L = 0, sx = 0, sy = 0;
  for (int i = 0; i < n; ++i) {
    int j = (i + 1) % n;
    double xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
    double c = xi * yj - xj * yi;
    L += c;
    sx += (xi + xj) * c;
    sy += (yi + yj) * c;
  }
  *area = L / 2;
  if (L == 0) return 2;
  *cx = sx / (3 * L);
  *cy = sy / (3 * L);
  return 0;
}
