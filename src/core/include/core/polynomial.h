#pragma once
// Closed-form roots of polynomials of degree one to four in double precision. A solver's result
// tells how many roots are real (case by case, a double root may count once or twice) or is
// -1 when the leading coefficient is 0, in which case nothing is written.

int solve_linear(double a, double b, double* x);  // a = 0 gives 0
int solve_quadratic(double a, double b, double c, double* re1, double* re2, double* im1, double* im2);
// r0 is always real; i1, i2 are written only when r1, r2 are a complex pair.
int solve_cubic(double a, double b, double c, double d, double* r0, double* r1, double* r2,
                double* i1, double* i2);
int solve_quartic(double a, double b, double c, double d, double e, double* r0, double* r1,
                  double* r2, double* r3, double* i0, double* i1, double* i2, double* i3);

// Sign of x times exp(log|x| / 3); 0 for 0.
double cube_root(double x);
// Principal square root by polar form; 0 + 0i gives not-a-number parts.
void complex_sqrt(double re, double im, double* oRe, double* oIm);
// (a + bi)(c + di).
void complex_multiply(double a, double b, double c, double d, double* re, double* im);
