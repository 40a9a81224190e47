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
