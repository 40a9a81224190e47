#pragma once
// Two process-wide tables between an 8-bit colour channel and its optical density, so that
// dye-like colours combine by adding densities instead of multiplying transmissions. The unit
// of density is 3/1024 of a decade (1024 units are an optical density of 3).
#include <cstdint>

class ColorConverter {
public:
    static constexpr int kDensityEntries = 10000;
    static constexpr int kChannelEntries = 256;

    // Densities of the channel values 0..255 (0 stands for black at 1023); null until built.
    static int16_t* m_atab;
    // Channel values of the densities 0..9,999; null until built.
    static uint8_t* m_dtab;

    // Builds whichever table is still missing. When the second cannot be had the first is
    // released too, so readers see both or neither.
    static void Initialize();
};
