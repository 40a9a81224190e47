#pragma once
// Timing helpers of the benchmarks that measure a peer in the same run: each side is warmed, then
// timed in blocks of its own, alternating, and the medians are reported.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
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
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Warms both sides, then `rounds` alternating blocks; the rates (work / seconds) of each side.
template <class Ours, class Theirs>
void alternate(int rounds, double work, Ours&& ours, Theirs&& theirs, std::vector<double>& a, std::vector<double>& b) {
    ours();
    theirs();
    for (int round = 0; round < rounds; ++round) {
        a.push_back(work / seconds(ours));
        b.push_back(work / seconds(theirs));
    }
}

// The same, reported as counters: medians of each side in megapixels per second, named after the
// two sides, and their ratio ours / theirs.
template <class Ours, class Theirs>
void alternate(benchmark::State& state, double megapixels, int rounds, const std::string& ours_name, Ours&& ours,
               const std::string& theirs_name, Theirs&& theirs) {
    for (auto _ : state) {
        std::vector<double> a, b;
        alternate(rounds, megapixels, ours, theirs, a, b);
        state.counters[ours_name + "_MP/s"] = median(a);
        state.counters[theirs_name + "_MP/s"] = median(b);
        state.counters["ratio"] = median(a) / median(b);
    }
}

// The next value of a small linear congruential noise source.
inline uint32_t next(uint32_t& s) { return s = s * 1664525u + 1013904223u; }

// A pixel with transparency in the top byte as premultiplied a8r8g8b8.
inline uint32_t premultiplied(uint32_t p) {
    const uint32_t a = 255u - (p >> 24);
    uint32_t out = a << 24;
    for (int sh = 0; sh <= 16; sh += 8) out |= ((((p >> sh) & 255u) * a + 127u) / 255u) << sh;
    return out;
}

}  // namespace bench
