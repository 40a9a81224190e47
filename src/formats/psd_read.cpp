// The PSD reader: header, resources, the layer records into the layer tree, and the merged image.
// Every length and offset is checked against the bytes present before it is used; a read that
// fails disposes of the half-built document.
#include <algorithm>
#include <cstring>
#include <istream>
#include <new>
#include <vector>

#include "document/items.h"
#include "document/masks.h"
#include "document/picture_factory.h"
#include "formats/foreign_io.h"
#include "formats/native_host.h"
#include "formats/psd_file.h"
#include "formats/read_file.h"
#include "document/frisket.h"
#include "psd_paths.h"
#include "platform/date_time.h"
#include "raster/picture_database.h"
#include "native_rows.h"

namespace {

constexpr int kHeader = 26;
enum : uint16_t { kZip = 2, kZipPredicted = 3 };
constexpr int kMaxChannels = 56;
constexpr uint16_t kResolution = 1005, kAlphaNames = 1006, kDisplayInfo = 1007, kProfile = 1039,
                   kUnicodeAlphaNames = 1045;
// Extra channels beyond the colour channels that become document channels; the rest are skipped.
constexpr int kMaxExtraChannels = 32;
constexpr uint32_t kDisplayInfoBytes = 14;
enum Mode : uint16_t { kGrey = 1, kRgb = 3, kCmyk = 4, kMultichannel = 7 };
enum RefusedMode : uint16_t { kBitmapMode = 0, kIndexed = 2, kDuotone = 8, kLab = 9 };

// The message for a colour mode the reader does not take.
const char* mode_refusal(uint16_t mode) {
    switch (mode) {
        case kBitmapMode: return "PSD Bitmap";
        case kIndexed: return "PSD Indexed";
        case kDuotone: return "PSD Duotone";
        case kLab: return "PSD Lab";
        default: return "PSD Colour Mode";
    }
}
enum : uint32_t { kOpenFolder = 1, kClosedFolder = 2, kDivider = 3 };
// The record flag of a hidden layer.
constexpr uint8_t kHiddenRecord = 0x02;
// The layer mask's flag byte: it keeps its position with the layer, it is enabled.
enum : uint8_t { kMaskKeepsPosition = 1, kMaskEnabled = 2 };
// Channel ids below the colour channels: transparency, the layer's pixel mask, and the mask a
// layer with both a vector mask and a pixel mask also stores (the two combined, over the rectangle
// of the longer mask block). The pixel mask is the one kept; the combined one is read past, and
// the vector mask itself is one of the features the reader does not keep.
enum : int16_t { kTransparency = -1, kPixelMask = -2, kCombinedMask = -3 };

struct Header {
    uint16_t channels, depth, mode;
    uint32_t rows, columns;
};

// Reading within a bounded stretch of the input.
struct Reader {
    ForeignInput& in;
    bool ok = true;
    uint32_t u32() {
        uint8_t b[4];
        ok = ok && in.read(b, 4);
        return get_be32(b);
    }
    uint16_t u16() {
        uint8_t b[2];
        ok = ok && in.read(b, 2);
        return get_be16(b);
    }
    uint8_t u8() {
        uint8_t b = 0;
        ok = ok && in.read(&b, 1);
        return b;
    }
    bool skip(uint64_t n) { return ok = ok && in.skip(n); }
    bool bytes(void* dst, size_t n) { return ok = ok && in.read(dst, n); }
};

// A channel's display: whether it shows selected areas, its opacity and colour.
struct DisplayInfo {
    uint16_t colour[3] = {0, 0, 0};
    uint16_t opacity = 50;
    uint8_t kind = 0;
};

// Paths read from path resources, freed unless handed on.
struct PathQueue {
    queue q;
    PathQueue() { initqueue(&q); }
    ~PathQueue() { free_frisket_queue(&q); }
    PathQueue(const PathQueue&) = delete;
    PathQueue& operator=(const PathQueue&) = delete;
};

// The paths question is settled on the first path resource: 0 skips them, 2 stops the open.
enum class PathsAnswer { Unasked, Read, Skip, Cancelled };

struct Resources {
    int rows = 0, columns = 0;
    bool use_last_paths_answer = false;
    PathsAnswer paths_answer = PathsAnswer::Unasked;
    PathQueue paths;
    bool has_guides = false;
    psd_paths::GuidesRead guides;
    float resolution = 72.0f;
    int16_t resolution_unit = 1;  // 2: centimetres
    std::vector<uint8_t> profile;
    std::vector<std::string> alpha_names;
    std::vector<std::vector<uint16_t>> unicode_names;
    std::vector<DisplayInfo> display;
};

void read_unicode_names(Reader& r, uint64_t next, Resources& out) {
    while (r.ok && r.in.position() + 4 <= next) {
        const uint32_t n = r.u32();
        if (n == 0 || r.in.position() + uint64_t(n) * 2 > next) break;
        std::vector<uint16_t> units(n);
        for (auto& u : units) u = r.u16();
        out.unicode_names.push_back(std::move(units));
    }
}

void read_display_info(Reader& r, uint32_t length, Resources& out) {
    for (uint32_t k = 0; k < length / kDisplayInfoBytes && k < uint32_t(kMaxExtraChannels) && r.ok; ++k) {
        DisplayInfo d;
        r.u16();  // colour space
        for (auto& c : d.colour) c = r.u16();
        r.u16();
        d.opacity = r.u16();
        d.kind = r.u8();
        r.u8();
        out.display.push_back(d);
    }
}

bool settle_paths_answer(Resources& out) {
    if (out.paths_answer == PathsAnswer::Unasked) {
        short answer = convert_paths_reply;
        if (!out.use_last_paths_answer) convert_paths_reply = answer = GetForeignHost().ask_convert_paths();
        out.paths_answer = answer == 0 ? PathsAnswer::Skip : answer == 2 ? PathsAnswer::Cancelled : PathsAnswer::Read;
    }
    return out.paths_answer == PathsAnswer::Read;
}

// A block's data read whole (its length already checked against the section).
std::vector<uint8_t> block_data(Reader& r, uint32_t length) {
    std::vector<uint8_t> data(length);
    r.bytes(data.data(), length);
    return data;
}

// The resource name in the file's 8-bit characters, as UTF-8.
std::string latin_to_utf8(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x80) {
            out.push_back(char(c));
        } else {
            out.push_back(char(0xC0 | c >> 6));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// The resource loop goes over every block to the end of the section (past the thumbnail, so
// paths written after it are not lost). False: the section is damaged, or the user cancelled at
// the paths question (`paths_answer`).
bool read_resources(Reader& r, uint64_t end, Resources& out) {
    while (r.ok && r.in.position() + 12 <= end) {
        const uint32_t signature = r.u32();
        const uint16_t id = r.u16();
        const uint8_t name = r.u8();
        std::string name_chars(name, '\0');
        r.bytes(name_chars.data(), name);
        r.skip((name + 1) & 1);
        uint32_t length = r.u32();
        length += length & 1;
        if (!r.ok || r.in.position() + length > end) return false;
        const uint64_t next = r.in.position() + length;
        if (signature == four_char_code("8BIM")) {
            if (id == kResolution && length >= 16) {
                const uint32_t fixed = r.u32();
                const uint16_t unit = r.u16();
                out.resolution = float(fixed / 65536.0 * (unit == 2 ? 2.54 : 1.0));
                out.resolution_unit = unit == 2 ? 2 : 1;
            } else if (id == kProfile) {
                out.profile.resize(length);
                r.bytes(out.profile.data(), length);
            } else if (id == kAlphaNames) {
                while (r.ok && r.in.position() < next) {
                    const uint8_t n = r.u8();
                    if (r.in.position() + n > next) break;
                    std::string s(n, '\0');
                    r.bytes(s.data(), n);
                    if (n || r.in.position() < next) out.alpha_names.push_back(s);
                }
            } else if (id == kUnicodeAlphaNames) {
                read_unicode_names(r, next, out);
            } else if (id == kDisplayInfo) {
                read_display_info(r, length, out);
            } else if (id == psd_paths::kGuidesResource) {
                psd_paths::GuidesRead guides;
                const auto data = block_data(r, length);
                if (r.ok && psd_paths::read_guides(data.data(), data.size(), guides))
                    out.guides = std::move(guides), out.has_guides = true;
            } else if (id >= psd_paths::kFirstPathResource && id <= psd_paths::kPathReadLast) {
                if (settle_paths_answer(out)) {
                    const auto data = block_data(r, length);
                    if (!r.ok || !psd_paths::read_path(data.data(), data.size(), latin_to_utf8(name_chars), out.rows,
                                                       out.columns, &out.paths.q))
                        return false;
                } else if (out.paths_answer == PathsAnswer::Cancelled) {
                    return false;
                }
            }
        }
        if (!r.ok || !r.in.seek(next)) return false;
    }
    return r.ok && r.in.seek(end);
}

// A layer record as read.
struct LayerRecord {
    int32_t top = 0, left = 0, bottom = 0, right = 0;
    std::vector<std::pair<int16_t, uint32_t>> channels;  // id, data length
    uint32_t blend = 0;
    uint8_t opacity = 255, flags = 0;
    bool has_mask = false;
    int32_t mask_rect[4] = {0, 0, 0, 0};
    uint8_t mask_default = 0;
    uint8_t mask_flags = 0;  // bit 0: the mask does not keep its position; bit 1: disabled
    std::string name;
    std::vector<uint16_t> unicode_name;
    uint32_t section = 0;  // 'lsct' type, 0 for none
    // The first additional block is one this reader does not know what to do with (a feature of
    // the file that will be lost).
    bool unsupported = false;
    int64_t rows() const { return int64_t(bottom) - top; }
    int64_t columns() const { return int64_t(right) - left; }
};

bool read_additional(Reader& r, uint64_t end, LayerRecord& rec) {
    for (bool first = true; r.ok && r.in.position() + 12 <= end; first = false) {
        r.u32();  // '8BIM' or '8B64'
        const uint32_t key = r.u32();
        const uint32_t length = r.u32();
        if (!r.ok || r.in.position() + length > end) return false;
        if (first)
            rec.unsupported = key != four_char_code("luni") && key != four_char_code("lrFX") && key != four_char_code("tySh");
        const uint64_t next = r.in.position() + length;
        if (key == four_char_code("lsct") && length >= 4) {
            rec.section = r.u32();
        } else if (key == four_char_code("luni") && length >= 4) {
            const uint32_t n = r.u32();
            if (uint64_t(n) * 2 > length - 4) return false;
            rec.unicode_name.resize(n);
            for (auto& c : rec.unicode_name) c = r.u16();
        }
        if (!r.in.seek(next)) return false;
    }
    return r.ok && r.in.seek(end);
}

bool read_record(Reader& r, uint64_t end, LayerRecord& rec, int accepted_max_id) {
    rec.top = int32_t(r.u32()), rec.left = int32_t(r.u32()), rec.bottom = int32_t(r.u32()), rec.right = int32_t(r.u32());
    const uint16_t count = r.u16();
    if (!r.ok || count > kMaxChannels || rec.rows() < 0 || rec.columns() < 0 || rec.rows() > kMaxDocumentSide * 2 ||
        rec.columns() > kMaxDocumentSide * 2)
        return false;
    for (int i = 0; i < count; ++i) {
        const auto id = int16_t(r.u16());
        const uint32_t length = r.u32();
        if (id < kCombinedMask || id > accepted_max_id) return false;
        rec.channels.emplace_back(id, length);
    }
    if (r.u32() != four_char_code("8BIM")) return false;
    rec.blend = r.u32();
    rec.opacity = r.u8();
    r.u8();
    rec.flags = r.u8();
    r.u8();
    const uint32_t extra = r.u32();
    if (!r.ok || r.in.position() + extra > end) return false;
    const uint64_t extra_end = r.in.position() + extra;
    const uint32_t mask_length = r.u32();
    if (mask_length > extra) return false;
    const uint64_t mask_end = r.in.position() + mask_length;
    if (mask_length >= 18) {
        rec.has_mask = true;
        for (auto& v : rec.mask_rect) v = int32_t(r.u32());
        rec.mask_default = r.u8();
        rec.mask_flags = r.u8();
    }
    if (!r.in.seek(mask_end)) return false;
    const uint32_t ranges = r.u32();
    if (!r.ok || r.in.position() + ranges > extra_end || !r.in.skip(ranges)) return false;
    const uint8_t name_length = r.u8();
    rec.name.resize(name_length);
    r.bytes(rec.name.data(), name_length);
    r.skip((4 - (1 + name_length) % 4) % 4);
    return r.ok && r.in.position() <= extra_end && read_additional(r, extra_end, rec);
}

// A packed row into `columns` bytes; an empty row leaves them as they are (the bounded decoder
// takes its end as a limit only when there is data).
void unpack_row(const std::vector<uint8_t>& packed, uint8_t* out, int64_t columns) {
    if (packed.empty()) return;
    const char* src = reinterpret_cast<const char*>(packed.data());
    char* dst = reinterpret_cast<char*>(out);
    Vimbo::Tessary::Utility::rle::UnpackBits(&src, src + packed.size(), &dst, short(columns));
}

// Rows of one channel into bytes, one row at a time; false when its data is damaged.
class ChannelData {
public:
    ChannelData(ForeignInput& in, uint64_t start, uint64_t length, int64_t rows, int64_t columns)
        : in_(in), end_(start + length), columns_(columns) {
        ok_ = length >= 2 && in_.seek(start);
        uint8_t head[2] = {0, 0};
        ok_ = ok_ && in_.read(head, 2);
        compression_ = get_be16(head);
        if (!ok_ || rows <= 0 || columns <= 0) return;
        if (compression_ == 1) {
            counts_.resize(size_t(rows) * 2);
            ok_ = in_.position() + counts_.size() <= end_ && in_.read(counts_.data(), counts_.size());
        } else {
            ok_ = compression_ == 0 && in_.position() + uint64_t(rows) * uint64_t(columns) <= end_;
        }
    }
    bool ok() const { return ok_; }
    bool row(int64_t y, uint8_t* out) {
        if (!ok_) return false;
        if (compression_ == 0) return ok_ = in_.read(out, size_t(columns_));
        const uint16_t n = get_be16(&counts_[size_t(y) * 2]);
        if (in_.position() + n > end_) return ok_ = false;
        packed_.resize(n);
        if (!in_.read(packed_.data(), n)) return ok_ = false;
        std::memset(out, 0, size_t(columns_));
        unpack_row(packed_, out, columns_);
        return true;
    }

private:
    ForeignInput& in_;
    uint64_t end_;
    int64_t columns_;
    uint16_t compression_ = 0;
    bool ok_ = false;
    std::vector<uint8_t> counts_, packed_;
};

std::string utf8(const std::vector<uint16_t>& units) {
    std::string s;
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size()) c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        if (c < 0x80) s += char(c);
        else if (c < 0x800) s += char(0xC0 | c >> 6), s += char(0x80 | (c & 0x3F));
        else if (c < 0x10000) s += char(0xE0 | c >> 12), s += char(0x80 | ((c >> 6) & 0x3F)), s += char(0x80 | (c & 0x3F));
        else s += char(0xF0 | c >> 18), s += char(0x80 | ((c >> 12) & 0x3F)), s += char(0x80 | ((c >> 6) & 0x3F)), s += char(0x80 | (c & 0x3F));
    }
    return s;
}

// CMYK rows: the cyan, magenta and yellow planes were stored as the file has them (255 is no ink)
// in the colour bytes; with the black plane the row becomes RGB through colour management.
void cmyk_row_to_rgb(uint32_t* pixels, const uint8_t* black, size_t count) {
    std::vector<uint32_t> inks(count), rgb(count);
    for (size_t x = 0; x < count; ++x) {
        const uint32_t p = pixels[x];
        inks[x] = (255 - ((p >> 16) & 0xFF)) << 24 | (255 - ((p >> 8) & 0xFF)) << 16 | (255 - (p & 0xFF)) << 8 |
                  (255u - black[x]);
    }
    GetForeignHost().cmyk_to_rgb(inks.data(), rgb.data(), count);
    for (size_t x = 0; x < count; ++x) pixels[x] = (pixels[x] & 0xFF000000u) | (rgb[x] & 0x00FFFFFFu);
}

// A record's colour and transparency channels into a picture's raster, from its row 0 and column
// 0, at most `limit_rows` x `limit_columns` of them; false when the data is damaged.
bool read_record_channels(ForeignInput& in, const LayerRecord& rec, uint64_t data_at, uint16_t mode, picture* target,
                          int64_t limit_rows, int64_t limit_columns) {
    const int64_t rows = rec.rows(), columns = rec.columns();
    const int64_t put_rows = std::min(rows, limit_rows), put_columns = std::min(columns, limit_columns);
    std::vector<uint32_t> pixels(size_t(std::max<int64_t>(columns, 1)), 0xFF000000u);
    std::vector<uint8_t> bytes(size_t(std::max<int64_t>(columns, 1)));
    uint64_t at = data_at;
    bool ok = true;
    // The first channel starts from a blank row (transparency 0 when the record carries
    // transparency or a mask, or is CMYK; else 255); later ones add to the rows already there.
    bool first = true;
    bool any_alpha = mode == kCmyk;
    for (auto [id, length] : rec.channels) any_alpha = any_alpha || id < 0;
    const uint32_t blank = any_alpha ? 0 : 0xFF000000u;
    // Colour channels and transparency: each channel's rows go into the pixels' bytes in turn.
    for (auto [id, length] : rec.channels) {
        if (id == kPixelMask || id == kCombinedMask) {
            at += length;
            continue;
        }
        ChannelData data(in, at, length, rows, columns);
        at += length;
        if (rows <= 0 || columns <= 0) continue;
        if (!data.ok()) {
            ok = false;
            break;
        }
        const bool black = mode == kCmyk && id == 3;
        const int shift = id == kTransparency ? 24 : (mode == kGrey || mode == kMultichannel || black) ? -1 : 16 - 8 * id;
        for (int64_t y = 0; y < rows && ok; ++y) {
            if (!(ok = data.row(y, bytes.data()))) break;
            if (y >= put_rows || put_columns <= 0) continue;
            if (first) std::fill(pixels.begin(), pixels.end(), blank);
            else target->pd->pb_get(short(y), 0, short(put_columns), pixels.data());
            if (black) {
                cmyk_row_to_rgb(pixels.data(), bytes.data(), size_t(put_columns));
            } else {
                for (int64_t x = 0; x < put_columns; ++x) {
                    uint32_t& p = pixels[size_t(x)];
                    const uint32_t v = bytes[size_t(x)];
                    if (id == kTransparency) p = (p & 0x00FFFFFFu) | (255 - v) << 24;
                    else if (shift < 0) p = (p & 0xFF000000u) | v * 0x010101u;
                    else p = (p & ~(0xFFu << shift)) | v << shift;
                }
            }
            target->pd->pb_put(short(y), 0, short(put_columns), pixels.data());
        }
        first = false;
    }
    return ok;
}

// Builds a raster layer from a record and its channel data; null when the data is damaged.
// A record with an empty rectangle (no pixels of its own) becomes an empty layer over the whole
// document.
layer* build_layer(ForeignInput& in, const LayerRecord& rec, uint64_t data_at, uint16_t mode, const canvas* doc) {
    const int64_t rows = rec.rows(), columns = rec.columns();
    const bool empty = rows <= 0 || columns <= 0;
    const Rect r = empty ? Rect{0, 0, doc->height, doc->width}
                         : Rect{int16_t(rec.top), int16_t(rec.left), int16_t(rec.bottom), int16_t(rec.right)};
    layer* l = make_picture_scrap(int16_t(std::max(r.bottom - r.top, 1)), int16_t(std::max(r.right - r.left, 1)),
                                  0xFF000000u, false);
    if (!l) return nullptr;
    l->origin_v = r.top, l->origin_h = r.left;
    l->bounds = r;
    if (!read_record_channels(in, rec, data_at, mode, l, rows, columns)) {
        dispose_cruiser(l);
        return nullptr;
    }
    // The layer's transparency counts when the record carries transparency or a mask.
    for (auto [id, length] : rec.channels)
        if (id < 0) l->item_protect = 1;
    return l;
}

// Builds a layer's mask from its pixel-mask channel; false when the data is damaged.
bool build_mask(ForeignInput& in, const LayerRecord& rec, uint64_t data_at, layer* l) {
    if (!rec.has_mask) return true;
    uint64_t at = data_at;
    for (auto [id, length] : rec.channels) {
        if (id != kPixelMask) {
            at += length;
            continue;
        }
        const int64_t rows = int64_t(rec.mask_rect[2]) - rec.mask_rect[0], columns = int64_t(rec.mask_rect[3]) - rec.mask_rect[1];
        if (rows <= 0 || columns <= 0) return true;
        if (rows > kMaxDocumentSide || columns > kMaxDocumentSide) return false;
        auto* m = new (std::nothrow) layer_mask();
        if (!m) return false;
        picture_database::new_database(m->db, l, short((columns + 3) / 4), short(rows), 0, tile_data_pixels, true, 0, 0);
        m->bounds = Rect{int16_t(rec.mask_rect[0]), int16_t(rec.mask_rect[1]), int16_t(rec.mask_rect[2]), int16_t(rec.mask_rect[3])};
        // A disabled mask is kept, switched off.
        m->default_value = rec.mask_default;
        m->represents = 1;
        m->flag = uint8_t((rec.mask_flags & 1 ? 0 : kMaskKeepsPosition) | (rec.mask_flags & 2 ? 0 : kMaskEnabled));
        ChannelData data(in, at, length, rows, columns);
        std::vector<uint8_t> bytes(static_cast<size_t>(columns));
        bool ok = m->db.valid() && data.ok();
        for (int64_t y = 0; y < rows && ok; ++y)
            if ((ok = data.row(y, bytes.data()))) m->db->pb_put_mask_packed(short(y), 0, short(columns), bytes.data());
        if (!ok) {
            dispose_handle(m->db);
            delete m;
            return false;
        }
        l->layer_mask = m;
        return true;
    }
    return true;
}

void set_common(cruiser* item, const LayerRecord& rec) {
    item->name = rec.unicode_name.empty() ? rec.name : utf8(rec.unicode_name);
    // Opacity and blending belong to pixel items; a group keeps neither.
    if (auto* pic = dynamic_cast<picture*>(item)) {
        pic->opacity = uint16_t(rec.opacity * 257);
        const int16_t method = psd_blend_method(rec.blend);
        pic->composite_method = method >= 0 ? method : 8;
    }
    if (rec.flags & kHiddenRecord) item->flags |= CRUISER_HIDDEN;
}

void hide_members(cruiser_group* g) {
    if (!g->children.prev) return;
    for (queue* q = g->children.next; q != &g->children; q = q->next) {
        auto* item = static_cast<cruiser*>(base_cruiser::FromQueue(q));
        item->flags |= CRUISER_HIDDEN;
        if (item->kind == kItemGroup) hide_members(static_cast<cruiser_group*>(item));
    }
}

// Where the document's own raster comes from: the bottom record (an opaque background), the
// merged image, or the paper colour (the file's merged image carries transparency).
enum class CanvasSource { Merged, BottomRecord, Paper };

bool has_transparency(const LayerRecord& rec) {
    for (auto [id, length] : rec.channels)
        if (id == kTransparency) return true;
    return false;
}

// The layer section into the document's tree; false when it is damaged. The bottom record, when
// it is an opaque raster, fills the document's own raster instead of making a layer.
// `reported` is set when the failure was already shown.
// Whether the user goes on with a file whose layers use features this reader does not keep
// (asked only when the open is interactive).
bool accept_unsupported(const std::vector<LayerRecord>& records, bool interactive) {
    constexpr short kUnsupportedQuestion = 642;
    const bool any = std::any_of(records.begin(), records.end(), [](const LayerRecord& r) { return r.unsupported; });
    return !any || !interactive || GetForeignHost().caution_alert(kFileCautionList, kUnsupportedQuestion, kCautionTwoButtons) == 1;
}

bool read_layers(ForeignInput& in, uint64_t end, canvas* doc, uint16_t mode, bool interactive, CanvasSource& source,
                 bool& merged_alpha, bool& canvas_hidden, bool& reported) {
    Reader r{in};
    const uint32_t info_length = r.u32();
    if (!r.ok || info_length < 2) return r.ok;
    if (in.position() + info_length > end) return false;
    const auto signed_count = int16_t(r.u16());
    merged_alpha = signed_count < 0;
    const int count = std::abs(int(signed_count));
    const int max_id = mode == kCmyk ? 3 : mode == kRgb ? 2 : 0;
    std::vector<LayerRecord> records(static_cast<size_t>(count));
    const uint64_t info_end = in.position() - 2 + info_length;
    for (auto& rec : records)
        if (!read_record(r, info_end, rec, max_id)) return false;
    if (!accept_unsupported(records, interactive)) return !(reported = true);
    // Without layer groups in the edition the dividers are passed over (once told) and their
    // members become top-level layers.
    const bool groups_on = native_host::feature("ft_PhotoShop_Group");
    bool told_no_groups = false;
    const bool bottom_is_canvas = count > 0 && records[0].section == 0 && !has_transparency(records[0]);
    const bool transparent_canvas = merged_alpha || (count > 0 && has_transparency(records[0]));
    source = bottom_is_canvas ? CanvasSource::BottomRecord : transparent_canvas ? CanvasSource::Paper : CanvasSource::Merged;
    merged_alpha = transparent_canvas;
    // A hidden background record is the document's own pixels hidden (as our writer saves a
    // document over transparency).
    canvas_hidden = source == CanvasSource::Paper || (bottom_is_canvas && (records[0].flags & kHiddenRecord));
    // Channel data follows the records in record order.
    std::vector<cruiser_group*> groups{doc};
    uint64_t at = in.position();
    for (const auto& rec : records) {
        uint64_t total = 0;
        for (auto [id, length] : rec.channels) total += length;
        if (at + total > info_end) return false;
        queue* into = &groups.back()->children;
        if (!into->prev) initqueue(into);
        if (bottom_is_canvas && &rec == &records[0]) {
            if (!read_record_channels(in, rec, at, mode, doc, doc->height, doc->width)) return false;
        } else if (rec.section != 0 && !groups_on) {
            if (!told_no_groups) foreign_alert(kAlertPSDGroup);
            told_no_groups = true;
        } else if (rec.section == kDivider) {
            auto* g = new (std::nothrow) cruiser_group();
            if (!g) {
                foreign_alert(kAlertPSDGroup);
                return !(reported = true);
            }
            g->kind = kItemGroup;
            insqueue(into->prev, g);
            groups.push_back(g);
        } else if (rec.section == kOpenFolder || rec.section == kClosedFolder) {
            if (groups.size() < 2) return false;  // a group record without its divider
            set_common(groups.back(), rec);
            // Visibility is kept per item: a hidden group hides its members as the Layers panel
            // does, so that nothing in it reaches the composite.
            if (groups.back()->hidden()) hide_members(groups.back());
            groups.back()->open = rec.section == kOpenFolder;
            groups.pop_back();
        } else {
            layer* l = build_layer(in, rec, at, mode, doc);
            if (!l) {
                foreign_alert(kAlertPSDLayer);
                return !(reported = true);
            }
            set_common(l, rec);
            insqueue(into->prev, l);
            if (!build_mask(in, rec, at, l)) {
                foreign_alert(kAlertPSDLayerMask);
                return !(reported = true);
            }
        }
        at += total;
    }
    return groups.size() == 1;
}

// One plane's row of the merged image into `bytes`; false when the file ends.
bool merged_row(ForeignInput& in, uint16_t compression, const std::vector<uint8_t>& counts, size_t row_index,
                std::vector<uint8_t>& bytes, std::vector<uint8_t>& packed) {
    if (compression == 0) return in.read(bytes.data(), bytes.size());
    const uint16_t n = get_be16(&counts[row_index * 2]);
    packed.resize(n);
    if (!in.read(packed.data(), n)) return false;
    std::fill(bytes.begin(), bytes.end(), 0);
    unpack_row(packed, bytes.data(), int64_t(bytes.size()));
    return true;
}

// The name of extra channel `k`: its Unicode name when it has one, else its 8-bit name.
std::string extra_name(const Resources& res, size_t k) {
    if (k < res.unicode_names.size() && !res.unicode_names[k].empty() && res.unicode_names[k][0] != 0)
        return utf8(res.unicode_names[k]);
    return k < res.alpha_names.size() ? res.alpha_names[k] : std::string();
}

// A document channel for extra channel `k`, with its name and display; null when memory fails.
user_mask* new_extra_channel(canvas* doc, const Resources& res, size_t k) {
    auto* channel = new (std::nothrow) user_mask();
    if (!channel) return nullptr;
    if (!native_rows::new_mask_database(channel, doc, doc->width, doc->height)) {
        delete channel;
        return nullptr;
    }
    channel->name = extra_name(res, k);
    if (k < res.display.size()) {
        const DisplayInfo& d = res.display[k];
        channel->represents = d.kind == 0 ? 0 : 1;  // kind 0 shows selected areas, 1 masked amounts
        const uint64_t opacity = uint64_t(d.opacity) * 65536 * 65536 / 6553600;
        channel->display_opacity = uint16_t(std::min<uint64_t>(opacity, 0xFFFF));
        channel->display_color = 0xFF000000u | uint32_t(d.colour[0] / 257) << 16 | uint32_t(d.colour[1] / 257) << 8 |
                                 uint32_t(d.colour[2] / 257);
    }
    if (!doc->channels.prev) initqueue(&doc->channels);
    insqueue(doc->channels.prev, channel);
    return channel;
}

// The merged image into the document's pixels, channel by channel, then the extra channels into
// document channels (the first is the merged transparency when `merged_alpha`, and makes none);
// false when it is damaged.
bool read_merged(ForeignInput& in, const std::string& path, const Header& h, const Resources& res, canvas* doc,
                 bool clear_top_byte, CanvasSource source, bool merged_alpha, bool& reported) {
    Reader r{in};
    const uint16_t compression = r.u16();
    if (r.ok && (compression == kZip || compression == kZipPredicted)) {
        GetForeignHost().message("Error Messages", "PSD ZIP Compression", foreign_file_name(path));
        return !(reported = true);
    }
    if (!r.ok || compression > 1) return false;
    const int colour = (h.mode == kRgb) ? 3 : (h.mode == kCmyk ? 4 : 1);
    const uint64_t rows = h.rows, w = h.columns;
    std::vector<uint8_t> counts;
    if (compression == 1) {
        counts.resize(size_t(h.channels) * rows * 2);
        if (!r.bytes(counts.data(), counts.size())) return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(w)), packed;
    std::vector<uint32_t> pixels(static_cast<size_t>(w));
    const uint32_t top = clear_top_byte ? 0 : 0xFF000000u;
    if (source == CanvasSource::Paper) {
        std::fill(pixels.begin(), pixels.end(), 0xFF000000u | (GetForeignHost().paper_color() & 0xFFFFFFu));
        for (uint64_t y = 0; y < rows; ++y) doc->pd->pb_put(short(y), 0, short(w), pixels.data());
    }
    ForeignProgress progress(1, 34);
    for (int c = 0; c < colour; ++c) {
        for (uint64_t y = 0; y < rows; ++y) {
            if (!merged_row(in, compression, counts, size_t(c) * rows + y, bytes, packed)) return false;
            if (source != CanvasSource::Merged) continue;  // read past: the raster has its pixels
            if (c == 0) std::fill(pixels.begin(), pixels.end(), top);
            else doc->pd->pb_get(short(y), 0, short(w), pixels.data());
            for (uint64_t x = 0; x < w; ++x) {
                const uint32_t v = bytes[size_t(x)];
                uint32_t& p = pixels[size_t(x)];
                if (colour == 1) p = (p & 0xFF000000u) | v * 0x010101u;
                else if (colour == 3) p |= v << (16 - 8 * c);
                else if (c < 3) p |= v << (16 - 8 * c);  // CMYK is stored inverted: 255 is no ink
            }
            if (colour == 4 && c == 3) cmyk_row_to_rgb(pixels.data(), bytes.data(), size_t(w));
            doc->pd->pb_put(short(y), 0, short(w), pixels.data());
            progress.step(int64_t(c) * rows + y, int64_t(colour) * rows, false);
        }
    }
    const int extra = std::min<int>(h.channels - colour, kMaxExtraChannels);
    for (int k = 0; k < extra; ++k) {
        user_mask* channel = nullptr;
        if (!(merged_alpha && k == 0) && !(channel = new_extra_channel(doc, res, size_t(k)))) {
            foreign_alert(kAlertOutOfMemory);
            return !(reported = true);
        }
        for (uint64_t y = 0; y < rows; ++y) {
            if (!merged_row(in, compression, counts, size_t(colour + k) * rows + y, bytes, packed)) return false;
            if (channel) native_rows::write_mask_row(channel, int(y), int(w), bytes.data());
        }
    }
    return true;
}

// The guides and paths read go to the document; the grid spacing, whole pixels, to the
// application's grid settings.
void place_guides_and_paths(canvas* doc, Resources& res) {
    const ForeignHost& host = GetForeignHost();
    float grid_h = 0, grid_v = 0;
    host.grid_spacing(&grid_h, &grid_v);
    if (res.has_guides) grid_h = float(res.guides.grid_horizontal), grid_v = float(res.guides.grid_vertical);
    host.set_grid_spacing(float(int(grid_h)), float(int(grid_v)));
    for (int32_t v : res.guides.vertical) host.add_guide(doc, v, true);
    for (int32_t v : res.guides.horizontal) host.add_guide(doc, v, false);
    if (!res.guides.vertical.empty() || !res.guides.horizontal.empty()) host.show_guides(doc);
    if (!emptyqueue(&res.paths.q)) host.convert_paths_to_shapes(&res.paths.q, doc);
}

}  // namespace

void read_PhotoShop_size(std::istream& stream, int16_t& rows, int16_t& columns) {
    uint8_t b[kHeader] = {};
    stream.read(reinterpret_cast<char*>(b), kHeader);
    rows = int16_t(get_be32(b + 14));
    columns = int16_t(get_be32(b + 18));
}

canvas* open_PhotoShop(std::istream& stream, const std::string& path, bool revert, bool use_last_paths_answer,
                       bool clear_top_byte, bool placing, bool interactive) {
    ForeignInput in(stream);
    uint8_t b[kHeader];
    const bool complete = in.read(b, kHeader);
    const Header h{get_be16(b + 12), get_be16(b + 22), get_be16(b + 24), get_be32(b + 14), get_be32(b + 18)};
    auto refuse = [&](const char* key) {
        GetForeignHost().message("Error Messages", key, foreign_file_name(path));
        return nullptr;
    };
    if (!complete || get_be32(b) != four_char_code("8BPS")) return refuse("PSD Not Readable");
    // Each refusal names what it refuses.
    if (get_be16(b + 4) == 2) return refuse("PSD Large Document");
    if (get_be16(b + 4) != 1) return refuse("PSD Not Readable");
    if (h.depth == 1) return refuse("PSD Bitmap");
    if (h.depth == 16 || h.depth == 32) return refuse("16 bit Photoshop");
    if (h.depth != 8) return refuse("PSD Not Readable");
    if (h.mode != kGrey && h.mode != kRgb && h.mode != kCmyk && h.mode != kMultichannel) return refuse(mode_refusal(h.mode));
    const int colour = h.mode == kRgb ? 3 : h.mode == kCmyk ? 4 : 1;
    if (h.channels < colour || h.channels > kMaxChannels) return refuse("PSD Channel Count");
    // The merged image alone needs a byte count per row per channel: a header over too few bytes
    // is refused before anything is made at its size.
    if (h.rows < 1 || h.columns < 1 || h.rows > uint32_t(kMaxDocumentSide) || h.columns > uint32_t(kMaxDocumentSide)) {
        foreign_alert(kAlertNoDocument);
        return nullptr;
    }
    if (uint64_t(h.rows) * h.channels * 2 > in.length()) return refuse("File is cut short");
    Reader r{in};
    const uint32_t mode_length = r.u32();
    r.skip(mode_length);
    const uint32_t resources_length = r.u32();
    Resources res;
    res.rows = int(h.rows), res.columns = int(h.columns), res.use_last_paths_answer = use_last_paths_answer;
    if (!r.ok || in.position() + resources_length > in.length() ||
        !read_resources(r, in.position() + resources_length, res))
        return res.paths_answer == PathsAnswer::Cancelled ? nullptr : refuse("File is cut short");
    const uint32_t layers_length = r.u32();
    if (!r.ok || in.position() + layers_length > in.length()) return refuse("File is cut short");
    const uint64_t merged_at = in.position() + layers_length;
    ForeignDocument doc(path, ForeignReadFlags{revert, clear_top_byte, placing, interactive});
    if (!doc.create(h.rows, h.columns, 0)) return nullptr;
    // CMYK is converted with its own profile as it is read; the user may decline that here.
    if (h.mode == kCmyk &&
        !GetForeignHost().cmyk_prepare(doc.doc(), res.profile.data(), res.profile.size(), placing, interactive))
        return nullptr;
    bool merged_alpha = false, reported = false, canvas_hidden = false;
    CanvasSource source = CanvasSource::Merged;
    if (layers_length > 0 &&
        !read_layers(in, merged_at, doc.doc(), h.mode, interactive, source, merged_alpha, canvas_hidden, reported))
        return reported ? nullptr : refuse("File is cut short");
    if (!in.seek(merged_at) || !read_merged(in, path, h, res, doc.doc(), clear_top_byte, source, merged_alpha, reported))
        return reported ? nullptr : refuse("File is cut short");
    canvas* front = canvas::main_buffer;
    bool convert = false;
    if (h.mode != kCmyk && !GetForeignHost().loading_profile(doc.doc(), placing ? front : nullptr, res.profile.data(),
                                                             res.profile.size(), foreign_file_name(path), placing,
                                                             interactive, &convert))
        return nullptr;
    canvas* done = doc.finish(res.resolution);
    if (done) done->resolution_units = res.resolution_unit;
    // Without a background the layers lie over transparency, as in the file: the document's own
    // pixels (the paper) are hidden, so the composite starts from nothing and the paper shows
    // only under the display.
    if (done && !placing && canvas_hidden) done->flags |= CRUISER_HIDDEN;
    if (done) place_guides_and_paths(done, res);
    if (done && convert) GetForeignHost().convert_to_profile(done, front);
    return done;
}
