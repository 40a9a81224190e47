#include "platform/image_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

namespace Vimbo::Tessary::Utility::ImageFilters {

namespace {

// Extents past this side are refused (they could not be rendered into an image anyway).
constexpr int64_t kMaxExtentSide = 32767;
constexpr float kLuminance[3] = {0.2126f, 0.7152f, 0.0722f};

// The image being filtered: premultiplied red, green, blue, alpha per pixel over the extent whose
// top-left pixel is (x0, y0).
struct Work {
    int x0 = 0, y0 = 0, w = 0, h = 0;
    std::vector<float> px;
};

bool isFinite(float v) { return std::isfinite(v); }

// Buffers of finished steps kept for the next ones on this thread: a glow is drawn for every
// icon the pointer passes, and fresh blocks of its size came from the system each time (page
// faults and zeroing were most of its cost). Only buffers up to kMostKeptFloats are kept.
constexpr size_t kMostKeptFloats = size_t{4} << 20;
constexpr size_t kMostKeptBuffers = 4;

std::vector<std::vector<float>>& spareBuffers() {
    thread_local std::vector<std::vector<float>> spares;
    return spares;
}

// Keeps v's buffer; when as many are kept as may be, it takes the place of the smallest (so
// that icons growing in size do not leave only buffers too small to reuse).
void recycle(std::vector<float>& v) {
    auto& spares = spareBuffers();
    if (v.capacity() == 0 || v.capacity() > kMostKeptFloats) return;
    if (spares.size() < kMostKeptBuffers) {
        spares.push_back(std::move(v));
    } else {
        auto smallest = std::min_element(spares.begin(), spares.end(),
                                         [](const auto& a, const auto& b) { return a.capacity() < b.capacity(); });
        if (smallest->capacity() >= v.capacity()) return;
        *smallest = std::move(v);
    }
    v = {};
}

// `v` holding n zeros, in a kept buffer where one is large enough.
void zeroed(std::vector<float>& v, size_t n) {
    auto& spares = spareBuffers();
    for (size_t i = 0; i < spares.size(); ++i)
        if (spares[i].capacity() >= n) {
            recycle(v);
            v = std::move(spares[i]);
            spares.erase(spares.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    v.assign(n, 0.0f);
}

// Replaces work by out, keeping work's buffer for later steps.
void replace(Work& work, Work& out) {
    recycle(work.px);
    work = std::move(out);
}

bool allocate(Work& work, int w, int h) {
    if (w <= 0 || h <= 0 || w > kMaxExtentSide || h > kMaxExtentSide) return false;
    try {
        zeroed(work.px, static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    } catch (const std::bad_alloc&) {
        return false;
    }
    work.w = w;
    work.h = h;
    return true;
}

// Applies `change` to the straight colour of every pixel with some alpha; the alpha it leaves in
// s[3] is kept.
template <typename Change>
void straight(Work& work, Change&& change) {
    for (size_t i = 0; i < work.px.size(); i += 4) {
        float* p = &work.px[i];
        float s[4] = {0, 0, 0, p[3]};
        if (p[3] > 0)
            for (int c = 0; c < 3; ++c) s[c] = std::clamp(p[c] / p[3], 0.0f, 1.0f);
        change(s);
        const float a = std::clamp(s[3], 0.0f, 1.0f);
        for (int c = 0; c < 3; ++c) p[c] = std::clamp(s[c], 0.0f, 1.0f) * a;
        p[3] = a;
    }
}

bool apply(const ColorMatrix& f, Work& work) {
    for (int r = 0; r < 4; ++r) {
        if (!isFinite(f.bias[r])) return false;
        for (int c = 0; c < 4; ++c)
            if (!isFinite(f.matrix[r][c])) return false;
    }
    straight(work, [&f](float* s) {
        float out[4];
        for (int r = 0; r < 4; ++r)
            out[r] = f.matrix[r][0] * s[0] + f.matrix[r][1] * s[1] + f.matrix[r][2] * s[2] + f.matrix[r][3] * s[3] + f.bias[r];
        std::copy(out, out + 4, s);
    });
    return true;
}

bool apply(const Monochrome& f, Work& work) {
    const float colour[3] = {f.colour.red, f.colour.green, f.colour.blue};
    if (!isFinite(colour[0]) || !isFinite(colour[1]) || !isFinite(colour[2])) return false;
    // Linear in premultiplied colour: colour x luminance x alpha.
    for (size_t i = 0; i < work.px.size(); i += 4) {
        float* p = &work.px[i];
        const float l = kLuminance[0] * p[0] + kLuminance[1] * p[1] + kLuminance[2] * p[2];
        for (int c = 0; c < 3; ++c) p[c] = std::clamp(colour[c] * l, 0.0f, p[3]);
    }
    return true;
}

// One axis of a resampling: for each output pixel, the two input pixels and their weights
// (weight 0, index kept in range, for a pixel outside the input).
struct Taps {
    std::vector<int> index0, index1;
    std::vector<float> weight0, weight1;
};

// The output extent [first, first + count) of an input extent moved by p -> scale x p + shift.
bool movedExtent(int first, int count, float scale, float shift, int& outFirst, int& outCount) {
    const double a = double(scale) * first + shift, b = double(scale) * (int64_t(first) + count) + shift;
    const double lo = std::floor(std::min(a, b)), hi = std::ceil(std::max(a, b));
    if (!(hi - lo <= kMaxExtentSide) || lo < -kMaxExtentSide || hi > kMaxExtentSide) return false;
    outFirst = static_cast<int>(lo);
    outCount = std::max(1, static_cast<int>(hi - lo));
    return true;
}

Taps taps(int inFirst, int inCount, int outFirst, int outCount, float scale, float shift) {
    Taps t;
    const size_t n = static_cast<size_t>(outCount);
    t.index0.resize(n), t.index1.resize(n), t.weight0.resize(n), t.weight1.resize(n);
    for (size_t i = 0; i < n; ++i) {
        // The output pixel's centre, back in input pixel units (centres at whole numbers).
        const double u = ((outFirst + static_cast<double>(i) + 0.5) - shift) / scale - inFirst - 0.5;
        const double f0 = std::floor(u);
        const int i0 = static_cast<int>(f0), i1 = i0 + 1;
        const float f = static_cast<float>(u - f0);
        t.index0[i] = std::clamp(i0, 0, inCount - 1);
        t.index1[i] = std::clamp(i1, 0, inCount - 1);
        t.weight0[i] = (i0 >= 0 && i0 < inCount) ? 1 - f : 0;
        t.weight1[i] = (i1 >= 0 && i1 < inCount) ? f : 0;
    }
    return t;
}

bool apply(const AffineTransform& f, Work& work) {
    if (!isFinite(f.scaleX) || !isFinite(f.scaleY) || !isFinite(f.translateX) || !isFinite(f.translateY) || f.scaleX == 0 ||
        f.scaleY == 0)
        return false;
    Work out;
    if (!movedExtent(work.x0, work.w, f.scaleX, f.translateX, out.x0, out.w) ||
        !movedExtent(work.y0, work.h, f.scaleY, f.translateY, out.y0, out.h) || !allocate(out, out.w, out.h))
        return false;
    const Taps tx = taps(work.x0, work.w, out.x0, out.w, f.scaleX, f.translateX);
    const Taps ty = taps(work.y0, work.h, out.y0, out.h, f.scaleY, f.translateY);
    for (int y = 0; y < out.h; ++y) {
        const float wy0 = ty.weight0[size_t(y)], wy1 = ty.weight1[size_t(y)];
        if (wy0 == 0 && wy1 == 0) continue;
        const float* row0 = &work.px[static_cast<size_t>(ty.index0[size_t(y)]) * work.w * 4];
        const float* row1 = &work.px[static_cast<size_t>(ty.index1[size_t(y)]) * work.w * 4];
        float* o = &out.px[static_cast<size_t>(y) * out.w * 4];
        for (int x = 0; x < out.w; ++x) {
            const int c0 = tx.index0[size_t(x)], c1 = tx.index1[size_t(x)];
            const float wx0 = tx.weight0[size_t(x)], wx1 = tx.weight1[size_t(x)];
            for (int c = 0; c < 4; ++c)
                o[4 * x + c] = wy0 * (wx0 * row0[4 * c0 + c] + wx1 * row0[4 * c1 + c]) +
                               wy1 * (wx0 * row1[4 * c0 + c] + wx1 * row1[4 * c1 + c]);
        }
    }
    replace(work, out);
    return true;
}

bool apply(const GammaAdjust& f, Work& work) {
    if (!isFinite(f.power)) return false;
    // The glows' square root, without the general power's cost per channel.
    if (f.power == 0.5f) {
        straight(work, [](float* s) {
            for (int c = 0; c < 3; ++c) s[c] = std::sqrt(s[c]);
        });
        return true;
    }
    straight(work, [&f](float* s) {
        for (int c = 0; c < 3; ++c) s[c] = std::pow(s[c], f.power);
    });
    return true;
}

// out[i] += w * in[i]: the blur's inner loop, with a twin for processors with AVX2 (no fused
// multiply-add, so both give the same sums).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
void addScaled(float* __restrict out, const float* __restrict in, float w, size_t n) {
    for (size_t i = 0; i < n; ++i) out[i] += w * in[i];
}

int blurMargin(float radius) { return static_cast<int>(std::ceil(3.0 * radius)); }

// Separable: along rows into a buffer that has grown by the margin on both sides, then down the
// columns. Zero-padded rows keep the inner loops free of edge tests.
bool apply(const GaussianBlur& f, Work& work) {
    if (!isFinite(f.radius) || f.radius < 0 || f.radius > kMaxExtentSide) return false;
    const int k = blurMargin(f.radius);
    if (k == 0) return true;
    std::vector<float> kernel(static_cast<size_t>(2 * k + 1));
    float sum = 0;
    for (int i = -k; i <= k; ++i) sum += kernel[size_t(i + k)] = std::exp(-0.5f * i * i / (f.radius * f.radius));
    for (float& v : kernel) v /= sum;
    Work out;
    out.x0 = work.x0 - k;
    out.y0 = work.y0 - k;
    if (!allocate(out, work.w + 2 * k, work.h + 2 * k)) return false;
    const size_t across = static_cast<size_t>(out.w) * 4;
    std::vector<float> rows, padded(static_cast<size_t>(work.w + 4 * k) * 4, 0.0f);
    zeroed(rows, across * work.h);
    for (int y = 0; y < work.h; ++y) {
        std::copy_n(&work.px[static_cast<size_t>(y) * work.w * 4], static_cast<size_t>(work.w) * 4, &padded[size_t(2 * k) * 4]);
        float* o = &rows[static_cast<size_t>(y) * across];
        for (int j = 0; j <= 2 * k; ++j) addScaled(o, &padded[size_t(j) * 4], kernel[size_t(j)], across);
    }
    for (int y = 0; y < out.h; ++y) {
        float* o = &out.px[static_cast<size_t>(y) * across];
        // Output row y gathers input rows y - 2k .. y.
        for (int j = 0; j <= 2 * k; ++j) {
            const int r = y - 2 * k + j;
            if (r < 0 || r >= work.h) continue;
            addScaled(o, &rows[static_cast<size_t>(r) * across], kernel[size_t(j)], across);
        }
    }
    recycle(rows);
    replace(work, out);
    return true;
}

CGImage* render(const Work& work) {
    CGImage* image = CGImageCreateRGBA(work.w, work.h);
    if (!image) return nullptr;
    uint8_t* out = image->rgba.data();
    for (size_t i = 0; i < work.px.size(); i += 4, out += 4) {
        const float* p = &work.px[i];
        const float a = std::clamp(p[3], 0.0f, 1.0f);
        out[3] = static_cast<uint8_t>(std::lround(a * 255));
        if (out[3] == 0) continue;
        for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(std::lround(std::clamp(p[c] / a, 0.0f, 1.0f) * 255));
    }
    return image;
}

}  // namespace

Placed Run(const CGImage* image, const std::vector<Filter>& filters) {
    if (!image || image->width <= 0 || image->height <= 0 ||
        image->rgba.size() != static_cast<size_t>(image->width) * static_cast<size_t>(image->height) * 4)
        return {};
    Work work;
    if (!allocate(work, image->width, image->height)) return {};
    for (size_t i = 0; i < work.px.size(); i += 4) {
        const float a = image->rgba[i + 3] / 255.0f;
        for (int c = 0; c < 3; ++c) work.px[i + c] = image->rgba[i + c] / 255.0f * a;
        work.px[i + 3] = a;
    }
    for (const Filter& f : filters)
        if (!std::visit([&work](const auto& filter) { return apply(filter, work); }, f)) return {};
    const Placed placed{render(work), work.x0, work.y0};
    recycle(work.px);
    return placed;
}

}  // namespace Vimbo::Tessary::Utility::ImageFilters

namespace Filters = Vimbo::Tessary::Utility::ImageFilters;

CGImage* applyFilters(const CGImage* image, const std::vector<Filters::Filter>& filters) {
    return Filters::Run(image, filters).image;
}

CGImage* CreateDisabledEffect(const CGImage* image, float alpha) {
    Filters::ColorMatrix m;
    m.matrix[3][3] = alpha;
    return applyFilters(image, {m});
}

CGImage* colorizeImage(float red, float green, float blue, const CGImage* image) {
    Filters::ColorMatrix m;
    m.bias[0] = red, m.bias[1] = green, m.bias[2] = blue;
    return applyFilters(image, {m});
}

namespace {

std::vector<Filters::Filter> glowFilters(const CIColor& colour, float scale, float radius) {
    Filters::AffineTransform move;
    move.scaleX = move.scaleY = scale;
    move.translateX = move.translateY = scale * radius;  // p -> scale x (p + radius)
    return {Filters::Monochrome{colour}, move, Filters::GammaAdjust{0.5f}, Filters::GaussianBlur{radius}};
}

}  // namespace

CGImage* glowImage(const CGImage* image, const CIColor& colour, float scale, float radius) {
    if (!(radius >= 0)) return nullptr;  // a negative or missing radius has no blur to make
    return applyFilters(image, glowFilters(colour, scale, radius));
}

int glowImageOrigin(float scale, float radius) {
    CGImage* probe = CGImageCreateRGBA(1, 1);
    const Filters::Placed placed = Filters::Run(probe, glowFilters(kHoverGlowColour, scale, radius));
    CGImageRelease(probe);
    CGImageRelease(placed.image);
    return placed.originX;
}

CGImage* CreateHoverGlowEffect(const CGImage* image) {
    return glowImage(image, kHoverGlowColour, kHoverGlowScale, kHoverGlowRadius);
}

CGImage* CreateSelectedGlowEffect(const CGImage* image) {
    return glowImage(image, kSelectedGlowColour, kSelectedGlowScale, kSelectedGlowRadius);
}
