// Windows bitmap reader and writer.
#include "formats/bmp_file.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <vector>

#include "document/items.h"
#include "formats/foreign_io.h"

namespace {

constexpr int kFileHeader = 14;
constexpr int kInfoHeader = 40;
constexpr int kHeaders = kFileHeader + kInfoHeader;
constexpr int kPaletteEntries = 256;
constexpr double kCentimetresPerInch = 2.54;

struct BmpHeader {
    uint32_t data_offset = 0, info_size = 0;
    int32_t width = 0, height = 0;
    uint16_t planes = 0, bits = 0;
    uint32_t compression = 0;
    int32_t ppm_h = 0;
};

BmpHeader parse(const uint8_t* b) {
    BmpHeader h;
    h.data_offset = get_le32(b + 10);
    h.info_size = get_le32(b + 14);
    h.width = static_cast<int32_t>(get_le32(b + 18));
    h.height = static_cast<int32_t>(get_le32(b + 22));
    h.planes = get_le16(b + 26);
    h.bits = get_le16(b + 28);
    h.compression = get_le32(b + 30);
    h.ppm_h = static_cast<int32_t>(get_le32(b + 38));
    return h;
}

uint64_t row_bytes(int bits, uint64_t columns) {
    if (bits == 4) return ((columns + 1) / 2 + 3) & ~uint64_t(3);
    if (bits == 8) return (columns + 3) & ~uint64_t(3);
    return (3 * columns + 3) & ~uint64_t(3);
}

// Header checks in the order the alerts are given; 0 when the file can be read.
int16_t check(const uint8_t* b, bool complete, const BmpHeader& h) {
    if (!complete || b[0] != 'B' || b[1] != 'M' || h.height < 1 || h.width < 1) return kAlertNotBMP;
    if (h.planes != 1 || (h.bits != 4 && h.bits != 8 && h.bits != 24) || h.compression != 0)
        return kAlertUnsupportedBMP;
    if (h.info_size < kInfoHeader) return kAlertUnsupportedBMP;
    return 0;
}

void convert_row(const uint8_t* raw, unsigned* px, int columns, int bits, const uint32_t* palette, uint32_t top) {
    if (bits == 24) {
        for (int x = 0; x < columns; ++x, raw += 3) px[x] = top | uint32_t(raw[2]) << 16 | uint32_t(raw[1]) << 8 | raw[0];
    } else if (bits == 8) {
        for (int x = 0; x < columns; ++x) px[x] = palette[raw[x]];
    } else {
        for (int x = 0; x < columns; ++x) px[x] = palette[(x & 1) ? raw[x / 2] & 0x0F : raw[x / 2] >> 4];
    }
}

}  // namespace

void read_BMP_size(std::istream& stream, int16_t& rows, int16_t& columns) {
    ForeignInput in(stream);
    uint8_t b[kHeaders];
    in.read(b, sizeof b);
    const BmpHeader h = parse(b);
    rows = static_cast<int16_t>(h.height);
    columns = static_cast<int16_t>(h.width);
}

canvas* open_BMP(std::istream& stream, const std::string& path, bool revert, bool clear_top_byte) {
    ForeignInput in(stream);
    uint8_t b[kHeaders];
    const bool complete = in.read(b, sizeof b);
    const BmpHeader h = parse(b);
    if (int16_t alert = check(b, complete, h)) {
        foreign_alert(alert);
        return nullptr;
    }
    // The rows must all be in the file before anything is made at the header's size.
    const uint64_t stride = row_bytes(h.bits, uint64_t(h.width));
    if (uint64_t(h.data_offset) + stride * uint64_t(h.height) > in.length()) {
        foreign_cut_short(path);
        return nullptr;
    }
    const uint32_t top = clear_top_byte ? 0 : 0xFF000000u;
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> raw;
    if (!foreign_buffer(pixels, uint64_t(h.width) + 16) || !foreign_buffer(raw, stride + 64)) return nullptr;
    ForeignDocument doc(path, ForeignReadFlags{revert, clear_top_byte});
    if (!doc.create(h.height, h.width, 0)) return nullptr;

    uint32_t palette[kPaletteEntries];
    for (auto& p : palette) p = top;
    if (h.bits != 24) {
        // The palette runs from the end of the information header to the pixel data, 256 entries
        // at most; entries the file does not hold stay black.
        const uint64_t start = uint64_t(kFileHeader) + h.info_size;
        const uint64_t room = h.data_offset > start ? h.data_offset - start : 0;
        const size_t entries = static_cast<size_t>(std::min<uint64_t>(room / 4, kPaletteEntries));
        uint8_t bytes[kPaletteEntries * 4];
        // The size check above put the pixel data, and so the palette before it, inside the file.
        in.seek(start);
        in.read(bytes, entries * 4);
        for (size_t i = 0; i < entries; ++i)
            palette[i] = top | uint32_t(bytes[4 * i + 2]) << 16 | uint32_t(bytes[4 * i + 1]) << 8 | bytes[4 * i];
    }
    if (!in.seek(h.data_offset)) return nullptr;
    {
        ForeignProgress progress(1, 113);
        for (int i = 0; i < h.height; ++i) {
            in.read(raw.data(), static_cast<size_t>(stride));
            convert_row(raw.data(), pixels.data(), h.width, h.bits, palette, top);
            doc.put_row(h.height - 1 - i, pixels.data());
            progress.step(i + 1, h.height, false);
        }
    }
    return doc.finish(h.ppm_h > 0 ? inches_of_metres(uint32_t(h.ppm_h)) : static_cast<float>(h.ppm_h / 100.0 * kCentimetresPerInch));
}

int16_t create_Bitmap(canvas* doc, bool /*resources: stores nothing without a resource block*/) {
    if (!foreign_writer_start(doc)) return 1;
    const int rows = doc->height, columns = doc->width;
    const uint32_t stride = static_cast<uint32_t>(row_bytes(24, uint64_t(columns)));
    auto out = ForeignOutput::open(doc, uint64_t(rows) * stride + kHeaders, "BMP ");
    if (!out) return 1;
    uint8_t b[kHeaders] = {'B', 'M'};
    const uint32_t ppm = metres_of_inches(doc->resolution);
    put_le32(b + 2, kHeaders + uint32_t(rows) * stride);
    put_le32(b + 10, kHeaders);
    put_le32(b + 14, kInfoHeader);
    put_le32(b + 18, uint32_t(columns));
    put_le32(b + 22, uint32_t(rows));
    put_le16(b + 26, 1);
    put_le16(b + 28, 24);
    put_le32(b + 34, uint32_t(rows) * stride);
    put_le32(b + 38, ppm);
    put_le32(b + 42, ppm);
    out->write(b, sizeof b);
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> raw;
    if (!foreign_buffer(pixels, uint64_t(columns) + 16) || !foreign_buffer(raw, stride)) return 1;
    {
        ForeignProgress progress(1, 136);
        CompositeRows source(doc);
        for (int i = 0; i < rows && !out->failed(); ++i) {
            if (!source.get(rows - 1 - i, pixels.data())) return 1;
            for (int x = 0; x < columns; ++x) {
                raw[size_t(3 * x)] = uint8_t(pixels[size_t(x)]);
                raw[size_t(3 * x + 1)] = uint8_t(pixels[size_t(x)] >> 8);
                raw[size_t(3 * x + 2)] = uint8_t(pixels[size_t(x)] >> 16);
            }
            out->write(raw.data(), stride);
            progress.step(i + 1, rows, false);
        }
    }
    return out->commit();
}
