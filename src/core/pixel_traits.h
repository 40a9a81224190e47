#pragma once
// Channel layouts of the three pixel kinds, so that one template serves every view where the
// arithmetic is the same per channel. Channels 0 to 2 of a colour pixel are blue, green and
// red; channel 3 is the extra one (the transparency byte of a 32-bit pixel, the coverage bit of
// a 16-bit pixel). A mask byte is a single channel.
#include <cstdint>

namespace tessary_detail {

template <class Derived, class P, int N> struct ChannelLayout {
    using Pixel = P;
    static constexpr int kChannels = N;

    static int get(P p, int c) {
        return int((unsigned(p) >> Derived::kShift[c]) & unsigned(Derived::kMax[c]));
    }
    static void split(P p, int* out) {
        for (int c = 0; c < N; ++c)
            out[c] = get(p, c);
    }
    // Each value is kept in its channel's width.
    static P join(const int* v) {
        unsigned p = 0;
        for (int c = 0; c < N; ++c)
            p |= (unsigned(v[c]) & unsigned(Derived::kMax[c])) << Derived::kShift[c];
        return P(p);
    }
    // The motion pass value from the pixel and the sum of the two symmetric samples:
    // (p + average) >> 1 per channel. On a 1-bit channel this is 1 only when both are 1.
    static void pass_value(const int* p, const int* sum, int* v) {
        for (int c = 0; c < N; ++c)
            v[c] = (p[c] + (sum[c] >> 1)) >> 1;
    }
};

struct Traits32 : ChannelLayout<Traits32, uint32_t, 4> {
    static constexpr int kShift[4] = {0, 8, 16, 24};
    static constexpr int kMax[4] = {255, 255, 255, 255};
    static constexpr uint32_t kExtraMask = 0xFF000000u;
    // Outside the picture counts as transparent (the colour of the nearest pixel).
    static constexpr bool kZeroOutside = false;
    static uint32_t outside(uint32_t p) { return p | kExtraMask; }
};

struct Traits16 : ChannelLayout<Traits16, uint16_t, 4> {
    static constexpr int kShift[4] = {0, 5, 10, 15};
    static constexpr int kMax[4] = {31, 31, 31, 1};
    static constexpr uint16_t kExtraMask = 0x8000u;
    // Outside the picture counts as not covered (the fields of the nearest pixel).
    static constexpr bool kZeroOutside = false;
    static uint16_t outside(uint16_t p) { return uint16_t(p & 0x7FFFu); }
};

struct Traits8 : ChannelLayout<Traits8, uint8_t, 1> {
    static constexpr int kShift[1] = {0};
    static constexpr int kMax[1] = {255};
    static constexpr bool kZeroOutside = true;
    static uint8_t outside(uint8_t) { return 0; }
    // The mask keeps the sum rather than the average: (S + 2p) >> 2.
    static void pass_value(const int* p, const int* sum, int* v) { v[0] = (sum[0] + 2 * p[0]) >> 2; }
};

// Helpers over the colour channels (0 to 2) of Traits32 and Traits16.

// Mixes the colour channels of p toward colour by a 15-bit weight w with rounding; the extra
// channel's bits come from `extra`.
template <class Tr>
inline typename Tr::Pixel overlay_colour(typename Tr::Pixel p, typename Tr::Pixel colour, int w,
                                         unsigned extra) {
    unsigned out = extra & unsigned(Tr::kExtraMask);
    for (int c = 0; c < 3; ++c) {
        const int o = Tr::get(p, c);
        out |= (unsigned(o + ((w * (Tr::get(colour, c) - o) + 16384) >> 15)) & unsigned(Tr::kMax[c]))
               << Tr::kShift[c];
    }
    return typename Tr::Pixel(out);
}

// Moves the colour channels of p toward colour by a 12-bit weight k (4,096 full, truncating);
// the extra channel is kept.
template <class Tr>
inline typename Tr::Pixel grade_colour(typename Tr::Pixel p, typename Tr::Pixel colour, int k) {
    unsigned out = unsigned(p) & unsigned(Tr::kExtraMask);
    for (int c = 0; c < 3; ++c) {
        const int o = Tr::get(p, c);
        out |= (unsigned(o + int((int64_t(k) * (Tr::get(colour, c) - o)) >> 12)) & unsigned(Tr::kMax[c]))
               << Tr::kShift[c];
    }
    return typename Tr::Pixel(out);
}

} // namespace tessary_detail
