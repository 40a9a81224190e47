#pragma once
// The shared steps of the foreign readers and writers: input that knows how many bytes are
// present, the document made at the file's size (and handed over only once the file was read
// whole), progress levels, and output written to a temporary file beside the target that replaces
// it only when every byte reached the disk.
#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "formats/foreign_contract.h"

class canvas;
class IPictureDatabase;

// Reports a numbered stop alert through the host.
void foreign_alert(int16_t number);
// The document's full path (folder and file name); the last component of a path.
std::string foreign_document_path(canvas* doc);
std::string foreign_file_name(const std::string& path);
// Tells the user that the file at `path` is damaged or cut short.
void foreign_cut_short(const std::string& path);

// Little- and big-endian fields of outside records.
inline uint16_t get_le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t get_le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
inline uint16_t get_be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t get_be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]); }
inline void put_le16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void put_le32(uint8_t* p, uint32_t v) { put_le16(p, v); put_le16(p + 2, v >> 16); }
inline void put_be16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }
inline void put_be32(uint8_t* p, uint32_t v) { put_be16(p, v >> 16); put_be16(p + 2, v); }

// An input stream whose length is learnt once; reads say whether they got every byte asked for.
class ForeignInput {
public:
    explicit ForeignInput(std::istream& in);
    uint64_t length() const { return length_; }
    uint64_t position() const { return position_; }
    uint64_t remaining() const { return position_ < length_ ? length_ - position_ : 0; }
    // False (position unchanged) past the end.
    bool seek(uint64_t offset);
    bool skip(uint64_t count) { return count <= remaining() && seek(position_ + count); }
    // False when fewer than `count` bytes were there; the rest of `dst` is then zero.
    bool read(void* dst, size_t count);
    // Up to `count` bytes; the number read.
    size_t read_some(void* dst, size_t count);

private:
    std::istream& in_;
    uint64_t length_ = 0;
    uint64_t position_ = 0;
};

// A buffer for the run-length readers: refilled in place when less than half is left, so codes
// are read from memory instead of one stream read each.
class ForeignRefill {
public:
    ForeignRefill(ForeignInput& in, size_t capacity) : in_(in), data_(capacity) {}
    // The next byte; false at the end of the file.
    bool next(uint8_t& byte) {
        if (pos_ >= end_ && !refill()) return false;
        byte = data_[pos_++];
        return true;
    }
    // Reads no byte at or past `end` of the file.
    void limit(uint64_t end) { limit_ = end; }
    // Moves what is left to the start and tops the buffer up when half or more is used.
    void top_up() {
        if (end_ - pos_ < data_.size() / 2) refill();
    }

private:
    bool refill();
    ForeignInput& in_;
    std::vector<uint8_t> data_;
    size_t pos_ = 0, end_ = 0;
    uint64_t limit_ = UINT64_MAX;
};

// A buffer sized from outside numbers: the size is checked in 64 bits and the allocation failure
// reported with alert 11. Empty on failure.
bool foreign_buffer(std::vector<uint8_t>& buffer, uint64_t bytes);
bool foreign_buffer(std::vector<uint32_t>& buffer, uint64_t count);

// Pixels per inch from a count of pixels per metre as files store it (rounded to the nearest):
// the whole number of pixels per inch that is written as this count (150 goes out as 5,906 and
// comes back as 150, not 150.012), else the count converted.
float inches_of_metres(uint32_t per_metre);
// Pixels per metre for pixels per inch, rounded to the nearest.
uint32_t metres_of_inches(double per_inch);

// The document a reader fills. It is always a new document; with `revert` its pixels replace
// those of the current document at `finish`, so a read that fails leaves that document as it was.
class ForeignDocument {
public:
    ForeignDocument(const std::string& path, const ForeignReadFlags& flags) : path_(path), flags_(flags) {}
    ~ForeignDocument();
    ForeignDocument(const ForeignDocument&) = delete;
    ForeignDocument& operator=(const ForeignDocument&) = delete;

    // Makes the document at the file's size; alert 73 and false when it cannot be made.
    bool create(int64_t rows, int64_t columns, uint32_t fill);
    canvas* doc() const { return doc_; }
    IPictureDatabase* pixels() const;
    int rows() const { return rows_; }
    int columns() const { return columns_; }
    // Writes a row of pixels.
    void put_row(int row, unsigned* pixels);
    // Hands the document over with its resolution: the new document, or the current one filled with
    // the new pixels when reverting (null after alert 73 when that fails).
    canvas* finish(float resolution);

private:
    std::string path_;
    ForeignReadFlags flags_;
    canvas* doc_ = nullptr;
    int rows_ = 0, columns_ = 0;
};

// A progress level titled by an indexed string; ended when it goes.
class ForeignProgress {
public:
    ForeignProgress(short list, short index);
    ~ForeignProgress();
    // done of total; true when the user cancelled (asked only with `test_cancel`).
    bool step(int64_t done, int64_t total, bool test_cancel = true);
};

// The checks of a writer before it opens anything: busy cursor, then alert 43 for an empty
// document. False when the writer must stop.
bool foreign_writer_start(canvas* doc);

// Rows of the flattened document as the writers take them, from the layer compositor. A row that
// cannot be made (its shared buffers could not be had) is reported once, with alert 11: false.
class CompositeRows {
public:
    explicit CompositeRows(canvas* doc);
    bool get(int row, unsigned* pixels, bool keep_transparency = false, bool over_canvas = false);

private:
    canvas* doc_;
};

// The output of a writer: a temporary file beside the document's path that replaces it at
// `commit` only when every byte was written, flushed and synced.
class ForeignOutput {
public:
    // Checks the free space for `expected` bytes (alert 20), then creates the temporary file
    // ("File could not be created" when it cannot). Null after the failure was reported.
    static std::unique_ptr<ForeignOutput> open(canvas* doc, uint64_t expected, const char* type);
    // Writes to a path directly (temporary file beside it); used by tests and the picture coders.
    static std::unique_ptr<ForeignOutput> open_path(const std::string& path, uint64_t expected, const char* type);
    ~ForeignOutput();

    bool write(const void* bytes, size_t count);
    bool put(uint8_t byte) { return write(&byte, 1); }
    uint64_t written() const { return written_; }
    bool failed() const { return failed_; }
    // The place of the next byte, for lengths patched later.
    uint64_t tell() const { return written_; }
    // Rewrites bytes already written (a length placeholder).
    bool patch(uint64_t offset, const void* bytes, size_t count);
    // 0: the file replaced the target. 1: alert 20 (stream failed), the target is untouched.
    int16_t commit();
    const std::string& target() const { return target_; }

private:
    ForeignOutput() = default;
    bool flush_buffer();
    std::string target_;
    std::string temp_;
    std::string type_;
    int fd_ = -1;
    std::vector<uint8_t> buffer_;
    uint64_t written_ = 0;
    uint64_t flushed_ = 0;
    bool failed_ = false;
    bool committed_ = false;
};
