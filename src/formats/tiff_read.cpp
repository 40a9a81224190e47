// TIFF reader: the directory walk, the strip bookkeeping and the conversion of scan lines.
#include <algorithm>
#include <istream>
#include <set>
#include <vector>

#include "document/document_host.h"
#include "document/items.h"
#include "document/masks.h"
#include "document/picture_factory.h"
#include "formats/foreign_io.h"
#include "formats/native_host.h"
#include "formats/tiff_codec.h"
#include "formats/tiff_file.h"
#include "native_rows.h"
#include "raster/picture_database.h"

namespace {

enum TiffType : uint16_t { kTiffByte = 1, kTiffAscii = 2, kTiffShort = 3, kTiffLong = 4, kTiffRational = 5 };
enum TiffTag : uint16_t {
    kTagNewSubfile = 254,
    kTagSubfile = 255,
    kTagWidth = 256,
    kTagLength = 257,
    kTagBits = 258,
    kTagCompression = 259,
    kTagPhotometric = 262,
    kTagStripOffsets = 273,
    kTagSamples = 277,
    kTagRowsPerStrip = 278,
    kTagStripBytes = 279,
    kTagXResolution = 282,
    kTagPlanar = 284,
    kTagResolutionUnit = 296,
    kTagPredictor = 317,
    kTagColorMap = 320,
    kTagIccProfile = 34675,
};
enum TiffCompression : uint32_t {
    kCompressNone = 1,
    kCompressFax = 2,
    kCompressLzw = 5,
    kCompressPackBits = 32773,
    kCompressThunderScan = 32809,
    kCompressNeXT = 32865,
};
enum TiffPhotometric : uint32_t { kWhiteIsZero = 0, kBlackIsZero = 1, kPiRgb = 2, kPiPalette = 3, kPiCmyk = 5 };

constexpr int kTiffHeader = 8, kIfdEntry = 12, kTiffVersion = 42;
// A chain longer than this is damaged (or loops through offsets not yet seen).
constexpr int kMaxDirectories = 1024;
// Samples per pixel beyond this are refused: no colour kind has more than four colour samples
// and one extra.
constexpr uint32_t kMaxSamples = 16;
// Strips per plane: a document has at most this many rows.
constexpr uint32_t kMaxStrips = 16382;
constexpr int kLzwSlack = 2000;
constexpr short kProgressList = 1, kProgressRead = 27;
constexpr short kCautionExtraSamples = 584;
constexpr double kTiffCentimetresPerInch = 2.54;

// Byte-order aware reads from the file; every read is checked against its length.
struct TiffIo {
    ForeignInput& in;
    bool big = false;
    uint16_t u16(const uint8_t* p) const { return big ? get_be16(p) : get_le16(p); }
    uint32_t u32(const uint8_t* p) const { return big ? get_be32(p) : get_le32(p); }
    bool bytes(uint64_t at, void* dst, uint64_t n) {
        return at <= in.length() && n <= in.length() - at && in.seek(at) && in.read(dst, size_t(n));
    }
};

struct TiffEntry {
    uint16_t type = 0;
    uint32_t count = 0;
    uint8_t field[4] = {};
};

// The values of a SHORT, LONG or BYTE entry, inline when they fit; false when they lie outside
// the file or there are more than `most`.
bool entry_values(TiffIo& io, const TiffEntry& e, std::vector<uint32_t>& out, uint32_t most) {
    const int size = e.type == kTiffShort ? 2 : e.type == kTiffLong ? 4 : e.type == kTiffByte ? 1 : 0;
    if (size == 0 || e.count < 1 || e.count > most) return false;
    const uint64_t total = uint64_t(e.count) * uint64_t(size);
    std::vector<uint8_t> raw(static_cast<size_t>(std::max<uint64_t>(total, 4)));
    if (total <= 4) std::copy(e.field, e.field + 4, raw.begin());
    else if (!io.bytes(io.u32(e.field), raw.data(), total)) return false;
    out.resize(e.count);
    for (uint32_t i = 0; i < e.count; ++i) {
        const uint8_t* p = raw.data() + size_t(i) * size_t(size);
        out[i] = size == 2 ? io.u16(p) : size == 4 ? io.u32(p) : *p;
    }
    return true;
}

uint32_t entry_value(TiffIo& io, const TiffEntry& e) {
    if (e.type == kTiffShort) return io.u16(e.field);
    if (e.type == kTiffByte) return e.field[0];
    return io.u32(e.field);
}

// The tags of one directory, with their defaults.
struct TiffImage {
    uint32_t new_subfile = 0, subfile = 1;
    uint32_t width = 0, length = 0, bits = 1, compression = kCompressNone, photometric = kWhiteIsZero;
    uint32_t samples = 1, rows_per_strip = 0, planar = 1, resolution_unit = 2, predictor = 1;
    bool has_width = false, has_length = false, has_rows_per_strip = false;
    TiffEntry bits_entry, compression_entry, offsets, byte_counts, x_resolution, color_map, icc;
    bool has_offsets = false, has_byte_counts = false, has_resolution = false, has_map = false, has_icc = false;
    bool full_resolution() const { return subfile == 1 && (new_subfile & 5) == 0; }
};

void take_entry(TiffIo& io, uint16_t tag, const TiffEntry& e, TiffImage& t) {
    const uint32_t v = entry_value(io, e);
    switch (tag) {
        case kTagNewSubfile: t.new_subfile = v; break;
        case kTagSubfile: t.subfile = v; break;
        case kTagWidth: t.width = v, t.has_width = true; break;
        case kTagLength: t.length = v, t.has_length = true; break;
        case kTagBits: t.bits = v, t.bits_entry = e; break;
        case kTagCompression: t.compression = v, t.compression_entry = e; break;
        case kTagPhotometric: t.photometric = v; break;
        case kTagStripOffsets: t.offsets = e, t.has_offsets = true; break;
        case kTagSamples: t.samples = v; break;
        case kTagRowsPerStrip: t.rows_per_strip = v, t.has_rows_per_strip = true; break;
        case kTagStripBytes: t.byte_counts = e, t.has_byte_counts = true; break;
        case kTagXResolution: t.x_resolution = e, t.has_resolution = true; break;
        case kTagPlanar: t.planar = v; break;
        case kTagResolutionUnit: t.resolution_unit = v; break;
        case kTagPredictor: t.predictor = v; break;
        case kTagColorMap: t.color_map = e, t.has_map = true; break;
        case kTagIccProfile: t.icc = e, t.has_icc = true; break;
        default: break;
    }
}

// Reads the directory at `at`; false when it does not lie whole inside the file. `next` gets
// the offset of the next directory.
bool read_directory(TiffIo& io, uint64_t at, TiffImage& t, uint32_t& next) {
    uint8_t b[kIfdEntry];
    if (!io.bytes(at, b, 2)) return false;
    const uint32_t n = io.u16(b);
    std::vector<uint8_t> entries(size_t(n) * kIfdEntry + 4);
    if (!io.bytes(at + 2, entries.data(), entries.size())) return false;
    t = TiffImage{};
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* p = entries.data() + size_t(i) * kIfdEntry;
        TiffEntry e;
        e.type = io.u16(p + 2);
        e.count = io.u32(p + 4);
        std::copy(p + 8, p + 12, e.field);
        take_entry(io, io.u16(p), e, t);
    }
    next = io.u32(entries.data() + size_t(n) * kIfdEntry);
    return true;
}

// What the checks return besides an alert number.
enum : int { kTiffDamaged = -1, kTiffNoCmyk = -2, kTiffReported = -3 };

// The header and the first full-resolution directory: 0, an alert, or kTiffDamaged.
int find_image(TiffIo& io, TiffImage& t) {
    uint8_t h[kTiffHeader];
    if (!io.bytes(0, h, kTiffHeader) || h[0] != h[1] || (h[0] != 'I' && h[0] != 'M')) return kAlertTiffNotTiff;
    io.big = h[0] == 'M';
    if (io.u16(h + 2) != kTiffVersion) return kAlertTiffNotTiff;
    uint32_t at = io.u32(h + 4);
    std::set<uint32_t> seen;
    for (int i = 0; i < kMaxDirectories && at != 0 && seen.insert(at).second; ++i) {
        uint32_t next = 0;
        if (!read_directory(io, at, t, next)) return kTiffDamaged;
        if (t.full_resolution()) return 0;
        at = next;
    }
    return kAlertTiffNoImage;
}

// The kinds of image the reader converts.
enum class TiffKind { Grey, Palette, Rgb, Cmyk };

struct TiffLayout {
    TiffKind kind = TiffKind::Grey;
    uint32_t colour = 1;    // colour samples
    bool masked = false;    // a sample beyond the colour samples becomes a channel
    bool inverted = false;  // white is zero
    uint32_t planes = 1;    // separate sample planes
    uint64_t row_bytes = 0; // bytes of one row of one plane
    uint32_t strips = 0;    // strips per plane
    uint32_t rows_per_strip = 0;
    std::vector<uint32_t> offsets, counts;
    uint64_t pack_size = 0;  // the largest compressed strip
    bool horizontal_difference = false;
};

// Kind, flags and bits; 0 or an alert.
int classify(const TiffImage& t, TiffLayout& l) {
    const uint32_t pi = t.photometric, spp = t.samples;
    if (pi == kPiCmyk && !native_host::feature("ft_TIFF_CMYK")) return kTiffNoCmyk;
    if (pi == 4 || pi > kPiCmyk) return kAlertTiffPhotometric;
    if (spp < 1 || spp > kMaxSamples) return kAlertTiffBits;
    if (pi == kPiRgb && spp >= 3) l.kind = TiffKind::Rgb, l.colour = 3;
    else if (pi == kPiCmyk && spp >= 4) l.kind = TiffKind::Cmyk, l.colour = 4;
    else if (pi == kPiPalette) l.kind = TiffKind::Palette;
    l.masked = spp > l.colour || l.kind == TiffKind::Palette;
    l.inverted = pi == kWhiteIsZero;
    const uint32_t b = t.bits;
    const bool bits_ok = l.kind == TiffKind::Grey      ? (b == 1 || b == 4 || b == 6 || b == 8)
                         : l.kind == TiffKind::Palette ? (b == 4 || b == 8)
                                                       : (b == 4 || b == 8);
    if (!bits_ok || (t.compression == kCompressThunderScan && b != 4) || (t.compression == kCompressFax && b != 1))
        return kAlertTiffBits;
    const bool colour = l.kind != TiffKind::Grey || l.masked;
    if (t.planar != 1 && (t.planar != 2 || !colour)) return kAlertTiffPlanar;
    l.planes = t.planar == 2 ? spp : 1;
    l.row_bytes = (uint64_t(t.width) * b * (l.planes == 1 ? spp : 1) + 7) / 8;
    return 0;
}

int check_compression(const TiffImage& t) {
    switch (t.compression) {
        case kCompressNone:
        case kCompressFax:
        case kCompressPackBits:
        case kCompressThunderScan: return 0;
        case kCompressLzw: return t.predictor == 1 || t.predictor == 2 ? 0 : kAlertTiffCompression;
        case kCompressNeXT: return kAlertTiffJpegCompression;
        default: return kAlertTiffCompression;
    }
}

// Strip positions and sizes; false when a strip lies outside the file.
bool lay_out_strips(TiffIo& io, const TiffImage& t, TiffLayout& l) {
    const uint64_t length = io.in.length();
    if (!t.has_offsets || !entry_values(io, t.offsets, l.offsets, kMaxStrips * l.planes)) return false;
    const bool single = l.offsets.size() == l.planes && (!t.has_rows_per_strip || t.rows_per_strip >= t.length);
    // RowsPerStrip absent or above the length means every row in one strip.
    const uint32_t per_strip = t.has_rows_per_strip ? std::min(t.rows_per_strip, t.length) : t.length;
    l.rows_per_strip = single ? t.length : std::max<uint32_t>(1, per_strip);
    l.strips = uint32_t(l.offsets.size() / l.planes);
    const bool compressed = t.compression != kCompressNone;
    if (!single && compressed &&
        (!t.has_byte_counts || !entry_values(io, t.byte_counts, l.counts, kMaxStrips * l.planes)))
        return false;
    for (size_t i = 0; i < l.offsets.size(); ++i) {
        const uint64_t at = l.offsets[i];
        if (at > length) return false;
        const uint32_t strip = uint32_t(i % std::max<uint32_t>(l.strips, 1));
        const uint64_t first = uint64_t(strip) * l.rows_per_strip;
        // Rows past the image's length are not read.
        const uint64_t rows = first >= t.length ? 0 : std::min<uint64_t>(l.rows_per_strip, t.length - first);
        const uint64_t need = compressed ? (single ? length - at : (i < l.counts.size() ? l.counts[i] : 0))
                                         : rows * l.row_bytes;
        if (need > length - at) return false;
        l.pack_size = std::max(l.pack_size, need);
    }
    return l.strips >= 1;
}

}  // namespace

namespace {

bool compressed_with(const TiffImage& t, uint32_t scheme) { return t.compression == scheme; }

// Produces the scan lines of every plane, strip after strip.
class TiffScanner {
public:
    TiffScanner(TiffIo& io, const TiffImage& t, const TiffLayout& l) : io_(io), t_(t), l_(l), planes_(l.planes) {}

    // The buffers; false after alert 11.
    bool allocate() {
        const uint64_t unpacked = uint64_t(l_.rows_per_strip) * l_.row_bytes + kLzwSlack;
        for (auto& p : planes_) {
            // Slack lets the sample unpacker read a byte past a row's end.
            if (!foreign_buffer(p.scan, l_.row_bytes + 8)) return false;
            if (t_.compression != kCompressNone && !foreign_buffer(p.packed, l_.pack_size + 1)) return false;
            if (compressed_with(t_, kCompressLzw) && !foreign_buffer(p.unpacked, unpacked)) return false;
        }
        return true;
    }
    uint8_t* plane(uint32_t p) { return planes_[p].scan.data(); }

    // The next row of every plane; false when a strip could not be decoded.
    bool next_row() {
        if (rows_left_ == 0 && !start_strip()) return false;
        if (exhausted_) return true;
        --rows_left_;
        for (auto& p : planes_) {
            uint8_t* scan = p.scan.data();
            const size_t n = size_t(l_.row_bytes);
            switch (t_.compression) {
                case kCompressNone:
                    if (!io_.bytes(p.raw_at, scan, n)) return false;
                    p.raw_at += n;
                    break;
                case kCompressLzw: {
                    const size_t have = p.produced > p.unpacked_at ? std::min(n, p.produced - p.unpacked_at) : 0;
                    std::copy_n(p.unpacked.data() + p.unpacked_at, have, scan);
                    std::fill(scan + have, scan + n, uint8_t(0));
                    p.unpacked_at += n;
                    break;
                }
                case kCompressFax: tiff_codec::next_CCITT_scan(p.stream, scan, n, t_.width); break;
                case kCompressPackBits:
                    if (!tiff_codec::next_packbits_scan(p.stream, scan, n)) return false;
                    break;
                default:
                    if (!tiff_codec::next_tscan_scan(p.stream, scan, t_.width)) return false;
                    break;
            }
        }
        return true;
    }

private:
    struct Plane {
        std::vector<uint8_t> scan, packed, unpacked;
        tiff_codec::StripStream stream{nullptr, 0};
        uint64_t raw_at = 0;
        size_t unpacked_at = 0, produced = 0;
    };

    bool start_strip() {
        if (strip_ >= l_.strips) {
            // Rows beyond the last strip come out white.
            for (auto& p : planes_) std::fill(p.scan.begin(), p.scan.end(), uint8_t(0xFF));
            exhausted_ = true;
            return true;
        }
        const uint64_t first = uint64_t(strip_) * l_.rows_per_strip;
        rows_left_ = uint32_t(std::min<uint64_t>(l_.rows_per_strip, t_.length - std::min<uint64_t>(first, t_.length)));
        for (uint32_t k = 0; k < l_.planes; ++k) {
            Plane& p = planes_[k];
            const size_t index = size_t(k) * l_.strips + strip_;
            const uint64_t at = l_.offsets[index];
            p.raw_at = at;
            if (t_.compression == kCompressNone) continue;
            // Strip extents were checked against the file when the strips were laid out.
            const uint64_t n = index < l_.counts.size() ? l_.counts[index] : io_.in.length() - at;
            if (!io_.bytes(at, p.packed.data(), std::min<uint64_t>(n, l_.pack_size))) return false;
            const size_t size = size_t(std::min<uint64_t>(n, l_.pack_size));
            if (compressed_with(t_, kCompressLzw)) {
                p.unpacked_at = 0;
                if (!tiff_codec::LZW_uncompress(p.packed.data(), size, p.unpacked.data(), p.unpacked.size(), &p.produced))
                    return false;
            } else {
                p.stream = tiff_codec::StripStream(p.packed.data(), size);
            }
        }
        ++strip_;
        return true;
    }

    TiffIo& io_;
    const TiffImage& t_;
    const TiffLayout& l_;
    std::vector<Plane> planes_;
    uint32_t strip_ = 0, rows_left_ = 0;
    bool exhausted_ = false;
};

// The `i`-th sample of `bits` bits (1, 4, 6 or 8) of a packed row.
inline uint32_t packed_sample(const uint8_t* row, uint64_t i, uint32_t bits) {
    const uint64_t at = i * bits;
    const uint32_t pair = uint32_t(row[at >> 3]) << 8 | row[(at >> 3) + 1];
    return (pair >> (16 - bits - (at & 7))) & ((1u << bits) - 1);
}

// Turns the planes' scan lines into pixels and, for a masked image, the channel's bytes.
class TiffConverter {
public:
    TiffConverter(const TiffImage& t, const TiffLayout& l, bool clear_top_byte)
        : t_(t), l_(l), top_(clear_top_byte ? 0 : 0xFF000000u) {
        std::fill(std::begin(palette_), std::end(palette_), top_);
    }
    bool allocate() {
        return foreign_buffer(samples_, uint64_t(t_.width) * t_.samples + 8) && foreign_buffer(inks_, t_.width);
    }
    // The palette from the colour map: 2^bits entries of red, then of green, then of blue.
    void read_palette(TiffIo& io) {
        std::vector<uint32_t> map;
        if (!t_.has_map || !entry_values(io, t_.color_map, map, 3 * 65536)) return;
        const size_t per = map.size() / 3, n = std::min<size_t>(per, 256);
        for (size_t i = 0; i < n; ++i)
            palette_[i] = top_ | (map[i] >> 8) << 16 | (map[per + i] >> 8) << 8 | (map[2 * per + i] >> 8);
    }

    void convert(TiffScanner& scan, uint32_t* px, uint8_t* channel) {
        unpack(scan);
        const uint32_t w = t_.width, spp = t_.samples, c = l_.colour;
        const uint32_t top = l_.masked ? 0 : top_;
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t* s = samples_.data() + size_t(x) * spp;
            switch (l_.kind) {
                case TiffKind::Grey: px[x] = top | scale(s[0]) * 0x010101u; break;
                case TiffKind::Palette: px[x] = (palette_[s[0]] & 0x00FFFFFFu) | top; break;
                case TiffKind::Rgb: px[x] = top | scale(s[0]) << 16 | scale(s[1]) << 8 | scale(s[2]); break;
                case TiffKind::Cmyk:
                    inks_[x] = scale(s[0]) << 24 | scale(s[1]) << 16 | scale(s[2]) << 8 | scale(s[3]);
                    break;
            }
            // The channel holds the extra sample; a palette image's holds 255 less the top byte.
            if (channel) channel[x] = spp > c ? uint8_t(scale(s[c])) : uint8_t(255 - (top_ >> 24));
        }
        if (l_.kind == TiffKind::Cmyk) {
            GetForeignHost().cmyk_to_rgb(inks_.data(), px, w);
            for (uint32_t x = 0; x < w; ++x) px[x] = (px[x] & 0x00FFFFFFu) | top;
        }
    }

private:
    uint32_t scale(uint32_t v) const {
        return t_.bits == 1 ? (v ? 255 : 0) : std::min<uint32_t>(255, (v << 8) >> t_.bits);
    }

    // Undoes the predictor and the white-is-zero inversion, then spreads the samples out.
    void unpack(TiffScanner& scan) {
        const uint32_t w = t_.width, spp = t_.samples;
        const size_t n = size_t(l_.row_bytes);
        for (uint32_t p = 0; p < l_.planes; ++p) {
            uint8_t* row = scan.plane(p);
            if (l_.horizontal_difference) {
                const size_t step = l_.planes == 1 ? spp : 1;
                for (size_t i = step; i < n; ++i) row[i] = uint8_t(row[i] + row[i - step]);
            }
            if (l_.inverted)
                for (size_t i = 0; i < n; ++i) row[i] = uint8_t(~row[i]);
        }
        if (l_.planes == 1) {
            const uint8_t* row = scan.plane(0);
            for (uint64_t i = 0; i < uint64_t(w) * spp; ++i) samples_[size_t(i)] = uint8_t(packed_sample(row, i, t_.bits));
            return;
        }
        for (uint32_t p = 0; p < l_.planes; ++p) {
            const uint8_t* row = scan.plane(p);
            for (uint32_t x = 0; x < w; ++x) samples_[size_t(x) * spp + p] = uint8_t(packed_sample(row, x, t_.bits));
        }
    }

    const TiffImage& t_;
    const TiffLayout& l_;
    uint32_t top_;
    uint32_t palette_[256];
    std::vector<uint8_t> samples_;
    std::vector<uint32_t> inks_;
};

}  // namespace

namespace {

// The first value of an entry that may hold one per sample; false when it lies outside the file.
bool first_value(TiffIo& io, const TiffEntry& e, uint32_t& v) {
    if (e.count <= 1) return true;
    std::vector<uint32_t> values;
    if (!entry_values(io, e, values, kMaxSamples)) return false;
    v = values[0];
    return true;
}

// Resolution in pixels per inch: the rational in whole numbers, 72 when it is 0 or absent.
bool read_resolution(TiffIo& io, const TiffImage& t, float& resolution) {
    uint32_t whole = 0;
    if (t.has_resolution && t.x_resolution.type == kTiffRational) {
        uint8_t r[8];
        if (!io.bytes(io.u32(t.x_resolution.field), r, sizeof r)) return false;
        const uint32_t den = io.u32(r + 4);
        whole = den ? io.u32(r) / den : 0;
    }
    resolution = whole == 0 ? 72.0f : float(whole * (t.resolution_unit == 3 ? kTiffCentimetresPerInch : 1.0));
    return true;
}

int read_profile(TiffIo& io, const TiffImage& t, std::vector<uint8_t>& profile) {
    if (!t.has_icc || t.icc.count == 0) return 0;
    if (t.icc.count <= 4) {
        profile.assign(t.icc.field, t.icc.field + t.icc.count);
        return 0;
    }
    if (uint64_t(t.icc.count) > io.in.length()) return kTiffDamaged;
    if (!foreign_buffer(profile, t.icc.count)) return kTiffReported;
    return io.bytes(io.u32(t.icc.field), profile.data(), t.icc.count) ? 0 : kTiffDamaged;
}

// Every check before the document is made: 0, an alert number, or one of the codes above.
int prepare(TiffIo& io, TiffImage& t, TiffLayout& l, float& resolution, std::vector<uint8_t>& profile) {
    if (int alert = find_image(io, t)) return alert;
    if (!first_value(io, t.bits_entry, t.bits) || !first_value(io, t.compression_entry, t.compression) ||
        !read_resolution(io, t, resolution))
        return kTiffDamaged;
    if (int alert = check_compression(t)) return alert;
    if (int failed = read_profile(io, t, profile)) return failed;
    l.horizontal_difference = t.compression == kCompressLzw && t.predictor == 2;
    if (int alert = classify(t, l)) return alert;
    if (!t.has_width || !t.has_length || t.width < 1 || t.length < 1 || t.width > uint32_t(kMaxDocumentSide) ||
        t.length > uint32_t(kMaxDocumentSide))
        return kAlertNoDocument;
    return lay_out_strips(io, t, l) ? 0 : kTiffDamaged;
}

// A channel of the document for the extra sample; null when it cannot be made.
user_mask* new_tiff_channel(canvas* doc) {
    auto* channel = new (std::nothrow) user_mask();
    if (!channel) return nullptr;
    if (!native_rows::new_mask_database(channel, doc, doc->width, doc->height)) {
        delete channel;
        return nullptr;
    }
    // The values are the file's extra sample as they stand: the channel shows masked areas.
    channel->represents = 1;
    if (!doc->channels.prev) initqueue(&doc->channels);
    insqueue(doc->channels.prev, channel);
    return channel;
}

// The rows into the document; false when a strip failed (alert 42 given) or the user cancelled.
bool tiff_read_rows(TiffScanner& scan, TiffConverter& convert, ForeignDocument& doc, user_mask* channel, bool revert) {
    std::vector<uint32_t> px;
    std::vector<uint8_t> mask;
    if (!foreign_buffer(px, uint64_t(doc.columns()) + 8) || !foreign_buffer(mask, uint64_t(doc.columns()) + 8))
        return false;
    ForeignProgress progress(kProgressList, kProgressRead);
    for (int y = 0; y < doc.rows(); ++y) {
        if (!scan.next_row()) {
            foreign_alert(kAlertTiffDecoding);
            return false;
        }
        convert.convert(scan, px.data(), channel ? mask.data() : nullptr);
        if (channel) channel->db->pb_put_mask_packed(short(y), 0, short(doc.columns()), mask.data());
        doc.put_row(y, px.data());
        if (progress.step(y + 1, doc.rows(), !revert)) return false;
    }
    return true;
}

}  // namespace

canvas* open_TIFF(std::istream& stream, const std::string& path, bool revert, bool clear_top_byte, bool placing,
                  bool interactive) {
    ForeignInput in(stream);
    TiffIo io{in};
    TiffImage t;
    TiffLayout l;
    float resolution = 72.0f;
    std::vector<uint8_t> profile;
    if (int alert = prepare(io, t, l, resolution, profile)) {
        if (alert == kTiffDamaged) foreign_cut_short(path);
        else if (alert == kTiffNoCmyk) GetForeignHost().message("Error Messages", "CMYK TIFF Not Supported", foreign_file_name(path));
        else if (alert != kTiffReported) foreign_alert(int16_t(alert));
        return nullptr;
    }
    if ((l.kind == TiffKind::Rgb && t.samples >= 5) || (l.kind == TiffKind::Cmyk && t.samples >= 6))
        GetForeignHost().caution_alert(kFileCautionList, kCautionExtraSamples, kCautionOneButton);
    TiffScanner scan(io, t, l);
    TiffConverter convert(t, l, clear_top_byte);
    if (!scan.allocate() || !convert.allocate()) return nullptr;
    convert.read_palette(io);
    if (auto f = GetDocumentHost().set_cursor) f(4);
    ForeignDocument doc(path, ForeignReadFlags{revert, clear_top_byte, placing, interactive});
    if (!doc.create(t.length, t.width, 0)) return nullptr;
    canvas* front = canvas::main_buffer;
    bool to_front = false;
    if (l.kind == TiffKind::Cmyk) {
        if (!GetForeignHost().cmyk_prepare(doc.doc(), profile.data(), profile.size(), placing, interactive)) return nullptr;
    } else if (!GetForeignHost().loading_profile(doc.doc(), placing ? front : nullptr, profile.data(), profile.size(),
                                                 foreign_file_name(path), placing, interactive, &to_front)) {
        return nullptr;
    }
    user_mask* channel = l.masked ? new_tiff_channel(doc.doc()) : nullptr;
    if (l.masked && !channel) {
        foreign_alert(kAlertOutOfMemory);
        return nullptr;
    }
    if (!tiff_read_rows(scan, convert, doc, channel, revert)) return nullptr;
    canvas* done = doc.finish(resolution);
    if (!done) return nullptr;
    done->resolution_units = t.resolution_unit == 3 ? 2 : 1;
    if (l.masked) {
        done->selection_rect = Rect{0, 0, int16_t(t.length), int16_t(t.width)};
        done->selection_mask_flag = 0;
    }
    if (to_front) GetForeignHost().convert_to_profile(done, front);
    return done;
}

void read_TIFF_size(std::istream& stream, int16_t& rows, int16_t& columns) {
    ForeignInput in(stream);
    TiffIo io{in};
    TiffImage t;
    const bool found = find_image(io, t) == 0;
    rows = found ? int16_t(t.length) : 0;
    columns = found ? int16_t(t.width) : 0;
}
