#pragma once
// JPEG files of documents: read into a new or reverted document with their colour profile, and the
// flattened document written with the module's options and the document's profile, to its file or
// into a stream (the native file's preview).
#include <cstdint>
#include <iosfwd>
#include <string>

class canvas;

canvas* open_JPEG(const std::string& path, bool revert, bool clear_top_byte, bool placing, bool interactive);
// 0 written; 1 memory short or the file could not be prepared; 3 the writing failed.
int16_t create_JPEG(canvas* doc, bool with_options, const std::string& file_name);
int16_t create_JPEG(std::ostream& out, canvas* doc, float quality, float smoothing);
// Rows and columns from the header; nothing reported, outputs untouched on failure.
void read_JPEG_size(const std::string& path, int16_t& rows, int16_t& columns);
// Quality and smoothing 0 to 1, progressive scans; clears the image-map flags.
void set_JPEG_options(float quality, float smoothing, bool progressive);

// The module's options, one set for the whole run.
extern float quality_float;
extern float smooth_float;
extern bool progressive;
extern bool saveNCSAMap;
extern bool saveCERNMap;
extern bool saveClientSideMap;

// Brush dabs and icons kept as JPEG files: a byte map (grey) or a pixel map written at quality
// 100 (the module options are left at quality 100, no smoothing, no progressive scans and no
// image maps), and read back. Writers: 0 written, 3 failed (the old file is then kept). Readers:
// 0 with a new block (a handle of rows x columns bytes, or a pointer block of rows x columns
// pixels) and its size; 1 on any failure, the block argument untouched.
int16_t jCompressByteMap(const std::string& path, int16_t columns, int16_t rows, const uint8_t* bytes);
int16_t jCompressPixMap(const std::string& path, int16_t columns, int16_t rows, const uint32_t* pixels);
int16_t jDecompressByteMap(const std::string& path, int16_t* rows, int16_t* columns, char*** handle);
int16_t jDecompressPixMap(const std::string& path, int16_t* rows, int16_t* columns, uint32_t** pixels, bool flag);
