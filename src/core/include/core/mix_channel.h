#pragma once
// The 15-bit channel mix behind every integer colour mix: x moves toward y by g / 32,768, where g
// is a 16-bit weight shifted right by one (0 to 32,767). The shift is arithmetic, so a step toward
// a smaller value floors. The usual bias 16,383 rounds a tie down and lets g = 32,767 reach y
// exactly; the few mixes that round a tie up say so with `MixRounding::HalfUp`.
#include <cstdint>

enum class MixRounding : int { HalfDown = 16383, HalfUp = 16384 };

template <MixRounding kRounding = MixRounding::HalfDown>
constexpr int mix_channel(int x, int y, int g) {
    return x + (((y - x) * g + static_cast<int>(kRounding)) >> 15);
}

// The colour bytes of two pixel words mixed (red 16-23, green 8-15, blue 0-7); top byte 0.
template <MixRounding kRounding = MixRounding::HalfDown>
constexpr uint32_t mix_rgb(uint32_t a, uint32_t b, int g) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= static_cast<uint32_t>(mix_channel<kRounding>(static_cast<int>((a >> shift) & 0xFF),
                                                            static_cast<int>((b >> shift) & 0xFF), g))
               << shift;
    return out;
}
