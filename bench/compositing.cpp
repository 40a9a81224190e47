// The two layer compositors against pixman in the same run.
//
// (a) Flattening: a 4096 x 4096 document (opaque noise) with four layers of noise with random
//     transparency in the normal method, read row by row with pb_get_composited, against pixman
//     OVER of the same four layers (premultiplied a8r8g8b8) onto the document's pixels. The
//     destination is restored outside the timed block (OVER's work does not depend on what it
//     covers), and both results are compared once before timing.
// (b) The view: canvas::Image of a 1920 x 1080 window over an 8192 x 8192 document with four such
//     layers, at 100 %, at 50 % and at 37 % rotated by 30 degrees, interpolating, against pixman
//     compositing the same pictures through the same affine transform with its bilinear filter.
//     Content covers the 6144 x 6144 middle of the document (all that the three views see); both
//     sides read only that. Run on one thread and with the window split into bands, one per
//     thread.
// Each side is warmed, then timed in blocks of its own, alternating; counters are medians in
// megapixels (of the output) per second and the ratio ours / pixman. The mean channel difference
// of the two outputs is reported: a flattening whose pictures differ is an error instead of a
// ratio; the views are only reported, as below 100 % the two filters differ (on noise by some
// tens of levels at 37 %; at 100 % they agree to a tenth of a level).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "document/canvas_transforms.h"
#include "document/combine_setup.h"
#include "document/flatten.h"
#include "document/items.h"
#include "document/picture_factory.h"
#include "raster/rip.h"
#include "raster/tile_manager.h"
#include "peer_timing.h"

#ifdef TESSARY_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int kRounds = 5;
constexpr int kLayers = 4;

long long plenty_of_memory() { return 32768; }

void init_engine() {
    static bool done = false;
    if (done) return;
    done = true;
    SetInstalledMemoryQuery(plenty_of_memory);
    RIP_instance()->init();
    RIP_instance()->SetPhysicalMemoryUsage(75);
}

uint32_t next(uint32_t& s) { return s = s * 1664525u + 1013904223u; }

// Our pixel (transparency in the top byte) as premultiplied a8r8g8b8.
uint32_t premultiplied(uint32_t p) {
    const uint32_t a = 255u - (p >> 24);
    uint32_t out = a << 24;
    for (int sh = 0; sh <= 16; sh += 8) out |= ((((p >> sh) & 255u) * a + 127u) / 255u) << sh;
    return out;
}

// A document of `side` pixels whose middle `filled` square holds noise, with four layers over it;
// `planes` keeps the premultiplied copies of that square for pixman (document first).
struct Stack {
    canvas* doc = nullptr;
    int side = 0, filled = 0, offset = 0;
    std::vector<std::vector<uint32_t>> planes;

    Stack(int side_, int filled_) : side(side_), filled(filled_), offset((side_ - filled_) / 2) {
        init_engine();
        doc = make_picture(static_cast<int16_t>(side), static_cast<int16_t>(side), "", 0x00FFFFFF, false, false);
        planes.assign(kLayers + 1, std::vector<uint32_t>(static_cast<size_t>(filled) * filled));
        std::vector<uint32_t> row(static_cast<size_t>(filled));
        uint32_t s = 99;
        for (int k = 0; k <= kLayers; ++k) {
            picture* p = doc;
            if (k > 0) {
                layer* l = make_picture_scrap(static_cast<int16_t>(filled), static_cast<int16_t>(filled), 0xFF000000u, false);
                l->bounds = Rect{static_cast<int16_t>(offset), static_cast<int16_t>(offset),
                                 static_cast<int16_t>(offset + filled), static_cast<int16_t>(offset + filled)};
                l->origin_h = l->origin_v = static_cast<int16_t>(offset);
                l->item_protect = 1;
                insqueue(doc->children.prev, l);
                p = l;
            }
            for (int y = 0; y < filled; ++y) {
                for (auto& v : row) v = k == 0 ? next(s) & 0x00FFFFFFu : next(s);
                const int py = k == 0 ? y + offset : y, px = k == 0 ? offset : 0;
                p->pd->pb_put(static_cast<short>(py), static_cast<short>(px), static_cast<short>(filled), row.data());
                for (int x = 0; x < filled; ++x) planes[k][static_cast<size_t>(y) * filled + x] = premultiplied(row[x]);
            }
        }
    }
};

// Mean absolute channel difference between our pixels (transparency in the top byte, as
// premultiplied a8r8g8b8 after conversion) and pixman's.
double mean_difference(const uint32_t* ours, const uint32_t* theirs, size_t count) {
    double sum = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t a = premultiplied(ours[i]), b = theirs[i];
        for (int sh = 0; sh < 32; sh += 8) sum += std::abs(int((a >> sh) & 255u) - int((b >> sh) & 255u));
    }
    return sum / (4.0 * static_cast<double>(count));
}

// Rounding of four OVERs in two different orders of arithmetic, and no more.
constexpr double kMostFlattenDifference = 1.5;

template <class F>
double seconds(F&& run) {
    const auto t0 = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Warms both sides, then alternates timed blocks; medians in megapixels per second.
template <class Ours, class Theirs>
void alternate(benchmark::State& state, double megapixels, Ours&& ours, Theirs&& theirs) {
    for (auto _ : state) {
        ours();
        theirs();
        std::vector<double> a, b;
        for (int round = 0; round < kRounds; ++round) {
            a.push_back(megapixels / seconds(ours));
            b.push_back(megapixels / seconds(theirs));
        }
        state.counters["ours_MP/s"] = median(a);
#ifdef TESSARY_HAVE_PIXMAN
        state.counters["pixman_MP/s"] = median(b);
        state.counters["ratio"] = median(a) / median(b);
#endif
    }
}

// ---- (a) flattening ----

void BM_FlattenRowsVsPixmanOver(benchmark::State& state) {
    constexpr int kSide = 4096;
    static Stack stack(kSide, kSide);
    std::vector<uint32_t> row(kSide);
    auto ours = [&] {
        for (int y = 0; y < kSide; ++y) pb_get_composited(stack.doc, y, 0, kSide, row.data());
        benchmark::DoNotOptimize(row.data());
    };
    std::vector<uint32_t> target = stack.planes[0];
    auto theirs = [&] {
#ifdef TESSARY_HAVE_PIXMAN
        pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, target.data(), kSide * 4);
        for (int k = 1; k <= kLayers; ++k) {
            pixman_image_t* s =
                pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, stack.planes[k].data(), kSide * 4);
            pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, kSide, kSide);
            pixman_image_unref(s);
        }
        pixman_image_unref(d);
        benchmark::DoNotOptimize(target.data());
#endif
    };
#ifdef TESSARY_HAVE_PIXMAN
    theirs();
    double difference = 0.0;
    for (int y = 0; y < kSide; ++y) {
        pb_get_composited(stack.doc, y, 0, kSide, row.data());
        difference += mean_difference(row.data(), target.data() + size_t(y) * kSide, kSide) / kSide;
    }
    state.counters["mean_channel_difference"] = difference;
    if (difference > kMostFlattenDifference) {
        state.SkipWithError("pixman does not flatten to the picture we flatten to");
        return;
    }
#endif
    // The peer's destination goes back to the document between its blocks, untimed.
    auto restore = [&] { target = stack.planes[0]; };
    for (auto _ : state) {
        ours();
        restore();
        theirs();
        std::vector<double> a, b;
        const double megapixels = double(kSide) * kSide / 1e6;
        for (int round = 0; round < kRounds; ++round) {
            a.push_back(megapixels / seconds(ours));
            restore();
            b.push_back(megapixels / seconds(theirs));
        }
        state.counters["ours_MP/s"] = median(a);
#ifdef TESSARY_HAVE_PIXMAN
        state.counters["pixman_MP/s"] = median(b);
        state.counters["ratio"] = median(a) / median(b);
#endif
    }
}
BENCHMARK(BM_FlattenRowsVsPixmanOver)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- (b) the view ----

constexpr int kWindowW = 1920, kWindowH = 1080;

struct ViewCase {
    int32_t zoom;
    double degrees;
};

CanvasTransforms view_of(const Stack& st, const ViewCase& v) {
    const double a = v.degrees * M_PI / 180.0;
    const int32_t m[4] = {static_cast<int32_t>(std::lround(std::cos(a) * 65536)),
                          static_cast<int32_t>(std::lround(-std::sin(a) * 65536)),
                          static_cast<int32_t>(std::lround(std::sin(a) * 65536)),
                          static_cast<int32_t>(std::lround(std::cos(a) * 65536))};
    CanvasTransforms ct;
    ct.Init(CFixedPoint2(st.side * 32768, st.side * 32768), CFixedPoint2(kWindowW * 32768, kWindowH * 32768), v.zoom,
            m);
    return ct;
}

// One band per thread (one band on one thread).
void draw_bands(canvas* doc, CanvasTransforms& ct, uint32_t* pixels, int threads) {
#pragma omp parallel for schedule(dynamic) num_threads(threads)
    for (int b = 0; b < threads; ++b) {
        Rect band{static_cast<int16_t>(kWindowH * b / threads), 0, static_cast<int16_t>(kWindowH * (b + 1) / threads),
                  kWindowW};
        doc->Image(pixels + static_cast<size_t>(band.top) * kWindowW, band, ct, false, doc, true);
    }
}

#ifdef TESSARY_HAVE_PIXMAN
// One band per thread, each band with its own images of the pictures.
void pixman_bands(const Stack& st, const CanvasTransforms& ct, std::vector<std::vector<pixman_image_t*>>& images,
                  uint32_t* pixels, int threads) {
    int a, b, c, d, dx, dy, sx, sy;
    ct.to_picture.Fetch(&a, &b, &c, &d, &dx, &dy, &sx, &sy);
#pragma omp parallel for schedule(dynamic) num_threads(threads)
    for (int band = 0; band < threads; ++band) {
        const int top = kWindowH * band / threads, bottom = kWindowH * (band + 1) / threads;
        pixman_image_t* dst =
            pixman_image_create_bits(PIXMAN_a8r8g8b8, kWindowW, bottom - top, pixels + size_t(top) * kWindowW, kWindowW * 4);
        std::vector<pixman_image_t*>& sources = images[band];
        for (size_t k = 0; k < sources.size(); ++k) {
            // Window (x, y) of this band to the filled square's pixels.
            CFixedPoint2 origin;
            Point wp{static_cast<int16_t>(top), 0};
            ct.window_point_to_picture_fixed(&wp, &origin);
            pixman_transform_t t;
            pixman_transform_init_identity(&t);
            t.matrix[0][0] = a;
            t.matrix[0][1] = c;
            t.matrix[1][0] = b;
            t.matrix[1][1] = d;
            t.matrix[0][2] = origin.x - st.offset * 65536;
            t.matrix[1][2] = origin.y - st.offset * 65536;
            pixman_image_set_transform(sources[k], &t);
            pixman_image_composite32(k == 0 ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, sources[k], nullptr, dst, 0, 0, 0, 0, 0, 0,
                                     kWindowW, bottom - top);
        }
        pixman_image_unref(dst);
    }
}
#endif

void view_benchmark(benchmark::State& state, ViewCase v) {
    static Stack stack(8192, 6144);
    const int threads = state.range(0) ? omp_get_max_threads() : 1;
    canvas* doc = stack.doc;
    doc->zoom = v.zoom;
    CanvasTransforms ct = view_of(stack, v);
    std::vector<uint32_t> ours_px(size_t(kWindowW) * kWindowH), theirs_px(ours_px.size());
    draw_bands(doc, ct, ours_px.data(), 1);  // sizes the scan buffers before any parallel call
    auto ours = [&] {
        draw_bands(doc, ct, ours_px.data(), threads);
        benchmark::DoNotOptimize(ours_px.data());
    };
#ifdef TESSARY_HAVE_PIXMAN
    // Pixman's images are per band: an image's transform is not shared between threads.
    std::vector<std::vector<pixman_image_t*>> sources(threads);
    for (auto& per : sources)
        for (int k = 0; k <= kLayers; ++k) {
            pixman_image_t* img = pixman_image_create_bits(PIXMAN_a8r8g8b8, stack.filled, stack.filled,
                                                           const_cast<uint32_t*>(stack.planes[k].data()), stack.filled * 4);
            pixman_image_set_filter(img, PIXMAN_FILTER_BILINEAR, nullptr, 0);
            per.push_back(img);
        }
    auto theirs = [&] {
        pixman_bands(stack, ct, sources, theirs_px.data(), threads);
        benchmark::DoNotOptimize(theirs_px.data());
    };
#else
    auto theirs = [] {};
#endif
#ifdef TESSARY_HAVE_PIXMAN
    ours();
    theirs();
    state.counters["mean_channel_difference"] = mean_difference(ours_px.data(), theirs_px.data(), ours_px.size());
#endif
    alternate(state, double(kWindowW) * kWindowH / 1e6, ours, theirs);
    state.counters["threads"] = threads;
    state.SetLabel(bench::run_conditions());
#ifdef TESSARY_HAVE_PIXMAN
    for (auto& per : sources)
        for (pixman_image_t* img : per) pixman_image_unref(img);
#endif
}

void BM_ViewAt100(benchmark::State& s) { view_benchmark(s, {0x10000, 0.0}); }
void BM_ViewAt50(benchmark::State& s) { view_benchmark(s, {0x8000, 0.0}); }
void BM_ViewAt37Rotated30(benchmark::State& s) { view_benchmark(s, {static_cast<int32_t>(0.37 * 65536), 30.0}); }

}  // namespace

BENCHMARK(BM_ViewAt100)->Arg(0)->Arg(1)->ArgNames({"all_threads"})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ViewAt50)->Arg(0)->Arg(1)->ArgNames({"all_threads"})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ViewAt37Rotated30)->Arg(0)->Arg(1)->ArgNames({"all_threads"})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
