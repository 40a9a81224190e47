#pragma once
// Sequential quadratic programming for the small smooth problems of the bristle physics: an
// active-set Newton step on the Lagrangian with a damped quasi-Newton Hessian, a backtracking
// line search on an L1 penalty merit, and forward-difference derivatives. A subclass supplies
// the objective and constraints through ObjectiveFunction; constraint values are laid out with
// the equalities first (met at 0), then the inequalities (met at or below 0).
#include <cstdint>
#include <vector>

#include "engine/sqp_matrix.h"

class CSqp {
 public:
  uint64_t variableCount = 0;
  uint64_t equalityCount = 0;
  uint64_t inequalityCount = 0;
  uint64_t maxIterations = 1000;
  double tolerance = 0.0;

  CSqp() = default;
  virtual ~CSqp() = default;
  // Writes the objective at x into value and every constraint value into constraints.
  virtual void ObjectiveFunction(double& value, double* constraints, const double* x) = 0;

  void Initialize(unsigned long variables, unsigned long equalities, unsigned long inequalities,
                  unsigned long maxIterations, double tolerance);
  // One solve from the values in x; x receives the solution or the last accepted iterate. True
  // when the stopping test passed; false on a singular step system or at the iteration limit.
  bool Sqp(double* x);
  void Terminate() {}

  // The steps of a solve, usable on their own.
  void GetValidConstraints(const matrix& c, const matrix& w, std::vector<unsigned long>& active);
  void GetGradients(double value, const matrix& c, const double* x, const std::vector<unsigned long>& active,
                    double step, matrix& gradient, matrix& jacobian);
  void GetLagrangeVariables(const double* x, const std::vector<unsigned long>& active, double& value, matrix& c,
                            matrix& gradient, matrix& jacobian, matrix& jacobianT);
  void GetLagrangeVariables(const double* x, const matrix& w, double& value, matrix& c, matrix& gradient,
                            matrix& jacobian, matrix& jacobianT, std::vector<unsigned long>& active);
  void Get_b(const matrix& gradient, const matrix& c, const std::vector<unsigned long>& active, matrix& b);
  void Get_L_grad(const matrix& x, const matrix& lambda, const std::vector<unsigned long>& active, matrix& out);
  double Penalty(const matrix& x, const matrix& mu);
  double Get_x1(const matrix& p, const matrix& mu, const matrix& x0, matrix& x1);
  void InitializePenaltyParameter(matrix& mu);
  void UpdatePenaltyParameter(const matrix& lambda, const std::vector<unsigned long>& active, matrix& mu);
  bool IsSolutionSatisfied(matrix& x1, matrix& lambda, const std::vector<unsigned long>& active);
  void UpdateHessian(matrix& B, const matrix& x0, const matrix& x1, const matrix& lambda,
                     std::vector<unsigned long>& active);

 private:
  uint64_t constraint_count() const { return equalityCount + inequalityCount; }
  // Objective and constraints (shaped 1 by m) at x.
  void evaluate(const double* x, double& value, matrix& c);
  double merit(double value, const matrix& c, const matrix& mu) const;
  void first_penalty(const matrix& g, const matrix& J, const std::vector<unsigned long>& active, matrix& mu);
};
