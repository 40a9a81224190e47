// The GIF writer: a colour table for the document, its rows mapped to indexes (nearest entry or
// error diffusion), interlaced or not, and coded into sub-blocks.
#include <algorithm>
#include <iterator>
#include <vector>

#include "document/items.h"
#include "formats/foreign_io.h"
#include "formats/gif_file.h"
#include "formats/jpeg_file.h"
#include "host/door_ledger.h"
#include "raster/tile_manager.h"

namespace {

constexpr uint64_t kGifWriteReserve = 200000;
constexpr int kGifHistogramBits = 5;
constexpr int kGifInverseBits = 5;
constexpr uint32_t kGifTransparentGrey = 0xC0C0C0;
constexpr size_t kGifSubBlock = 255;
constexpr uint8_t kGifTrailer = 0x3B;
constexpr uint8_t kGifAspect = 49;

GifHost& gif_host() {
    static GifHost h;
    return h;
}

// The rows coded in each pass: one pass in order, or the four interlace passes.
struct GifPass {
    int start, step;
};
constexpr GifPass kGifPlain[] = {{0, 1}};
constexpr GifPass kGifInterlaced[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};

// The coded bytes of an image, written out in sub-blocks of 255 as they come.
class GifSubBlocks {
public:
    GifSubBlocks(ForeignOutput& out, size_t room) : out_(out), bytes_(room + kGifSubBlock) {}
    uint8_t* tail() { return bytes_.data() + waiting_; }
    void added(size_t n) {
        waiting_ += n;
        size_t at = 0;
        for (; waiting_ - at >= kGifSubBlock; at += kGifSubBlock) {
            out_.put(uint8_t(kGifSubBlock));
            out_.write(bytes_.data() + at, kGifSubBlock);
        }
        std::copy(bytes_.begin() + long(at), bytes_.begin() + long(waiting_), bytes_.begin());
        waiting_ -= at;
    }
    // The rest as one shorter sub-block, then the terminator.
    void finish() {
        if (waiting_ > 0) out_.put(uint8_t(waiting_)), out_.write(bytes_.data(), waiting_);
        out_.put(0);
        waiting_ = 0;
    }

private:
    ForeignOutput& out_;
    std::vector<uint8_t> bytes_;
    size_t waiting_ = 0;
};

}  // namespace

void SetGifHost(const GifHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetGifHost");
    gif_host() = host;
}
const GifHost& GetGifHost() { return gif_host(); }

// ---- colour tables ----

int GIFUtility::table_bits() const {
    // A colour-set choice without a usable set falls back to the largest table.
    return options.color_bits >= 1 && options.color_bits <= 8 ? options.color_bits : 8;
}

void GIFUtility::finish_table(QuantizeQD::ColorTable& table, int count) const {
    if (!options.transparent) return;
    uint32_t c = kGifTransparentGrey;
    if (!options.transparent_gray) c = gif_host().background_color ? gif_host().background_color() & 0xFFFFFFu : 0xFFFFFFu;
    table.entries[size_t(count - 1)] = {uint16_t(count - 1), uint16_t((c >> 16 & 0xFF) * 257),
                                        uint16_t((c >> 8 & 0xFF) * 257), uint16_t((c & 0xFF) * 257)};
}

namespace {

// A table of `count` black entries, each valued with its index.
void gif_clear_table(QuantizeQD::ColorTable& table, int count) {
    table.entries.assign(size_t(count), {});
    for (int i = 0; i < count; ++i) table.entries[size_t(i)].value = uint16_t(i);
}

}  // namespace

int16_t GIFUtility::get_color_table_from_color_set(QuantizeQD::ColorTable& table, QuantizeQD::ITab& inverse, int count) {
    std::vector<uint32_t> colours;
    if (gif_host().color_set) gif_host().color_set(colours);
    gif_clear_table(table, count);
    for (int i = 0; i < count && i < int(colours.size()); ++i) {
        const uint32_t c = colours[size_t(i)];
        table.entries[size_t(i)] = {uint16_t(i), uint16_t((c >> 16 & 0xFF) * 257), uint16_t((c >> 8 & 0xFF) * 257),
                                    uint16_t((c & 0xFF) * 257)};
    }
    finish_table(table, count);
    return ColourQuantizer::compute_itable(table, inverse, kGifInverseBits) ? 0 : -1;
}

namespace {

// Every composited row of the picture counted into the histogram; false when a row could not
// be had.
bool gif_count_rows(ColourQuantizer& histogram, canvas* picture) {
    std::vector<uint32_t> row;
    if (!picture || !foreign_buffer(row, uint64_t(picture->width) + 16)) return false;
    ForeignProgress progress(1, 405);
    CompositeRows source(picture);
    for (int y = 0; y < picture->height; ++y) {
        if (!source.get(y, row.data())) return false;
        histogram.add_popularity(row.data(), picture->width, kGifHistogramBits);
        progress.step(y, int64_t(picture->height) * 4, false);
    }
    return true;
}

// The distinct colours of a document whose colours fit a table, sorted; empty when there are more
// than `room` (or a row could not be had). Transparent pixels (written as the transparent entry)
// do not count. Stops at the first colour past the room, so a photograph costs little.
std::vector<uint32_t> gif_exact_colours(canvas* picture, size_t room, bool transparent, uint32_t threshold) {
    std::vector<uint32_t> row, seen;
    if (!picture || room == 0 || !foreign_buffer(row, uint64_t(picture->width) + 16)) return {};
    CompositeRows source(picture);
    for (int y = 0; y < picture->height; ++y) {
        if (!source.get(y, row.data())) return {};
        for (int x = 0; x < picture->width; ++x) {
            const uint32_t p = row[size_t(x)];
            if (transparent && (p >> 24) >= threshold) continue;
            const uint32_t c = p & 0xFFFFFFu;
            const auto at = std::lower_bound(seen.begin(), seen.end(), c);
            if (at != seen.end() && *at == c) continue;
            if (seen.size() == room) return {};
            seen.insert(at, c);
        }
    }
    return seen;
}

}  // namespace

// A table of exactly the document's colours (the rest black, the transparent entry last).
int16_t GIFUtility::exact_table(const std::vector<uint32_t>& colours, QuantizeQD::ColorTable& table,
                                QuantizeQD::ITab& inverse, int count) const {
    gif_clear_table(table, count);
    for (size_t i = 0; i < colours.size(); ++i) {
        const uint32_t c = colours[i];
        table.entries[i] = {uint16_t(i), uint16_t((c >> 16 & 0xFF) * 257), uint16_t((c >> 8 & 0xFF) * 257),
                            uint16_t((c & 0xFF) * 257)};
    }
    finish_table(table, count);
    return ColourQuantizer::compute_itable(table, inverse, kGifInverseBits) ? 0 : -1;
}

int16_t GIFUtility::cut_table(ColourQuantizer& histogram, QuantizeQD::ColorTable& table, QuantizeQD::ITab& inverse,
                              int count) const {
    gif_clear_table(table, count);
    if (!histogram.do_median_cut(table, 0, options.transparent ? count - 1 : count, kGifHistogramBits)) return -1;
    finish_table(table, count);
    return ColourQuantizer::compute_itable(table, inverse, kGifInverseBits) ? 0 : -1;
}

int16_t GIFUtility::get_gif_color_table(QuantizeQD::ColorTable& table, QuantizeQD::ITab& inverse, int count) {
    return cut_table(shared_, table, inverse, count);
}

int16_t GIFUtility::make_GIF_colortables(canvas* doc, QuantizeQD::ColorTable& table, QuantizeQD::ITab& inverse,
                                         int count) {
    // A histogram of its own, so a shared one being built is left as it is.
    ColourQuantizer own;
    if (!own.init_quantize(kGifHistogramBits) || !gif_count_rows(own, doc)) return -1;
    return cut_table(own, table, inverse, count);
}

// ---- shared tables ----

void GIFUtility::set_GIF_options(int16_t color_bits, bool interlaced, bool dither, bool transparent,
                                 bool transparent_gray, bool use_shared_table) {
    options.color_bits = color_bits;
    options.interlaced = interlaced;
    options.dither = dither;
    options.transparent = transparent;
    options.transparent_gray = transparent_gray;
    options.use_shared_table = use_shared_table;
    options.use_color_set = color_bits == 9;
    options.write_loop_block = false;
    options.threshold = GifOptions{}.threshold;
    saveNCSAMap = saveCERNMap = saveClientSideMap = false;
}

void GIFUtility::start_create_gif_color_table() {
    options.building_shared_table = true;
    shared_.init_quantize(kGifHistogramBits);
}

int16_t GIFUtility::add_one_part_to_popularity(canvas* picture) { return gif_count_rows(shared_, picture) ? 0 : -1; }

void GIFUtility::end_create_gif_color_table() {
    shared_.term_quantize();
    options.building_shared_table = false;
}

// ---- records ----

void GIFUtility::output_GIF_header(ForeignOutput& out, const QuantizeQD::ColorTable& table, int count, int columns,
                                   int rows, bool transparent, bool interlaced, bool animation) {
    out.write(transparent || interlaced || animation ? "GIF89a" : "GIF87a", 6);
    int bits = 1;
    while ((1 << bits) < count) ++bits;
    uint8_t screen[7];
    put_le16(screen, uint32_t(columns));
    put_le16(screen + 2, uint32_t(rows));
    screen[4] = uint8_t(0xF8 + (bits - 1));
    screen[5] = 0;
    screen[6] = kGifAspect;
    out.write(screen, sizeof screen);
    for (int i = 0; i < (1 << bits); ++i) {
        const QuantizeQD::ColorEntry e = i <= table.last() ? table.entries[size_t(i)] : QuantizeQD::ColorEntry{};
        const uint8_t rgb[3] = {uint8_t(e.red >> 8), uint8_t(e.green >> 8), uint8_t(e.blue >> 8)};
        out.write(rgb, 3);
    }
}

void GIFUtility::output_NS_loop_block(ForeignOutput& out, uint16_t loop_count) {
    uint8_t b[19] = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1};
    put_le16(b + 16, loop_count);
    out.write(b, sizeof b);
}

void GIFUtility::output_GIF_GC_extension(ForeignOutput& out, int disposal, uint16_t delay, int colors, bool transparent) {
    uint8_t b[8] = {0x21, 0xF9, 4, uint8_t((transparent ? 1 : 0) + (disposal & 7) * 4)};
    put_le16(b + 4, delay);
    b[6] = uint8_t(transparent ? colors - 1 : 0);
    out.write(b, sizeof b);
}

void GIFUtility::output_GIF_image_descriptor(ForeignOutput& out, int columns, int rows, bool interlaced) {
    uint8_t b[10] = {0x2C};
    put_le16(b + 5, uint32_t(columns));
    put_le16(b + 7, uint32_t(rows));
    b[9] = interlaced ? 0x40 : 0;
    out.write(b, sizeof b);
}

// ---- one image ----

int16_t GIFUtility::create_GIF(canvas* doc, bool /*with_options*/, const std::string& /*name*/) {
    if (!ITileManager::instance()->memory_prep(kGifWriteReserve)) {
        foreign_alert(kAlertOutOfMemory);
        return 1;
    }
    if (!foreign_writer_start(doc)) return 1;
    std::vector<uint32_t> set_colours;
    if (options.use_color_set && gif_host().color_set && gif_host().color_set(set_colours) && set_colours.size() >= 2) {
        int bits = 1;
        while (bits < 8 && (size_t(1) << bits) < set_colours.size()) ++bits;
        options.color_bits = int16_t(bits);
    }
    const int bits = table_bits(), count = 1 << bits, rows = doc->height, columns = doc->width;
    auto out = ForeignOutput::open(doc, uint64_t(rows) * uint64_t(columns) + 1024, "GIFf");
    if (!out) return 1;
    QuantizeQD::ColorTable table;
    QuantizeQD::ITab inverse;
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> indexes;
    if (!foreign_buffer(pixels, uint64_t(columns) + 16) || !foreign_buffer(indexes, uint64_t(columns) + 16)) return 1;
    const bool from_set = options.use_color_set && set_colours.size() >= 2;
    const bool shared = !from_set && options.building_shared_table && options.use_shared_table;
    const uint32_t threshold = options.threshold >> 24;
    // A document with no more colours than the table holds is written with exactly its colours;
    // the histogram's 5-bit cells would move them by up to 4 levels.
    const std::vector<uint32_t> exact =
        from_set || shared ? std::vector<uint32_t>{}
                           : gif_exact_colours(doc, size_t(options.transparent ? count - 1 : count), options.transparent,
                                               threshold);
    const int16_t made = from_set        ? get_color_table_from_color_set(table, inverse, count)
                         : shared        ? get_gif_color_table(table, inverse, count)
                         : !exact.empty() ? exact_table(exact, table, inverse, count)
                                          : make_GIF_colortables(doc, table, inverse, count);
    if (made != 0) {
        foreign_alert(kAlertOutOfMemory);
        return -1;
    }
    output_GIF_header(*out, table, count, columns, rows, options.transparent, options.interlaced, false);
    if (options.transparent) output_GIF_GC_extension(*out, 0, 0, count, true);
    output_GIF_image_descriptor(*out, columns, rows, options.interlaced);
    const int code_size = std::max(bits, 2);
    out->put(uint8_t(code_size));

    ForeignProgress progress(1, 405);
    CompositeRows source(doc);
    GifSubBlocks blocks(*out, 2 * size_t(columns) + 300);
    ColourQuantizer diffusion;
    // Exact colours leave no error to diffuse.
    const bool dither = options.dither && exact.empty();
    int k = 0;
    for (const GifPass& pass : options.interlaced ? std::vector<GifPass>(std::begin(kGifInterlaced), std::end(kGifInterlaced))
                                                  : std::vector<GifPass>(std::begin(kGifPlain), std::end(kGifPlain))) {
        // Dithered passes run over every row so each coded row gets the error of a single pass.
        if (dither && !diffusion.diffusion_setup(columns, table, inverse)) {
            foreign_alert(kAlertOutOfMemory);
            return 1;
        }
        for (int y = dither ? 0 : pass.start; y < rows; y += dither ? 1 : pass.step) {
            if (!source.get(y, pixels.data())) return 1;
            if (dither) diffusion.diffusion_calc(pixels.data(), indexes.data(), columns);
            const bool coded = y >= pass.start && (y - pass.start) % pass.step == 0;
            if (!coded) continue;
            for (int x = 0; x < columns; ++x) {
                const uint32_t p = pixels[size_t(x)];
                if (!exact.empty()) {
                    const auto at = std::lower_bound(exact.begin(), exact.end(), p & 0xFFFFFFu);
                    indexes[size_t(x)] = uint8_t(at == exact.end() ? 0 : at - exact.begin());
                } else if (!dither) {
                    indexes[size_t(x)] = inverse.cells[size_t(((p >> 19) & 31) << 10 | ((p >> 11) & 31) << 5 | ((p >> 3) & 31))];
                }
                if (options.transparent && (p >> 24) >= threshold) indexes[size_t(x)] = uint8_t(count - 1);
            }
            int32_t length = 0;
            if (!LZW_compress(indexes.data(), size_t(columns), blocks.tail(), &length, code_size, k == 0, k == rows - 1)) {
                foreign_alert(store_remaining() > 0 ? kAlertGIFEncode : kAlertGIFStoreFull);
                return 1;
            }
            blocks.added(size_t(length));
            progress.step(int64_t(rows) + 3 * int64_t(k), int64_t(rows) * 4, false);
            ++k;
        }
        diffusion.diffusion_term();
    }
    blocks.finish();
    out->put(kGifTrailer);
    return out->commit();
}

int16_t create_GIF(canvas* doc, bool with_options, const std::string& name) {
    return GIFUtility::instance().create_GIF(doc, with_options, name);
}
