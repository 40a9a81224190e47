// The picture forms of the system clipboard: an LZW-compressed RGBA TIFF written and read by our
// own code, and a one-page PDF drawn through cairo.
#include <cairo-pdf.h>
#include <cairo.h>

#include <cstring>
#include <unordered_map>

#include "edit/pasteboard.h"

namespace {

// ---- TIFF byte order and fields ----

constexpr uint16_t kTagWidth = 256, kTagLength = 257, kTagBits = 258, kTagCompression = 259, kTagPhotometric = 262,
                   kTagStripOffsets = 273, kTagSamples = 277, kTagRowsPerStrip = 278, kTagStripBytes = 279,
                   kTagPlanar = 284, kTagPredictor = 317, kTagExtraSamples = 338;
constexpr uint16_t kTypeShort = 3, kTypeLong = 4;
constexpr uint16_t kCompressionNone = 1, kCompressionLZW = 5;
constexpr uint16_t kExtraAssociated = 1, kExtraUnassociated = 2;
constexpr int kLzwClear = 256, kLzwEnd = 257, kLzwFirst = 258, kLzwMinBits = 9, kLzwMaxBits = 12;
constexpr int kLzwTableFull = 4094;

class LzwWriter {
public:
    explicit LzwWriter(std::vector<uint8_t>& out) : out_(out) {}
    void put(int code) {
        acc_ = (acc_ << bits_) | static_cast<uint32_t>(code);
        count_ += bits_;
        while (count_ >= 8) {
            out_.push_back(static_cast<uint8_t>(acc_ >> (count_ - 8)));
            count_ -= 8;
        }
        acc_ &= (1u << count_) - 1;
    }
    void flush() {
        if (count_ > 0) out_.push_back(static_cast<uint8_t>(acc_ << (8 - count_)));
        count_ = 0;
        acc_ = 0;
    }
    int bits_ = kLzwMinBits;

private:
    std::vector<uint8_t>& out_;
    uint32_t acc_ = 0;
    int count_ = 0;
};

void lzw_encode(const uint8_t* data, size_t n, std::vector<uint8_t>& out) {
    LzwWriter w(out);
    w.put(kLzwClear);
    if (n == 0) {
        w.put(kLzwEnd);
        w.flush();
        return;
    }
    std::unordered_map<uint32_t, int> table;
    int next = kLzwFirst;
    int prefix = data[0];
    for (size_t i = 1; i < n; ++i) {
        const uint32_t key = static_cast<uint32_t>(prefix) << 8 | data[i];
        if (auto it = table.find(key); it != table.end()) {
            prefix = it->second;
            continue;
        }
        w.put(prefix);
        table.emplace(key, next++);
        if (next == kLzwTableFull) {
            w.put(kLzwClear);
            table.clear();
            next = kLzwFirst;
            w.bits_ = kLzwMinBits;
        } else if (next > (1 << w.bits_) - 1) {
            ++w.bits_;
        }
        prefix = data[i];
    }
    // The reader adds an entry for the last code too, and may widen before the end code.
    w.put(prefix);
    if (++next == kLzwTableFull) {
        w.put(kLzwClear);
        w.bits_ = kLzwMinBits;
    } else if (next > (1 << w.bits_) - 1) {
        ++w.bits_;
    }
    w.put(kLzwEnd);
    w.flush();
}

// False on a damaged stream; `out` gets at most `limit` bytes.
bool lzw_decode(const uint8_t* data, size_t n, std::vector<uint8_t>& out, size_t limit) {
    std::vector<uint16_t> prefix(4096), length(4096);
    std::vector<uint8_t> suffix(4096), first(4096), scratch(4096);
    for (int i = 0; i < 256; ++i) suffix[i] = first[i] = static_cast<uint8_t>(i), length[i] = 1;
    size_t bit = 0;
    int bits = kLzwMinBits, next = kLzwFirst, old = -1;
    auto read = [&](int& code) {
        if (bit + static_cast<size_t>(bits) > n * 8) return false;
        code = 0;
        for (int b = 0; b < bits; ++b, ++bit) code = (code << 1) | ((data[bit >> 3] >> (7 - (bit & 7))) & 1);
        return true;
    };
    auto emit = [&](int code) {
        const int len = length[static_cast<size_t>(code)];
        for (int c = code, i = len - 1; i >= 0; --i, c = prefix[static_cast<size_t>(c)]) scratch[static_cast<size_t>(i)] = suffix[static_cast<size_t>(c)];
        for (int i = 0; i < len && out.size() < limit; ++i) out.push_back(scratch[static_cast<size_t>(i)]);
    };
    int code;
    while (out.size() < limit && read(code)) {
        if (code == kLzwEnd) break;
        if (code == kLzwClear) {
            bits = kLzwMinBits;
            next = kLzwFirst;
            old = -1;
            continue;
        }
        if (old < 0) {
            if (code > 255) return false;
            emit(code);
            old = code;
            continue;
        }
        if (code > next || next >= 4096) return false;
        const int head = code < next ? first[static_cast<size_t>(code)] : first[static_cast<size_t>(old)];
        prefix[static_cast<size_t>(next)] = static_cast<uint16_t>(old);
        suffix[static_cast<size_t>(next)] = static_cast<uint8_t>(head);
        first[static_cast<size_t>(next)] = first[static_cast<size_t>(old)];
        length[static_cast<size_t>(next)] = static_cast<uint16_t>(length[static_cast<size_t>(old)] + 1);
        ++next;
        emit(code);
        old = code;
        if (next >= (1 << bits) - 1 && bits < kLzwMaxBits) ++bits;
    }
    return true;
}

void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, static_cast<uint16_t>(v));
    put16(b, static_cast<uint16_t>(v >> 16));
}

// Reads little- or big-endian numbers with every offset checked against the bytes present.
class TiffReader {
public:
    explicit TiffReader(const std::vector<uint8_t>& d) : d_(d) {}
    bool header() {
        if (d_.size() < 8) return false;
        if (d_[0] == 'I' && d_[1] == 'I') little_ = true;
        else if (d_[0] == 'M' && d_[1] == 'M') little_ = false;
        else return false;
        return u16(2, ok_) == 42;
    }
    uint16_t u16(size_t at, bool& ok) const {
        if (at + 2 > d_.size()) return ok = false, 0;
        return little_ ? static_cast<uint16_t>(d_[at] | d_[at + 1] << 8) : static_cast<uint16_t>(d_[at] << 8 | d_[at + 1]);
    }
    uint32_t u32(size_t at, bool& ok) const {
        const uint32_t a = u16(at, ok), b = u16(at + 2, ok);
        return little_ ? (a | b << 16) : (a << 16 | b);
    }
    // A field's value number `i` (short or long).
    uint32_t value(size_t entry, uint32_t i, bool& ok) const {
        const uint16_t type = u16(entry + 2, ok);
        const uint32_t count = u32(entry + 4, ok);
        const size_t size = type == kTypeShort ? 2 : 4;
        if (i >= count) return ok = false, 0;
        const size_t at = size * count <= 4 ? entry + 8 : u32(entry + 8, ok);
        return type == kTypeShort ? u16(at + size * i, ok) : u32(at + size * i, ok);
    }
    uint32_t count(size_t entry, bool& ok) const { return u32(entry + 4, ok); }
    bool ok_ = true;

private:
    const std::vector<uint8_t>& d_;
    bool little_ = true;
};

cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool encode_tiff_lzw(const std::vector<uint32_t>& rgba, int width, int height, std::vector<uint8_t>& out) {
    if (width < 1 || height < 1 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) return false;
    std::vector<uint8_t> raw(rgba.size() * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        for (int b = 0; b < 4; ++b) raw[i * 4 + static_cast<size_t>(b)] = static_cast<uint8_t>(rgba[i] >> (8 * b));
    std::vector<uint8_t> strip;
    lzw_encode(raw.data(), raw.size(), strip);
    // Header, bits per sample, the strip, then the directory.
    out.assign({'I', 'I'});
    put16(out, 42);
    const uint32_t bits_at = 8, strip_at = 16;
    const uint32_t dir_at = strip_at + static_cast<uint32_t>(strip.size()) + (strip.size() & 1);
    put32(out, dir_at);
    for (int i = 0; i < 4; ++i) put16(out, 8);
    out.insert(out.end(), strip.begin(), strip.end());
    if (strip.size() & 1) out.push_back(0);
    struct Field {
        uint16_t tag, type;
        uint32_t count, value;
    };
    const Field fields[] = {
        {kTagWidth, kTypeLong, 1, static_cast<uint32_t>(width)},
        {kTagLength, kTypeLong, 1, static_cast<uint32_t>(height)},
        {kTagBits, kTypeShort, 4, bits_at},
        {kTagCompression, kTypeShort, 1, kCompressionLZW},
        {kTagPhotometric, kTypeShort, 1, 2},
        {kTagStripOffsets, kTypeLong, 1, strip_at},
        {kTagSamples, kTypeShort, 1, 4},
        {kTagRowsPerStrip, kTypeLong, 1, static_cast<uint32_t>(height)},
        {kTagStripBytes, kTypeLong, 1, static_cast<uint32_t>(strip.size())},
        {kTagPlanar, kTypeShort, 1, 1},
        {kTagExtraSamples, kTypeShort, 1, kExtraUnassociated},
    };
    put16(out, static_cast<uint16_t>(std::size(fields)));
    for (const Field& f : fields) {
        put16(out, f.tag);
        put16(out, f.type);
        put32(out, f.count);
        if (f.type == kTypeShort && f.count == 1) {
            put16(out, static_cast<uint16_t>(f.value));
            put16(out, 0);
        } else {
            put32(out, f.value);
        }
    }
    put32(out, 0);
    return true;
}

bool decode_tiff(const std::vector<uint8_t>& data, std::vector<uint32_t>& rgba, int& width, int& height) {
    TiffReader t(data);
    if (!t.header()) return false;
    bool ok = true;
    const size_t dir = t.u32(4, ok);
    const uint16_t entries = t.u16(dir, ok);
    if (!ok) return false;
    uint32_t w = 0, h = 0, samples = 1, compression = kCompressionNone, photometric = 2, rows_per_strip = 0, extra = 0,
             planar = 1, predictor = 1, bits = 8;
    size_t offsets = 0, counts = 0;
    for (uint16_t i = 0; i < entries && ok; ++i) {
        const size_t e = dir + 2 + 12 * static_cast<size_t>(i);
        switch (t.u16(e, ok)) {
        case kTagWidth: w = t.value(e, 0, ok); break;
        case kTagLength: h = t.value(e, 0, ok); break;
        case kTagBits: bits = t.value(e, 0, ok); break;
        case kTagCompression: compression = t.value(e, 0, ok); break;
        case kTagPhotometric: photometric = t.value(e, 0, ok); break;
        case kTagStripOffsets: offsets = e; break;
        case kTagSamples: samples = t.value(e, 0, ok); break;
        case kTagRowsPerStrip: rows_per_strip = t.value(e, 0, ok); break;
        case kTagStripBytes: counts = e; break;
        case kTagPlanar: planar = t.value(e, 0, ok); break;
        case kTagPredictor: predictor = t.value(e, 0, ok); break;
        case kTagExtraSamples: extra = t.value(e, 0, ok); break;
        default: break;
        }
    }
    // Only what our own writer and the common image tools give: 8-bit RGB or RGBA, chunky.
    if (!ok || !offsets || !counts || w < 1 || h < 1 || w > 32767 || h > 32767 || bits != 8 || photometric != 2 ||
        planar != 1 || predictor != 1 || (samples != 3 && samples != 4) ||
        (compression != kCompressionNone && compression != kCompressionLZW))
        return false;
    if (static_cast<int64_t>(w) * h > kMaxPastedPixels) return false;
    const size_t row_bytes = static_cast<size_t>(w) * samples, total = row_bytes * h;
    std::vector<uint8_t> raw;
    raw.reserve(total);
    const uint32_t strips = t.count(offsets, ok);
    for (uint32_t s = 0; s < strips && ok && raw.size() < total; ++s) {
        const size_t at = t.value(offsets, s, ok), n = t.value(counts, s, ok);
        if (!ok || at > data.size() || n > data.size() - at) return false;
        if (compression == kCompressionNone) raw.insert(raw.end(), data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + std::min(n, total - raw.size())));
        else if (!lzw_decode(data.data() + at, n, raw, total)) return false;
    }
    (void)rows_per_strip;
    if (!ok || raw.size() < total) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    rgba.assign(static_cast<size_t>(w) * h, 0u);
    for (size_t i = 0; i < rgba.size(); ++i) {
        const uint8_t* p = raw.data() + i * samples;
        uint32_t a = samples == 4 ? p[3] : 255, r = p[0], g = p[1], b = p[2];
        if (samples == 4 && extra != kExtraAssociated) {  // straight colour: premultiply
            r = (r * a + 127) / 255;
            g = (g * a + 127) / 255;
            b = (b * a + 127) / 255;
        }
        rgba[i] = a << 24 | b << 16 | g << 8 | r;
    }
    return true;
}

bool encode_pdf(const std::vector<uint32_t>& rgba, int width, int height, std::vector<uint8_t>& out) {
    if (width < 1 || height < 1 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) return false;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return false;
    }
    cairo_surface_flush(image);
    unsigned char* pixels = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * static_cast<size_t>(stride));
        for (int x = 0; x < width; ++x) {
            const uint32_t v = rgba[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            const uint32_t a = v >> 24, r = (v & 0xFF) * a / 255, g = ((v >> 8) & 0xFF) * a / 255, b = ((v >> 16) & 0xFF) * a / 255;
            row[x] = a << 24 | r << 16 | g << 8 | b;  // cairo's premultiplied native words
        }
    }
    cairo_surface_mark_dirty(image);
    out.clear();
    cairo_surface_t* pdf = cairo_pdf_surface_create_for_stream(append_bytes, &out, width, height);
    cairo_t* cr = cairo_create(pdf);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    cairo_show_page(cr);
    const bool good = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_finish(pdf);
    const bool finished = cairo_surface_status(pdf) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(pdf);
    cairo_surface_destroy(image);
    return good && finished && !out.empty();
}
