#pragma once
// TIFF files: the first full-resolution image of a file in either byte order is read, bilevel,
// grey, palette, RGB or CMYK, uncompressed or coded with LZW (with or without the horizontal
// predictor), fax runs, PackBits or ThunderScan; a sample beyond the colour samples becomes a new
// channel. The flattened document is written uncompressed as chunky 8-bit RGB, with the first
// channel as a fourth sample when asked and the document's colour profile.
#include <cstdint>
#include <iosfwd>
#include <string>

class canvas;

canvas* open_TIFF(std::istream& in, const std::string& path, bool revert, bool clear_top_byte, bool placing,
                  bool interactive);
int16_t create_TIFF(canvas* doc, bool save_alpha, bool resources, bool interactive);
// The size of the first full-resolution image; 0 and 0 when the file is no TIFF or has none.
void read_TIFF_size(std::istream& in, int16_t& rows, int16_t& columns);

// Alerts of the TIFF reader.
enum TiffAlert : int16_t {
    kAlertTiffNoImage = 36,
    kAlertTiffCompression = 37,
    kAlertTiffBits = 38,
    kAlertTiffPlanar = 39,
    kAlertTiffNotTiff = 40,
    kAlertTiffJpegCompression = 41,
    kAlertTiffDecoding = 42,
    kAlertTiffPhotometric = 211,
};
