// The enabled and checked questions of the command registry over every key of the command table,
// beside plain hash-map lookups of the same keys (one per question). Each side is warmed up, then timed in blocks
// of its own, alternating; the medians and their ratio are reported.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/command_registry.h"

namespace {

constexpr int kBlocks = 15;
constexpr int kPassesPerBlock = 20;

std::vector<std::string> Keys() {
    std::vector<std::string> keys;
    for (const UIITEM_DATA& row : g_itemData) keys.emplace_back(row.key);
    return keys;
}

template <class F>
double KeysPerSecond(const std::vector<std::string>& keys, F&& ask) {
    const auto start = std::chrono::steady_clock::now();
    size_t yes = 0;
    for (int pass = 0; pass < kPassesPerBlock; ++pass)
        for (const std::string& key : keys) yes += ask(key);
    benchmark::DoNotOptimize(yes);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return double(keys.size()) * kPassesPerBlock / seconds;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_EnabledAndCheckedBesideAHashMap(benchmark::State& state) {
    const std::vector<std::string> keys = Keys();
    std::unordered_map<std::string, const UIITEM_DATA*> plain;
    for (const UIITEM_DATA& row : g_itemData) plain.emplace(row.key, &row);
    auto registry = [](const std::string& key) {
        return int(is_command_enabled(key, std::string())) + int(is_command_checked(key, std::string()));
    };
    // The peer answers the same two questions, each by its own lookup of the key.
    auto hashMap = [&](const std::string& key) {
        auto enabled = plain.find(key);
        auto checked = plain.find(key);
        return int(enabled != plain.end()) + int(checked != plain.end() && checked->second->id == kNoLegacyCommand);
    };
    for (auto _ : state) {
        KeysPerSecond(keys, registry);
        KeysPerSecond(keys, hashMap);
        std::vector<double> ours, peer;
        for (int block = 0; block < kBlocks; ++block) {
            ours.push_back(KeysPerSecond(keys, registry));
            peer.push_back(KeysPerSecond(keys, hashMap));
        }
        state.counters["registry_keys_per_s"] = Median(ours);
        state.counters["hash_map_keys_per_s"] = Median(peer);
        state.counters["ratio_hash_map_over_registry"] = Median(peer) / Median(ours);
    }
}

}  // namespace

BENCHMARK(BM_EnabledAndCheckedBesideAHashMap)->Iterations(1)->Unit(benchmark::kMillisecond);
