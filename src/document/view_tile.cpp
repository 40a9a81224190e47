#include "document/view_tile.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "document/combine_setup.h"
#include "document/display_state.h"
#include "document/document_host.h"
#include "document/view_sampling.h"
#include "morvane/depth.h"
#include "raster/rip.h"

int32_t g_alloc_span_size = 2048;

namespace {

// The four-wide sampler arrays. They are per thread so that tiles may be rasterised from
// several threads at once; each thread's arrays only ever grow.
struct BatchArrays {
    std::vector<uint8_t> wx, wy;
    std::vector<uint16_t> lm;
    std::vector<uint32_t> p1, p2, p3, p4;
    int32_t size = 0;
    void ensure(int32_t w) {
        if (size == 0) size = g_alloc_span_size;
        while (size < w) size *= 2;
        if (static_cast<int32_t>(wx.size()) < size) {
            wx.resize(size);
            wy.resize(size);
            lm.resize(size);
            p1.resize(size);
            p2.resize(size);
            p3.resize(size);
            p4.resize(size);
        }
        if (size > g_alloc_span_size) g_alloc_span_size = size;
    }
};
thread_local BatchArrays t_batch;

// The impasto normal cache of one shading pass (per thread for the same reason).
struct NormalCache {
    std::vector<int16_t> normals;
    std::vector<uint8_t> cached;
    int64_t capacity = 0;
};
thread_local NormalCache t_normals;

photvecent rtP = make_default_photvecent();

inline uint32_t transfer(uint32_t p) {
    if (!transfer_table_green) RIP_setup_transfer_tables();
    return (p & 0xFF000000u) | static_cast<uint32_t>(transfer_table_red[(p >> 16) & 255]) << 16 |
           static_cast<uint32_t>(transfer_table_green[(p >> 8) & 255]) << 8 | transfer_table_blue[p & 255];
}

struct Sources {
    const uint32_t* tile;
    const uint32_t* right;
    const uint32_t* lower;
    const uint32_t* lowerRight;
    int L;

    inline void four(int32_t sx, int32_t sy, uint32_t& p00, uint32_t& p10, uint32_t& p01, uint32_t& p11) const {
        four_in_row(sy >> 16, sx >> 16, p00, p10, p01, p11);
    }
    inline void four_in_row(int i, int j, uint32_t& p00, uint32_t& p10, uint32_t& p01, uint32_t& p11) const {
        const uint32_t* rowp = tile + static_cast<ptrdiff_t>(i) * L;
        p00 = rowp[j];
        p10 = j + 1 < L ? rowp[j + 1] : right ? right[static_cast<ptrdiff_t>(i) * L] : p00;
        if (i + 1 < L) {
            const uint32_t* r1 = rowp + L;
            p01 = r1[j];
            p11 = j + 1 < L ? r1[j + 1] : right ? right[static_cast<ptrdiff_t>(i + 1) * L] : p01;
        } else if (lower) {
            p01 = lower[j];
            p11 = j + 1 < L ? lower[j + 1] : lowerRight ? lowerRight[0] : p01;
        } else {
            p01 = p00;
            p11 = p01;
        }
    }
    inline uint32_t nearest(int32_t sx, int32_t sy) const {
        return tile[static_cast<ptrdiff_t>(sy >> 16) * L + (sx >> 16)];
    }
};

inline bool index_outside(int32_t sx, int32_t sy, int L) {
    int64_t idx = static_cast<int64_t>(sy >> 16) * L + (sx >> 16);
    return static_cast<uint64_t>(idx) >= 57600u;
}

// Colour samples of a run into `out`, nearest or bilinear.
void sample_run(const Sources& s, bool hq, bool alpha, int32_t sx, int32_t sy, int32_t a, int32_t b, int n,
                uint32_t* out) {
    // A whole-pixel step from a whole-pixel start gives every sample the weights (0, 0), where
    // the bilinear samplers return the top-left pixel exactly: copy instead.
    if (hq && b == 0 && a == 0x10000 && ((sx | sy) & 0xFF00) == 0) hq = false;
    if (!hq) {
        if (b == 0) {
            // A constant source row: its address is hoisted, and at 100 % the run is one copy.
            const uint32_t* row = s.tile + static_cast<ptrdiff_t>(sy >> 16) * s.L;
            if (a == 0x10000)
                std::memcpy(out, row + (sx >> 16), static_cast<size_t>(n) * 4);
            else
                for (int k = 0; k < n; ++k, sx += a) out[k] = row[sx >> 16];
            return;
        }
        if (a == 0) {
            // A constant source column.
            const uint32_t* col = s.tile + (sx >> 16);
            for (int k = 0; k < n; ++k, sy += b) out[k] = col[static_cast<ptrdiff_t>(sy >> 16) * s.L];
            return;
        }
        for (int k = 0; k < n; ++k, sx += a, sy += b) out[k] = s.nearest(sx, sy);
        return;
    }
    if (g_useSSE) {
        BatchArrays& B = t_batch;
        B.ensure(n);
        // Plain local pointers: the byte stores below could otherwise alias the vectors' own
        // fields and force them to be reloaded for every pixel.
        uint8_t* const wx = B.wx.data();
        uint8_t* const wy = B.wy.data();
        uint32_t* const q1 = B.p1.data();
        uint32_t* const q2 = B.p2.data();
        uint32_t* const q3 = B.p3.data();
        uint32_t* const q4 = B.p4.data();
        const Sources src = s;
        if (b == 0) {
            // Constant source row: the vertical weight and the row are fixed.
            const uint8_t fy = static_cast<uint8_t>((sy >> 8) & 255);
            const int i = sy >> 16;
            for (int k = 0; k < n; ++k, sx += a) {
                wx[k] = static_cast<uint8_t>((sx >> 8) & 255);
                wy[k] = fy;
                src.four_in_row(i, sx >> 16, q1[k], q2[k], q3[k], q4[k]);
            }
        } else {
            for (int k = 0; k < n; ++k, sx += a, sy += b) {
                wx[k] = static_cast<uint8_t>((sx >> 8) & 255);
                wy[k] = static_cast<uint8_t>((sy >> 8) & 255);
                src.four(sx, sy, q1[k], q2[k], q3[k], q4[k]);
            }
        }
        if (alpha)
            bilinear_alpha_batch_sse(wx, wy, q1, q2, q3, q4, out, n);
        else
            bilinear_batch_sse(wx, wy, q1, q2, q3, q4, out, n);
        return;
    }
    BilinearProc proc = alpha ? bilinearalphaproc : bilinearproc;
    for (int k = 0; k < n; ++k, sx += a, sy += b) {
        uint32_t p00, p10, p01, p11;
        s.four(sx, sy, p00, p10, p01, p11);
        out[k] = proc((sx >> 8) & 255, (sy >> 8) & 255, p00, p10, p01, p11);
    }
}

void combine(uint32_t* dst, uint32_t* span, int n, int x, int y) { CombineViewSpan(dst, span, n, x, y); }

}  // namespace

void CombineViewSpan(uint32_t* dst, uint32_t* span, int n, int x, int y) {
    if (!IRIP::float_combine_proc) return;  // no combine state: nothing to combine with
    IRIP* rip = RIP_instance();
    rip->SetCombineCoordinates(x, y);
    CombineProc proc = rip->GetFloatCombineProc();
    if (proc) proc(dst, span, static_cast<short>(n));
}

void RasterizeTile(int16_t mode, const COffsetAffine2D& transform, const Rect& windowRect, int32_t pictureX,
                   int32_t pictureY, const uint32_t* tile, const uint32_t* rightTile, const uint32_t* lowerTile,
                   const uint32_t* lowerRightTile, Rect tileRect, int16_t rowLength, Rect validRect, uint32_t* dest,
                   const Rect& destRect, uint32_t* span, const void* second, const uint8_t* maskTile,
                   const uint8_t* maskRight, const uint8_t* maskLower, const uint8_t* maskLowerRight, int32_t zoom,
                   bool highQuality, ITileControl* control, ITileControl* rightControl, ITileControl* lowerControl,
                   ITileControl* lowerRightControl) {
    if (mode < 0 || mode > 13 || (mode >= 5 && mode <= 10) || !dest || rowLength <= 0) return;
    int a, b, c, d;
    transform.Fetch(&a, &b, &c, &d, nullptr, nullptr, nullptr, nullptr);
    int32_t xmin = validRect.left > 2 ? (validRect.left - 2) * 65536 : 0;
    int32_t ymin = validRect.top > 2 ? (validRect.top - 2) * 65536 : 0;
    int32_t xmax = validRect.right * 65536, ymax = validRect.bottom * 65536;
    const int W = destRect.right - destRect.left;
    if (W <= 0) return;
    uint32_t* rowp = dest + static_cast<ptrdiff_t>(windowRect.top - destRect.top) * W;
    int32_t x = pictureX - tileRect.left * 65536, y = pictureY - tileRect.top * 65536;

    const DocumentHost& host = GetDocumentHost();
    if (sAreaAveraging.getValue() && !host.autopaint_generating()) {
        const bool isCanvas = mode == 0 || mode == 2;
        tile = adjust_tb(tile, maskTile, zoom, rowLength, isCanvas, CBufferGuard::kTile, control);
        if (highQuality) {
            rightTile = adjust_tb(rightTile, maskRight, zoom, rowLength, isCanvas, CBufferGuard::kRight, rightControl);
            lowerTile = adjust_tb(lowerTile, maskLower, zoom, rowLength, isCanvas, CBufferGuard::kLower, lowerControl);
            lowerRightTile = adjust_tb(lowerRightTile, maskLowerRight, zoom, rowLength, isCanvas,
                                       CBufferGuard::kLowerRight, lowerRightControl);
        }
        const int f = reduction_factor(zoom);
        const int32_t unreduced[4] = {a, b, c, d}, x0 = x, y0 = y;
        adjust_tb_params(zoom, rowLength, a, b, c, d, x, y, ymin, xmin, ymax, xmax);
        if (f > 1) {
            const int32_t reduced[4] = {a, b, c, d};
            reduced_start(f, windowRect.left, windowRect.top, x0, y0, unreduced, reduced, &x, &y);
        }
    }
    const int L = rowLength;
    if (L <= 0) return;

    // Impasto set-up.
    const CEmap* emap = mode == 13 ? static_cast<const CEmap*>(second) : nullptr;
    float relief = 0.0f;
    int64_t cleared = 0;
    if (mode == 13) {
        if (!emap || !tile) return;
        relief = static_cast<float>(emap->relief_amount) * emap->relief_scale / 100.0f;
        for (int i = 0; i < 3; ++i) rtP.shade[i] = emap->shade_fields[i];
        if (highQuality) {
            int64_t th = tileRect.bottom - tileRect.top, tw = tileRect.right - tileRect.left;
            cleared = 2 * (th + 2) * (tw + 2);
            if (cleared < 0) cleared = 0;
            NormalCache& nc = t_normals;
            if (cleared > nc.capacity) {
                nc.capacity = static_cast<int64_t>(1.5 * static_cast<double>(cleared));
                nc.normals.assign(static_cast<size_t>(nc.capacity), 0);
                nc.cached.assign(static_cast<size_t>(nc.capacity), 0);
            }
            std::fill(nc.cached.begin(), nc.cached.begin() + cleared, 0);
        }
    }
    const int64_t depthLimit = static_cast<int64_t>(L) * (validRect.bottom > 0 ? validRect.bottom : 0);
    auto D = [&](int64_t q, int64_t fallback) -> int32_t {
        if (q < 0 || q >= depthLimit) q = fallback;
        return Morvane::depth_height(tile[q]);
    };
    auto normal_at = [&](int qi, int qj, int16_t out[2], int32_t* gxo = nullptr, int32_t* gyo = nullptr) {
        int64_t q = static_cast<int64_t>(qi) * L + qj;
        int32_t dq = D(q, 0);
        int32_t gx = D(q - 1, q) - dq, gy = dq - D(q - L, q);
        if (gxo) *gxo = gx;
        if (gyo) *gyo = gy;
        float gxp = static_cast<float>(gx) * relief, gyp = static_cast<float>(gy) * relief;
        float k = static_cast<float>(127.0 / std::sqrt(1.0 + static_cast<double>(gxp) * gxp + static_cast<double>(gyp) * gyp));
        auto cl = [](float v) {
            int iv = static_cast<int>(std::trunc(v)) * 16;
            return static_cast<int16_t>(iv < -2047 ? -2047 : iv > 2047 ? 2047 : iv);
        };
        out[0] = cl(gxp * k);
        out[1] = cl(gyp * k);
    };

    const Sources src{tile, rightTile, lowerTile, lowerRightTile, L};
    for (int r = windowRect.top; r < windowRect.bottom; ++r, x += c, y += d, rowp += W) {
        int first;
        int16_t count, kind = 0;
        int32_t sx, sy;
        DetermineRotatedPixelExtents(windowRect.left, windowRect.right, x, y, a, b, ymin, xmin, ymax, xmax, &first,
                                     &count, &sx, &sy, &kind);
        int n = count;
        if (n >= 1 && index_outside(sx, sy, L)) {
            --n;
            ++first;
            sx += a;
            sy += b;
        }
        if (n >= 1 && index_outside(sx + a * (n - 1), sy + b * (n - 1), L)) --n;
        if (n < 1) continue;
        uint32_t* out = rowp + (first - destRect.left);
        switch (mode) {
            case 0:
                if (tile) sample_run(src, highQuality, false, sx, sy, a, b, n, out);
                break;
            case 1: {
                int X = first, remaining = 8 - (X & 7), parity = ((r >> 3) + (X >> 3)) & 1;
                for (int k = 0; k < n; ++k) {
                    out[k] = parity ? 0x00FFFFFFu : 0x00CCCCCCu;
                    if (--remaining == 0) {
                        remaining = 8;
                        parity ^= 1;
                    }
                }
                break;
            }
            case 2:
                if (!tile) break;
                for (int k = 0; k < n; ++k, sx += a, sy += b) out[k] = transfer(src.nearest(sx, sy));
                break;
            case 3: {
                if (!tile || !span) break;
                sample_run(src, highQuality, true, sx, sy, a, b, n, span);
                if (maskTile) {
                    int32_t mx = sx, my = sy;
                    for (int k = 0; k < n; ++k, mx += a, my += b) {
                        uint32_t t = span[k] >> 24;
                        if (t == 255) continue;
                        uint32_t m = maskTile[static_cast<ptrdiff_t>(my >> 16) * 4 * L + (mx >> 16)];
                        span[k] = mask_scaled_transparency(t, m) << 24 | (span[k] & 0x00FFFFFFu);
                    }
                }
                combine(out, span, n, windowRect.left, r);
                break;
            }
            case 4:
                if (!tile || !span) break;
                for (int k = 0; k < n; ++k, sx += a, sy += b) span[k] = transfer(src.nearest(sx, sy));
                combine(out, span, n, windowRect.left, r);
                break;
            case 11:
                if (!tile || !span) break;
                for (int k = 0; k < n; ++k, sx += a, sy += b) span[k] = src.nearest(sx, sy);
                Morvane::depth_composite_add(out, span, nullptr, 0, n);
                break;
            case 12: {
                if (!tile || !span) break;
                const auto* colour = static_cast<const uint32_t*>(second);
                int32_t qx = sx, qy = sy;
                for (int k = 0; k < n; ++k, qx += a, qy += b) span[k] = src.nearest(qx, qy);
                if (colour) {
                    qx = sx;
                    qy = sy;
                    for (int k = 0; k < n; ++k, qx += a, qy += b)
                        span[n + k] = colour[static_cast<ptrdiff_t>(qy >> 16) * L + (qx >> 16)];
                }
                Morvane::call_depth_combine_proc(out, span, colour ? span + n : nullptr, 0x78000, n);
                break;
            }
            case 13: {
                int32_t prevGx = INT32_MIN, prevGy = INT32_MIN;
                uint32_t prevDest = 0, prevOut = 0;
                int32_t corner[8] = {0, 0, 0, 0, 0, 0, 0, 0};
                for (int k = 0; k < n; ++k, sx += a, sy += b) {
                    const int i = sy >> 16, j = sx >> 16;
                    int16_t nrm[2];
                    if (highQuality) {
                        NormalCache& nc = t_normals;
                        const int ci[4][2] = {{i, j}, {i, j + 1}, {i + 1, j}, {i + 1, j + 1}};
                        for (int q = 0; q < 4; ++q) {
                            int64_t e = 2 * (static_cast<int64_t>(ci[q][0]) * L + ci[q][1]);
                            if (e < 0 || e + 1 >= cleared) continue;  // keeps the previous corner
                            if (!nc.cached[e]) {
                                int16_t v[2];
                                normal_at(ci[q][0] - 1, ci[q][1] - 1, v);
                                nc.normals[e] = v[0];
                                nc.normals[e + 1] = v[1];
                                nc.cached[e] = 1;
                            }
                            corner[2 * q] = nc.normals[e];
                            corner[2 * q + 1] = nc.normals[e + 1];
                        }
                        bilinear_normal((sx >> 8) & 255, (sy >> 8) & 255, corner, nrm);
                    } else {
                        int32_t gx, gy;
                        normal_at(i, j, nrm, &gx, &gy);
                        if (gx == prevGx && gy == prevGy && out[k] == prevDest) {
                            out[k] = prevOut;
                            continue;
                        }
                        prevGx = gx;
                        prevGy = gy;
                        prevDest = out[k];
                    }
                    const uint16_t colour[3] = {static_cast<uint16_t>(((out[k] >> 16) & 255) * 16),
                                                static_cast<uint16_t>(((out[k] >> 8) & 255) * 16),
                                                static_cast<uint16_t>((out[k] & 255) * 16)};
                    out[k] = emap->xrender_shade(nrm, &rtP, colour);
                    prevOut = out[k];
                }
                break;
            }
            default:
                break;
        }
    }
}
