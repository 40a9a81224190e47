// TIFF writer: one directory, uncompressed chunky 8-bit RGB, optionally a fourth sample from the
// first channel (marked as unassociated alpha) and the document's colour profile; strip tables patched once the rows are out.
#include <algorithm>
#include <utility>
#include <vector>

#include "document/items.h"
#include "document/masks.h"
#include "formats/foreign_io.h"
#include "formats/tiff_file.h"
#include "raster/picture_database.h"

namespace {

constexpr uint32_t kTiffStripTarget = 32000;  // bytes of a full strip, unless one row is longer
constexpr uint32_t kTiffResolutionScale = 10000;
constexpr int kTiffEntries = 14, kTiffEntryBytes = 12;
constexpr short kTiffProgressList = 1, kTiffProgressWrite = 28;

constexpr uint32_t kExtraSampleUnassociated = 2;

enum : uint16_t { kWriteShort = 3, kWriteLong = 4, kWriteRational = 5, kWriteUndefined = 7 };

// One directory entry; a single SHORT stands in the first two bytes of the value.
void tiff_entry(std::vector<uint8_t>& ifd, uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    const size_t at = ifd.size();
    ifd.resize(at + kTiffEntryBytes);
    uint8_t* e = ifd.data() + at;
    put_le16(e, tag);
    put_le16(e + 2, type);
    put_le32(e + 4, count);
    if (type == kWriteShort && count == 1) put_le16(e + 8, value);
    else put_le32(e + 8, value);
}

struct TiffStrips {
    uint32_t row_bytes = 0, rows_per_strip = 0, count = 0;
    std::vector<uint32_t> offsets, sizes;
};

TiffStrips tiff_strips(int rows, uint32_t row_bytes) {
    TiffStrips s;
    s.row_bytes = row_bytes;
    s.rows_per_strip = std::max<uint32_t>(1, kTiffStripTarget / row_bytes);
    s.count = (uint32_t(rows) + s.rows_per_strip - 1) / s.rows_per_strip;
    for (uint32_t i = 0; i < s.count; ++i) {
        const uint32_t strip_rows = std::min<uint32_t>(s.rows_per_strip, uint32_t(rows) - i * s.rows_per_strip);
        s.sizes.push_back(strip_rows * row_bytes);
    }
    return s;
}

// The channel written as the fourth sample, or null.
user_mask* tiff_alpha_channel(canvas* doc, bool save_alpha) {
    if (!save_alpha || !doc->channels.prev || emptyqueue(&doc->channels)) return nullptr;
    return static_cast<user_mask*>(doc->channels.next);
}

// The header, the directory and everything before the pixels. The strips are laid out in
// advance, so their tables are written once, with their real values.
std::vector<uint8_t> tiff_head(TiffStrips& strips, uint32_t samples, int rows, int columns, float resolution,
                               const std::vector<uint8_t>& profile) {
    const bool extra_sample = samples == 4;
    const uint32_t entries = kTiffEntries + (profile.empty() ? 0 : 1) + (extra_sample ? 1 : 0);
    const uint32_t rationals = 14 + kTiffEntryBytes * entries, bits_at = rationals + 16 + uint32_t(profile.size());
    const uint32_t offsets_at = bits_at + 2 * samples, counts_at = offsets_at + 4 * strips.count;
    const uint32_t data_at = counts_at + 2 * strips.count;
    uint32_t at = data_at;
    for (uint32_t size : strips.sizes) strips.offsets.push_back(std::exchange(at, at + size));
    // One strip keeps its offset in the entry itself; one or two strips keep their counts there.
    const uint32_t offsets_value = strips.count == 1 ? data_at : offsets_at;
    const uint32_t counts_value = strips.count == 1 ? strips.sizes[0] : counts_at;
    std::vector<uint8_t> head = {'I', 'I', 42, 0, 8, 0, 0, 0, uint8_t(entries), 0};
    tiff_entry(head, 254, kWriteLong, 1, 0);
    tiff_entry(head, 256, kWriteShort, 1, uint32_t(columns));
    tiff_entry(head, 257, kWriteShort, 1, uint32_t(rows));
    tiff_entry(head, 258, kWriteShort, samples, bits_at);
    tiff_entry(head, 259, kWriteShort, 1, 1);
    tiff_entry(head, 262, kWriteShort, 1, 2);
    tiff_entry(head, 273, kWriteLong, strips.count, offsets_value);
    tiff_entry(head, 277, kWriteShort, 1, samples);
    tiff_entry(head, 278, kWriteLong, 1, strips.rows_per_strip);
    if (strips.count == 2) {
        tiff_entry(head, 279, kWriteShort, 2, 0);
        put_le16(&head[head.size() - 4], strips.sizes[0]);
        put_le16(&head[head.size() - 2], strips.sizes[1]);
    } else {
        tiff_entry(head, 279, kWriteShort, strips.count, counts_value);
    }
    tiff_entry(head, 282, kWriteRational, 1, rationals);
    tiff_entry(head, 283, kWriteRational, 1, rationals + 8);
    tiff_entry(head, 284, kWriteShort, 1, 1);
    tiff_entry(head, 296, kWriteShort, 1, 2);
    // The fourth sample is a channel over colours composited opaque: alpha that does not scale
    // them (unassociated), said so that readers need not guess.
    if (extra_sample) tiff_entry(head, 338, kWriteShort, 1, kExtraSampleUnassociated);
    if (!profile.empty()) tiff_entry(head, 34675, kWriteUndefined, uint32_t(profile.size()), rationals + 16);
    head.resize(head.size() + 4 + 16);  // no further directory; the two rationals
    const auto numerator = uint32_t(double(resolution) * kTiffResolutionScale + 0.5);
    for (int k = 0; k < 2; ++k) {
        put_le32(&head[rationals + 8 * k], numerator);
        put_le32(&head[rationals + 8 * k + 4], kTiffResolutionScale);
    }
    head.insert(head.end(), profile.begin(), profile.end());
    for (uint32_t s = 0; s < samples; ++s) head.insert(head.end(), {8, 0});
    for (uint32_t i = 0; i < strips.count; ++i) {
        uint8_t b[4];
        put_le32(b, strips.offsets[i]);
        head.insert(head.end(), b, b + 4);
    }
    for (uint32_t i = 0; i < strips.count; ++i) head.insert(head.end(), {uint8_t(strips.sizes[i]), uint8_t(strips.sizes[i] >> 8)});
    return head;
}

}  // namespace

int16_t create_TIFF(canvas* doc, bool save_alpha, bool /*resources: stores nothing*/, bool /*interactive*/) {
    if (!foreign_writer_start(doc)) return 1;
    const int rows = doc->height, columns = doc->width;
    user_mask* channel = tiff_alpha_channel(doc, save_alpha);
    const uint32_t samples = channel ? 4 : 3;
    TiffStrips strips = tiff_strips(rows, samples * uint32_t(columns));
    std::vector<uint8_t> profile;
    if (!GetForeignHost().embedded_profile(doc, profile)) profile.clear();
    auto out = ForeignOutput::open(doc, uint64_t(columns) * uint64_t(rows) * 306 / 100 + 512, "TIFF");
    if (!out) return 1;
    const std::vector<uint8_t> head = tiff_head(strips, samples, rows, columns, doc->resolution, profile);
    out->write(head.data(), head.size());
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> raw, alpha;
    if (!foreign_buffer(pixels, uint64_t(columns) + 16) || !foreign_buffer(raw, strips.row_bytes) ||
        !foreign_buffer(alpha, uint64_t(columns)))
        return 1;
    {
        ForeignProgress progress(kTiffProgressList, kTiffProgressWrite);
        CompositeRows source(doc);
        for (int y = 0; y < rows && !out->failed(); ++y) {
            if (!source.get(y, pixels.data())) return 1;
            // A channel showing masked areas is written as it stands; one showing selected areas,
            // inverted. A channel without pixels of its own leaves the image opaque.
            if (channel && channel->db.valid())
                channel->db->pb_get_mask_packed(short(y), 0, short(columns), alpha.data(), !channel->represents);
            else
                std::fill(alpha.begin(), alpha.end(), uint8_t(255));
            for (int x = 0; x < columns; ++x) {
                const uint32_t p = pixels[size_t(x)];
                uint8_t* o = &raw[size_t(x) * samples];
                o[0] = uint8_t(p >> 16), o[1] = uint8_t(p >> 8), o[2] = uint8_t(p);
                if (samples == 4) o[3] = alpha[size_t(x)];
            }
            out->write(raw.data(), raw.size());
            progress.step(y + 1, rows, false);
        }
    }
    return out->commit();
}
