#include "quillet/riff_header.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <climits>

namespace {

// The fields of the stored header: offset and width, in file order.
struct HeaderField {
    uint8_t offset, width;
};
constexpr HeaderField kHeaderFields[] = {
    {0, 4},                               // version
    {4, 2},  {6, 2},  {8, 2},  {10, 2},   // height, width, flags, format
    {12, 2},                              // map_size
    {14, 4}, {18, 4}, {22, 4},            // chunk offsets
    {26, 4},                              // chunk table offset
    {30, 2}, {32, 2},                     // resolution (or attr_short), fraction
    {34, 2}, {36, 2}, {38, 2},            // dict_count, top, left
    {40, 4},                              // aux_value
    {44, 2}, {46, 2}, {48, 2}, {50, 2},   // wet_rect
    {52, 4}, {56, 4}, {60, 4},            // resource offset, next block offset, attr_word
};

}  // namespace

void riffByteSwapHeader(RIFF_Header* h) {
    if constexpr (std::endian::native == std::endian::big) return;
    if (!h) return;
    // Through the bytes: the packed record's fields need not be aligned.
    auto* bytes = reinterpret_cast<unsigned char*>(h);
    for (const HeaderField& f : kHeaderFields) std::reverse(bytes + f.offset, bytes + f.offset + f.width);
}

void riffHeaderFromBytes(const unsigned char bytes[kRiffHeaderSize], RIFF_Header* header) {
    std::memcpy(header, bytes, kRiffHeaderSize);
    riffByteSwapHeader(header);
}

void riffHeaderToBytes(const RIFF_Header& header, unsigned char bytes[kRiffHeaderSize]) {
    RIFF_Header copy = header;
    riffByteSwapHeader(&copy);
    std::memcpy(bytes, &copy, kRiffHeaderSize);
}

double getPictureResolution(const RIFF_Header* header) {
    return header->resolution_int + header->resolution_frac / 65536.0;
}

// ---- file stream ----

CRiffDataStream::CRiffDataStream(const char* path, Mode mode) {
    const char* how = mode == kRead ? "rb" : mode == kReadWrite ? "r+b" : "w+b";
    fFile = std::fopen(path, how);
    if (fFile) std::setvbuf(fFile, nullptr, _IOFBF, 1 << 16);
}

CRiffDataStream::~CRiffDataStream() { close(); }

bool CRiffDataStream::close() {
    if (!fFile) return true;
    const bool ok = std::fclose(fFile) == 0;
    fFile = nullptr;
    return ok;
}

int32_t CRiffDataStream::read(void* buffer, int32_t count) {
    if (!fFile || count < 0) {
        fFail = true;
        return 0;
    }
    // A read after a write needs a positioning call in between.
    std::fseek(fFile, 0, SEEK_CUR);
    const size_t got = std::fread(buffer, 1, static_cast<size_t>(count), fFile);
    if (got != static_cast<size_t>(count)) fFail = true;
    return static_cast<int32_t>(got);
}

void CRiffDataStream::write(const void* buffer, int32_t count) {
    if (!fFile || count < 0) {
        fFail = true;
        return;
    }
    if (count == 0) return;
    std::fseek(fFile, 0, SEEK_CUR);
    if (std::fwrite(buffer, 1, static_cast<size_t>(count), fFile) != static_cast<size_t>(count)) fFail = true;
}

void CRiffDataStream::seek(int32_t offset, SeekDir dir) {
    if (!fFile) return;
    const int whence = dir == kBegin ? SEEK_SET : dir == kCurrent ? SEEK_CUR : SEEK_END;
    if (std::fseek(fFile, offset, whence) != 0) fFail = true;
}

int32_t CRiffDataStream::tellg() {
    if (!fFile) return -1;
    const long at = std::ftell(fFile);
    return at < 0 || at > INT32_MAX ? -1 : static_cast<int32_t>(at);
}

bool CRiffDataStream::flush(bool sync) {
    if (!fFile) return false;
    if (std::fflush(fFile) != 0) fFail = true;
    if (sync && !fFail && ::fsync(::fileno(fFile)) != 0) fFail = true;
    return !fFail;
}

// ---- memory stream ----

int32_t CMemoryDataStream::read(void* buffer, int32_t count) {
    if (count < 0) {
        fFail = true;
        return 0;
    }
    size_t n = static_cast<size_t>(count);
    if (fPos >= fBytes.size()) n = 0;
    else if (n > fBytes.size() - fPos) n = fBytes.size() - fPos;
    if (n) std::memcpy(buffer, fBytes.data() + fPos, n);
    fPos += n;
    if (n != static_cast<size_t>(count)) fFail = true;
    return static_cast<int32_t>(n);
}

void CMemoryDataStream::write(const void* buffer, int32_t count) {
    if (count < 0 || fPos + static_cast<size_t>(count) > static_cast<size_t>(INT32_MAX)) {
        fFail = true;
        return;
    }
    const size_t end = fPos + static_cast<size_t>(count);
    if (end > fBytes.size()) fBytes.resize(end);
    if (count) std::memcpy(fBytes.data() + fPos, buffer, static_cast<size_t>(count));
    fPos = end;
}

void CMemoryDataStream::seek(int32_t offset, SeekDir dir) {
    const long long base = dir == kBegin ? 0 : dir == kCurrent ? static_cast<long long>(fPos)
                                                               : static_cast<long long>(fBytes.size());
    const long long at = base + offset;
    if (at < 0) {
        fFail = true;
        return;
    }
    fPos = static_cast<size_t>(at);
}

// ---- opening a file ----

IDataStream* riffOpenFile(const char* path) {
    auto* stream = new CRiffDataStream(path, CRiffDataStream::kRead);
    unsigned char bytes[kRiffHeaderSize];
    if (!stream->isOpen() || stream->read(bytes, kRiffHeaderSize) != kRiffHeaderSize) {
        stream->release();
        return nullptr;
    }
    stream->seek(0, IDataStream::kBegin);
    return stream;
}

bool read_RIFF_size(const char* path, int16_t* rows, int16_t* columns) {
    IDataStream* stream = riffOpenFile(path);
    if (!stream) return false;
    unsigned char bytes[kRiffHeaderSize];
    const bool ok = stream->read(bytes, kRiffHeaderSize) == kRiffHeaderSize;
    stream->release();
    if (!ok) return false;
    // Only the size fields are needed: rows at 4, columns at 6, both big-endian.
    if (rows) *rows = static_cast<int16_t>(bytes[4] << 8 | bytes[5]);
    if (columns) *columns = static_cast<int16_t>(bytes[6] << 8 | bytes[7]);
    return true;
}
