// Byte maps and pixel maps as JPEG files (brush dabs, icons).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <vector>

#include "formats/foreign_contract.h"
#include "formats/jpeg_file.h"
#include "host/memory.h"
#include "platform/file_types.h"
#include "platform/jpeg_codec.h"
#include "raster/tile_manager.h"

namespace {

constexpr int kGrey = 1, kRgb = 2, kYCbCr = 3;
constexpr uint16_t kMapDensity = 72;
constexpr int32_t kLargestSide = 32767;

class FileSink : public JpegSink {
public:
    explicit FileSink(std::FILE* f) : f_(f) {}
    bool write(const uint8_t* bytes, size_t count) override { return std::fwrite(bytes, 1, count, f_) == count; }
    bool flush() override { return std::fflush(f_) == 0; }

private:
    std::FILE* f_;
};

class FileSource : public JpegSource {
public:
    explicit FileSource(std::istream& in) : in_(in) {}
    size_t read(uint8_t* bytes, size_t count, bool& failed) override {
        in_.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(count));
        failed = in_.bad();
        return static_cast<size_t>(in_.gcount());
    }

private:
    std::istream& in_;
};

// Writes rows x columns pixels made by `row(r, out)` to a temporary file beside `path` and puts it
// in place only when every byte was written: 0, or 3.
template <class Row>
int16_t write_map(const std::string& path, int16_t columns, int16_t rows, Row row) {
    set_JPEG_options(1.0f, 0.0f, false);
    if (columns <= 0 || rows <= 0) return 3;
    const std::string temp = path + ".tsry-tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return 3;
    FileSink sink(f);
    int16_t status = 3;
    std::vector<uint32_t> pixels(static_cast<size_t>(columns));
    if (JpegInfo* info = JpegWriteCreate(&sink, columns, rows, 3, kRgb, 1.0f, 0.0f, false, kMapDensity, 0, nullptr)) {
        status = info->error ? 3 : 0;
        for (int r = 0; r < rows && status == 0; ++r) {
            row(r, pixels.data());
            if (JpegWriteScanline(info, pixels.data()) != 0) status = 3;
        }
        const int64_t error = info->error;
        if (JpegWriteDestroy(info) != 0) {
            GetForeignHost().message("Error Messages", "JPEG Encoding Error", error ? std::to_string(error) : std::string());
            status = 3;
        }
    }
    if (std::fflush(f) != 0) status = 3;
    if (std::fclose(f) != 0) status = 3;
    if (status == 0 && std::rename(temp.c_str(), path.c_str()) != 0) status = 3;
    if (status != 0) std::remove(temp.c_str());
    return status;
}

// Opens a JPEG for the map readers: the handle, or null (nothing to free).
JpegInfo* open_map(std::ifstream& in, FileSource& source) {
    if (!in) return nullptr;
    JpegInfo* info = JpegReadCreateSource(&source, JpegShortData::Refuse, kLargestSide);
    if (!info) return nullptr;
    if (info->error || !info->started || info->width <= 0 || info->height <= 0 || info->width > kLargestSide ||
        info->height > kLargestSide) {
        JpegReadDestroy(info);
        return nullptr;
    }
    if (info->color_space != kGrey && info->color_space != kRgb && info->color_space != kYCbCr) {
        GetForeignHost().message("Error Messages", "CMYK Not Supported", std::string());
        JpegReadDestroy(info);
        return nullptr;
    }
    return info;
}

// A map the memory budget could never hold is refused before any of it is made.
bool map_within_budget(uint64_t bytes) {
    const unsigned long long budget = ITileManager::instance()->GetTotalMemForApp();
    return budget == 0 || bytes <= budget;
}

// The decoded rows grow with the rows the file really holds: a header that claims 32,767 square
// over a few bytes fails at its first missing row, having asked for one row's memory.
template <class T>
bool grow_by_row(std::vector<T>& rows, size_t width) {
    try {
        if (rows.size() + width > rows.capacity()) rows.reserve(std::max(rows.capacity() * 2, rows.size() + width));
        rows.resize(rows.size() + width);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace

int16_t jCompressByteMap(const std::string& path, int16_t columns, int16_t rows, const uint8_t* bytes) {
    if (!bytes) return 3;
    return write_map(path, columns, rows, [&](int r, uint32_t* out) {
        const uint8_t* in = bytes + static_cast<size_t>(r) * static_cast<size_t>(columns);
        for (int x = 0; x < columns; ++x) out[x] = in[x] * 0x01010101u;
    });
}

int16_t jCompressPixMap(const std::string& path, int16_t columns, int16_t rows, const uint32_t* pixels) {
    if (!pixels) return 3;
    return write_map(path, columns, rows, [&](int r, uint32_t* out) {
        const uint32_t* in = pixels + static_cast<size_t>(r) * static_cast<size_t>(columns);
        for (int x = 0; x < columns; ++x) out[x] = in[x];
    });
}

int16_t jDecompressByteMap(const std::string& path, int16_t* rows, int16_t* columns, char*** handle) {
    std::ifstream in(path, std::ios::binary);
    FileSource source(in);
    JpegInfo* info = open_map(in, source);
    if (!info) return 1;
    const size_t w = static_cast<size_t>(info->width), h = static_cast<size_t>(info->height);
    std::vector<uint8_t> row(static_cast<size_t>(info->row_bytes) + 16), bytes;
    bool ok = map_within_budget(uint64_t(w) * h);
    for (size_t r = 0; ok && r < h; ++r) {
        if (JpegReadScanline(info, row.data()) != 0 || !grow_by_row(bytes, w)) {
            ok = false;
            break;
        }
        uint8_t* out = bytes.data() + r * w;
        for (size_t x = 0; x < w; ++x) {
            if (info->color_space == kGrey) {
                out[x] = row[x];
            } else {
                const uint8_t* p = &row[x * 4];  // blue, green, red
                out[x] = static_cast<uint8_t>((30 * p[2] + 59 * p[1] + 11 * p[0]) / 100);
            }
        }
    }
    JpegReadDestroy(info);
    Handle map = ok ? NewHandle(static_cast<Size>(w * h)) : nullptr;
    if (!map) return 1;
    std::memcpy(*map, bytes.data(), w * h);
    *handle = map;
    *rows = static_cast<int16_t>(h);
    *columns = static_cast<int16_t>(w);
    return 0;
}

int16_t jDecompressPixMap(const std::string& path, int16_t* rows, int16_t* columns, uint32_t** pixels, bool) {
    std::ifstream in(path, std::ios::binary);
    FileSource source(in);
    JpegInfo* info = open_map(in, source);
    if (!info) return 1;
    const size_t w = static_cast<size_t>(info->width), h = static_cast<size_t>(info->height);
    std::vector<uint8_t> row(static_cast<size_t>(info->row_bytes) + 16);
    std::vector<uint32_t> words;
    bool ok = map_within_budget(uint64_t(w) * h * 4);
    for (size_t r = 0; ok && r < h; ++r) {
        if (JpegReadScanline(info, row.data()) != 0 || !grow_by_row(words, w)) {
            ok = false;
            break;
        }
        uint32_t* out = words.data() + r * w;
        for (size_t x = 0; x < w; ++x) {
            if (info->color_space == kGrey) {
                out[x] = row[x] * 0x010101u;
            } else {
                const uint8_t* p = &row[x * 4];
                out[x] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            }
        }
    }
    JpegReadDestroy(info);
    auto* map = ok ? reinterpret_cast<uint32_t*>(NewPtr(static_cast<Size>(w * h * 4))) : nullptr;
    if (!map) return 1;
    std::memcpy(map, words.data(), w * h * 4);
    *pixels = map;
    *rows = static_cast<int16_t>(h);
    *columns = static_cast<int16_t>(w);
    return 0;
}
