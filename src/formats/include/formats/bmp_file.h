#pragma once
// Windows bitmaps: 4-, 8- and 24-bit uncompressed files stored bottom row first are read; the
// flattened document is written as 24-bit colour.
#include <cstdint>
#include <iosfwd>
#include <string>

class canvas;

canvas* open_BMP(std::istream& in, const std::string& path, bool revert, bool clear_top_byte);
int16_t create_Bitmap(canvas* doc, bool resources);
// Seeks to 0 and reads the two headers: the low 16 bits of height and width. Checks nothing.
void read_BMP_size(std::istream& in, int16_t& rows, int16_t& columns);
