#include "engine/sqp_matrix.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

matrix::matrix() : size(1), rows(1), cols(1), data(new double[1]{1.0}) {}

matrix::matrix(unsigned long r, unsigned long c) { take_shape(r, c); }

matrix::matrix(unsigned long r, unsigned long c, const double* values) {
  take_shape(r, c);
  if (size) std::memcpy(data, values, size * sizeof(double));
}

matrix::matrix(const matrix& other) {
  take_shape(other.rows, other.cols);
  if (size) std::memcpy(data, other.data, size * sizeof(double));
}

matrix::~matrix() { delete[] data; }

matrix& matrix::operator=(const matrix& other) {
  if (this == &other) return *this;
  take_shape(other.rows, other.cols);
  if (size) std::memcpy(data, other.data, size * sizeof(double));
  return *this;
}

void matrix::Resize(unsigned long r, unsigned long c) { take_shape(r, c); }

// Grows by a fresh buffer of exactly the new element count; shrinking keeps the buffer.
void matrix::take_shape(uint64_t r, uint64_t c) {
  const uint64_t wanted = r * c;
  if (wanted > size || (!data && wanted > 0)) {
    double* fresh = new double[wanted];
    delete[] data;
    data = fresh;
  }
  rows = r;
  cols = c;
  size = wanted;
}

matrix& matrix::operator+=(const matrix& b) {
  for (uint64_t i = 0; i < size; ++i) data[i] += b.data[i];
  return *this;
}

matrix& matrix::operator-=(const matrix& b) {
  for (uint64_t i = 0; i < size; ++i) data[i] -= b.data[i];
  return *this;
}

matrix operator+(const matrix& a, const matrix& b) {
  matrix out(b.rows, b.cols);
  for (uint64_t i = 0; i < out.size; ++i) out.data[i] = a.data[i] + b.data[i];
  return out;
}

matrix operator*(double s, const matrix& m) {
  matrix out(m.rows, m.cols);
  for (uint64_t i = 0; i < out.size; ++i) out.data[i] = s * m.data[i];
  return out;
}

matrix operator*(const matrix& a, const matrix& b) {
  matrix out(a.rows, b.cols);
  for (uint64_t i = 0; i < a.rows; ++i)
    for (uint64_t j = 0; j < b.cols; ++j) {
      double sum = 0.0;
      for (uint64_t k = 0; k < b.rows; ++k) sum += a.at(i, k) * b.at(k, j);
      out.at(i, j) = sum;
    }
  return out;
}

std::vector<double> matrix::GetColumn(unsigned long c) const {
  std::vector<double> out;
  if (c >= cols) return out;
  out.reserve(rows);
  for (uint64_t r = 0; r < rows; ++r) out.push_back(at(r, c));
  return out;
}

void matrix::GetTranspose(matrix& out) const {
  out.take_shape(cols, rows);
  for (uint64_t i = 0; i < rows; ++i)
    for (uint64_t j = 0; j < cols; ++j) out.at(j, i) = at(i, j);
}

void matrix::GetSubMatrix(unsigned long row, unsigned long col, matrix& out) const {
  for (uint64_t i = 0; i < out.rows; ++i)
    for (uint64_t j = 0; j < out.cols; ++j) out.at(i, j) = at(row + i, col + j);
}

void matrix::SetSubMatrix(unsigned long row, unsigned long col, const matrix& in) {
  for (uint64_t i = 0; i < in.rows; ++i)
    for (uint64_t j = 0; j < in.cols; ++j) at(row + i, col + j) = in.at(i, j);
}

void matrix::SwapRows(unsigned long i, unsigned long j) {
  if (i == j) return;
  double* a = data + i * cols;
  double* b = data + j * cols;
  for (uint64_t k = 0; k < cols; ++k) std::swap(a[k], b[k]);
}

void matrix::SwapColumns(unsigned long i, unsigned long j) { std::swap(data[i], data[j]); }

namespace {

// Gauss-Jordan reduction of the leading n columns of an n-row array of `width` columns: the
// largest magnitude pivot (lowest row on ties, never a NaN), no tolerance.
bool sqp_reduce(double* a, uint64_t n, uint64_t width) {
  for (uint64_t d = 0; d < n; ++d) {
    double largest = 0.0;
    uint64_t pivot = d;
    for (uint64_t r = d; r < n; ++r) {
      const double v = std::fabs(a[r * width + d]);
      if (v > largest) largest = v, pivot = r;
    }
    if (largest == 0.0) return false;
    double* row = a + d * width;
    if (pivot != d) {
      double* other = a + pivot * width;
      for (uint64_t k = 0; k < width; ++k) std::swap(row[k], other[k]);
    }
    const double inv = 1.0 / row[d];
    for (uint64_t k = 0; k < width; ++k) row[k] *= inv;
    for (uint64_t r = 0; r < n; ++r) {
      if (r == d) continue;
      double* target = a + r * width;
      const double f = target[d];
      for (uint64_t k = 0; k < width; ++k) target[k] -= f * row[k];
    }
  }
  return true;
}

}  // namespace

bool matrix::GaussJordenEliminate() { return sqp_reduce(data, rows, cols); }

bool matrix::GetInverse(matrix& out) const {
  if (rows != cols) return false;
  const uint64_t n = rows;
  out.take_shape(n, n);
  const uint64_t width = 2 * n;
  std::unique_ptr<double[]> work(new double[n * width]());
  for (uint64_t r = 0; r < n; ++r) {
    std::memcpy(work.get() + r * width, data + r * n, n * sizeof(double));
    work[r * width + n + r] = 1.0;
  }
  if (!sqp_reduce(work.get(), n, width)) return false;
  for (uint64_t r = 0; r < n; ++r) std::memcpy(out.data + r * n, work.get() + r * width + n, n * sizeof(double));
  return true;
}

bool SolveSystem(const matrix& a, const matrix& b, matrix& x) {
  if (a.rows != a.cols || b.cols != 1 || a.rows != b.rows) return false;
  matrix inverse(a.rows, a.rows);
  if (!a.GetInverse(inverse)) return false;
  x = inverse * b;
  return true;
}

bool SolveSystems(const matrix& a, const matrix* b, matrix* x, unsigned long count) {
  if (count == 0 || a.rows != a.cols || b[0].cols != 1 || b[0].rows != a.rows) return false;
  matrix inverse(a.rows, a.rows);
  if (!a.GetInverse(inverse)) return false;
  for (unsigned long i = 0; i < count; ++i) x[i] = inverse * b[i];
  return true;
}
