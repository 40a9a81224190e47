// The GIF reader: the first image of a file, its colours and its transparent index.
#include <algorithm>
#include <cstring>
#include <istream>
#include <vector>

#include "document/items.h"
#include "document/selection.h"
#include "formats/foreign_io.h"
#include "formats/gif_file.h"
#include "raster/tile_manager.h"

namespace {

constexpr uint64_t kGifReadReserve = 200000;
constexpr int kGifScreenBytes = 13;  // header and logical screen descriptor
constexpr int kGifDescriptorBytes = 10;
constexpr uint8_t kGifExtension = 0x21, kGifControlLabel = 0xF9, kGifImage = 0x2C;
constexpr size_t kGifInputBuffer = 600, kGifGatherLow = 300;
constexpr size_t kGifMinIndexBuffer = 30000;
constexpr float kGifResolution = 72.0f;

struct GifPicture {
    uint32_t palette[256] = {};
    bool has_table = false;
    int transparent = -1;
    int width = 0, height = 0;
    bool interlaced = false;
    int code_size = 0;
};

// Reads 2^(bits + 1) colour entries into the palette; false when the file ends first.
bool gif_read_table(ForeignInput& in, int size_bits, GifPicture& g) {
    const int entries = 2 << size_bits;
    uint8_t rgb[3 * 256];
    if (!in.read(rgb, size_t(3 * entries))) return false;
    for (int i = 0; i < entries; ++i)
        g.palette[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    g.has_table = true;
    return true;
}

// Skips data sub-blocks up to and with their terminator; the first sub-block's bytes (up to
// `keep`) go to `first`. False when the file ends first.
bool gif_skip_blocks(ForeignInput& in, uint8_t* first = nullptr, size_t keep = 0) {
    for (bool at_first = true;; at_first = false) {
        uint8_t n = 0;
        if (!in.read(&n, 1)) return false;
        if (n == 0) return true;
        size_t taken = 0;
        if (at_first && first) {
            taken = std::min<size_t>(n, keep);
            if (!in.read(first, taken)) return false;
        }
        if (!in.skip(n - taken)) return false;
    }
}

// The header and screen descriptor with the global table, then the blocks up to the first
// image's descriptor, its local table and code size. 0, or the alert.
int16_t gif_walk_to_image(ForeignInput& in, GifPicture& g) {
    uint8_t h[kGifScreenBytes];
    if (!in.read(h, sizeof h) || std::memcmp(h, "GIF", 3) != 0) return kAlertNotGIF;
    if (std::memcmp(h + 3, "87a", 3) != 0 && std::memcmp(h + 3, "89a", 3) != 0) return kAlertGIFVersion;
    if ((h[10] & 0x80) && !gif_read_table(in, h[10] & 7, g)) return kAlertNotGIF;
    for (;;) {
        uint8_t intro[2];
        if (!in.read(intro, 2)) return kAlertNotGIF;
        if (intro[0] == kGifImage) {
            in.seek(in.position() - 2);
            break;
        }
        if (intro[0] != kGifExtension) return kAlertNotGIF;  // the trailer, or no block at all
        // A control extension's packed byte and transparent index are in its first sub-block.
        uint8_t control[4] = {};
        if (!gif_skip_blocks(in, control, sizeof control)) return kAlertNotGIF;
        if (intro[1] == kGifControlLabel && (control[0] & 1)) g.transparent = control[3];
    }
    uint8_t d[kGifDescriptorBytes];
    if (!in.read(d, sizeof d)) return kAlertNotGIF;
    g.width = get_le16(d + 5);
    g.height = get_le16(d + 7);
    g.interlaced = (d[9] & 0x40) != 0;
    if ((d[9] & 0x80) && !gif_read_table(in, d[9] & 7, g)) return kAlertNotGIF;
    uint8_t code_size = 0;
    if (!in.read(&code_size, 1) || code_size < 1 || code_size > 8) return kAlertNotGIF;
    g.code_size = code_size;
    return 0;
}

// The colours the indexes stand for, with their top bytes. A file without any colour table reads
// as grey levels; indexes past a table are black.
void gif_finish_palette(GifPicture& g, bool clear_top_byte) {
    if (!g.has_table)
        for (uint32_t i = 0; i < 256; ++i) g.palette[i] = i * 0x010101u;
    const uint32_t top = g.transparent >= 0 || clear_top_byte ? 0 : 0xFF000000u;
    for (auto& p : g.palette) p = (p & 0x00FFFFFFu) | top;
    if (g.transparent >= 0) g.palette[g.transparent] |= 0xFF000000u;
}

// The image data's sub-blocks gathered into a small buffer and decoded into indexes.
class GifIndexes {
public:
    GifIndexes(ForeignInput& in, GIFUtility& coder, int code_size, size_t buffer)
        : in_(in), coder_(coder), code_size_(code_size), input_(kGifInputBuffer), indexes_(buffer) {}

    // At least `count` indexes waiting; false when the data ended first or is damaged
    // (`damaged` then says which).
    bool fill(size_t count) {
        while (waiting_ < count) {
            if (ended_) return false;
            gather();
            const uint8_t* p = input_.data();
            size_t left = held_;
            uint8_t* out = indexes_.data() + waiting_;
            size_t space = indexes_.size() - waiting_;
            const size_t before = space;
            if (!coder_.LZW_uncompress(p, left, out, space, ended_, code_size_, first_)) {
                damaged_ = true;
                return false;
            }
            first_ = false;
            waiting_ += before - space;
            std::memmove(input_.data(), p, left);
            held_ = left;
            if (before == space && held_ == 0 && terminated_) ended_ = true;
        }
        return true;
    }
    const uint8_t* data() const { return indexes_.data(); }
    // Drops the first `count` waiting indexes.
    void take(size_t count) {
        std::memmove(indexes_.data(), indexes_.data() + count, waiting_ - count);
        waiting_ -= count;
    }
    bool damaged() const { return damaged_; }

private:
    void gather() {
        while (held_ < kGifGatherLow && !terminated_) {
            uint8_t n = 0;
            // The file's end stands for the terminator.
            if (!in_.read(&n, 1) || n == 0) {
                terminated_ = true;
                break;
            }
            held_ += in_.read_some(input_.data() + held_, n);
        }
    }

    ForeignInput& in_;
    GIFUtility& coder_;
    int code_size_;
    std::vector<uint8_t> input_, indexes_;
    size_t held_ = 0, waiting_ = 0;
    bool first_ = true, terminated_ = false, ended_ = false, damaged_ = false;
};

// The row that the k-th row of the data fills: in order, or in the four interlace passes.
int gif_row_of(int k, int rows, bool interlaced) {
    if (!interlaced) return k;
    static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        const int in_pass = rows > kStart[pass] ? (rows - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
        if (k < in_pass) return kStart[pass] + k * kStep[pass];
        k -= in_pass;
    }
    return rows - 1;
}

}  // namespace

canvas* GIFUtility::open_GIF(std::istream& stream, const std::string& path, bool revert, bool clear_top_byte) {
    if (!ITileManager::instance()->memory_prep(kGifReadReserve)) {
        foreign_alert(kAlertOutOfMemory);
        return nullptr;
    }
    ForeignInput in(stream);
    GifPicture g;
    if (int16_t alert = gif_walk_to_image(in, g)) {
        foreign_alert(alert);
        return nullptr;
    }
    std::vector<uint32_t> row;
    if (!foreign_buffer(row, uint64_t(g.width) + 16)) return nullptr;
    ForeignDocument doc(path, ForeignReadFlags{revert, clear_top_byte});
    if (!doc.create(g.height, g.width, 0)) return nullptr;
    gif_finish_palette(g, clear_top_byte);

    GifIndexes indexes(in, *this, g.code_size, std::max(kGifMinIndexBuffer, size_t(g.width) + kDecodeRoom + 64));
    {
        ForeignProgress progress(1, 406);
        for (int k = 0; k < g.height; ++k) {
            if (!indexes.fill(size_t(g.width))) {
                if (indexes.damaged()) foreign_alert(store_remaining() <= 0 ? kAlertGIFStoreFull : kAlertGIFDecode);
                else foreign_cut_short(path);
                return nullptr;
            }
            const uint8_t* ix = indexes.data();
            for (int x = 0; x < g.width; ++x) row[size_t(x)] = g.palette[ix[x]];
            doc.put_row(gif_row_of(k, g.height, g.interlaced), row.data());
            indexes.take(size_t(g.width));
            progress.step(k, g.height, false);
        }
    }
    canvas* done = doc.finish(kGifResolution);
    if (done && g.transparent >= 0) {
        // The transparent colour is the one place the image's own mask leaves out.
        selection_bounds(done) = Rect{0, 0, int16_t(g.height), int16_t(g.width)};
        done->mask_present = 1;
    }
    return done;
}

canvas* open_GIF(std::istream& in, const std::string& path, bool revert, bool clear_top_byte) {
    return GIFUtility::instance().open_GIF(in, path, revert, clear_top_byte);
}
