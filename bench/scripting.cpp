// Script recording and playback: 1,000,000 long parameter-change tokens recorded into two memory
// channels and played back through a handler that only reads its value, beside a memcpy of the
// same bytes (each token into two growing buffers, then the stream read once). Each side is
// warmed up and timed in blocks of its own, alternating; medians and their ratio are reported.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/kv_string.h"
#include "scripting/playback.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/scripting_host.h"
#include "scripting/tokens.h"

namespace {

constexpr int kTokens = 1000000;
constexpr short kParam = 142;
constexpr int kTokenBytes = 12;
constexpr size_t kGrowth = 65536;

volatile int32_t g_sink = 0;

bool no_op_handler(short mode, session_channel* ch, token_header*, char**, bool) {
    if (mode == kScriptRegister) {
        register_parameter_number(kParam, no_op_handler, true);
        return true;
    }
    if (mode != kScriptPlay) return true;
    int32_t value;
    if (session_get_bytes(ch, reinterpret_cast<char*>(&value), 4, kPayloadLongs3) != kReadOk) return false;
    g_sink = value;
    return true;
}

void setup() {
    static bool done = false;
    if (done) return;
    done = true;
    install_script_handler(ScriptHandlerSlot::proc_transform, no_op_handler);
    initialize_scripts();
    session_storage_type = kChannelMemory;
}

double seconds_of(void (*f)()) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void record_and_play() {
    session_channel* a = token_start(kChannelMemory, 0);
    session_channel* b = token_start(kChannelMemory, 0);
    a->flags |= SC_RECORDING;
    b->flags |= SC_RECORDING;
    for (int i = 0; i < kTokens; ++i) rec_long_parameter_change(kParam, i);
    token_end(a);
    token_end(b);
    TKVStringUTF8 name("bench");
    playback_session(reinterpret_cast<unsigned char*>(*a->buffer), static_cast<unsigned long>(GetHandleSize(a->buffer)),
                     name, false);
    session_term(a);
    session_term(b);
    session_free(a);
    session_free(b);
}

// The same bytes by memcpy: every token into two buffers growing in the same steps, then the
// stream read once.
void copy_peer() {
    unsigned char token[kTokenBytes] = {0, 5, 0, kParam, 0, 0, 0, kTokenBytes, 0, 0, 0, 0};
    char* buffers[2] = {nullptr, nullptr};
    size_t capacity = 0, used = 0;
    for (int i = 0; i < kTokens; ++i) {
        if (used + kTokenBytes > capacity) {
            capacity += kGrowth;
            for (char*& b : buffers) b = static_cast<char*>(std::realloc(b, capacity));
        }
        token[11] = static_cast<unsigned char>(i);
        for (char* b : buffers) std::memcpy(b + used, token, kTokenBytes);
        used += kTokenBytes;
    }
    std::vector<char> read(used);
    std::memcpy(read.data(), buffers[0], used);
    g_sink = read[used - 1];
    for (char* b : buffers) std::free(b);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_RecordAndPlayParameterChanges(benchmark::State& state) {
    setup();
    record_and_play();  // warm up both sides
    copy_peer();
    std::vector<double> ours, peer;
    for (auto _ : state) {
        for (int block = 0; block < 5; ++block) {
            ours.push_back(seconds_of(record_and_play));
            peer.push_back(seconds_of(copy_peer));
        }
    }
    const double ours_median = median(ours), peer_median = median(peer);
    state.counters["tokens_per_s"] = kTokens / ours_median;
    state.counters["memcpy_tokens_per_s"] = kTokens / peer_median;
    state.counters["ratio_to_memcpy"] = peer_median / ours_median;  // aim: 0.25 or more
}

BENCHMARK(BM_RecordAndPlayParameterChanges)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
