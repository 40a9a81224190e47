// A fixed-point push to a category of four data-source proxies, against the same four virtual
// calls in a plain loop: the dispatcher's share is one cache update and the walk of the slots.
// Also counts the allocations of the pushes once the category's cache entry exists (should be 0).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "binding/classic_controls.h"
#include "binding/proxy_data_sources.h"
#include "peer_timing.h"
#include "ui/update_dispatch.h"
#include "ui/update_table.h"

// Every allocation of the program is counted: the global operators are replaced by malloc and
// free with a counter (GCC cannot see that the pair matches once both are ours).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<long> gAllocations{0};
}  // namespace

void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

namespace UI = Vimbo::Tessary::UI;
namespace DB = Vimbo::Tessary::DataBinding;

constexpr short kBrushSize = 80;
constexpr int kPushes = 1 << 20;

void BM_update_fixed_dispatcher(benchmark::State& state) {
    static UI::UpdateTableControls controls;
    DB::SetClassicControls(&controls);
    // Four fixed-point proxies registered under the category, as four sliders bound to "Brush
    // Size" would make; they run no function, so a push costs what the proxies themselves cost.
    for (const char* name : {"bench-size-A", "bench-size-B", "bench-size-C", "bench-size-D"}) {
        DB::IDataSource* source = DB::ProxyDataSources::instance()->create(name, kBrushSize, L"Fixed", L"");
        auto* proxied = dynamic_cast<DB::IProxyDataSource*>(source);
        if (proxied && proxied->getProxy()) proxied->getProxy()->registerFrameworkObject(kBrushSize);
    }
    std::vector<IPaletteObject*> four;
    UI::for_each_control(kBrushSize, [&](IPaletteObject* c) { four.push_back(c); });
    if (four.size() != 4) {
        state.SkipWithError("the proxies did not register");
        return;
    }

    auto ours = [] {
        for (int i = 0; i < kPushes; ++i) UI::update_fixed_dispatcher(kBrushSize, i, false);
    };
    auto plain = [&four] {
        IPaletteObject* const* slots = four.data();
        for (int i = 0; i < kPushes; ++i)
            for (int k = 0; k < 4; ++k) slots[k]->SetFixed(i, false);
    };
    for (auto _ : state) {
        std::vector<double> a, b;
        bench::alternate(9, kPushes / 1e6, ours, plain, a, b);
        state.counters["dispatcher_Mpush/s"] = bench::median(a);
        state.counters["plain_Mpush/s"] = bench::median(b);
        // Time per push, ours over the plain loop's: the target is at most 1.5.
        state.counters["time_ratio"] = bench::median(b) / bench::median(a);
    }
    const long before = gAllocations.load();
    ours();
    state.counters["allocations_per_push"] = static_cast<double>(gAllocations.load() - before) / kPushes;

    DB::ProxyDataSources::finalize();
    DB::SetClassicControls(nullptr);
}
BENCHMARK(BM_update_fixed_dispatcher)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
