#pragma once
// Targa files: colour-mapped, true-colour and grey images, plain or run-length coded, in either
// row and column order; 32-bit files give the document a channel from their alpha. The flattened
// document is written as 24-bit colour, or 32-bit with the first channel as alpha.
#include <cstdint>
#include <iosfwd>
#include <string>

class canvas;

canvas* open_Targa(std::istream& in, const std::string& path, bool revert, bool clear_top_byte);
int16_t create_Targa(canvas* doc, bool save_alpha, bool resources, const std::string& file_name);
// Reads 18 bytes from the current position: height and width. Checks nothing.
void read_Targa_size(std::istream& in, int16_t& rows, int16_t& columns);
