// Writing and reading a 4096 x 4096 document in the native file (Huffman, run-length or raw scan
// lines) beside libpng at compression level 1 on the same pixels, in the same run. Content: smooth
// gradients with a grain of plus or minus 2 in every channel, opaque. Each side is warmed up, then
// timed in blocks of its own, alternating; the medians give MB/s of raw pixels (64 MiB) and the
// ratios. Both file sizes are reported.
#include <benchmark/benchmark.h>
#include <png.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/queue.h"
#include "core/rect.h"
#include "document/items.h"
#include "document/picture_factory.h"
#include "formats/native_document.h"
#include "raster/rip.h"
#include "raster/tile_manager.h"

namespace {

constexpr int kSide = 4096;
constexpr double kRawMB = double(kSide) * kSide * 4 / 1e6;

long long plenty_of_memory() { return 16384; }

uint32_t Pixel(int x, int y) {
    uint32_t s = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u);
    s = s * 1664525u + 1013904223u;
    auto c = [&](int v, int shift) { return uint32_t(std::clamp(v + int((s >> shift) % 5) - 2, 0, 255)); };
    return c(x / 16 % 256, 8) << 16 | c(y / 16 % 256, 16) << 8 | c((x + y) / 32 % 256, 24);
}

struct Fixture {
    canvas* doc = nullptr;
    std::vector<uint8_t> rgba;
    Fixture() {
        SetInstalledMemoryQuery(plenty_of_memory);
        RIP_instance()->init();
        RIP_instance()->SetPhysicalMemoryUsage(75);
        const std::string resources = TESSARY_RESOURCE_DIR;
        setenv("TESSARY_RESOURCE_DIR", resources.c_str(), 1);
        doc = make_picture(kSide, kSide, "", 0, false, false);
        rgba.resize(size_t(kSide) * kSide * 4);
        std::vector<uint32_t> row(kSide);
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                row[size_t(x)] = Pixel(x, y);
                uint8_t* p = &rgba[(size_t(y) * kSide + size_t(x)) * 4];
                p[0] = uint8_t(row[size_t(x)] >> 16), p[1] = uint8_t(row[size_t(x)] >> 8), p[2] = uint8_t(row[size_t(x)]);
                p[3] = 255;
            }
            doc->pd->pb_put(static_cast<short>(y), 0, kSide, row.data());
        }
    }
};

void PngWrite(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

struct PngReader {
    const std::vector<uint8_t>* in;
    size_t at;
};
void PngRead(png_structp png, png_bytep data, png_size_t n) {
    auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
    std::memcpy(data, r->in->data() + r->at, n);
    r->at += n;
}

std::vector<uint8_t> EncodePng(const std::vector<uint8_t>& rgba, int width = kSide, int height = kSide) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, PngWrite, nullptr);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(&rgba[size_t(y) * size_t(width) * 4]));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

void DecodePng(const std::vector<uint8_t>& file, std::vector<uint8_t>& rgba, int width = kSide, int height = kSide) {
    PngReader reader{&file, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_read_fn(png, &reader, PngRead);
    png_read_info(png, info);
    for (int y = 0; y < height; ++y) png_read_row(png, &rgba[size_t(y) * size_t(width) * 4], nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
}

template <class F>
double Seconds(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_NativeFileAgainstPng(benchmark::State& state) {
    static Fixture fixture;
    CMemoryDataStream ours;
    std::vector<uint8_t> png, decoded(fixture.rgba.size());
    auto writeOurs = [&] {
        ours = CMemoryDataStream();
        write_RIFF(&ours, fixture.doc, false, false);
    };
    auto readOurs = [&] {
        CMemoryDataStream in(ours.bytes().data(), ours.bytes().size());
        canvas* back = open_RIFF(&in, "", OpenRiffOptions{});
        benchmark::DoNotOptimize(back);
        dispose_cruiser(back);
    };
    auto writePng = [&] { png = EncodePng(fixture.rgba); };
    auto readPng = [&] { DecodePng(png, decoded); };
    for (auto _ : state) {
        writeOurs(), writePng(), readOurs(), readPng();  // warm-up
        std::vector<double> ow, pw, orr, pr;
        for (int block = 0; block < 5; ++block) {
            ow.push_back(Seconds(writeOurs));
            pw.push_back(Seconds(writePng));
            orr.push_back(Seconds(readOurs));
            pr.push_back(Seconds(readPng));
        }
        const double ourWrite = kRawMB / Median(ow), pngWrite = kRawMB / Median(pw);
        const double ourRead = kRawMB / Median(orr), pngRead = kRawMB / Median(pr);
        state.counters["native_write_MBps"] = ourWrite;
        state.counters["png1_write_MBps"] = pngWrite;
        state.counters["write_ratio"] = ourWrite / pngWrite;
        state.counters["native_read_MBps"] = ourRead;
        state.counters["png1_read_MBps"] = pngRead;
        state.counters["read_ratio"] = ourRead / pngRead;
        state.counters["native_bytes"] = double(ours.bytes().size());
        state.counters["png1_bytes"] = double(png.size());
    }
}
BENCHMARK(BM_NativeFileAgainstPng)->Iterations(1)->Unit(benchmark::kSecond);

// Opening a 4000 x 3000 document of four full-size pictures (the background and three layers, each
// its own grain) against decoding the same four images from PNG files at level 1. Alternating
// blocks, medians; the ratio is PNG time over ours (above 1: we open faster).
constexpr int kOpenWidth = 4000, kOpenHeight = 3000, kOpenPictures = 4;

struct FourPictures {
    canvas* doc = nullptr;
    std::vector<std::vector<uint8_t>> rgba;
    FourPictures() {
        SetInstalledMemoryQuery(plenty_of_memory);
        RIP_instance()->init();
        RIP_instance()->SetPhysicalMemoryUsage(75);
        const std::string resources = TESSARY_RESOURCE_DIR;
        setenv("TESSARY_RESOURCE_DIR", resources.c_str(), 1);
        doc = make_picture(kOpenWidth, kOpenHeight, "", 0, false, false);
        rgba.resize(kOpenPictures);
        std::vector<uint32_t> row(kOpenWidth);
        for (int k = 0; k < kOpenPictures; ++k) {
            picture* target = doc;
            if (k > 0) {
                const Rect all{0, 0, kOpenHeight, kOpenWidth};
                layer* l = make_floating_picture(doc, all, 0xFF000000u, true, 0, 0, false);
                l->bounds = all;
                l->name = "layer " + std::to_string(k);
                insqueue(doc->children.prev, l);
                target = l;
            }
            rgba[size_t(k)].resize(size_t(kOpenWidth) * kOpenHeight * 4);
            for (int y = 0; y < kOpenHeight; ++y) {
                for (int x = 0; x < kOpenWidth; ++x) {
                    // Each picture its own pattern: shifted and mirrored gradients under the grain.
                    const uint32_t v = Pixel((x + 331 * k) ^ (k * 7), y + 517 * k);
                    row[size_t(x)] = v;
                    uint8_t* p = &rgba[size_t(k)][(size_t(y) * kOpenWidth + size_t(x)) * 4];
                    p[0] = uint8_t(v >> 16), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v), p[3] = 255;
                }
                native_rows_put(target, y, row);
            }
        }
    }
    static void native_rows_put(picture* p, int y, std::vector<uint32_t>& row) {
        p->pd->pb_put(static_cast<short>(y), 0, static_cast<short>(row.size()), row.data());
    }
};

void BM_NativeOpenAgainstFourPng(benchmark::State& state) {
    static FourPictures fixture;
    CMemoryDataStream ours;
    write_RIFF(&ours, fixture.doc, false, false);
    std::vector<std::vector<uint8_t>> pngs;
    for (const auto& image : fixture.rgba) pngs.push_back(EncodePng(image, kOpenWidth, kOpenHeight));
    std::vector<uint8_t> decoded(fixture.rgba[0].size());
    auto readOurs = [&] {
        CMemoryDataStream in(ours.bytes().data(), ours.bytes().size());
        canvas* back = open_RIFF(&in, "", OpenRiffOptions{});
        if (!back) state.SkipWithError("the native file did not open");
        benchmark::DoNotOptimize(back);
        dispose_cruiser(back);
    };
    auto readPngs = [&] {
        for (const auto& png : pngs) DecodePng(png, decoded, kOpenWidth, kOpenHeight);
        benchmark::DoNotOptimize(decoded.data());
    };
    for (auto _ : state) {
        readOurs(), readPngs();  // warm-up
        std::vector<double> o, p;
        for (int block = 0; block < 5; ++block) {
            o.push_back(Seconds(readOurs));
            p.push_back(Seconds(readPngs));
        }
        state.counters["native_open_s"] = Median(o);
        state.counters["four_png1_s"] = Median(p);
        state.counters["ratio_png_over_native"] = Median(p) / Median(o);
        state.counters["native_bytes"] = double(ours.bytes().size());
        double pngBytes = 0;
        for (const auto& png : pngs) pngBytes += double(png.size());
        state.counters["four_png1_bytes"] = pngBytes;
    }
}
BENCHMARK(BM_NativeOpenAgainstFourPng)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
