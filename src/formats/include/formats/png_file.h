#pragma once
// PNG files of documents over the program's PNG coder: every colour type and depth read (16-bit
// samples reduced to 8), transparency into a layer over the hidden document, resolution and colour
// profile from their chunks; the flattened document written as 8-bit RGBA with its resolution and
// profile.
#include <cstdint>
#include <iosfwd>
#include <string>

class canvas;

canvas* open_PNG(std::istream& in, const std::string& path, bool revert, bool clear_top_byte, bool placing,
                 bool interactive);
int16_t create_PNG(canvas* doc, bool save_alpha, bool resources);
// The signature and header: 0 with height and width, else nonzero with the outputs untouched.
int read_PNG_size(std::istream& in, int16_t& rows, int16_t& columns);
// The index-th sample of a packed row of 1 to 8 bits per sample (0 for another depth); with
// `scale` the sample is stretched to 0..255.
uint8_t getColor(const uint8_t* row, uint32_t index, int depth, bool scale);
