#pragma once
// PC Paintbrush files: run-length coded scan lines of 1 to 4 planes, with the header's 16-colour
// palette, a fixed or grey palette, or the 256-colour palette at the end of the file; the
// flattened document is written as three 8-bit planes.
#include <cstdint>
#include <iosfwd>
#include <string>

class canvas;

canvas* open_PCX(std::istream& in, const std::string& path, bool revert, bool clear_top_byte);
int16_t save_PCX(canvas* doc, bool resources);
// Reads 128 bytes from the current position: Ymax - Ymin + 1 and Xmax - Xmin + 1. Checks nothing.
void read_PCX_size(std::istream& in, int16_t& rows, int16_t& columns);
// One scan line (the planes one after the other) run-length coded as the writer stores it.
void pcx_encode_line(const uint8_t* bytes, size_t count, std::string& out);
