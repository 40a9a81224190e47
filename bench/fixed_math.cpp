// Table-driven lengths and roots against the library's hypot and sqrt over the same inputs:
// 64 K vectors with components uniform in [-2,000, 2,000] and 64 K integers uniform in
// [1, 2^30). Compare items per second of each pair.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/fixed_point.h"

namespace {

constexpr size_t kCount = 1 << 16;

struct Inputs {
  std::vector<short> dx, dy;
  std::vector<int32_t> values;
  Inputs() : dx(kCount), dy(kCount), values(kCount) {
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> comp(-2000, 2000);
    std::uniform_int_distribution<int32_t> val(1, (1 << 30) - 1);
    for (size_t i = 0; i < kCount; ++i) {
      dx[i] = static_cast<short>(comp(rng));
      dy[i] = static_cast<short>(comp(rng));
      values[i] = val(rng);
    }
  }
};

const Inputs& inputs() {
  static const Inputs in;
  return in;
}

void BM_quick_length(benchmark::State& state) {
  const Inputs& in = inputs();
  (void)quick_length(1, 1);  // the tables are built on the first call
  for (auto _ : state) {
    int64_t sum = 0;
    for (size_t i = 0; i < kCount; ++i) sum += quick_length(in.dx[i], in.dy[i]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_std_hypot(benchmark::State& state) {
  const Inputs& in = inputs();
  for (auto _ : state) {
    int64_t sum = 0;
    for (size_t i = 0; i < kCount; ++i)
      sum += static_cast<int32_t>(std::hypot(static_cast<double>(in.dx[i]), static_cast<double>(in.dy[i])) * 65536.0);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_isqrt(benchmark::State& state) {
  const Inputs& in = inputs();
  for (auto _ : state) {
    int64_t sum = 0;
    for (size_t i = 0; i < kCount; ++i) sum += isqrt(in.values[i]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_std_sqrt(benchmark::State& state) {
  const Inputs& in = inputs();
  for (auto _ : state) {
    int64_t sum = 0;
    for (size_t i = 0; i < kCount; ++i)
      sum += static_cast<int32_t>(std::sqrt(static_cast<double>(in.values[i])));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

}  // namespace

BENCHMARK(BM_quick_length);
BENCHMARK(BM_std_hypot);
BENCHMARK(BM_isqrt);
BENCHMARK(BM_std_sqrt);
