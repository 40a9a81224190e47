// Word fills against the library fills of the same bytes, measured side by side in one run.
//
// Each iteration fills the same 16-byte aligned buffer with filllong, std::fill and memset in
// turn (the value 0x5A5A5A5A has four equal bytes, so memset can write the same bytes). Sizes:
// a short span (64 B), one 240-pixel tile row (960 B) and a buffer far larger than the caches
// (16 MB). Counters give each fill's bandwidth and the ratios; ratio_vs_std_fill above 1 means
// filllong is faster.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/word_fill.h"

namespace {

using Clock = std::chrono::steady_clock;

struct AlignedBuffer {
    explicit AlignedBuffer(std::size_t bytes)
        : data(static_cast<uint32_t*>(std::aligned_alloc(64, (bytes + 63) / 64 * 64))) {
        std::memset(data, 0, bytes); // touch every page before timing
    }
    ~AlignedBuffer() { std::free(data); }
    uint32_t* data;
};

template <class F> double TimeRepeats(int repeats, F&& fill) {
    auto start = Clock::now();
    for (int i = 0; i < repeats; ++i) {
        fill();
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_WordFillAgainstLibrary(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    const std::size_t words = bytes / 4;
    // Small fills are repeated within one timing so the clock's cost stays negligible.
    const int repeats = bytes >= (1u << 20) ? 1 : static_cast<int>((1u << 20) / bytes);
    AlignedBuffer buffer(bytes);
    uint32_t* d = buffer.data;
    int value = 0x5A5A5A5A;
    benchmark::DoNotOptimize(value); // keeps std::fill a general word fill, not a memset

    double ours = 0, stdFill = 0, mem = 0;
    for (auto _ : state) {
        ours += TimeRepeats(repeats, [&] {
            filllong(d, words, value);
            benchmark::DoNotOptimize(d);
        });
        stdFill += TimeRepeats(repeats, [&] {
            std::fill(d, d + words, static_cast<uint32_t>(value));
            benchmark::DoNotOptimize(d);
        });
        mem += TimeRepeats(repeats, [&] {
            std::memset(d, value & 0xFF, bytes);
            benchmark::DoNotOptimize(d);
        });
    }
    const double total = static_cast<double>(bytes) * repeats * static_cast<double>(state.iterations());
    state.counters["filllong_GBps"] = total / ours / 1e9;
    state.counters["std_fill_GBps"] = total / stdFill / 1e9;
    state.counters["memset_GBps"] = total / mem / 1e9;
    state.counters["ratio_vs_std_fill"] = stdFill / ours;
    state.counters["ratio_vs_memset"] = mem / ours;
}

// One fill of each kind per sample, for the per-size timings on their own.
void BM_filllong(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    AlignedBuffer buffer(bytes);
    int value = 0x5A5A5A5A;
    benchmark::DoNotOptimize(value);
    for (auto _ : state) {
        filllong(buffer.data, bytes / 4, value);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void BM_std_fill(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    AlignedBuffer buffer(bytes);
    int value = 0x5A5A5A5A;
    benchmark::DoNotOptimize(value);
    for (auto _ : state) {
        std::fill(buffer.data, buffer.data + bytes / 4, static_cast<uint32_t>(value));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void BM_memset(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    AlignedBuffer buffer(bytes);
    for (auto _ : state) {
        std::memset(buffer.data, 0x5A, bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

} // namespace

BENCHMARK(BM_WordFillAgainstLibrary)->Arg(64)->Arg(960)->Arg(16 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_filllong)->Arg(64)->Arg(960)->Arg(16 << 20);
BENCHMARK(BM_std_fill)->Arg(64)->Arg(960)->Arg(16 << 20);
BENCHMARK(BM_memset)->Arg(64)->Arg(960)->Arg(16 << 20);
