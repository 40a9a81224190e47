// PC Paintbrush reader and writer.
#include "formats/pcx_file.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <vector>

#include "document/items.h"
#include "formats/foreign_io.h"

namespace {

constexpr int kHeader = 128;
constexpr int kTrailingPalette = 769;  // the byte 12, then 256 entries of red, green, blue
constexpr uint8_t kPaletteMark = 12;
constexpr size_t kMaxInputBuffer = 65536;

struct PcxHeader {
    uint8_t manufacturer, version, bits, planes;
    int16_t xmin, ymin, xmax, ymax, hdpi;
    uint16_t bytes_per_line;
    const uint8_t* palette16;
    int rows() const { return ymax - ymin + 1; }
    int columns() const { return xmax - xmin + 1; }
};

PcxHeader parse(const uint8_t* b) {
    return PcxHeader{b[0], b[1], b[3], b[65],
                     static_cast<int16_t>(get_le16(b + 4)), static_cast<int16_t>(get_le16(b + 6)),
                     static_cast<int16_t>(get_le16(b + 8)), static_cast<int16_t>(get_le16(b + 10)),
                     static_cast<int16_t>(get_le16(b + 12)), get_le16(b + 66), b + 16};
}

// The conversions a file can use; anything else has no defined pixels and is refused.
enum class Layout { None, Bits1, Bits2, Index8, Rgb8, Planar1 };

Layout layout_of(const PcxHeader& h) {
    if (h.planes == 1 && h.bits == 1) return Layout::Bits1;
    if (h.bits == 2) return Layout::Bits2;  // one plane, or the first of several
    if (h.bits == 8) return h.planes == 3 ? Layout::Rgb8 : Layout::Index8;
    if (h.bits == 1 && (h.planes == 3 || h.planes == 4)) return Layout::Planar1;
    return Layout::None;
}

// Bytes of one plane that the conversion reads.
uint64_t plane_bytes_needed(Layout l, uint64_t columns) {
    switch (l) {
        case Layout::Bits1:
        case Layout::Planar1: return (columns + 7) / 8;
        case Layout::Bits2: return (columns + 3) / 4;
        default: return columns;
    }
}

void build_palette(const PcxHeader& h, ForeignInput& in, bool clear_top_byte, uint32_t* palette,
                   bool& trailing) {
    const int depth = h.bits * h.planes;
    const int count = depth < 8 ? (1 << depth) : 0;  // kept in 8 bits: 8-bit files count none
    trailing = false;
    for (int i = 0; i < 256; ++i) palette[i] = 0xFF000000u;
    if (h.bits == 8 && h.planes == 3) return;
    auto set = [&](int i, uint32_t r, uint32_t g, uint32_t b) { palette[i] = 0xFF000000u | r << 16 | g << 8 | b; };
    if (h.version == 3) {
        if (h.bits == 1 && h.planes == 3) {
            for (int i = 0; i < 8; ++i) set(i, (i & 4) ? 255 : 0, (i & 2) ? 255 : 0, (i & 1) ? 255 : 0);
        } else {
            for (int i = 0; i < count; ++i) set(i, uint32_t(i), uint32_t(i), uint32_t(i));
        }
    } else if (h.version == 5 && h.bits == 8) {
        uint8_t bytes[kTrailingPalette];
        if (in.length() >= kHeader + kTrailingPalette && in.seek(in.length() - kTrailingPalette) &&
            in.read(bytes, sizeof bytes) && bytes[0] == kPaletteMark) {
            trailing = true;
            for (int i = 0; i < 256; ++i) set(i, bytes[1 + 3 * i], bytes[2 + 3 * i], bytes[3 + 3 * i]);
        } else {
            // No palette defined for such a file: show its indexes as greys.
            for (int i = 0; i < 256; ++i) set(i, uint32_t(i), uint32_t(i), uint32_t(i));
        }
    } else if (h.bits == 1 && h.planes == 1 && std::equal(h.palette16, h.palette16 + 3, h.palette16 + 3)) {
        // A monochrome file whose two entries are the same colour carries no palette: black and white.
        set(0, 0, 0, 0);
        set(1, 255, 255, 255);
    } else {
        for (int i = 0; i < std::min(count, 16); ++i)
            set(i, h.palette16[3 * i], h.palette16[3 * i + 1], h.palette16[3 * i + 2]);
    }
    if (clear_top_byte)
        for (int i = 0; i < count; ++i) palette[i] &= 0x00FFFFFFu;
}

void convert(const PcxHeader& h, Layout l, const uint8_t* line, unsigned* px, int columns, const uint32_t* palette) {
    const size_t bpl = h.bytes_per_line;
    switch (l) {
        case Layout::Bits1:
            for (int x = 0; x < columns; ++x) px[x] = palette[(line[x / 8] >> (7 - x % 8)) & 1];
            break;
        case Layout::Bits2:
            for (int x = 0; x < columns; ++x) px[x] = palette[(line[x / 4] >> (6 - 2 * (x % 4))) & 3];
            break;
        case Layout::Index8:
            for (int x = 0; x < columns; ++x) px[x] = palette[line[x]];
            break;
        case Layout::Rgb8:
            for (int x = 0; x < columns; ++x)
                px[x] = 0xFF000000u | uint32_t(line[x]) << 16 | uint32_t(line[bpl + x]) << 8 | line[2 * bpl + x];
            break;
        case Layout::Planar1:
            for (int x = 0; x < columns; ++x) {
                int index = 0;
                for (int p = 0; p < h.planes; ++p) index |= ((line[p * bpl + x / 8] >> (7 - x % 8)) & 1) << p;
                px[x] = palette[index];
            }
            break;
        case Layout::None: break;
    }
}

// The run-length decoder; a run that passes the end of a line goes on in the next one.
class LineDecoder {
public:
    LineDecoder(ForeignRefill& in) : in_(in) {}
    bool line(uint8_t* out, size_t count) {
        size_t n = 0;
        while (n < count) {
            if (pending_ == 0) {
                uint8_t c;
                if (!in_.next(c)) return false;
                if (c >= 0xC0) {
                    pending_ = c & 0x3F;
                    if (!in_.next(value_)) return false;
                } else {
                    pending_ = 1;
                    value_ = c;
                }
            }
            const size_t k = std::min<size_t>(pending_, count - n);
            std::fill_n(out + n, k, value_);
            n += k;
            pending_ -= k;
        }
        in_.top_up();
        return true;
    }

private:
    ForeignRefill& in_;
    size_t pending_ = 0;
    uint8_t value_ = 0;
};

// Refuses what the reader cannot read: alert 145, or 0 when the file can be read.
int16_t check(const PcxHeader& h, bool complete) {
    if (!complete || h.manufacturer != 10 || h.ymax < h.ymin || h.xmax < h.xmin) return kAlertNotPCX;
    if (h.bits < 1 || h.bits > 32 || h.planes < 1 || h.planes > 8) return kAlertNotPCX;
    const Layout l = layout_of(h);
    if (l == Layout::None) return kAlertNotPCX;
    // A scan line must fit the line buffer and carry what the conversion reads.
    const uint64_t line = uint64_t(h.bytes_per_line) * h.planes;
    if (line > 4 * uint64_t(h.columns()) + 64 || h.bytes_per_line < plane_bytes_needed(l, uint64_t(h.columns())))
        return kAlertNotPCX;
    return 0;
}

}  // namespace

void read_PCX_size(std::istream& stream, int16_t& rows, int16_t& columns) {
    uint8_t b[kHeader] = {};
    stream.read(reinterpret_cast<char*>(b), kHeader);
    const PcxHeader h = parse(b);
    rows = static_cast<int16_t>(h.rows());
    columns = static_cast<int16_t>(h.columns());
}

canvas* open_PCX(std::istream& stream, const std::string& path, bool revert, bool clear_top_byte) {
    ForeignInput in(stream);
    uint8_t b[kHeader];
    const bool complete = in.read(b, kHeader);
    const PcxHeader h = parse(b);
    if (int16_t alert = check(h, complete)) {
        foreign_alert(alert);
        return nullptr;
    }
    const int rows = h.rows(), columns = h.columns();
    const Layout layout = layout_of(h);
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> line;
    if (!foreign_buffer(pixels, uint64_t(columns) + 16) || !foreign_buffer(line, 4 * uint64_t(columns) + 64))
        return nullptr;
    ForeignDocument doc(path, ForeignReadFlags{revert, clear_top_byte});
    if (!doc.create(rows, columns, 0)) return nullptr;
    uint32_t palette[256];
    bool trailing = false;
    build_palette(h, in, clear_top_byte, palette, trailing);

    // The coded lines end where a trailing palette starts.
    in.seek(kHeader);
    const uint64_t data_end = trailing ? in.length() - kTrailingPalette : in.length();
    ForeignRefill refill(in, std::min<size_t>(20 * size_t(columns) + 320, kMaxInputBuffer));
    refill.limit(data_end);
    LineDecoder decoder(refill);
    const size_t line_bytes = size_t(h.bytes_per_line) * h.planes;
    {
        ForeignProgress progress(1, 114);
        for (int y = 0; y < rows; ++y) {
            if (!decoder.line(line.data(), line_bytes)) {
                foreign_cut_short(path);
                return nullptr;
            }
            convert(h, layout, line.data(), pixels.data(), columns, palette);
            doc.put_row(y, pixels.data());
            progress.step(y + 1, rows, false);
        }
    }
    return doc.finish(static_cast<float>(h.hdpi));
}

void pcx_encode_line(const uint8_t* bytes, size_t count, std::string& out) {
    constexpr size_t kMaxRun = 63;
    size_t i = 0;
    while (i < count) {
        size_t run = 1;
        while (i + run < count && bytes[i + run] == bytes[i]) ++run;
        const uint8_t b = bytes[i];
        if (run == 1) {
            if (b >= 0xC0) out.push_back(char(0xC1));
            out.push_back(char(b));
        } else {
            for (size_t left = run; left > 0;) {
                const size_t n = std::min(left, kMaxRun);
                out.push_back(char(0xC0 | n));
                out.push_back(char(b));
                left -= n;
            }
        }
        i += run;
    }
}

int16_t save_PCX(canvas* doc, bool /*resources: stores nothing without a resource block*/) {
    if (!foreign_writer_start(doc)) return 1;
    const int rows = doc->height, columns = doc->width;
    const int bpl = columns + (columns & 1);
    auto out = ForeignOutput::open(doc, 3 * uint64_t(rows) * uint64_t(columns) + kHeader, "PCX ");
    if (!out) return 1;
    uint8_t b[kHeader] = {10, 5, 1, 8};
    const auto dpi = static_cast<uint32_t>(std::lround(doc->resolution));
    put_le16(b + 8, uint32_t(columns - 1));
    put_le16(b + 10, uint32_t(rows - 1));
    put_le16(b + 12, dpi);
    put_le16(b + 14, dpi);
    b[65] = 3;
    put_le16(b + 66, uint32_t(bpl));
    put_le16(b + 68, 1);
    put_le16(b + 70, 640);
    put_le16(b + 72, 480);
    out->write(b, kHeader);
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> planes;
    if (!foreign_buffer(pixels, uint64_t(columns) + 16) || !foreign_buffer(planes, 3 * uint64_t(bpl))) return 1;
    std::string coded;
    {
        ForeignProgress progress(1, 137);
        CompositeRows source(doc);
        for (int y = 0; y < rows && !out->failed(); ++y) {
            if (!source.get(y, pixels.data())) return 1;
            for (int x = 0; x < columns; ++x) {
                const uint32_t p = pixels[size_t(x)];
                planes[size_t(x)] = uint8_t(p >> 16);
                planes[size_t(bpl + x)] = uint8_t(p >> 8);
                planes[size_t(2 * bpl + x)] = uint8_t(p);
            }
            coded.clear();
            pcx_encode_line(planes.data(), planes.size(), coded);
            out->write(coded.data(), coded.size());
            progress.step(y + 1, rows, false);
        }
    }
    return out->commit();
}
