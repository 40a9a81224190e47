// The paint bucket's seed fill search and flat fill of a 4,096 x 4,096 layer holding a maze: a
// grid of walls with openings, so the region winds through most of the picture. Reported in
// megapixels of the picture per second. When OpenCV's image processing library is installed the
// same maze goes through its floodFill (4-connected, the same tolerance, the fill written into the
// image) in the same run: both sides are warmed, then timed in blocks of their own, alternating;
// the medians of both and their ratio (OpenCV time / ours, aim at least 1) are reported, by the
// wall clock and by the thread's CPU time (`ratio_cpu`, steadier on a busy machine), with our
// search's and painting's CPU times apart.
//
// The counters give megapixels of the whole picture per second; `filled` is the share of it the
// region covers. Each fill starts from the unfilled maze: the maze is copied back before each timed fill, outside
// the timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <vector>

#include "core/flood.h"
#include "document/items.h"
#include "document/picture_factory.h"
#include "document/seed_fill.h"
#include "edit/fill_region.h"
#include "edit/paint_bucket_options.h"
#include "raster/rip.h"
#include "raster/tile_manager.h"

#if TESSARY_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kSide = 4096;
constexpr int kCell = 16;  // maze cells of 16 pixels; walls 2 pixels thick
constexpr int kWall = 2;
constexpr int kBlocks = 3;
constexpr int16_t kTolerance = 8;
constexpr uint32_t kPaper = 0x00F0F0F0u;
constexpr uint32_t kWallColour = 0x00202020u;
constexpr uint32_t kFillColour = 0x00C01020u;

long long plenty_of_memory() { return 16384; }

// A maze of walls on the cell grid, each wall with a gap placed by a fixed generator, with a
// grain of plus or minus 3 on the paper so the tolerance matters.
std::vector<uint32_t> maze() {
    std::vector<uint32_t> px(size_t(kSide) * kSide, kPaper);
    uint32_t s = 12345;
    auto next = [&] { return s = s * 1664525u + 1013904223u; };
    for (auto& p : px) {
        const uint32_t g = (next() >> 29) % 7;  // 0..6, about the paper's 240
        p = (240 - 3 + g) * 0x010101u;
    }
    // A binary-tree maze: each cell opens into its left or its upper neighbour (the top row always
    // left, the left column always up), so every cell joins one winding region.
    for (int cy = 0; cy < kSide; cy += kCell)
        for (int cx = 0; cx < kSide; cx += kCell) {
            const int gap = 2 + int(next() >> 28) % (kCell - 6);
            const bool open_left = cy == 0 ? cx > 0 : cx == 0 ? false : (next() >> 31) != 0;
            const bool open_up = !open_left && cy > 0;
            for (int y = cy; y < cy + kCell; ++y)
                for (int x = cx; x < cx + kWall; ++x)
                    if (!open_left || y < cy + gap || y >= cy + gap + 3) px[size_t(y) * kSide + x] = kWallColour;
            for (int x = cx; x < cx + kCell; ++x)
                for (int y = cy; y < cy + kWall; ++y)
                    if (!open_up || x < cx + gap || x >= cx + gap + 3) px[size_t(y) * kSide + x] = kWallColour;
        }
    return px;
}

struct Fixture {
    std::vector<uint32_t> pixels = maze();
    canvas* doc = nullptr;
    Fixture() {
        SetInstalledMemoryQuery(plenty_of_memory);
        RIP_instance()->init();
        RIP_instance()->SetPhysicalMemoryUsage(75);
        doc = make_picture(kSide, kSide, "", 0x00FFFFFF, false, false);
        canvas::main_buffer = doc;
        reset();
    }
    void reset() {
        for (int y = 0; y < kSide; ++y) doc->pd->pb_put(short(y), 0, kSide, &pixels[size_t(y) * kSide]);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

using Clock = std::chrono::steady_clock;
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The CPU time of this thread in seconds: steadier than the wall clock on a busy machine.
double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Thread CPU seconds of our last fill's search (with the bitset's set-up) and painting.
struct Phases {
    std::vector<double> search, paint, whole;
    void report(benchmark::State& state) const {
        state.counters["ours_search_cpu_ms"] = median(search) * 1e3;
        state.counters["ours_paint_cpu_ms"] = median(paint) * 1e3;
    }
};
Phases g_phases;

// Our search and flat fill from the seed, as the bucket runs them (without undo).
double ours() {
    Fixture& f = fixture();
    f.reset();
    const auto t0 = Clock::now();
    const double c0 = thread_seconds();
    pb_buffer = f.doc;
    pb_picture = f.doc;
    fill_to_user_mask = false;
    fill_tolerance = kTolerance;
    fill_feather = 0;
    fill_antialias = 0;
    rt_limit = Rect{0, 0, kSide, kSide};
    zerobitset();
    prepare_seed(kCell / 2, kCell / 2);
    flood_search(kCell / 2, kCell / 2);
    const double c1 = thread_seconds();
    fill_pix = kFillColour;
    f.doc->undo_suspended = true;
    fillbitset();
    f.doc->undo_suspended = false;
    disposebitset();
    const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    const double c2 = thread_seconds();
    g_phases.search.push_back(c1 - c0);
    g_phases.paint.push_back(c2 - c1);
    g_phases.whole.push_back(c2 - c0);
    return elapsed;
}

void BM_BucketSearchAndFill(benchmark::State& state) {
    ours();
    g_phases = {};
    std::vector<double> t;
    for (auto _ : state)
        for (int i = 0; i < kBlocks; ++i) t.push_back(ours());
    state.counters["ours_Mpx_s"] = double(kSide) * kSide / 1e6 / median(t);
    g_phases.report(state);
    size_t filled = 0;
    std::vector<uint32_t> row(kSide);
    for (int y = 0; y < kSide; ++y) {
        fixture().doc->pd->pb_get(short(y), 0, kSide, row.data());
        for (uint32_t p : row) filled += (p & 0xFFFFFFu) == kFillColour;
    }
    state.counters["filled"] = double(filled) / (double(kSide) * kSide);
}
BENCHMARK(BM_BucketSearchAndFill)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

#if TESSARY_HAVE_OPENCV
// OpenCV on the same maze as a 3-channel image, the tolerance as its per-channel difference
// from the seed (fixed range).
std::vector<double> g_opencv_cpu;
double opencv(cv::Mat& image, const cv::Mat& original) {
    original.copyTo(image);
    const auto t0 = Clock::now();
    const double c0 = thread_seconds();
    const cv::Scalar tol(kTolerance, kTolerance, kTolerance);
    cv::floodFill(image, cv::Point(kCell / 2, kCell / 2),
                  cv::Scalar(kFillColour & 0xFF, (kFillColour >> 8) & 0xFF, kFillColour >> 16), nullptr, tol, tol,
                  4 | cv::FLOODFILL_FIXED_RANGE);
    const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    g_opencv_cpu.push_back(thread_seconds() - c0);
    return elapsed;
}

void BM_BucketVsOpenCvFloodFill(benchmark::State& state) {
    const std::vector<uint32_t>& px = fixture().pixels;
    cv::Mat original(kSide, kSide, CV_8UC3), image;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const uint32_t p = px[size_t(y) * kSide + x];
            original.at<cv::Vec3b>(y, x) = cv::Vec3b(p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF);
        }
    ours();
    opencv(image, original);
    g_phases = {};
    g_opencv_cpu.clear();
    std::vector<double> a, b;
    for (auto _ : state) {
        for (int i = 0; i < kBlocks; ++i) a.push_back(ours());
        for (int i = 0; i < kBlocks; ++i) b.push_back(opencv(image, original));
        for (int i = 0; i < kBlocks; ++i) a.push_back(ours());
        for (int i = 0; i < kBlocks; ++i) b.push_back(opencv(image, original));
    }
    const double mp = double(kSide) * kSide / 1e6;
    state.counters["ours_Mpx_s"] = mp / median(a);
    state.counters["opencv_Mpx_s"] = mp / median(b);
    state.counters["ratio"] = median(b) / median(a);
    state.counters["ratio_cpu"] = median(g_opencv_cpu) / median(g_phases.whole);
    g_phases.report(state);
}
BENCHMARK(BM_BucketVsOpenCvFloodFill)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
