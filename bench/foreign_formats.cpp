// Saving a 4,096 x 4,096 document of fixed content (smooth gradients with a grain of plus or minus
// 2) as PNG and as JPEG (quality 0.9) beside bare libpng and libjpeg encodes of the same pixels with
// the same settings, each written to a file and synced as ours is. Each side is warmed up, then
// timed in blocks of its own, alternating; the medians of both and their ratio (bare time / ours,
// aim at least 0.9) are reported. Also PSD save and open of a three-layer 2,048 x 2,048 document in
// megabytes of file per second.
#include <benchmark/benchmark.h>
#include <png.h>
#include <stdio.h>
#include <jpeglib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <vector>

#include "document/items.h"
#include "document/picture_factory.h"
#include "formats/foreign_contract.h"
#include "formats/jpeg_file.h"
#include "raster/rip.h"
#include "raster/tile_manager.h"

namespace {

constexpr int kSide = 4096;
constexpr int kPsdSide = 2048;
constexpr int kBlocks = 3;

long long plenty_of_memory() { return 16384; }

std::vector<uint32_t> content(int side) {
    std::vector<uint32_t> px(size_t(side) * size_t(side));
    uint32_t s = 99;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            s = s * 1664525u + 1013904223u;
            const int grain = int(s >> 29) % 5 - 2;
            auto c = [&](double v) { return uint32_t(std::clamp(int(v) + grain, 0, 255)); };
            px[size_t(y) * size_t(side) + size_t(x)] = 0xFF000000u | c(255.0 * x / side) << 16 |
                                                       c(127.5 + 127.0 * std::sin(y / 300.0)) << 8 |
                                                       c(255.0 * (x + y) / (2.0 * side));
        }
    return px;
}

struct Fixture {
    std::vector<uint32_t> pixels = content(kSide);
    canvas* doc = nullptr;
    std::string folder;
    Fixture() {
        SetInstalledMemoryQuery(plenty_of_memory);
        RIP_instance()->init();
        RIP_instance()->SetPhysicalMemoryUsage(75);
        char templ[] = "/tmp/tessary-bench-formats-XXXXXX";
        folder = mkdtemp(templ);
        doc = make_picture(kSide, kSide, folder + "/ours", 0x00FFFFFF, false, false);
        for (int y = 0; y < kSide; ++y) doc->pd->pb_put(short(y), 0, kSide, &pixels[size_t(y) * kSide]);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

using Clock = std::chrono::steady_clock;
template <class F>
double seconds(F f) {
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void sync_close(FILE* f) {
    fflush(f);
    fsync(fileno(f));
    fclose(f);
}

void bare_png(const std::vector<uint32_t>& px, const std::string& path) {
    FILE* f = fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) std::abort();
    png_init_io(png, f);
    png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(png, info, 2834, 2834, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    png_set_bgr(png);
    for (int y = 0; y < kSide; ++y) png_write_row(png, reinterpret_cast<png_const_bytep>(&px[size_t(y) * kSide]));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    sync_close(f);
}

void bare_jpeg(const std::vector<uint32_t>& px, const std::string& path) {
    FILE* f = fopen(path.c_str(), "wb");
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = c.image_height = kSide;
    c.input_components = 4;
    c.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    c.dct_method = JDCT_ISLOW;
    c.optimize_coding = TRUE;
    jpeg_start_compress(&c, TRUE);
    for (int y = 0; y < kSide; ++y) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<uint32_t*>(&px[size_t(y) * kSide]));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    sync_close(f);
}

// Warm both, then alternate blocks of one save each; medians and ratio.
template <class Ours, class Bare>
void race(benchmark::State& state, Ours ours, Bare bare) {
    ours();
    bare();
    std::vector<double> a, b;
    for (auto _ : state) {
        for (int i = 0; i < kBlocks; ++i) a.push_back(seconds(ours));
        for (int i = 0; i < kBlocks; ++i) b.push_back(seconds(bare));
    }
    const double mp = double(kSide) * kSide / 1e6;
    state.counters["ours_Mpx_s"] = mp / median(a);
    state.counters["bare_Mpx_s"] = mp / median(b);
    state.counters["ratio"] = median(b) / median(a);
}

void BM_PngSaveVsLibpng(benchmark::State& state) {
    Fixture& f = fixture();
    f.doc->setFileName("ours.png");
    f.doc->resolution = 72.0f;
    race(
        state, [&] { benchmark::DoNotOptimize(foreign_writer(kFileCodePNG)(f.doc, {})); },
        [&] { bare_png(f.pixels, f.folder + "/bare.png"); });
}
BENCHMARK(BM_PngSaveVsLibpng)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JpegSaveVsLibjpeg(benchmark::State& state) {
    Fixture& f = fixture();
    f.doc->setFileName("ours.jpg");
    set_JPEG_options(0.9f, 0.0f, false);
    race(
        state, [&] { benchmark::DoNotOptimize(foreign_writer(kFileCodeJPEG)(f.doc, {})); },
        [&] { bare_jpeg(f.pixels, f.folder + "/bare.jpg"); });
}
BENCHMARK(BM_JpegSaveVsLibjpeg)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PsdThreeLayers(benchmark::State& state) {
    Fixture& f = fixture();
    canvas* doc = make_picture(kPsdSide, kPsdSide, f.folder + "/three.psd", 0x00FFFFFF, false, false);
    initqueue(&doc->children);
    for (int i = 0; i < 3; ++i) {
        layer* l = make_picture_scrap(kPsdSide, kPsdSide, 0xFF000000u, false);
        l->name = "Layer " + std::to_string(i + 1);
        l->opacity = int16_t(uint16_t(65535));
        l->composite_method = 8;
        for (int y = 0; y < kPsdSide; ++y) l->pd->pb_put(short(y), 0, kPsdSide, &f.pixels[size_t(y + i * 100) * kSide]);
        insqueue(doc->children.prev, l);
    }
    std::vector<double> save, open;
    double bytes = 0;
    for (auto _ : state) {
        save.push_back(seconds([&] { benchmark::DoNotOptimize(foreign_writer(kFileCodePhotoShop)(doc, {})); }));
        std::ifstream in(f.folder + "/three.psd", std::ios::binary | std::ios::ate);
        bytes = double(in.tellg());
        in.seekg(0);
        open.push_back(seconds([&] {
            canvas* back = foreign_reader(kFileCodePhotoShop)(in, f.folder + "/three.psd", {});
            dispose_picture(back);
        }));
    }
    state.counters["file_MB"] = bytes / 1e6;
    state.counters["save_MB_s"] = bytes / 1e6 / median(save);
    state.counters["open_MB_s"] = bytes / 1e6 / median(open);
    dispose_picture(doc);
}
BENCHMARK(BM_PsdThreeLayers)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
