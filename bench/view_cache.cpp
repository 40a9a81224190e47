// The document view's display cache against its natural peers, in the same run.
//
// (a) A full redraw: the cache of a 1920 x 1080 edit area over a 4096 x 4096 two-layer document
//     (opaque noise under a layer of noise with random transparency over its middle half) is
//     invalidated and brought up to date through the span iterator, at 100 % (on one thread and
//     on every core this process may run on) and at 50 %, against pixman compositing the same two
//     pictures (premultiplied a8r8g8b8, OVER; at 100 % a plain offset, else the same scale with
//     its bilinear filter) into a 1920 x 1080 buffer on as many threads as ours, each drawing a
//     band of rows. The two pictures are compared first, so that the ratio is never taken of
//     different work. Threaded rows carry the wait policy and the load in their label.
// (b) Scrolling the cache by 5 rows in place against memmove of the same bytes.
// Each side is warmed, then timed in blocks of its own, alternating; counters are medians in
// megapixels (of the view) per second and the ratio ours / peer.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "document/composite_host.h"
#include "document/items.h"
#include "document/picture_factory.h"
#include "raster/rip.h"
#include "raster/tile_manager.h"
#include "view/display_cache.h"
#include "view/doc_window.h"
#include "view/edit_area.h"
#include "peer_timing.h"

#ifdef TESSARY_HAVE_PIXMAN
#include <pixman.h>
constexpr bool kHavePixman = true;
#else
constexpr bool kHavePixman = false;
#endif

namespace {

using namespace Vimbo::Tessary::Document;
using namespace Vimbo::Neutral;
using Vimbo::Neutral::DisplayCache::QNDisplayCache;
using URect = Vimbo::Tessary::Utility::Rect;

constexpr int kRounds = 15;
constexpr int kSide = 4096;
constexpr int kViewW = 1920, kViewH = 1080;
constexpr int kScrollRows = 5;
// Mean channel difference between the two sides' pictures above which they draw different things
// (rounding differs by a unit or two; the filters below 100 % by more).
constexpr double kMostDifference = 8.0;

long long plenty_of_memory() { return 32768; }

using bench::next;
using bench::premultiplied;

// The document, its layer over the middle half, and premultiplied copies of both for pixman.
struct Document {
    canvas* doc = nullptr;
    std::vector<uint32_t> base, top;
    static constexpr int kLayerSide = kSide / 2, kOffset = kSide / 4;

    Document() {
        SetInstalledMemoryQuery(plenty_of_memory);
        RIP_instance()->init();
        RIP_instance()->SetPhysicalMemoryUsage(75);
        doc = make_picture(kSide, kSide, "", 0x00FFFFFF, false, false);
        layer* l = make_picture_scrap(kLayerSide, kLayerSide, 0xFF000000u, false);
        l->bounds = Rect{kOffset, kOffset, kOffset + kLayerSide, kOffset + kLayerSide};
        l->origin_h = l->origin_v = kOffset;
        l->item_protect = 1;
        insqueue(doc->children.prev, l);
        base.assign(size_t{kSide} * kSide, 0);
        top.assign(size_t{kSide} * kSide, 0);
        std::vector<uint32_t> row(kSide);
        uint32_t s = 7;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) row[x] = next(s) & 0x00FFFFFFu;
            doc->pd->pb_put(static_cast<short>(y), 0, kSide, row.data());
            for (int x = 0; x < kSide; ++x) base[size_t(y) * kSide + x] = premultiplied(row[x]);
        }
        for (int y = 0; y < kLayerSide; ++y) {
            for (int x = 0; x < kLayerSide; ++x) row[x] = next(s);
            l->pd->pb_put(static_cast<short>(y), 0, kLayerSide, row.data());
            for (int x = 0; x < kLayerSide; ++x)
                top[size_t(y + kOffset) * kSide + x + kOffset] = premultiplied(row[x]);
        }
    }
};

Document& document() {
    static Document d;
    return d;
}

// A 1920 x 1080 edit area over the document at a zoom, with its cache.
struct Shown {
    std::unique_ptr<DocWindow> window;
    EditArea* area;
    QNDrawingSurface_Cairo surface{kViewW, kViewH};
    QNDrawingContext_Cairo ctx{&surface};
    QNDisplayCache cache;

    explicit Shown(int32_t zoom) : window(std::make_unique<DocWindow>(URect{0, 0, kViewW, kViewH})) {
        area = new EditArea(URect{0, 0, kViewW, kViewH}, *document().doc, window.get());
        window->addChild(area);
        window->SetEditArea(area);
        *area->view_scale = zoom;
        area->set_view_transform_canvas();
        cache.SetOwner(area);
    }
};

// The mean difference of the colour channels of the cache image and a buffer of the view's size.
double mean_difference(QNImage& image, const std::vector<uint32_t>& other) {
    QNImageData32 data;
    int token = 0;
    if (!image.Lock(&data, false, &token)) return 255.0;
    double sum = 0;
    for (int y = 0; y < kViewH; ++y)
        for (int x = 0; x < kViewW; ++x) {
            const uint32_t a = data.row(y)[x], b = other[size_t(y) * kViewW + x];
            for (int shift = 0; shift < 24; shift += 8)
                sum += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
        }
    image.Unlock(&data, &token);
    return sum / (3.0 * kViewW * kViewH);
}

template <class Ours, class Theirs>
void alternate(benchmark::State& state, double megapixels, Ours&& ours, Theirs&& theirs, bool havePeer) {
    for (auto _ : state) {
        std::vector<double> a, b;
        bench::alternate(kRounds, megapixels, ours, theirs, a, b);
        state.counters["ours_MP/s"] = bench::median(a);
        if (havePeer) {
            state.counters["peer_MP/s"] = bench::median(b);
            state.counters["ratio"] = bench::median(a) / bench::median(b);
        }
    }
}

// ---- (a) full redraw ----

void BM_FullRedrawVsPixman(benchmark::State& state) {
    const int32_t zoom = static_cast<int32_t>(state.range(0));
    // Threads of the 100 % row path: 1, or 0 for every core of this process's affinity; pixman
    // gets as many, each on a band of rows.
    const int threads = state.range(1) == 0 ? bench::affinity_cores() : static_cast<int>(state.range(1));
    view_direct_threads = threads;
    Shown shown(zoom);
    auto ours = [&] {
        shown.cache.InvalidateAll();
        shown.cache.UpdateCache(shown.ctx);
        benchmark::DoNotOptimize(shown.cache.image);
    };
    std::vector<uint32_t> target(size_t{kViewW} * kViewH);
    auto theirs = [&] {
#ifdef TESSARY_HAVE_PIXMAN
        // Destination pixel p reads the source at corner + p / zoom: the window's top-left in
        // picture pixels (as the view transform places it). At 100 % pixman gets its fastest
        // form, the corner as the source offset and no transform; else the scale, then the corner.
        Point corner{0, 0}, picturePoint;
        shown.area->window_point_to_picture_point(&corner, &picturePoint);
        const bool identity = zoom == 0x10000;
        pixman_transform_t t;
        pixman_transform_init_scale(&t, pixman_double_to_fixed(65536.0 / zoom), pixman_double_to_fixed(65536.0 / zoom));
        t.matrix[0][2] = pixman_int_to_fixed(picturePoint.h);
        t.matrix[1][2] = pixman_int_to_fixed(picturePoint.v);
        const int sx = identity ? picturePoint.h : 0, sy = identity ? picturePoint.v : 0;
        Document& doc = document();
#pragma omp parallel for schedule(static, 1) num_threads(threads)
        for (int band = 0; band < threads; ++band) {
            const int y0 = kViewH * band / threads, y1 = kViewH * (band + 1) / threads;
            pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kViewW, y1 - y0,
                                                         target.data() + size_t{kViewW} * y0, kViewW * 4);
            for (std::vector<uint32_t>* plane : {&doc.base, &doc.top}) {
                pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, plane->data(), kSide * 4);
                if (!identity) {
                    pixman_image_set_transform(s, &t);
                    pixman_image_set_filter(s, PIXMAN_FILTER_BILINEAR, nullptr, 0);
                }
                pixman_image_composite32(plane == &doc.base ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, s, nullptr, d, sx,
                                         sy + y0, 0, 0, 0, 0, kViewW, y1 - y0);
                pixman_image_unref(s);
            }
            pixman_image_unref(d);
        }
        benchmark::DoNotOptimize(target.data());
#endif
    };
    if (kHavePixman) {
        // Both sides must draw the same picture (up to rounding and, below 100 %, the filters),
        // or the ratio compares different work.
        ours();
        theirs();
        const double difference = mean_difference(*shown.cache.image, target);
        state.counters["mean_channel_difference"] = difference;
        if (difference > kMostDifference) {
            state.SkipWithError("pixman does not draw the picture the view shows");
            return;
        }
    }
    alternate(state, double(kViewW) * kViewH / 1e6, ours, theirs, kHavePixman);
    state.counters["threads"] = threads;
    state.SetLabel(bench::run_conditions());
}
BENCHMARK(BM_FullRedrawVsPixman)
    ->ArgNames({"zoom", "threads"})
    ->Args({0x10000, 1})
    ->Args({0x10000, 0})
    ->Args({0x8000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// ---- (b) scrolling ----

void BM_ScrollVsMemmove(benchmark::State& state) {
    Shown shown(0x10000);
    shown.cache.UpdateCache(shown.ctx);
    auto ours = [&] {
        shown.cache.Scroll(0, kScrollRows);
        shown.cache.CleanAll();
        benchmark::DoNotOptimize(shown.cache.image);
    };
    std::vector<uint32_t> bytes(size_t{kViewW} * kViewH);
    auto theirs = [&] {
        std::memmove(bytes.data(), bytes.data() + size_t{kViewW} * kScrollRows,
                     size_t{kViewW} * (kViewH - kScrollRows) * sizeof(uint32_t));
        benchmark::DoNotOptimize(bytes.data());
    };
    alternate(state, double(kViewW) * kViewH / 1e6, ours, theirs, true);
}
BENCHMARK(BM_ScrollVsMemmove)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
