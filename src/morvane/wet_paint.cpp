#include "morvane/wet_paint.h"

#include <algorithm>

#include "morvane/mixing_tables.h"

namespace Morvane {

namespace {

// Share of the absorption step to a lighter neighbour added at the fringe, per unit of amount.
constexpr float kFringeShare = 0.25f;

int channel(uint32_t w, int k) { return static_cast<int>(w >> (16 - 8 * k) & 0xFF); }

// Absorption of the paint in channel k of wet word i, white where there is no paint.
int paint_absorption(const short* abs, const uint32_t* wet, int i, int k) {
    return wet[i] ? abs[channel(wet[i], k)] : 0;
}

// The paint's absorption in each channel, with the fringe: where a neighbour in the row holds
// less paint, part of the difference is added, so a wash's edge comes out darker.
void paint_at(const short* abs, const uint32_t* wet, int i, int count, float amount, int out[3]) {
    for (int k = 0; k < 3; ++k) {
        const int here = paint_absorption(abs, wet, i, k);
        const int left = i > 0 ? paint_absorption(abs, wet, i - 1, k) : here;
        const int right = i + 1 < count ? paint_absorption(abs, wet, i + 1, k) : here;
        const int step = std::max(0, here - std::min(left, right));
        out[k] = here + static_cast<int>(amount * kFringeShare * static_cast<float>(step));
    }
}

int darken(const short* abs, const unsigned char* den, int value, int paint) {
    return den[std::min(abs[value] + paint, kDensityTableSize - 1)];
}

}  // namespace

void applyWetPaint(uint32_t* picture_row, const uint32_t* wet_row, int count, float amount) {
    const short* abs = getAbsorptionTable();
    const unsigned char* den = getDensityTable();
    amount = std::max(0.0f, amount);
    for (int i = 0; i < count; ++i) {
        if (!wet_row[i]) continue;
        int paint[3];
        paint_at(abs, wet_row, i, count, amount, paint);
        uint32_t out = picture_row[i] & 0xFF000000u;
        for (int k = 0; k < 3; ++k)
            out |= static_cast<uint32_t>(darken(abs, den, channel(picture_row[i], k), paint[k])) << (16 - 8 * k);
        picture_row[i] = out;
    }
}

void applyWetPaintLayer(uint32_t* picture_row, const uint32_t* wet_row, int count, float amount) {
    const short* abs = getAbsorptionTable();
    const unsigned char* den = getDensityTable();
    amount = std::max(0.0f, amount);
    for (int i = 0; i < count; ++i) {
        if (!wet_row[i]) continue;
        int paint[3];
        paint_at(abs, wet_row, i, count, amount, paint);
        const int t = static_cast<int>(picture_row[i] >> 24);
        // What the pixel shows over white, darkened by the paint.
        int shown[3];
        for (int k = 0; k < 3; ++k) {
            const int over_white = t + (channel(picture_row[i], k) * (255 - t) + 127) / 255;
            shown[k] = darken(abs, den, over_white, paint[k]);
        }
        // The most transparency that still shows that colour over white; paint never makes a
        // pixel clearer than it was.
        const int nt = std::min({t, shown[0], shown[1], shown[2]});
        uint32_t out = static_cast<uint32_t>(nt) << 24;
        for (int k = 0; k < 3; ++k) {
            const int c = nt == 255 ? 0 : ((shown[k] - nt) * 255 + (255 - nt) / 2) / (255 - nt);
            out |= static_cast<uint32_t>(c) << (16 - 8 * k);
        }
        picture_row[i] = out;
    }
}

}  // namespace Morvane
