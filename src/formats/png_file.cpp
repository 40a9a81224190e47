// PNG files of documents.
#include "formats/png_file.h"

#include <cmath>
#include <cstring>
#include <istream>
#include <vector>

#include "document/items.h"
#include "document/picture_factory.h"
#include "formats/foreign_io.h"
#include "platform/png_codec.h"
#include "platform/string_table.h"
#include "raster/picture_database.h"
#include "raster/tile_manager.h"

namespace {


constexpr int kPngColourAlpha = 4;  // the alpha bit of a colour type
constexpr int kPngPalette = 3;

inline uint32_t word(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Palette entries with a transparency blended with white, as opaque pixels.
void build_palette(const PngDecoder& png, uint32_t* palette) {
    for (int i = 0; i < 256; ++i) {
        uint32_t c[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            c[k] = i < png.palette_count ? png.palette[i][k] : 0;
            if (png.has_trns && i < png.trns_count) {
                const uint32_t a = png.trns_alpha[i];
                uint32_t v = c[k] * a + 255 * (255 - a) + 128;
                c[k] = (v + v / 256) / 256;
            }
        }
        palette[i] = c[0] << 16 | c[1] << 8 | c[2];
    }
}

struct RowConverter {
    const PngDecoder& png;
    bool grey;
    int depth;  // after the transforms
    uint32_t palette[256];

    void convert(const uint8_t* row, unsigned* px, uint32_t columns) const {
        if (!grey) {
            for (uint32_t x = 0; x < columns; ++x) px[x] = word(row + 4 * x);
        } else if (png.color_type == kPngPalette) {
            for (uint32_t x = 0; x < columns; ++x) px[x] = palette[getColor(row, x, depth, false)];
        } else if (png.channels == 2) {
            for (uint32_t x = 0; x < columns; ++x)
                px[x] = uint32_t(255 - row[2 * x + 1]) << 24 | uint32_t(row[2 * x]) * 0x010101u;
        } else if (png.has_trns) {
            // 16-bit files compare the reduced sample with the high byte of their tRNS grey.
            const uint32_t key = png.bit_depth == 16 ? png.trns_grey >> 8 : png.trns_grey;
            for (uint32_t x = 0; x < columns; ++x)
                px[x] = getColor(row, x, depth, false) == key ? 0xFF000000u
                                                               : uint32_t(getColor(row, x, depth, true)) * 0x010101u;
        } else {
            for (uint32_t x = 0; x < columns; ++x) px[x] = uint32_t(getColor(row, x, depth, true)) * 0x010101u;
        }
    }
};

// Decodes the image into row buffers; false when it cannot be had. `cut_short` tells of an error in
// the image data (the rows decoded so far are kept, the rest stay zero).
bool decode(PngDecoder& png, size_t rowbytes, std::vector<uint8_t>& pixels, bool& cut_short) {
    if (!foreign_buffer(pixels, uint64_t(rowbytes) * png.height)) return false;
    std::vector<uint8_t*> rows(png.height);
    for (uint32_t y = 0; y < png.height; ++y) rows[y] = pixels.data() + size_t(y) * rowbytes;
    const int64_t expected = int64_t(png.height) * (png.interlaced ? 3 : 2);
    int64_t reported = 0;
    ForeignProgress progress(400, 244);
    png.on_row([&] { progress.step(reported++, expected, false); });
    cut_short = !png.read_image(rows.data()) || !png.read_end();
    png.on_row(nullptr);
    return true;
}

}  // namespace

uint8_t getColor(const uint8_t* row, uint32_t index, int depth, bool scale) {
    if (depth < 1 || depth > 8 || 8 % depth != 0) return 0;
    const uint32_t per_byte = 8 / uint32_t(depth);
    const uint32_t mask = (1u << depth) - 1;
    const uint32_t shift = 8 - uint32_t(depth) * (index % per_byte + 1);
    uint32_t v = (row[index / per_byte] >> shift) & mask;
    if (scale) v = static_cast<uint32_t>(v * 255.0 / mask + 0.5);
    return static_cast<uint8_t>(v);
}

int read_PNG_size(std::istream& stream, int16_t& rows, int16_t& columns) {
    ForeignInput in(stream);
    PngDecoder png([&](uint8_t* b, size_t n) { return in.read_some(b, n); });
    if (!png.read_header()) return 1;
    rows = static_cast<int16_t>(png.height);
    columns = static_cast<int16_t>(png.width);
    return 0;
}

canvas* open_PNG(std::istream& stream, const std::string& path, bool revert, bool /*clear_top_byte*/, bool placing,
                 bool interactive) {
    ForeignInput in(stream);
    PngDecoder png([&](uint8_t* b, size_t n) { return in.read_some(b, n); });
    if (!png.read_header()) {
        GetForeignHost().message("Error Messages", "PNG Decoding Error", foreign_file_name(path));
        return nullptr;
    }
    if (png.width < 1 || png.height < 1 || png.width > uint32_t(kMaxDocumentSide) ||
        png.height > uint32_t(kMaxDocumentSide)) {
        foreign_alert(kAlertNoDocument);
        return nullptr;
    }
    if (!ITileManager::instance()->memory_prep(uint64_t(png.width) * png.height * 4)) {
        foreign_alert(kAlertOutOfMemory);
        return nullptr;
    }
    const bool grey = png.channels == 1 || png.channels == 2;
    const bool alpha = (png.color_type & kPngColourAlpha) != 0;
    PngReadTransforms t;
    t.add_alpha = !grey && !alpha;
    t.bgr = !grey;
    t.invert_alpha = !grey && alpha;
    const size_t rowbytes = png.apply(t);
    std::vector<uint8_t> pixels;
    bool cut_short = false;
    if (rowbytes == 0 || !decode(png, rowbytes, pixels, cut_short)) return nullptr;

    ForeignDocument doc(path, ForeignReadFlags{revert, false, placing, interactive});
    if (!doc.create(png.height, png.width, GetForeignHost().paper_color())) return nullptr;
    picture* target = doc.doc();
    if (alpha || (grey && png.has_trns && png.color_type != kPngPalette))
        if (picture* layer = GetForeignHost().create_layer_hide_canvas(doc.doc())) target = layer;
    RowConverter convert{png, grey, std::min(png.bit_depth, 8), {}};
    build_palette(png, convert.palette);
    std::vector<uint32_t> row;
    if (!foreign_buffer(row, uint64_t(png.width) + 16)) return nullptr;
    for (uint32_t y = 0; y < png.height; ++y) {
        convert.convert(pixels.data() + size_t(y) * rowbytes, row.data(), png.width);
        target->pd->pb_put(static_cast<short>(y + uint32_t(target->origin_v)), target->origin_h,
                           static_cast<short>(png.width), row.data());
    }
    const float resolution = png.phys_metre ? inches_of_metres(png.phys_x) : 72.0f;
    canvas* front = canvas::main_buffer;
    bool to_front_profile = false;
    if (!GetForeignHost().loading_profile(doc.doc(), placing ? front : nullptr, png.profile.data(), png.profile.size(),
                                          foreign_file_name(path), placing, interactive, &to_front_profile))
        return nullptr;
    canvas* result = doc.finish(resolution);
    if (result && to_front_profile) GetForeignHost().convert_to_profile(result, front);
    if (result && cut_short) foreign_cut_short(path);
    return result;
}

int16_t create_PNG(canvas* doc, bool save_alpha, bool /*resources: not used by this writer*/) {
    if (!foreign_writer_start(doc)) return 1;
    const int rows = doc->height, columns = doc->width;
    auto out = ForeignOutput::open(doc, uint64_t(columns) * 4 * uint64_t(rows) / 2, "PNGf");
    if (!out) return 1;
    const bool alpha = save_alpha && GetForeignHost().document_hidden(doc);
    std::vector<uint8_t> profile;
    GetForeignHost().embedded_profile(doc, profile);
    static const std::string chunk_name = [] {
        bool found = false;
        const std::wstring w = Vimbo::Tessary::Utility::String::Table::instance()->getString(
            L"Color Management", L"PNG Chunk Name", found);
        std::string s;
        for (wchar_t c : w) s.push_back(c > 0x20 && c < 0x7F ? char(c) : ' ');
        // A chunk keyword is 1 to 79 Latin-1 characters.
        return (!found || s.empty() || s.size() > 79) ? std::string("ICC Profile") : s;
    }();
    PngEncoder png([&](const uint8_t* b, size_t n) { return out->write(b, n); });
    const uint32_t ppm = metres_of_inches(doc->resolution);
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> bytes;
    if (!foreign_buffer(pixels, uint64_t(columns) + 16) || !foreign_buffer(bytes, uint64_t(columns) * 4)) return 1;
    bool ok = png.begin(uint32_t(columns), uint32_t(rows), true, alpha, ppm, profile, chunk_name.c_str());
    {
        ForeignProgress progress(400, 243);
        CompositeRows source(doc);
        for (int y = 0; y < rows && ok; ++y) {
            if (!source.get(y, pixels.data(), alpha, !alpha)) return 1;
            for (int x = 0; x < columns; ++x) {
                const uint32_t p = alpha ? pixels[size_t(x)] : (pixels[size_t(x)] | 0xFF000000u);
                put_le32(&bytes[size_t(x) * 4], p);
            }
            ok = png.write_row(bytes.data());
            progress.step(y + 1, rows, false);
        }
    }
    if (!ok || !png.finish()) {
        if (out->failed()) foreign_alert(kAlertDiskFull);
        return 1;
    }
    return out->commit();
}
