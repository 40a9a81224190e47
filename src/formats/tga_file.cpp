// Targa reader and writer.
#include "formats/tga_file.h"

#include <algorithm>
#include <istream>
#include <vector>

#include "document/items.h"
#include "document/masks.h"
#include "formats/foreign_io.h"
#include "raster/picture_database.h"

namespace {

constexpr int kHeader = 18;
constexpr int kMaxMapLength = 2048;
constexpr int kKeptMapEntries = 1024;
constexpr int kMaxIdentifier = 255;
constexpr uint8_t kRightToLeft = 0x10;
constexpr uint8_t kTopToBottom = 0x20;

enum TgaType : uint8_t { kMapped = 1, kTrueColour = 2, kGrey = 3, kCodedMapped = 9, kCodedTrueColour = 10, kCodedGrey = 11 };

struct TgaHeader {
    uint8_t id_length, map_type, type;
    int16_t map_first, map_length;
    uint8_t map_bits;
    int16_t width, height;
    uint8_t depth, descriptor;
    int bytes_per_pixel() const { return (depth + 7) / 8; }
    uint8_t plain_type() const { return type >= kCodedMapped ? uint8_t(type - 8) : type; }
};

TgaHeader parse(const uint8_t* b) {
    return TgaHeader{b[0], b[1], b[2], static_cast<int16_t>(get_le16(b + 3)), static_cast<int16_t>(get_le16(b + 5)),
                     b[7], static_cast<int16_t>(get_le16(b + 12)), static_cast<int16_t>(get_le16(b + 14)), b[16], b[17]};
}

// The header alert, or 0. Beyond the checks every file meets, image types and depths without a
// conversion are refused here too, so nothing is made for pixels that cannot be read.
int16_t check(const TgaHeader& h, bool complete) {
    if (!complete || h.type >= 12 || h.width < 1 || h.height < 1) return kAlertNotTarga;
    if (h.map_length < 0 || h.map_length > kMaxMapLength || h.map_bits > 32) return kAlertNotTarga;
    const int bpp = h.bytes_per_pixel();
    switch (h.plain_type()) {
        case kMapped: return (bpp == 1 || bpp == 2) ? 0 : kAlertNotTarga;
        case kTrueColour: return (bpp >= 2 && bpp <= 4) ? 0 : kAlertNotTarga;
        case kGrey: return bpp == 1 ? 0 : kAlertNotTarga;
        default: return kAlertNotTarga;
    }
}

uint32_t from16(uint32_t v) {
    return ((v >> 10) & 0x1F) << 19 | ((v >> 5) & 0x1F) << 11 | (v & 0x1F) << 3;
}

// Reads the colour map into `map` (at most 1,024 entries kept); false when the file ends first.
bool read_map(ForeignInput& in, const TgaHeader& h, bool clear_top_byte, std::vector<uint32_t>& map) {
    if (!h.map_type || h.map_length == 0) return in.skip(0);
    const int entry = (h.map_bits + 7) / 8;
    const int kept = std::min<int>(h.map_length, kKeptMapEntries);
    std::vector<uint8_t> bytes(size_t(h.map_length) * size_t(entry));
    if (!in.read(bytes.data(), bytes.size())) return false;
    map.assign(size_t(kept), 0xFF000000u);
    for (int i = 0; i < kept; ++i) {
        const uint8_t* e = bytes.data() + size_t(i) * size_t(entry);
        uint32_t rgb = 0;
        if (h.map_bits == 15 || h.map_bits == 16) rgb = from16(get_le16(e));
        else if (h.map_bits == 24 || h.map_bits == 32) rgb = uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
        map[size_t(i)] = (clear_top_byte ? 0 : 0xFF000000u) | rgb;
    }
    return true;
}

struct Converter {
    const TgaHeader& h;
    const std::vector<uint32_t>& map;
    uint32_t top;  // 255, or 0 with clear_top_byte

    void row(const uint8_t* raw, unsigned* px, int columns) const {
        const int bpp = h.bytes_per_pixel();
        switch (h.plain_type()) {
            case kMapped:
                for (int x = 0; x < columns; ++x) {
                    const int64_t index = int64_t(bpp == 1 ? raw[x] : get_le16(raw + 2 * x)) - h.map_first;
                    px[x] = (index >= 0 && index < int64_t(map.size())) ? map[size_t(index)] : top;
                }
                break;
            case kTrueColour:
                for (int x = 0; x < columns; ++x, raw += bpp) {
                    if (bpp == 2) px[x] = 0xFF000000u | from16(get_le16(raw));
                    else if (bpp == 3) px[x] = top | uint32_t(raw[2]) << 16 | uint32_t(raw[1]) << 8 | raw[0];
                    else px[x] = uint32_t(255 - raw[3]) << 24 | uint32_t(raw[2]) << 16 | uint32_t(raw[1]) << 8 | raw[0];
                }
                break;
            default:
                for (int x = 0; x < columns; ++x) px[x] = top | uint32_t(raw[x]) * 0x010101u;
        }
        if (h.descriptor & kRightToLeft) std::reverse(px, px + columns);
    }
};

// Run-length packets into rows; a packet that passes the end of a row goes on in the next one.
class PacketDecoder {
public:
    PacketDecoder(ForeignRefill& in, int bpp) : in_(in), bpp_(std::min<size_t>(size_t(bpp), sizeof value_)) {}
    bool row(uint8_t* out, size_t pixels) {
        size_t n = 0;
        while (n < pixels) {
            if (left_ == 0 && !start_packet()) return false;
            const size_t k = std::min(left_, pixels - n);
            for (size_t i = 0; i < k; ++i, ++n) {
                if (!repeat_ && !next_value()) return false;
                std::copy_n(value_, bpp_, out + n * bpp_);
            }
            left_ -= k;
        }
        in_.top_up();
        return true;
    }

private:
    bool start_packet() {
        uint8_t head;
        if (!in_.next(head)) return false;
        left_ = (head & 0x7F) + 1u;
        repeat_ = head & 0x80;
        return !repeat_ || next_value();
    }
    bool next_value() {
        for (size_t i = 0; i < bpp_ && i < sizeof value_; ++i)
            if (!in_.next(value_[i])) return false;
        return true;
    }
    ForeignRefill& in_;
    size_t bpp_;
    size_t left_ = 0;
    bool repeat_ = false;
    uint8_t value_[4] = {};
};

}  // namespace

void read_Targa_size(std::istream& stream, int16_t& rows, int16_t& columns) {
    uint8_t b[kHeader] = {};
    stream.read(reinterpret_cast<char*>(b), kHeader);
    rows = static_cast<int16_t>(get_le16(b + 14));
    columns = static_cast<int16_t>(get_le16(b + 12));
}

canvas* open_Targa(std::istream& stream, const std::string& path, bool revert, bool clear_top_byte) {
    ForeignInput in(stream);
    uint8_t b[kHeader];
    const bool complete = in.read(b, kHeader);
    const TgaHeader h = parse(b);
    if (int16_t alert = check(h, complete)) {
        foreign_alert(alert);
        return nullptr;
    }
    const int rows = h.height, columns = h.width, bpp = h.bytes_per_pixel();
    const bool coded = h.type >= kCodedMapped;
    std::vector<uint32_t> map, pixels;
    if (!in.skip(h.id_length) || !read_map(in, h, clear_top_byte, map) ||
        (!coded && in.remaining() < uint64_t(rows) * uint64_t(columns) * uint64_t(bpp))) {
        foreign_cut_short(path);
        return nullptr;
    }
    std::vector<uint8_t> raw;
    if (!foreign_buffer(pixels, uint64_t(columns) + 16) || !foreign_buffer(raw, 4 * uint64_t(columns) + 64))
        return nullptr;
    ForeignDocument doc(path, ForeignReadFlags{revert, clear_top_byte});
    if (!doc.create(rows, columns, 0)) return nullptr;
    const Converter convert{h, map, clear_top_byte ? 0u : 0xFF000000u};
    ForeignRefill refill(in, 8 * size_t(columns) + 128);
    PacketDecoder decoder(refill, bpp);
    {
        ForeignProgress progress(1, 115);
        for (int i = 0; i < rows; ++i) {
            const size_t bytes = size_t(columns) * size_t(bpp);
            if (coded ? !decoder.row(raw.data(), size_t(columns)) : !in.read(raw.data(), bytes)) {
                foreign_cut_short(path);
                return nullptr;
            }
            convert.row(raw.data(), pixels.data(), columns);
            doc.put_row((h.descriptor & kTopToBottom) ? i : rows - 1 - i, pixels.data());
            progress.step(i + 1, rows, false);
        }
    }
    canvas* result = doc.finish(72.0f);
    if (result && h.plain_type() == kTrueColour && bpp == 4) {
        // The file's alpha becomes a new channel, made from the pixels' top bytes.
        result->selection_rect = Rect{0, 0, static_cast<int16_t>(rows), static_cast<int16_t>(columns)};
        result->selection_display = 1;
        GetForeignHost().create_alpha_from_selection(result);
    }
    return result;
}

int16_t create_Targa(canvas* doc, bool save_alpha, bool /*resources*/, const std::string& file_name) {
    if (!foreign_writer_start(doc)) return 1;
    const int rows = doc->height, columns = doc->width;
    auto out = ForeignOutput::open(doc, 3 * uint64_t(rows) * uint64_t(columns) + 44, "TPIC");
    if (!out) return 1;
    const size_t id = std::min<size_t>(file_name.size(), kMaxIdentifier);
    uint8_t b[kHeader] = {static_cast<uint8_t>(id), 0, kTrueColour};
    put_le16(b + 12, uint32_t(columns));
    put_le16(b + 14, uint32_t(rows));
    b[16] = save_alpha ? 32 : 24;
    out->write(b, kHeader);
    out->write(file_name.data(), id);
    user_mask* channel = nullptr;
    if (save_alpha && doc->channels.prev && !emptyqueue(&doc->channels)) {
        channel = static_cast<user_mask*>(doc->channels.next);
        if (!channel->db.valid()) channel = nullptr;
    }
    const int bpp = save_alpha ? 4 : 3;
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> raw, alpha;
    if (!foreign_buffer(pixels, uint64_t(columns) + 16) || !foreign_buffer(raw, uint64_t(columns) * 4) ||
        !foreign_buffer(alpha, uint64_t(columns)))
        return 1;
    {
        ForeignProgress progress(1, 138);
        CompositeRows source(doc);
        for (int i = 0; i < rows && !out->failed(); ++i) {
            const int y = rows - 1 - i;
            if (!source.get(y, pixels.data())) return 1;
            if (channel) channel->db->pb_get_mask_packed(static_cast<short>(y), 0, static_cast<short>(columns), alpha.data(), false);
            for (int x = 0; x < columns; ++x) {
                const uint32_t p = pixels[size_t(x)];
                uint8_t* o = &raw[size_t(x) * size_t(bpp)];
                o[0] = uint8_t(p), o[1] = uint8_t(p >> 8), o[2] = uint8_t(p >> 16);
                if (bpp == 4) o[3] = channel ? alpha[size_t(x)] : uint8_t(p >> 24);
            }
            out->write(raw.data(), size_t(columns) * size_t(bpp));
            progress.step(i + 1, rows, false);
        }
    }
    return out->commit();
}
