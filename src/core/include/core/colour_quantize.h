#pragma once
// Colour quantisation: a popularity histogram of a picture's colours, a median cut of it into a
// palette of at most 256 colours, an inverse table from colour cells to palette indexes, and
// error diffusion of rows of pixels onto the palette. Pixels are 0x??RRGGBB words (the top byte
// is ignored); axis 0 is red, 1 green, 2 blue.
#include <array>
#include <cstdint>
#include <vector>

namespace QuantizeQD {

// One palette entry: a value callers set to its index, and 16-bit components (level x 256).
struct ColorEntry {
    uint16_t value = 0;
    uint16_t red = 0, green = 0, blue = 0;
};
// A palette of entries 0 to `last()`.
struct ColorTable {
    uint16_t flags = 0;
    std::vector<ColorEntry> entries;
    int last() const { return int(entries.size()) - 1; }
};
// The inverse table of a palette at `resolution` bits per channel: the index of the nearest entry
// for every cell (red5 << 10 | green5 << 5 | blue5 at 5 bits); entries that fell into a cell an
// earlier entry held, and for each entry the entry sharing its cell (itself when alone).
struct ITab {
    int16_t resolution = 0;
    std::vector<uint8_t> cells;
    uint8_t duplicates = 0;
    std::array<uint8_t, 256> shares{};
};

}  // namespace QuantizeQD

class ColourQuantizer {
public:
    // Starts an empty histogram of colours of `bits` bits per channel; false when memory is short.
    bool init_quantize(int bits);
    // Counts pixels; a counter stops at 65,535 and the pixels it cannot count are left out.
    void add_popularity(const uint32_t* pixels, int count, int bits);
    void term_quantize();
    bool has_histogram() const { return !popularity_.empty(); }
    uint32_t total_popularity() const { return total_; }

    // Writes at most `n` colours into entries first .. first + n - 1 of the table (which grows to
    // hold them; entries no box reaches keep their contents). The histogram stays.
    bool do_median_cut(QuantizeQD::ColorTable& table, int first, int n, int bits);

    // The inverse table of every entry of the table, at 3 to 6 bits per channel.
    static bool compute_itable(const QuantizeQD::ColorTable& table, QuantizeQD::ITab& itab, int resolution);

    // Error diffusion of successive rows of at most `maxwidth` pixels, the error carried down.
    // Setup refuses an inverse table of fewer than 4 bits.
    bool diffusion_setup(int maxwidth, const QuantizeQD::ColorTable& table, const QuantizeQD::ITab& itab);
    void diffusion_calc(const uint32_t* pixels, uint8_t* indices, int width);
    void diffusion_term();

private:
    struct Box;
    struct Cut;
    std::vector<uint16_t> popularity_;
    uint32_t total_ = 0;
    int bits_ = 5;
    // Diffusion: three rows per channel (current, next, the one after), the palette at 12 bits.
    std::array<std::vector<int16_t>, 9> rows_;
    std::vector<std::array<int16_t, 3>> levels_;
    const QuantizeQD::ITab* itab_ = nullptr;
    int maxwidth_ = 0;
};
