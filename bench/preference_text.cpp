// Reading preference texts: a list's text form is read in time linear in its length.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "platform/zelq_pref.h"

using namespace Vimbo::Tessary::DataBinding;

static void BM_ReadList(benchmark::State& state) {
    std::wstring text;
    for (int64_t i = 0; i < state.range(0); ++i) text += L"<3>abc";
    for (auto _ : state) benchmark::DoNotOptimize(ZelqPref::FromString<std::vector<WString>>(text));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadList)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity(benchmark::oN);

static void BM_ReadMap(benchmark::State& state) {
    std::wstring text;
    for (int64_t i = 0; i < state.range(0); ++i) {
        text += L"<5>k";
        text += std::to_wstring(1000 + i % 9000);
        text += L"<1>v";
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ZelqPref::FromString<std::map<TKVStringUTF8, TKVStringUTF8>>(text));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadMap)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity(benchmark::oN);
