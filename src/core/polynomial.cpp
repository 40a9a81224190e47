#include "core/polynomial.h"

#include <cmath>

int solve_linear(double a, double b, double* x) {
  if (a == 0.0) return 0;
  *x = -b / a;
  return 1;
}

int solve_quadratic(double a, double b, double c, double* re1, double* re2, double* im1, double* im2) {
  if (a == 0.0) return -1;
  if (c == 0.0) {
    *re2 = -b / a;
    *re1 = 0.0;
    return 2;
  }
  const double disc = b * b - 4 * a * c;
  if (disc < 0.0) {
    *re1 = *re2 = -b / (2 * a);
    *im1 = std::sqrt(-disc) / (2 * a);
    *im2 = -std::sqrt(-disc) / (2 * a);
    return 0;
  }
  *re1 = (std::sqrt(disc) - b) / (2 * a);
  *re2 = -(b + std::sqrt(disc)) / (2 * a);
  return 2;
}

double cube_root(double x) {
  if (x == 0.0) return 0.0;
  const double r = std::exp(std::log(std::fabs(x)) / 3.0);
  return x < 0.0 ? -r : r;
}

void complex_sqrt(double re, double im, double* oRe, double* oIm) {
  const double r = std::sqrt(re * re + im * im);
  const double theta = std::atan2(im / r, re / r);
  const double root = std::sqrt(r);
  *oRe = std::cos(theta / 2) * root;
  *oIm = std::sin(theta / 2) * root;
}

void complex_multiply(double a, double b, double c, double d, double* re, double* im) {
  *re = a * c - b * d;
  *im = c * b + a * d;
}

int solve_cubic(double a, double b, double c, double d, double* r0, double* r1, double* r2,
                double* i1, double* i2) {
  if (a == 0.0) return -1;
  if (d == 0.0) {
    *r0 = 0.0;
    if (c == 0.0) {
      *r1 = 0.0;
      *r2 = -b / a;
      return 3;
    }
    const double disc = b * b - 4 * a * c;
    if (disc < 0.0) {
      *r1 = *r2 = -b / (2 * a);
      *i1 = std::sqrt(-disc) / (2 * a);
      *i2 = -*i1;
      return 1;
    }
    *r1 = (std::sqrt(disc) - b) / (2 * a);
    *r2 = -(b + std::sqrt(disc)) / (2 * a);
    return 3;
  }
  const double B = b / a;
  const double p = -B * B / 3 + c / a;
  const double m = B / 3;
  const double q = 2 * m * m * m - B * (c / a) / 3 + d / a;
  const double o = q / 2;
  const double D = (p / 3) * (p / 3) * (p / 3) + o * o;
  if (D == 0.0) {
    const double v = cube_root(-o);
    *r0 = 2 * v - m;
    *r1 = *r2 = -(m + v);
    return 2;
  }
  if (D > 0.0) {
    const double s = std::sqrt(D);
    const double v = cube_root(s - o);
    const double w = cube_root(-(o + s));
    *r0 = v + w - m;
    *r1 = *r2 = -(m + (v + w) / 2);
    *i1 = (v - w) / 2 * 1.7320508075688772;
    *i2 = -*i1;
    return 1;
  }
  const double l = -p / 3;
  const double phi = std::acos(-q / (2 * l * std::sqrt(l))) / 3;
  const double A = std::cos(phi) * std::sqrt(l);
  const double V = std::sin(phi) * 1.7320508 * std::sqrt(l);
  *r0 = 2 * A - m;
  *r1 = -(A + m + V);
  *r2 = V - (A + m);
  return 3;
}

int solve_quartic(double a, double b, double c, double d, double e, double* r0, double* r1,
                  double* r2, double* r3, double* i0, double* i1, double* i2, double* i3) {
  if (a == 0.0) return -1;
  if (e == 0.0) {
    *r0 = 0.0;
    *i0 = 0.0;
    double ci1 = 0.0, ci2 = 0.0;
    const int n = solve_cubic(a, b, c, d, r1, r2, r3, &ci1, &ci2);
    *i1 = 0.0;
    *i2 = n == 1 ? ci1 : 0.0;
    *i3 = n == 1 ? ci2 : 0.0;
    return n == 1 ? 2 : 4;
  }
  const double b1 = b / a, c1 = c / a, d1 = d / a, e1 = e / a;
  const double h = b1 / 4;
  double p, q, r;
  if (b1 == 0.0) {
    p = c1, q = d1, r = e1;
  } else {
    const double bb = b1 * b1;
    p = c1 - 3 * bb / 8;
    q = (bb / 8 - c1 / 2) * b1 + d1;
    r = e1 + ((-3 * bb / 256 + c1 / 16) * b1 - d1 / 4) * b1;
  }
  const double m = p * p - 4 * r;

  if (q == 0.0) {
    // A quadratic in z = y^2.
    if (r == 0.0 || m >= 0.0) {
      double lo, hi;
      if (r == 0.0) {
        lo = -p < 0.0 ? -p : 0.0;
        hi = -p < 0.0 ? 0.0 : -p;
      } else {
        const double sm = std::sqrt(m);
        lo = (-p - sm) / 2;
        hi = (-p + sm) / 2;
      }
      if (hi < 0.0) {
        *r0 = *r1 = *r2 = *r3 = -h;
        *i0 = std::sqrt(-lo);
        *i1 = -std::sqrt(-lo);
        *i2 = std::sqrt(-hi);
        *i3 = -std::sqrt(-hi);
        return 0;
      }
      if (lo < 0.0) {
        *r0 = std::sqrt(hi) - h;
        *r1 = -(h + std::sqrt(hi));
        *r2 = *r3 = -h;
        *i0 = *i1 = 0.0;
        *i2 = std::sqrt(-lo);
        *i3 = -std::sqrt(-lo);
        return 2;
      }
      *r0 = std::sqrt(lo) - h;
      *r1 = -(std::sqrt(lo) + h);
      *r2 = std::sqrt(hi) - h;
      *r3 = -(h + std::sqrt(hi));
      *i0 = *i1 = *i2 = *i3 = 0.0;
      return 4;
    }
    double s1r, s1i, s2r, s2i;
    complex_sqrt(-p / 2, std::sqrt(-m) / 2, &s1r, &s1i);
    complex_sqrt(-p / 2, -std::sqrt(-m) / 2, &s2r, &s2i);
    *r0 = s1r - h, *i0 = s1i;
    *r1 = -(s1r + h), *i1 = -s1i;
    *r2 = s2r - h, *i2 = s2i;
    *r3 = -(h + s2r), *i3 = -s2i;
    return 0;
  }

  double z0 = 0, z1 = 0, z2 = 0, w1 = 0, w2 = 0;
  const int nc = solve_cubic(1.0, 2 * p, m, -q * q, &z0, &z1, &z2, &w1, &w2);
  if (nc == 1) {
    const double s0 = std::sqrt(z0);
    double u, v;
    complex_sqrt(z1, w1, &u, &v);
    const double D = s0 / 2;
    if (s0 * (u * u + v * v) / q < 0.0) {
      *r0 = u + D - h;
      *r1 = D - u - h;
      *r2 = *r3 = -(D + h);
    } else {
      *r0 = -(D - u + h);
      *r1 = -(u + D + h);
      *r2 = *r3 = D - h;
    }
    *i0 = *i1 = 0.0;
    *i2 = v;
    *i3 = -v;
    return 2;
  }

  auto root_of = [](double z, double& s, double& t) {
    if (z >= 0.0)
      s = std::sqrt(z), t = 0.0;
    else
      s = 0.0, t = std::sqrt(-z);
  };
  double s0, t0, s1, t1, s2, t2;
  root_of(z0, s0, t0);
  root_of(z1, s1, t1);
  root_of(z2, s2, t2);
  const double O = (s2 + s0 + s1) / 2, Q = (s2 + s1 - s0) / 2;
  const double U = (s1 - s0 - s2) / 2, V = (s2 - s0 - s1) / 2;
  double re[4], im[4];
  if (((s0 * s1 - t0 * t1) * s2 - (s1 * t0 + s0 * t1) * t2) / q < 0.0) {
    re[0] = O - h, im[0] = (t1 + t2 + t0) / 2;
    re[1] = -(Q + h), im[1] = (t0 - t1 - t2) / 2;
    re[2] = U - h, im[2] = (t1 - t2 - t0) / 2;
    re[3] = V - h, im[3] = (t2 - t0 - t1) / 2;
  } else {
    re[0] = Q - h, im[0] = (t1 + t2 - t0) / 2;
    re[1] = -(O + h), im[1] = -(t0 + t1 + t2) / 2;
    re[2] = -(V + h), im[2] = (t1 - t2 + t0) / 2;
    re[3] = -(h + U), im[3] = (t2 + t0 - t1) / 2;
  }

  // Real roots to the front.
  int n = 0;
  for (double x : im)
    if (x == 0.0) ++n;
  auto take_real_into = [&](int slot, int first) {
    for (int k = first; k < 4; ++k) {
      if (im[k] == 0.0) {
        const double t = re[slot];
        re[slot] = re[k];
        re[k] = t;
        im[k] = im[slot];
        im[slot] = 0.0;
        return;
      }
    }
  };
  if (n > 0) {
    if (im[0] != 0.0) take_real_into(0, 1);
    if (n != 1 && im[1] != 0.0) take_real_into(1, 2);
    if ((n == 3 || n == 4) && im[2] != 0.0) {
      const double t = re[2];
      re[2] = re[3];
      re[3] = t;
      im[3] = im[2];
      im[2] = 0.0;
    }
  }
  *r0 = re[0], *r1 = re[1], *r2 = re[2], *r3 = re[3];
  *i0 = im[0], *i1 = im[1], *i2 = im[2], *i3 = im[3];
  return n;
}
