#pragma once
// Movies kept as frame-stack files: a 20-byte header (frame count, height, width, byte-order
// marker, storage code, header size, frame size) and one fixed-size record per frame, in one of
// four storage forms. The file keeps the byte order it was made with: a marker of 0 means its
// numbers and 16- and 32-bit pixels are big-endian, any other value little-endian. Frames are
// read into and written from pictures one at a time through one frame buffer per open file.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/queue.h"

class canvas;
class picture;

enum MovieStorage : int16_t {
    kMovieStorage32 = 1,    // the document's pixel word as it stands
    kMovieStorage16 = 2,    // 5 bits per channel and the top bit of the top byte
    kMovieStorageCube = 3,  // an index into a 6 x 6 x 6 colour cube, black as 255
    kMovieStorageGrey = 4,  // a grey level
};

inline constexpr int32_t kMovieHeaderBytes = 20;
inline constexpr int kMovieSheets = 5;

// An open frame-stack file. It owns its file, frame buffer and spare sheet pictures, not its
// document.
struct multiframe_file : queue {
    int fd = -1;
    int32_t frames = 0;
    int16_t height = 0;
    int16_t width = 0;
    int16_t byte_order = 0;  // the marker as read: 0 for a big-endian file
    int16_t storage = 0;
    int32_t header_size = 0;
    int32_t frame_bytes = 0;
    canvas* document = nullptr;
    picture* spare_sheets[kMovieSheets - 1] = {};
    picture* sheets[kMovieSheets] = {};
    std::vector<uint8_t> frame_buffer;
    std::string path;
    int16_t current_frame = 0;
    uint8_t clear_new_frames = 0;
    int16_t sheet_count = 0;
    int16_t current_sheet = 0;

    multiframe_file();
    ~multiframe_file();
    multiframe_file(const multiframe_file&) = delete;
    multiframe_file& operator=(const multiframe_file&) = delete;
    std::string getFullPath() const { return path; }
    std::string getFileName() const;
    bool big_endian() const { return byte_order == 0; }
};

// Set except while a refresh wants the document's own pixels: frames are stored from the
// composite of all layers, shapes and text rasterised for the moment.
extern bool movie_auto_drop;

// Makes the file with its header only (the frames are the caller's to write). False when it
// cannot be made ("File could not be created" shown when `report`).
bool make_multiframe_file(const std::string& path, int16_t height, int16_t width, int16_t storage, int32_t frames,
                          bool report);
// Opens an existing file for reading and writing; null without a message when it cannot be
// opened, its header is cut short or does not describe frames this program can hold, or memory
// is short. With `make_sheets` the record shows the active document at `current_sheet`.
multiframe_file* open_multiframe_file(const std::string& path, bool make_sheets, int16_t sheet_count,
                                      int16_t current_sheet);
// Reads frame `frame` into the picture (of the file's size); false for a frame outside the file
// or a failed read.
bool load_frame_from_file(multiframe_file* movie, int32_t frame, picture* target);
// Writes the document as frame `frame`; the frame after the last is allowed (the header is not
// changed: see `movie_append_header`). A failed write shows alert 20.
bool store_frame_to_file(multiframe_file* movie, int32_t frame, canvas* source);
// After a frame was written just past the last one: counts it in the header, in the file's byte
// order. False after alert 20 when the file does not reach the new frame's end.
bool movie_append_header(multiframe_file* movie);
// Height, width and frame count of the file at the stream's position; untouched when the header
// cannot be read.
void read_movie_size(std::istream& in, int16_t& height, int16_t& width, int32_t& frames);
// Frees the frame buffer, closes the file and unlinks the record from its list; the record and
// its pictures stay.
void close_multiframe_file(multiframe_file* movie);
// Bytes per pixel of a storage code (4 for codes this program does not know).
int movie_pixel_bytes(int16_t storage);

// Pixel runs between the document's form and the file's forms; a count of 0 or less converts
// nothing.
void unpack_16_to_32(const uint16_t* from, uint32_t* to, int16_t count);
void unpack_8_to_32(const uint8_t* from, uint32_t* to, int16_t count);
void unpack_8_gray_to_32(const uint8_t* from, uint32_t* to, int16_t count);
void pack_32_to_16(const uint32_t* from, uint16_t* to, int16_t count);
void pack_32_to_8(const uint32_t* from, uint8_t* to, int16_t count);
void pack_32_to_8_gray(const uint32_t* from, uint8_t* to, int16_t count);
