#pragma once
// Timing helpers of the benchmarks that measure a peer in the same run: each side is warmed, then
// timed in blocks of its own, alternating, and the medians are reported.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "app/thread_wait_policy.h"

namespace bench {

// The cores this process may run on (its affinity, e.g. under taskset), not the machine's count.
inline int affinity_cores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

// What a threaded figure depends on besides the code: the OpenMP wait policy the run started with,
// the cores it may use, the machine's one-minute load, and the load the person running it placed
// beside it (BENCH_LOAD, free text such as "2 busy loops on cores 2,3").
inline std::string run_conditions() {
    auto env = [](const char* name) {
        const char* v = std::getenv(name);
        return std::string(v && *v ? v : "unset");
    };
    double load = 0.0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0.0;
        std::fclose(f);
    }
    char text[64];
    std::snprintf(text, sizeof text, " cores=%d loadavg=%.2f", affinity_cores(), load);
    // Benchmarks start as the program does: the program's bounded spin unless the environment
    // names a policy.
    return std::string("wait=") + Vimbo::Tessary::thread_wait_policy() + text + " beside=" + env("BENCH_LOAD");
}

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
