#include "engine/sqp_solver.h"

#include <cmath>

namespace {

constexpr double kDifferenceStep = 1e-8;
constexpr double kZeroRowPenalty = 1e15;

double sqp_norm(const double* v, uint64_t n, uint64_t stride) {
  double s = 0.0;
  for (uint64_t i = 0; i < n; ++i) s += v[i * stride] * v[i * stride];
  return std::sqrt(s);
}

}  // namespace

void CSqp::Initialize(unsigned long variables, unsigned long equalities, unsigned long inequalities,
                      unsigned long iterations, double tol) {
  variableCount = variables;
  equalityCount = equalities;
  inequalityCount = inequalities;
  maxIterations = iterations;
  tolerance = tol;
}

void CSqp::evaluate(const double* x, double& value, matrix& c) {
  c.Resize(1, constraint_count());
  value = 0.0;
  ObjectiveFunction(value, c.data, x);
}

// Equality constraints and violated inequalities are always active; a satisfied inequality stays
// active only while it walks in step with the previous list and kept a nonzero multiplier.
void CSqp::GetValidConstraints(const matrix& c, const matrix& w, std::vector<unsigned long>& active) {
  const std::vector<unsigned long> previous = active;
  active.clear();
  size_t k = 0;
  for (unsigned long i = 0; i < constraint_count(); ++i) {
    if (i < equalityCount || c.data[i] > 0.0) {
      active.push_back(i);
    } else if (k < previous.size() && previous[k] == i && k < w.size && w.data[k] != 0.0) {
      active.push_back(i);
      ++k;
    }
  }
}

void CSqp::GetGradients(double value, const matrix& c, const double* x, const std::vector<unsigned long>& active,
                        double step, matrix& gradient, matrix& jacobian) {
  const uint64_t n = variableCount;
  gradient.Resize(n, 1);
  jacobian.Resize(active.size(), n);
  std::vector<double> probe(x, x + n);
  matrix c1(1, constraint_count());
  for (uint64_t i = 0; i < n; ++i) {
    double h = std::fabs(probe[i]) * step;
    if (tolerance > h) h = step;
    const double saved = probe[i];
    probe[i] += h;
    double v1 = 0.0;
    ObjectiveFunction(v1, c1.data, probe.data());
    probe[i] = saved;
    gradient.data[i] = (v1 - value) / h;
    for (size_t k = 0; k < active.size(); ++k) jacobian.at(k, i) = (c1.data[active[k]] - c.data[active[k]]) / h;
  }
}

void CSqp::GetLagrangeVariables(const double* x, const std::vector<unsigned long>& active, double& value, matrix& c,
                                matrix& gradient, matrix& jacobian, matrix& jacobianT) {
  evaluate(x, value, c);
  GetGradients(value, c, x, active, kDifferenceStep, gradient, jacobian);
  jacobian.GetTranspose(jacobianT);
}

void CSqp::GetLagrangeVariables(const double* x, const matrix& w, double& value, matrix& c, matrix& gradient,
                                matrix& jacobian, matrix& jacobianT, std::vector<unsigned long>& active) {
  evaluate(x, value, c);
  GetValidConstraints(c, w, active);
  GetGradients(value, c, x, active, kDifferenceStep, gradient, jacobian);
  jacobian.GetTranspose(jacobianT);
}

void CSqp::Get_b(const matrix& gradient, const matrix& c, const std::vector<unsigned long>& active, matrix& b) {
  const uint64_t n = variableCount;
  for (uint64_t i = 0; i < n; ++i) b.data[i] = -gradient.data[i];
  for (size_t k = 0; k < active.size(); ++k) b.data[n + k] = -c.data[active[k]];
}

void CSqp::Get_L_grad(const matrix& x, const matrix& lambda, const std::vector<unsigned long>& active, matrix& out) {
  double value = 0.0;
  matrix c, jacobian, jacobianT;
  GetLagrangeVariables(x.data, active, value, c, out, jacobian, jacobianT);
  if (lambda.rows == 0) return;
  out += jacobianT * lambda;
}

// Objective plus the weighted violation of each constraint; a satisfied inequality (or a NaN
// value) adds nothing, an equality always adds.
double CSqp::merit(double value, const matrix& c, const matrix& mu) const {
  double total = value;
  for (uint64_t j = 0; j < constraint_count(); ++j) {
    const double v = c.data[j];
    if (j >= equalityCount && !(v >= 0.0)) continue;
    total += mu.data[j] * std::fabs(v);
  }
  return total;
}

double CSqp::Penalty(const matrix& x, const matrix& mu) {
  double value = 0.0;
  matrix c;
  evaluate(x.data, value, c);
  return merit(value, c, mu);
}

// Backtracks by thirds until the merit no longer rises; ends by itself once the step is too
// small to move x, or on a NaN merit.
double CSqp::Get_x1(const matrix& p, const matrix& mu, const matrix& x0, matrix& x1) {
  const double m0 = Penalty(x0, mu);
  double a = 1.0;
  x1 = x0 + p;
  double m1 = Penalty(x1, mu);
  while (m1 > m0) {
    a /= 3.0;
    x1 = x0 + a * p;
    m1 = Penalty(x1, mu);
  }
  return m1;
}

void CSqp::InitializePenaltyParameter(matrix& mu) {
  for (uint64_t i = 0; i < mu.size; ++i) mu.data[i] = 0.0;
}

void CSqp::UpdatePenaltyParameter(const matrix& lambda, const std::vector<unsigned long>& active, matrix& mu) {
  for (size_t k = 0; k < active.size(); ++k) {
    const double l = std::fabs(lambda.data[k]);
    double& m = mu.data[active[k]];
    m = std::fmax(l, 0.5 * (m + l));
  }
}

void CSqp::first_penalty(const matrix& g, const matrix& J, const std::vector<unsigned long>& active, matrix& mu) {
  const double gn = sqp_norm(g.data, g.size, 1);
  for (size_t k = 0; k < active.size(); ++k) {
    const double rn = sqp_norm(J.data + k * J.cols, J.cols, 1);
    mu.data[active[k]] = rn == 0.0 ? kZeroRowPenalty : gn / rn;
  }
}

bool CSqp::IsSolutionSatisfied(matrix& x1, matrix& lambda, const std::vector<unsigned long>& active) {
  double value = 0.0;
  matrix c, g, J, JT;
  GetLagrangeVariables(x1.data, active, value, c, g, J, JT);
  if (lambda.rows != 0) g += JT * lambda;
  double sum = 0.0;
  for (unsigned long a : active) sum += c.data[a] * c.data[a];
  for (uint64_t i = 0; i < g.size; ++i) sum += g.data[i] * g.data[i];
  return std::sqrt(sum) < tolerance;
}

void CSqp::UpdateHessian(matrix& B, const matrix& x0, const matrix& x1, const matrix& lambda,
                         std::vector<unsigned long>& active) {
  matrix s = x1;
  s -= x0;
  matrix y, grad0;
  Get_L_grad(x1, lambda, active, y);
  Get_L_grad(x0, lambda, active, grad0);
  y -= grad0;
  matrix sT;
  s.GetTranspose(sT);
  const matrix Bs = B * s;
  const double sy = (sT * y).data[0];
  const double sBs = (sT * Bs).data[0];
  const double theta = sy >= 0.2 * sBs ? 1.0 : 0.8 * sBs / (sBs - sy);
  matrix r = theta * y;
  r += (1.0 - theta) * Bs;
  matrix rT, BsT;
  r.GetTranspose(rT);
  Bs.GetTranspose(BsT);
  const double rs = (rT * s).data[0];
  B += (1.0 / rs) * (r * rT);
  B -= (1.0 / sBs) * (Bs * BsT);
}

bool CSqp::Sqp(double* x) {
  const uint64_t n = variableCount;
  const uint64_t m = constraint_count();
  matrix xm(n, 1, x), x1(n, 1);
  matrix B(n, n);
  for (uint64_t i = 0; i < n * n; ++i) B.data[i] = 0.0;
  for (uint64_t i = 0; i < n; ++i) B.at(i, i) = 1.0;
  matrix mu(m, 1);
  InitializePenaltyParameter(mu);
  std::vector<unsigned long> active;
  matrix w(0, 1), c, g, J, JT, system, b, solution, lambda;
  auto give_back = [&](const matrix& v) {
    for (uint64_t i = 0; i < n; ++i) x[i] = v.data[i];
  };
  for (uint64_t k = 0; k < maxIterations; ++k) {
    double f = 0.0;
    GetLagrangeVariables(xm.data, w, f, c, g, J, JT, active);
    const uint64_t a = active.size();
    system.Resize(n + a, n + a);
    for (uint64_t i = 0; i < system.size; ++i) system.data[i] = 0.0;
    system.SetSubMatrix(0, 0, B);
    system.SetSubMatrix(n, 0, J);
    system.SetSubMatrix(0, n, JT);
    b.Resize(n + a, 1);
    Get_b(g, c, active, b);
    if (!SolveSystem(system, b, solution)) {
      give_back(xm);
      return false;
    }
    matrix p(n, 1, solution.data);
    lambda.Resize(a, 1);
    for (uint64_t i = 0; i < a; ++i) lambda.data[i] = solution.data[n + i];
    if (k == 0)
      first_penalty(g, J, active, mu);
    else
      UpdatePenaltyParameter(lambda, active, mu);
    Get_x1(p, mu, xm, x1);
    if (IsSolutionSatisfied(x1, lambda, active)) {
      give_back(x1);
      return true;
    }
    UpdateHessian(B, xm, x1, lambda, active);
    xm = x1;
    w = lambda;
  }
  give_back(xm);
  return false;
}
