#pragma once
// Dense row-major matrices of doubles for the small linear systems of the bristle physics: a
// few dozen unknowns at most, so the solvers work through the explicit inverse. Shapes handed
// to the arithmetic operators and the block copies are the caller's to get right; the solvers
// check theirs and answer false.
#include <cstdint>
#include <vector>

class matrix {
 public:
  uint64_t size = 0;  // elements in use, rows * cols; the buffer may hold more after shrinking
  uint64_t rows = 0;
  uint64_t cols = 0;
  double* data = nullptr;

  // A 1 by 1 matrix holding 1.0.
  matrix();
  // Elements unspecified.
  matrix(unsigned long rows, unsigned long cols);
  // Elements copied row by row from `values`.
  matrix(unsigned long rows, unsigned long cols, const double* values);
  matrix(const matrix& other);
  ~matrix();
  matrix& operator=(const matrix& other);

  // Sets the shape, keeping the buffer unless more than `size` elements are needed; contents are
  // unspecified afterwards.
  void Resize(unsigned long rows, unsigned long cols);

  double& at(uint64_t r, uint64_t c) { return data[r * cols + c]; }
  double at(uint64_t r, uint64_t c) const { return data[r * cols + c]; }

  matrix& operator+=(const matrix& b);
  matrix& operator-=(const matrix& b);

  // Column c top to bottom; empty when c is out of range.
  std::vector<double> GetColumn(unsigned long c) const;
  void GetTranspose(matrix& out) const;
  // Fills `out` (keeping its shape) from the block whose top-left element is (row, col).
  void GetSubMatrix(unsigned long row, unsigned long col, matrix& out) const;
  // Writes `in` with its top-left element at (row, col).
  void SetSubMatrix(unsigned long row, unsigned long col, const matrix& in);
  void SwapRows(unsigned long i, unsigned long j);
  // Exchanges the elements at row-major positions i and j: the columns of a row vector.
  void SwapColumns(unsigned long i, unsigned long j);
  // Reduces the leading square block to the identity with partial pivoting, applying each row
  // operation across all columns; false at the first pivot column that is exactly zero (the
  // columns before it stay reduced).
  bool GaussJordenEliminate();
  // False when the matrix is not square or is singular.
  bool GetInverse(matrix& out) const;

 private:
  void take_shape(uint64_t r, uint64_t c);
};

matrix operator+(const matrix& a, const matrix& b);
matrix operator*(double s, const matrix& m);
matrix operator*(const matrix& a, const matrix& b);

// x = a^-1 b for a square a and a single column b of a's height; false (x untouched) otherwise or
// when a is singular.
bool SolveSystem(const matrix& a, const matrix& b, matrix& x);
// x[i] = a^-1 b[i] for every i below count, inverting a once; only b[0]'s shape is checked.
bool SolveSystems(const matrix& a, const matrix* b, matrix* x, unsigned long count);
