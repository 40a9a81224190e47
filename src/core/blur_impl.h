#pragma once
// Blur passes shared by the three views. The 32-bit and 8-bit defocus work on bytes (each
// byte of a pixel is its own channel); the motion passes and the 16-bit view go through
// channel traits.
#include "pixel_traits.h"
#include "view_common.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace tessary_detail {

// ---- Defocus on byte channels ----

// The row loops below get an AVX2 twin, chosen at start-up where the processor has it (the
// baseline build has no 32-bit vector multiply).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)
#define TESSARY_BLUR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TESSARY_BLUR_CLONES
#endif

// The kernel down a column of rows: out = (above + 2 mid + below) / 4 byte by byte.
TESSARY_BLUR_CLONES
inline void defocus_row_vertical(const uint8_t* above, const uint8_t* mid, const uint8_t* below, uint8_t* out,
                                 int n) {
    for (int j = 0; j < n; ++j)
        out[j] = uint8_t((unsigned(above[j]) + 2u * mid[j] + below[j]) >> 2);
}

// Vertical (1, 2, 1) / 4 pass from src into dst at spacing k; a missing tap takes missing[j % bpp].
inline void defocus_vertical_bytes(const TKVPixelBucket& src, const TKVPixelBucket& dst, int bpp, int k,
                                   const uint8_t* missingRow) {
    const int H = src.height, rowLen = src.width * bpp;
    const bool big = int64_t(H) * rowLen >= (1 << 18);
#pragma omp parallel for schedule(dynamic, 16) if (big)
    for (int y = 0; y < H; ++y) {
        const uint8_t* above = y - k >= 0 ? view_row<uint8_t>(src, y - k) : missingRow;
        const uint8_t* below = y + k < H ? view_row<uint8_t>(src, y + k) : missingRow;
        const uint8_t* mid = view_row<uint8_t>(src, y);
        defocus_row_vertical(above, mid, below, view_row<uint8_t>(dst, y), rowLen);
    }
}

// The kernel over the bytes j of [begin, end) of a row whose taps are all present.
TESSARY_BLUR_CLONES
inline void defocus_row_inner(const uint8_t* s, uint8_t* d, int begin, int end, int kb) {
    for (int j = begin; j < end; ++j)
        d[j] = uint8_t((unsigned(s[j - kb]) + 2u * s[j] + s[j + kb]) >> 2);
}

// The same blended with d's current value by fraction (0 to 65,536, so the products stay in 32
// bits and the loop vectorises; the shift floors).
TESSARY_BLUR_CLONES
inline void defocus_row_inner_blend(const uint8_t* s, uint8_t* d, int begin, int end, int kb, int fraction) {
    for (int j = begin; j < end; ++j) {
        const int full = int((unsigned(s[j - kb]) + 2u * s[j] + s[j + kb]) >> 2);
        const int p = d[j];
        d[j] = uint8_t(p + ((fraction * (full - p)) >> 16));
    }
}

// Horizontal pass from src back into dst; with fraction >= 0 the result is blended with
// dst's current value (the picture before the pass).
inline void defocus_horizontal_bytes(const TKVPixelBucket& src, const TKVPixelBucket& dst, int bpp, int k,
                                     const uint8_t* missing, int fraction) {
    const int H = src.height, W = src.width, rowLen = W * bpp;
    const int kb = k * bpp;
    const bool big = int64_t(H) * rowLen >= (1 << 18);
#pragma omp parallel for schedule(dynamic, 16) if (big)
    for (int y = 0; y < H; ++y) {
        const uint8_t* s = view_row<uint8_t>(src, y);
        uint8_t* d = view_row<uint8_t>(dst, y);
        auto edge = [&](int j) {
            const int x = j / bpp;
            const unsigned l = x - k >= 0 ? s[j - kb] : missing[j % bpp];
            const unsigned r = x + k < W ? s[j + kb] : missing[j % bpp];
            return int((l + 2u * s[j] + r) >> 2);
        };
        auto blend = [&](int j, int full) {
            const int p = d[j];
            d[j] = uint8_t(p + int((int64_t(fraction) * (full - p)) >> 16));
        };
        const int innerBegin = kb < rowLen ? kb : rowLen;
        const int innerEnd = rowLen - kb > innerBegin ? rowLen - kb : innerBegin;
        if (fraction < 0) {
            for (int j = 0; j < innerBegin; ++j)
                d[j] = uint8_t(edge(j));
            defocus_row_inner(s, d, innerBegin, innerEnd, kb);
            for (int j = innerEnd; j < rowLen; ++j)
                d[j] = uint8_t(edge(j));
        } else {
            for (int j = 0; j < innerBegin; ++j)
                blend(j, edge(j));
            if (fraction <= 65536) {
                defocus_row_inner_blend(s, d, innerBegin, innerEnd, kb, fraction);
            } else {
                for (int j = innerBegin; j < innerEnd; ++j)
                    blend(j, int((unsigned(s[j - kb]) + 2u * s[j] + s[j + kb]) >> 2));
            }
            for (int j = innerEnd; j < rowLen; ++j)
                blend(j, edge(j));
        }
    }
}

// One defocus pass over a byte view with a scratch view of the same size.
inline void defocus_pass_bytes(const TKVPixelBucket& view, const TKVPixelBucket& temp, int bpp, int k,
                               const uint8_t* missing, int fraction) {
    if (k <= 0 || !has_pixels(view) || !has_pixels(temp) || temp.width < view.width ||
        temp.height < view.height)
        return;
    std::vector<uint8_t> missingRow(size_t(view.width) * bpp);
    for (size_t j = 0; j < missingRow.size(); ++j)
        missingRow[j] = missing[j % bpp];
    TKVPixelBucket t = temp;
    t.width = view.width;
    t.height = view.height;
    if (!t.topDown) t.baseAddress = reinterpret_cast<char*>(view_row<uint8_t>(temp, view.height - 1));
    defocus_vertical_bytes(view, t, bpp, k, missingRow.data());
    defocus_horizontal_bytes(t, view, bpp, k, missing, fraction);
}

// ---- Defocus through channel traits (the 16-bit view) ----

// One defocus pass over a view of Tr pixels: every channel, the extra one included, gets the
// (1, 2, 1) / 4 kernel; a missing tap takes missing[channel]. With fraction >= 0 the
// horizontal result is blended with the picture before the pass.
template <class Tr>
void defocus_pass_channels(const TKVPixelBucket& view, const TKVPixelBucket& temp, int k, const int* missing,
                           int fraction) {
    using T = typename Tr::Pixel;
    constexpr int C = Tr::kChannels;
    if (k <= 0 || !has_pixels(view) || !has_pixels(temp) || temp.width < view.width ||
        temp.height < view.height)
        return;
    const int H = view.height, W = view.width;
    const T missingPixel = Tr::join(missing);
    auto kernel = [](T a, T b, T c) {
        int va[C], vb[C], vc[C], out[C];
        Tr::split(a, va);
        Tr::split(b, vb);
        Tr::split(c, vc);
        for (int ch = 0; ch < C; ++ch)
            out[ch] = (va[ch] + 2 * vb[ch] + vc[ch]) >> 2;
        return Tr::join(out);
    };
    const bool big = int64_t(H) * W >= (1 << 16);
#pragma omp parallel for schedule(dynamic, 16) if (big)
    for (int y = 0; y < H; ++y) {
        const T* above = y - k >= 0 ? view_row<T>(view, y - k) : nullptr;
        const T* below = y + k < H ? view_row<T>(view, y + k) : nullptr;
        const T* mid = view_row<T>(view, y);
        T* out = view_row<T>(temp, y);
        for (int x = 0; x < W; ++x)
            out[x] = kernel(above ? above[x] : missingPixel, mid[x], below ? below[x] : missingPixel);
    }
#pragma omp parallel for schedule(dynamic, 16) if (big)
    for (int y = 0; y < H; ++y) {
        const T* s = view_row<T>(temp, y);
        T* d = view_row<T>(view, y);
        for (int x = 0; x < W; ++x) {
            const T full =
                kernel(x - k >= 0 ? s[x - k] : missingPixel, s[x], x + k < W ? s[x + k] : missingPixel);
            if (fraction < 0) {
                d[x] = full;
                continue;
            }
            int p[C], f[C];
            Tr::split(d[x], p);
            Tr::split(full, f);
            for (int ch = 0; ch < C; ++ch)
                p[ch] += int((int64_t(fraction) * (f[ch] - p[ch])) >> 16);
            d[x] = Tr::join(p);
        }
    }
}

// ---- Motion passes through channel traits ----

// The symmetric sample of Traits at (x, y) with 16.16 offsets dx, dy: per channel sums of the
// two bilinear samples (0 to 510 per 8-bit channel).
template <class Traits> void symmetric_sum(const TKVPixelBucket& v, int x, int y, int dx, int dy, int* sum) {
    using T = typename Traits::Pixel;
    constexpr int C = Traits::kChannels;
    auto axis = [](int pos, int d, int& fwd, int& bwd, int& frac) {
        if (d >= 0) {
            const int w = d >> 16;
            frac = d - w * 65536;
            fwd = pos + w;
            bwd = pos - w - 1;
        } else {
            const int w = int((0u - uint32_t(d)) >> 16);
            frac = int(int64_t(w) * 65536 + d + 65536);
            fwd = pos - w - 1;
            bwd = pos + w;
        }
    };
    int fxPos, bxPos, fyPos, byPos, fx, fy;
    axis(x, dx, fxPos, bxPos, fx);
    axis(y, dy, fyPos, byPos, fy);
    const int W = v.width, H = v.height;
    auto inside = [&](int cx, int cy) { return cx >= 0 && cx < W && cy >= 0 && cy < H; };
    auto at = [&](int cx, int cy) { return view_row<T>(v, cy)[cx]; };
    auto clampi = [](int a, int lo, int hi) { return a < lo ? lo : (a > hi ? hi : a); };
    // The 2 by 2 block at top-left (cx, cy): TL, TR, BL, BR.
    auto block = [&](int cx, int cy, T* q) {
        if (!inside(cx, cy)) {
            const int x0 = clampi(cx, 0, W - 1), x1 = clampi(cx + 1, 0, W - 1);
            const int y0 = clampi(cy, 0, H - 1), y1 = clampi(cy + 1, 0, H - 1);
            q[0] = Traits::outside(at(x0, y0));
            q[1] = Traits::outside(at(x1, y0));
            q[2] = Traits::outside(at(x0, y1));
            q[3] = Traits::outside(at(x1, y1));
            return false;
        }
        q[0] = at(cx, cy);
        q[1] = cx + 1 < W ? at(cx + 1, cy) : Traits::outside(q[0]);
        q[2] = cy + 1 < H ? at(cx, cy + 1) : Traits::outside(q[0]);
        if (cy + 1 < H)
            q[3] = cx + 1 < W ? at(cx + 1, cy + 1) : Traits::outside(q[2]);
        else
            q[3] = Traits::outside(q[1]);
        return true;
    };
    T f[4], b[4];
    const bool fIn = block(fxPos, fyPos, f);
    const bool bIn = block(bxPos, byPos, b);
    if (Traits::kZeroOutside && !fIn && !bIn) {
        for (int c = 0; c < C; ++c)
            sum[c] = 0;
        return;
    }
    // The colour views drop the fraction along an axis where the forward sample lies outside
    // (its clamped pixels carry no position); the mask keeps it, its outside values being 0.
    if (!Traits::kZeroOutside) {
        if (fxPos < 0 || fxPos >= W) fx = 0;
        if (fyPos < 0 || fyPos >= H) fy = 0;
    }
    int fc[4][C], bc[4][C];
    for (int i = 0; i < 4; ++i) {
        Traits::split(f[i], fc[i]);
        Traits::split(b[i], bc[i]);
        if (Traits::kZeroOutside) {
            if (!fIn)
                for (int c = 0; c < C; ++c)
                    fc[i][c] = 0;
            if (!bIn)
                for (int c = 0; c < C; ++c)
                    bc[i][c] = 0;
        }
    }
    for (int c = 0; c < C; ++c) {
        const int a = fc[0][c] + bc[3][c], bb = fc[2][c] + bc[1][c];
        const int n = a + int((int64_t(fy) * (bb - a)) >> 16);
        const int m0 = fc[1][c] + bc[2][c], m1 = fc[3][c] + bc[0][c];
        const int m = m0 + int((int64_t(fy) * (m1 - m0)) >> 16);
        sum[c] = n + int((int64_t(fx) * (m - n)) >> 16);
    }
}

// Cosine and sine of a 16.16 angle as 16.16 values (angle in single precision, trig in
// double, rounded to nearest with ties to even).
inline void motion_direction(int angle, int* c, int* s) {
    const float a = float(angle) / 65536.0f;
    *c = int(std::nearbyint(std::cos(double(a)) * 65536.0));
    *s = int(std::nearbyint(std::sin(double(a)) * 65536.0));
}

inline int clamp_offset(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : int(v));
}

// One motion pass from src into dst; fraction < 0 for a full pass.
template <class Traits>
void motion_pass(const TKVPixelBucket& src, const TKVPixelBucket& dst, int k, int angle, int fraction) {
    using T = typename Traits::Pixel;
    constexpr int C = Traits::kChannels;
    if (!has_pixels(src) || !has_pixels(dst) || dst.width < src.width || dst.height < src.height) return;
    int c, s;
    motion_direction(angle, &c, &s);
    const int dx = clamp_offset(int64_t(c) * k), dy = clamp_offset(int64_t(s) * k);
    const int H = src.height, W = src.width;
    const bool big = int64_t(H) * W >= (1 << 16);
#pragma omp parallel for schedule(dynamic, 8) if (big)
    for (int y = 0; y < H; ++y) {
        const T* in = view_row<T>(src, y);
        T* out = view_row<T>(dst, y);
        for (int x = 0; x < W; ++x) {
            if (k == 0) {
                out[x] = in[x];
                continue;
            }
            int sum[C], p[C], v[C];
            symmetric_sum<Traits>(src, x, y, dx, dy, sum);
            Traits::split(in[x], p);
            Traits::pass_value(p, sum, v);
            if (fraction >= 0)
                for (int ch = 0; ch < C; ++ch)
                    v[ch] = p[ch] + int((int64_t(fraction) * (v[ch] - p[ch])) >> 16);
            out[x] = Traits::join(v);
        }
    }
}

// Runs the motion schedule over a view: ping-pongs between the view's buffer and a second,
// freshly laid-out one. A view that owns a freshly laid-out buffer ends on whichever buffer
// holds the result; any other view gets the result copied back into its own buffer.
template <class Traits>
bool motion_blur_view(TKVPixelBucket& view, bool ownsStandardBuffer, int angle, int fullPasses,
                      short finalSpacing, int fraction) {
    using T = typename Traits::Pixel;
    const int64_t bytes = int64_t(view.width) * view.height * int64_t(sizeof(T));
    if (bytes <= 0 || bytes > INT32_MAX) return false;
    char* other = SMmalloc(int(bytes));
    if (!other) return false;
    TKVPixelBucket a = view; // the view's own buffer, in its own layout
    TKVPixelBucket b = view; // the second buffer, top-down and packed
    b.baseAddress = other;
    b.rowBytes = b.pixelRowBytes = view.width * int(sizeof(T));
    b.rowStep = b.rowBytes;
    b.rowPadding = b.rowSkip = 0;
    b.topDown = 1;
    TKVPixelBucket* cur = &a;
    TKVPixelBucket* next = &b;
    for (int i = 0; i < fullPasses; ++i) {
        motion_pass<Traits>(*cur, *next, int(int16_t(uint16_t(1u << (i & 31)))), angle, -1);
        std::swap(cur, next);
    }
    // A final pass blended by 0 gives back the picture before it: skipping it is exact.
    if (fraction != 0) {
        motion_pass<Traits>(*cur, *next, finalSpacing, angle, fraction);
        std::swap(cur, next);
    }
    if (cur == &b) { // the result is in the second buffer
        if (ownsStandardBuffer) {
            SMmfree(view.baseAddress);
            view.baseAddress = other;
            return true;
        }
        for (int y = 0; y < view.height; ++y)
            std::memcpy(view_row<T>(a, y), view_row<T>(b, y), size_t(view.width) * sizeof(T));
    }
    SMmfree(other);
    return true;
}

} // namespace tessary_detail
