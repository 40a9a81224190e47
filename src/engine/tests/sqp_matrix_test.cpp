#include <gtest/gtest.h>

#include <vector>

#include "engine/sqp_matrix.h"

namespace {

std::vector<double> elements(const matrix& m) { return std::vector<double>(m.data, m.data + m.size); }

TEST(SqpMatrix, DefaultIsOneByOneHoldingOne) {
  matrix m;
  EXPECT_EQ(m.rows, 1u);
  EXPECT_EQ(m.cols, 1u);
  EXPECT_EQ(m.data[0], 1.0);
  matrix empty(0, 3);
  EXPECT_EQ(empty.size, 0u);
  EXPECT_EQ(empty.data, nullptr);
}

TEST(SqpMatrix, ArithmeticTransposeAndBlocks) {
  const double av[] = {1, 2, 3, 4, 5, 6};
  const double bv[] = {7, 8, 9, 10, 11, 12};
  matrix a(2, 3, av), b(3, 2, bv);
  EXPECT_EQ(elements(a * b), (std::vector<double>{58, 64, 139, 154}));
  matrix t(1, 1);
  a.GetTranspose(t);
  EXPECT_EQ(t.rows, 3u);
  EXPECT_EQ(elements(t), (std::vector<double>{1, 4, 2, 5, 3, 6}));
  EXPECT_EQ(elements(2.0 * a), (std::vector<double>{2, 4, 6, 8, 10, 12}));
  matrix sum = a + a;
  sum -= a;
  EXPECT_EQ(elements(sum), elements(a));

  matrix block(2, 2);
  b.GetSubMatrix(1, 0, block);
  EXPECT_EQ(elements(block), (std::vector<double>{9, 10, 11, 12}));
  matrix big(3, 3, std::vector<double>(9, 0.0).data());
  big.SetSubMatrix(1, 1, block);
  EXPECT_EQ(elements(big), (std::vector<double>{0, 0, 0, 0, 9, 10, 0, 11, 12}));
  EXPECT_EQ(a.GetColumn(1), (std::vector<double>{2, 5}));
  EXPECT_TRUE(a.GetColumn(3).empty());
}

TEST(SqpMatrix, SwapsRowsAndRowMajorPositions) {
  const double rv[] = {1, 2, 3};
  matrix row(1, 3, rv);
  row.SwapColumns(0, 2);
  EXPECT_EQ(elements(row), (std::vector<double>{3, 2, 1}));
  const double sv[] = {1, 2, 3, 4};
  matrix square(2, 2, sv);
  square.SwapColumns(0, 2);  // positions, not columns, on a square matrix
  EXPECT_EQ(elements(square), (std::vector<double>{3, 2, 1, 4}));
  square.SwapRows(0, 1);
  EXPECT_EQ(elements(square), (std::vector<double>{1, 4, 3, 2}));
}

TEST(SqpMatrix, ShrinkingKeepsTheBufferAndRegrowingReplacesIt) {
  matrix m(3, 3);
  const double* first = m.data;
  m.Resize(2, 2);
  EXPECT_EQ(m.data, first);
  EXPECT_EQ(m.size, 4u);
  m.Resize(1, 4);
  EXPECT_EQ(m.data, first);
  m.Resize(3, 3);
  EXPECT_NE(m.data, first);
  EXPECT_EQ(m.size, 9u);
  matrix copy(2, 2);
  const double* copy_buffer = copy.data;
  copy = matrix(1, 3, std::vector<double>{5, 6, 7}.data());
  EXPECT_EQ(copy.data, copy_buffer);
  EXPECT_EQ(elements(copy), (std::vector<double>{5, 6, 7}));
}

TEST(SqpMatrix, InversesAndSolves) {
  const double pv[] = {0, 1, 1, 0};
  matrix p(2, 2, pv), inv(1, 1);
  ASSERT_TRUE(p.GetInverse(inv));
  EXPECT_EQ(elements(inv), elements(p));

  // 2x + y - z = 8, -3x - y + 2z = -11, -2x + y + 2z = -3 has the solution (2, 3, -1).
  const double av[] = {2, 1, -1, -3, -1, 2, -2, 1, 2};
  const double bv[] = {8, -11, -3};
  matrix a(3, 3, av), b(3, 1, bv), x(1, 1);
  ASSERT_TRUE(SolveSystem(a, b, x));
  ASSERT_EQ(x.rows, 3u);
  EXPECT_NEAR(x.data[0], 2.0, 1e-12);
  EXPECT_NEAR(x.data[1], 3.0, 1e-12);
  EXPECT_NEAR(x.data[2], -1.0, 1e-12);

  const double b2v[] = {1, 0, 0};
  matrix rhs[2] = {b, matrix(3, 1, b2v)}, out[2];
  ASSERT_TRUE(SolveSystems(a, rhs, out, 2));
  EXPECT_EQ(elements(out[0]), elements(x));
  EXPECT_NEAR((a * out[1]).data[0], 1.0, 1e-12);
  EXPECT_NEAR((a * out[1]).data[1], 0.0, 1e-12);
  EXPECT_FALSE(SolveSystems(a, rhs, out, 0));
}

TEST(SqpMatrix, FailuresLeaveTheAnswerUntouched) {
  const double sv[] = {1, 2, 2, 4};
  const double bv[] = {1, 1};
  matrix singular(2, 2, sv), b(2, 1, bv), inv(1, 1);
  EXPECT_FALSE(singular.GetInverse(inv));
  const double keep[] = {42};
  matrix x(1, 1, keep);
  struct Case {
    const char* what;
    matrix a, b;
  };
  const double wide[] = {1, 2, 3, 4, 5, 6};
  const double two_columns[] = {1, 2, 3, 4};
  const Case cases[] = {
      {"singular", singular, b},
      {"not square", matrix(2, 3, wide), b},
      {"two right-hand columns", matrix(2, 2, two_columns), matrix(2, 2, two_columns)},
      {"height mismatch", matrix(2, 2, two_columns), matrix(3, 1, wide)},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(SolveSystem(c.a, c.b, x)) << c.what;
    EXPECT_EQ(elements(x), std::vector<double>{42}) << c.what;
  }
}

TEST(SqpMatrix, EliminationPivotsOnTheLargestMagnitudeUpperRowFirst) {
  // Equal magnitudes of opposite sign: the upper row is the pivot, so row 0 keeps its own
  // right-hand side; the singular second column stops the reduction there.
  const double v[] = {1, 2, 5, -1, -2, 7};
  matrix m(2, 3, v);
  EXPECT_FALSE(m.GaussJordenEliminate());
  EXPECT_EQ(elements(m), (std::vector<double>{1, 2, 5, 0, 0, 12}));
  // A larger lower entry moves up.
  const double w[] = {1, 1, 3, 2, -1, 0};
  matrix n(2, 3, w);
  ASSERT_TRUE(n.GaussJordenEliminate());
  EXPECT_NEAR(n.at(0, 2), 1.0, 1e-15);
  EXPECT_NEAR(n.at(1, 2), 2.0, 1e-15);
  matrix none(0, 0);
  EXPECT_TRUE(none.GaussJordenEliminate());
}

}  // namespace
