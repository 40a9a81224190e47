#pragma once
// Timing of a benchmark against its peer: each side warmed, then timed in blocks of its own,
// alternating, so neither starts with the other's data in the cache every time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace bench {

template <class F>
double seconds(F&& run) {
    const auto t0 = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Medians of `rounds` blocks of each side in megapixels per second, as counters named after the
// two sides, and their ratio.
template <class Ours, class Theirs>
void alternate(benchmark::State& state, double megapixels, int rounds, const std::string& ours_name, Ours&& ours,
               const std::string& theirs_name, Theirs&& theirs) {
    for (auto _ : state) {
        ours();
        theirs();
        std::vector<double> a, b;
        for (int round = 0; round < rounds; ++round) {
            a.push_back(megapixels / seconds(ours));
            b.push_back(megapixels / seconds(theirs));
        }
        state.counters[ours_name + "_MP/s"] = median(a);
        state.counters[theirs_name + "_MP/s"] = median(b);
        state.counters["ratio"] = median(a) / median(b);
    }
}

}  // namespace bench
