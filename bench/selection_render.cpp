// Scan conversion of selection paths into the selection mask of a 4096 x 4096 document: a
// 1,000-vertex star and a 10,000-point freehand path (a closed random walk), each rendered with
// antialiasing into the document's mask, beside cairo filling the same path into an A8 surface of
// the same size with CAIRO_ANTIALIAS_FAST. Each side is warmed up, then timed (thread CPU time) in
// blocks of its own, alternating; the counters are medians in paths per second and the ratio
// ours / cairo (aim: 0.5 or more).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <vector>

#include "document/frisket.h"
#include "document/frisket_render.h"
#include "document/items.h"
#include "document/picture_factory.h"
#include "document/selection.h"
#include "raster/rip.h"
#include "raster/tile_manager.h"

namespace {

constexpr int kSide = 4096;
constexpr int kBlocks = 9;
constexpr int kStarVertices = 1000;
constexpr int kFreehandPoints = 10000;
constexpr double kOne = 65536.0;

long long plenty_of_memory() { return 16384; }

struct Fixture {
    canvas* doc = nullptr;
    cairo_surface_t* a8 = nullptr;
    Fixture() {
        SetInstalledMemoryQuery(plenty_of_memory);
        RIP_instance()->init();
        RIP_instance()->SetPhysicalMemoryUsage(75);
        doc = make_picture(kSide, kSide, "", 0xFFFFFFFFu, false, false);
        canvas::main_buffer = doc;
        a8 = cairo_image_surface_create(CAIRO_FORMAT_A8, kSide, kSide);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

std::vector<std::pair<double, double>> Star() {
    std::vector<std::pair<double, double>> pts;
    const double cx = kSide / 2.0, cy = kSide / 2.0;
    for (int i = 0; i < kStarVertices; ++i) {
        const double a = 2 * M_PI * i / kStarVertices, r = (i % 2) ? 600.0 : 1900.0;
        pts.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return pts;
}

std::vector<std::pair<double, double>> Freehand() {
    std::vector<std::pair<double, double>> pts;
    double x = kSide / 2.0, y = kSide / 2.0, heading = 0;
    uint32_t s = 99;
    for (int i = 0; i < kFreehandPoints; ++i) {
        s = s * 1664525u + 1013904223u;
        heading += ((s >> 16) / 65536.0 - 0.5) * 0.6;
        x = std::clamp(x + 3.0 * std::cos(heading), 10.0, kSide - 10.0);
        y = std::clamp(y + 3.0 * std::sin(heading), 10.0, kSide - 10.0);
        pts.emplace_back(x, y);
    }
    return pts;
}

frisket* Path(const std::vector<std::pair<double, double>>& pts) {
    auto* f = new frisket();
    f->flags = kFrisketRendered;
    for (auto& p : pts) f->points.push_back({static_cast<int32_t>(p.first * kOne), static_cast<int32_t>(p.second * kOne)});
    f->points.push_back(f->points.front());
    f->point_count = static_cast<int16_t>(pts.size());
    f->bounds[0] = f->bounds[1] = INT32_MAX;
    f->bounds[2] = f->bounds[3] = INT32_MIN;
    for (auto& p : f->points) {
        f->bounds[0] = std::min(f->bounds[0], p.x), f->bounds[2] = std::max(f->bounds[2], p.x);
        f->bounds[1] = std::min(f->bounds[1], p.y), f->bounds[3] = std::max(f->bounds[3], p.y);
    }
    return f;
}

// Both sides run on this thread alone, so its CPU time is what each costs; on a shared machine
// it leaves out the time the thread waited for a core.
double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

template <class F>
double seconds(F&& run) {
    const double t0 = thread_seconds();
    run();
    return thread_seconds() - t0;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Compare(benchmark::State& state, const std::vector<std::pair<double, double>>& pts) {
    Fixture& f = fixture();
    frisket* path = Path(pts);
    selection_antialiased = true;
    auto ours = [&] {
        Rect written{};
        render_frisket(f.doc, path, false, &written);
        benchmark::DoNotOptimize(written);
    };
    auto cairo = [&] {
        cairo_t* cr = cairo_create(f.a8);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_FAST);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_move_to(cr, pts[0].first, pts[0].second);
        for (size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].first, pts[i].second);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_destroy(cr);
        cairo_surface_flush(f.a8);
    };
    for (auto _ : state) {
        seconds(ours);
        seconds(cairo);
        std::vector<double> a, b;
        for (int block = 0; block < kBlocks; ++block) {
            a.push_back(1.0 / seconds(ours));
            b.push_back(1.0 / seconds(cairo));
        }
        state.counters["ours_paths_per_s"] = Median(a);
        state.counters["cairo_paths_per_s"] = Median(b);
        state.counters["ratio_ours_over_cairo"] = Median(a) / Median(b);
    }
    delete path;
}

void BM_Star1000BesideCairo(benchmark::State& state) { Compare(state, Star()); }
void BM_Freehand10000BesideCairo(benchmark::State& state) { Compare(state, Freehand()); }

}  // namespace

BENCHMARK(BM_Star1000BesideCairo)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Freehand10000BesideCairo)->Iterations(1)->Unit(benchmark::kMillisecond);
