#include "host/ticks.h"

#include <atomic>
#include <chrono>

namespace {
std::atomic<int32_t (*)()> g_source{nullptr};
}

int32_t TickCount() {
    if (auto source = g_source.load(std::memory_order_relaxed)) return source();
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    // Wraps like the platform's 32-bit counter; computed unsigned to stay defined.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ms) * 60u / 1000u));
}

void SetTickCountSource(int32_t (*source)()) { g_source.store(source, std::memory_order_relaxed); }
