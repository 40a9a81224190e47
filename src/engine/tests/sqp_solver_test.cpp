#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/sqp_solver.h"

namespace {

// A problem given by a function: objective and constraint values at x.
class FunctionProblem : public CSqp {
 public:
  using Function = std::function<double(double* c, const double* x)>;
  Function f;
  int evaluations = 0;
  FunctionProblem(Function fn, unsigned long n, unsigned long eq, unsigned long ineq, double tol = 1e-6,
                  unsigned long iterations = 100)
      : f(std::move(fn)) {
    Initialize(n, eq, ineq, iterations, tol);
  }
  void ObjectiveFunction(double& value, double* c, const double* x) override {
    ++evaluations;
    value = f(c, x);
  }
};

double sq(double v) { return v * v; }

TEST(SqpSolver, MinimisesQuadraticsUnderConstraints) {
  struct Case {
    const char* what;
    FunctionProblem problem;
    std::vector<double> start, expected;
  };
  Case cases[] = {
      {"unconstrained bowl",
       FunctionProblem([](double*, const double* x) { return sq(x[0] - 1) + 2 * sq(x[1] + 2) + 0.5 * x[0] * x[1]; },
                       2, 0, 0),
       {5, 5},
       // The gradient vanishes where 2x + y/2 = 2 and x/2 + 4y = -8.
       {(2 * 4 - 0.5 * -8) / 7.75, (2 * -8 - 0.5 * 2) / 7.75}},
      {"equality: nearest point of a line",
       FunctionProblem(
           [](double* c, const double* x) {
             c[0] = x[0] + x[1] - 1;
             return sq(x[0]) + sq(x[1]);
           },
           2, 1, 0),
       {3, -1},
       {0.5, 0.5}},
      {"active inequality",
       FunctionProblem(
           [](double* c, const double* x) {
             c[0] = x[0] + x[1] - 2;
             return sq(x[0] - 2) + sq(x[1] - 1);
           },
           2, 0, 1),
       {0, 0},
       {1.5, 0.5}},
      {"inactive inequality",
       FunctionProblem(
           [](double* c, const double* x) {
             c[0] = x[0] - 5;
             return sq(x[0] - 2) + sq(x[1] - 1);
           },
           2, 0, 1),
       {0, 0},
       {2, 1}},
      {"both kinds",
       FunctionProblem(
           [](double* c, const double* x) {
             c[0] = x[0] - x[1];      // x = y
             c[1] = 1 - x[2];         // z >= 1
             c[2] = x[0] + x[2] - 4;  // x + z <= 4, not reached
             return sq(x[0] - 3) + sq(x[1] - 1) + sq(x[2]);
           },
           3, 1, 2),
       {0, 0, 2},
       {2, 2, 1}},
  };
  for (Case& c : cases) {
    std::vector<double> x = c.start;
    EXPECT_TRUE(c.problem.Sqp(x.data())) << c.what;
    for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], c.expected[i], 1e-4) << c.what << " " << i;
  }
}

TEST(SqpSolver, RepeatsExactly) {
  auto make = [] {
    return FunctionProblem(
        [](double* c, const double* x) {
          c[0] = sq(x[0]) + sq(x[1]) - 1;  // inside the unit disc
          return std::exp(x[0]) + sq(x[1] - 2) + x[0] * x[1];
        },
        2, 0, 1);
  };
  FunctionProblem a = make(), b = make();
  double xa[] = {0.3, -0.2}, xb[] = {0.3, -0.2};
  const bool ra = a.Sqp(xa), rb = b.Sqp(xb);
  EXPECT_EQ(ra, rb);
  EXPECT_EQ(xa[0], xb[0]);
  EXPECT_EQ(xa[1], xb[1]);
  EXPECT_LE(sq(xa[0]) + sq(xa[1]), 1 + 1e-6);
}

TEST(SqpSolver, ZeroToleranceRunsToTheIterationLimit) {
  FunctionProblem p([](double*, const double* x) { return sq(x[0] - 1); }, 1, 0, 0, 0.0, 7);
  double x[] = {4};
  EXPECT_FALSE(p.Sqp(x));
  EXPECT_TRUE(std::isfinite(x[0]));
  EXPECT_NEAR(x[0], 1.0, 1e-3);
}

TEST(SqpSolver, SingularStepSystemReturnsTheStartingPoint) {
  // Two copies of one equality make the step system singular at once.
  FunctionProblem p(
      [](double* c, const double* x) {
        c[0] = c[1] = x[0] - 1;
        return sq(x[0]);
      },
      1, 2, 0);
  double x[] = {3};
  EXPECT_FALSE(p.Sqp(x));
  EXPECT_EQ(x[0], 3.0);
}

TEST(SqpSolver, ActiveSetFollowsThePreviousMultipliers) {
  FunctionProblem p([](double*, const double*) { return 0.0; }, 1, 1, 4);
  const double cv[] = {0.5, 0.0, -1.0, 2.0, -0.5};
  matrix c(1, 5, cv);
  std::vector<unsigned long> active;
  p.GetValidConstraints(c, matrix(0, 1), active);
  EXPECT_EQ(active, (std::vector<unsigned long>{0, 3}));  // the equality and the violated one

  // Satisfied constraints 1 and 2 stay active through the previous list with nonzero multipliers;
  // the cursor only moves on such entries, so after a left-out one the rest drop.
  struct Case {
    std::vector<unsigned long> previous;
    std::vector<double> multipliers;
    std::vector<unsigned long> expected;
  };
  const Case cases[] = {
      {{1, 2}, {1, 1}, {0, 1, 2, 3}},
      {{1, 2}, {0, 1}, {0, 3}},
      {{1, 4}, {2, 3}, {0, 1, 3, 4}},
      {{0, 1}, {1, 1}, {0, 3}},  // an entry kept by the first rule stalls the cursor
      {{1, 2}, {NAN, 1}, {0, 1, 2, 3}},
  };
  for (const Case& k : cases) {
    active = k.previous;
    matrix w(k.multipliers.size(), 1, k.multipliers.data());
    p.GetValidConstraints(c, w, active);
    EXPECT_EQ(active, k.expected);
  }
}

TEST(SqpSolver, MeritCountsOnlyViolationsAndEqualities) {
  FunctionProblem p(
      [](double* c, const double* x) {
        c[0] = x[0];        // equality
        c[1] = x[0] - 1;    // inequality
        c[2] = 0.0;         // inequality exactly met
        return 10.0;
      },
      1, 1, 2);
  const double mv[] = {2, 3, 100};
  matrix mu(3, 1, mv);
  const double below[] = {-0.5}, above[] = {4};
  EXPECT_DOUBLE_EQ(p.Penalty(matrix(1, 1, below), mu), 10 + 2 * 0.5);
  EXPECT_DOUBLE_EQ(p.Penalty(matrix(1, 1, above), mu), 10 + 2 * 4 + 3 * 3);
}

TEST(SqpSolver, LineSearchBacktracksByThirds) {
  FunctionProblem p([](double*, const double* x) { return sq(x[0]); }, 1, 0, 0);
  const double x0v[] = {1}, pv[] = {-3}, pv2[] = {-9};
  matrix mu(0, 1), x1(1, 1);
  EXPECT_EQ(p.Get_x1(matrix(1, 1, pv), mu, matrix(1, 1, x0v), x1), 0.0);  // full step to -2 rises; a third lands on 0
  EXPECT_DOUBLE_EQ(x1.data[0], 0.0);
  p.Get_x1(matrix(1, 1, pv2), mu, matrix(1, 1, x0v), x1);  // -8 and -2 rise, a ninth lands on 0
  EXPECT_NEAR(x1.data[0], 0.0, 1e-15);
  const double zero[] = {0};
  p.Get_x1(matrix(1, 1, zero), mu, matrix(1, 1, x0v), x1);
  EXPECT_EQ(x1.data[0], 1.0);
}

}  // namespace
