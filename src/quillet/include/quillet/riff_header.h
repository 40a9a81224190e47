#pragma once
// The 64-byte header that starts every block of a native document file, and the data stream
// the file is read and written through. In memory the header has the exact shape of the stored
// record (2-byte aligned, fields at their file offsets); `riffByteSwapHeader` turns it between
// file order (big-endian) and host order field by field, and running it twice restores it.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#pragma pack(push, 2)
struct RIFF_Header {
    int32_t version;             // 0
    int16_t height;              // 4
    int16_t width;               // 6
    uint16_t flags;              // 8
    int16_t format;              // 10
    int16_t map_size;            // 12
    int32_t chunk_offset[3];     // 14
    int32_t chunk_table_offset;  // 26
    uint16_t resolution_int;     // 30 (layer blocks: attr_short)
    uint16_t resolution_frac;    // 32
    int16_t dict_count;          // 34
    int16_t top;                 // 36
    int16_t left;                // 38
    float aux_value;             // 40
    int16_t wet_rect[4];         // 44: top, left, bottom, right
    int32_t resource_offset;     // 52
    int32_t next_block_offset;   // 56
    int32_t attr_word;           // 60
};
#pragma pack(pop)

inline constexpr int kRiffHeaderSize = 64;
static_assert(sizeof(RIFF_Header) == kRiffHeaderSize, "the header record is 64 bytes");

// Converts the header in place between file order and host order (its own inverse). On a
// big-endian host the two orders agree and nothing changes.
void riffByteSwapHeader(RIFF_Header* header);

// The header from its 64 stored bytes (host order), and its 64 stored bytes from a header in
// host order.
void riffHeaderFromBytes(const unsigned char bytes[kRiffHeaderSize], RIFF_Header* header);
void riffHeaderToBytes(const RIFF_Header& header, unsigned char bytes[kRiffHeaderSize]);

// Pixels per inch of a header in host order: resolution_int + resolution_frac / 65536.
double getPictureResolution(const RIFF_Header* header);

// The byte stream a native file is read from and written to: one position shared by reading
// and writing, 32-bit offsets as the format has them.
class IDataStream {
public:
    enum SeekDir { kBegin = 0, kCurrent = 1, kEnd = 2 };
    virtual ~IDataStream() = default;
    // Bytes actually read; a short read sets the fail state.
    virtual int32_t read(void* buffer, int32_t count) = 0;
    // A failed write sets the fail state.
    virtual void write(const void* buffer, int32_t count) = 0;
    virtual void seek(int32_t offset, SeekDir dir) = 0;
    virtual int32_t tellg() = 0;
    virtual bool fail() = 0;
    virtual void clear() = 0;
    // Pushes written bytes to the file (and to the disk with `sync`); false on failure.
    virtual bool flush(bool sync) {
        (void)sync;
        return !fail();
    }
    virtual void release() { delete this; }
};

// A stream over one file opened for reading and writing (or reading only).
class CRiffDataStream : public IDataStream {
public:
    enum Mode { kRead, kReadWrite, kCreate };
    // Opens the file; `isOpen` tells whether that worked.
    CRiffDataStream(const char* path, Mode mode);
    ~CRiffDataStream() override;
    bool isOpen() const { return fFile != nullptr; }
    int32_t read(void* buffer, int32_t count) override;
    void write(const void* buffer, int32_t count) override;
    void seek(int32_t offset, SeekDir dir) override;
    int32_t tellg() override;
    bool fail() override { return fFail || !fFile; }
    void clear() override { fFail = false; }
    bool flush(bool sync) override;
    // Closes the file; false when buffered bytes could not be written.
    bool close();

private:
    std::FILE* fFile = nullptr;
    bool fFail = false;
};

// A growable stream in memory (duplicating documents, tests).
class CMemoryDataStream : public IDataStream {
public:
    CMemoryDataStream() = default;
    explicit CMemoryDataStream(const unsigned char* data, size_t size) : fBytes(data, data + size) {}
    int32_t read(void* buffer, int32_t count) override;
    void write(const void* buffer, int32_t count) override;
    void seek(int32_t offset, SeekDir dir) override;
    int32_t tellg() override { return static_cast<int32_t>(fPos); }
    bool fail() override { return fFail; }
    void clear() override { fFail = false; }
    const std::basic_string<unsigned char>& bytes() const { return fBytes; }
    std::basic_string<unsigned char>& bytes() { return fBytes; }

private:
    std::basic_string<unsigned char> fBytes;
    size_t fPos = 0;
    bool fFail = false;
};

// Opens a native file for reading through a CRiffDataStream; null when it cannot be opened or
// does not start with a readable block header. The caller releases the stream.
IDataStream* riffOpenFile(const char* path);
// Rows and columns of the first block of a native file (the picture-size query); false when the
// file cannot be read.
bool read_RIFF_size(const char* path, int16_t* rows, int16_t* columns);
