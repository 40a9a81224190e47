// The PSD writer: header, resources, the layer records of the layer tree with their channel data,
// and the merged image, PackBits packed, lengths patched once known.
#include <algorithm>
#include <cmath>
#include <vector>

#include "document/composite_host.h"
#include "document/items.h"
#include "document/masks.h"
#include "formats/foreign_io.h"
#include "formats/native_host.h"
#include "formats/native_save_targets.h"
#include "formats/psd_file.h"
#include "platform/indexed_string.h"
#include "platform/kv_string.h"
#include "document/frisket.h"
#include "document/selection.h"
#include "psd_paths.h"
#include "raster/picture_database.h"

namespace {

constexpr uint16_t kResolution = 1005, kAlphaNames = 1006, kDisplayInfo = 1007, kThumbnail = 1036, kProfile = 1039,
                   kUnicodeAlphaNames = 1045;
constexpr size_t kMaxNameChars = 32;
// The resolution units of the resolution block, as the document keeps them.
constexpr int16_t kUnitInches = 1, kUnitCentimetres = 2;
// The caution shown when a selection would be lost, its string, and the status of a save the
// user stopped there.
constexpr short kStringSelectionNotSaved = 209;
constexpr int16_t kSaveStopped = 3;
enum : uint32_t { kOpenFolder = 1, kDivider = 3 };
// The background's protection flags: transparency and position locked.
constexpr uint32_t kBackgroundProtection = 5;
// The layer mask's flag byte: it keeps its position with the layer, it is enabled.
enum : uint8_t { kMaskKeepsPosition = 1, kMaskEnabled = 2 };

// How channel rows are stored: PackBits with a table of row lengths, or raw (the Save dialog's
// "Uncompressed" choice). The file's structure is the same either way.
enum class RowPacking : uint16_t { Raw = 0, PackBits = 1 };

// One row in the chosen packing; the bytes written.
size_t write_row(ForeignOutput& out, RowPacking packing, const std::vector<uint8_t>& raw, std::vector<uint8_t>& packed) {
    if (packing == RowPacking::Raw) {
        out.write(raw.data(), raw.size());
        return raw.size();
    }
    size_t n = 0;
    CompressRLE(raw.data(), packed.data(), raw.size(), n);
    out.write(packed.data(), n);
    return n;
}

// Big-endian fields into a growing byte block.
struct Bytes {
    std::vector<uint8_t> b;
    void u8(uint32_t v) { b.push_back(uint8_t(v)); }
    void u16(uint32_t v) { u8(v >> 8), u8(v); }
    void u32(uint32_t v) { u16(v >> 16), u16(v); }
    void key(const char* k) { b.insert(b.end(), k, k + 4); }
    void raw(const void* p, size_t n) { b.insert(b.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n); }
    void pad_to(size_t multiple, size_t from = 0) {
        while ((b.size() - from) % multiple) u8(0);
    }
};

// UTF-8 names as UTF-16 units (at most 32) and as 8-bit characters (at most 32).
std::vector<uint16_t> utf16(const std::string& s) {
    std::vector<uint16_t> out;
    for (size_t i = 0; i < s.size() && out.size() < kMaxNameChars;) {
        uint32_t c = uint8_t(s[i]);
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra) c &= 0x3F >> extra;
        ++i;
        for (; extra > 0 && i < s.size(); --extra, ++i) c = c << 6 | (uint8_t(s[i]) & 0x3F);
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(uint16_t(0xD800 | c >> 10));
            if (out.size() < kMaxNameChars) out.push_back(uint16_t(0xDC00 | (c & 0x3FF)));
        } else {
            out.push_back(uint16_t(c));
        }
    }
    return out;
}
std::string latin(const std::string& s) {
    std::string out;
    for (uint16_t u : utf16(s)) out.push_back(u < 0x100 ? char(u) : '?');
    return out;
}

void resource(Bytes& r, uint16_t id, const Bytes& data, bool count_pad) {
    r.key("8BIM");
    r.u16(id);
    r.u16(0);  // empty name, padded
    r.u32(uint32_t(count_pad ? (data.b.size() + 1) & ~size_t(1) : data.b.size()));
    r.raw(data.b.data(), data.b.size());
    if (data.b.size() & 1) r.u8(0);
}

std::vector<user_mask*> alpha_channels(canvas* doc, uint16_t save_mask) {
    std::vector<user_mask*> out;
    if (!save_mask || !doc->channels.prev) return out;
    for (queue* q = doc->channels.next; q != &doc->channels; q = q->next)
        if (static_cast<user_mask*>(q)->db.valid()) out.push_back(static_cast<user_mask*>(q));
    return out;
}

// The document's preview as a JPEG thumbnail behind its 28-byte head; left out when there is none.
void thumbnail(Bytes& r, canvas* doc) {
    std::vector<unsigned char> jpeg;
    short width = 0, height = 0;
    if (!createJPEGPreview(doc, jpeg, &width, &height) || width < 1 || height < 1) return;
    const uint32_t row_bytes = (uint32_t(width) * 24 + 31) / 8 & ~3u;
    Bytes t;
    t.u32(1);  // JFIF
    t.u32(uint32_t(width)), t.u32(uint32_t(height));
    t.u32(row_bytes);
    t.u32(row_bytes * uint32_t(height));
    t.u32(uint32_t(jpeg.size()));
    t.u16(24), t.u16(1);
    t.raw(jpeg.data(), jpeg.size());
    resource(r, kThumbnail, t, false);
}

// Grid and guides, when the document has guides.
void guides(Bytes& r, canvas* doc) {
    const ForeignHost& host = GetForeignHost();
    std::vector<int32_t> vertical, horizontal;
    if (!host.document_guides(doc, vertical, horizontal) || (vertical.empty() && horizontal.empty())) return;
    float grid_h = 0, grid_v = 0;
    host.grid_spacing(&grid_h, &grid_v);
    Bytes d;
    d.b = psd_paths::guides_data(vertical, horizontal, grid_h, grid_v);
    resource(r, psd_paths::kGuidesResource, d, false);
}

// The selection paths, one resource each from id 2000, named; past the last id the rest are left
// out and the user is told once.
void paths(Bytes& r, canvas* doc) {
    bool too_many = false;
    const auto list = psd_paths::path_resources(&doc->friskets, doc->height, doc->width, &too_many);
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string name = latin(list[i].name);
        r.key("8BIM");
        r.u16(uint32_t(psd_paths::kFirstPathResource + i));
        r.u8(uint32_t(name.size()));
        r.raw(name.data(), name.size());
        if ((name.size() + 1) & 1) r.u8(0);
        r.u32(uint32_t(list[i].data.size()));
        r.raw(list[i].data.data(), list[i].data.size());
    }
    if (too_many) foreign_alert(kAlertPSDPaths);
}

Bytes resources(canvas* doc, const std::vector<user_mask*>& alphas) {
    Bytes r, d;
    // Pixels per centimetre for a document measured in centimetres, else per inch.
    const bool centimetres = doc->resolution_units == kUnitCentimetres;
    const uint32_t unit = centimetres ? kUnitCentimetres : kUnitInches;
    const auto res = static_cast<uint32_t>(doc->resolution / (centimetres ? 2.54 : 1.0) * 65536.0 + 0.5);
    d.u32(res), d.u16(unit), d.u16(unit), d.u32(res), d.u16(unit), d.u16(unit);
    resource(r, kResolution, d, false);
    if (!alphas.empty()) {
        Bytes names, unicode, display;
        for (user_mask* m : alphas) {
            const std::string n = latin(m->name);
            names.u8(uint32_t(n.size()));
            names.raw(n.data(), n.size());
            const auto u = utf16(m->name);
            unicode.u32(uint32_t(u.size()));
            for (uint16_t c : u) unicode.u16(c);
            display.u16(0);
            for (int s : {16, 8, 0}) display.u16(((m->display_color >> s) & 0xFF) * 257);
            display.u16(0);
            display.u16((uint32_t(m->display_opacity) * 100 + 32768) / 65536);
            display.u8(m->represents ? 1 : 0);
            display.u8(0);
        }
        resource(r, kAlphaNames, names, true);
        resource(r, kUnicodeAlphaNames, unicode, true);
        resource(r, kDisplayInfo, display, false);
    }
    guides(r, doc);
    Bytes profile;
    if (GetForeignHost().embedded_profile(doc, profile.b) && !profile.b.empty()) resource(r, kProfile, profile, false);
    thumbnail(r, doc);
    paths(r, doc);
    return r;
}

// One layer record to be written: a raster (the document's own pixels for the background), a
// group's opening record, or the divider that closes a group below its members.
struct Record {
    enum Kind { Raster, Group, Divider } kind = Raster;
    cruiser* item = nullptr;
    picture* pixels = nullptr;  // the raster's pixels
    Rect rect{0, 0, 0, 0};
    std::string name;
    uint8_t opacity = 255;
    uint32_t blend = 0;
    bool hidden = false;
    bool opaque = false;  // the background: the document's own pixels, opaque
    layer_mask* mask = nullptr;
    uint32_t layer_id = 0;
    std::vector<int16_t> channels() const {
        if (opaque) return {0, 1, 2};  // the background has no transparency channel
        if (kind != Raster) return {0, 1, 2, -1};
        std::vector<int16_t> c{0, 1, 2, -1};
        if (mask && mask->db.valid()) c.push_back(-2);
        return c;
    }
};

uint8_t opacity_byte(int16_t opacity) { return uint8_t((uint32_t(uint16_t(opacity)) + 128) / 257); }

// The rasters made for one save that stand in for text layers; disposed when the save is done.
struct StandIns {
    std::vector<layer*> made;
    StandIns() = default;
    StandIns(const StandIns&) = delete;
    StandIns& operator=(const StandIns&) = delete;
    ~StandIns() {
        for (layer* l : made) dispose_cruiser(l);
    }
};

Rect store_rect(const picture* p) {
    return Rect{p->origin_v, p->origin_h, int16_t(p->origin_v + p->height), int16_t(p->origin_h + p->width)};
}

// A raster standing in for a shape's fill or stroke, or for a text's body or shadow: a raster
// record with the raster's pixels, opacity and blending under the item's visibility and layer mask.
void add_stand_in(std::vector<Record>& out, const Record& of, layer* raster, const std::string& name) {
    if (!raster || !raster->pd.valid()) return;
    Record r = of;
    r.pixels = raster;
    r.rect = store_rect(raster);
    r.name = name.empty() ? of.name : name;
    r.opacity = opacity_byte(int16_t(raster->opacity));
    r.blend = psd_blend_key(raster->composite_method);
    r.hidden = of.hidden || raster->hidden();
    r.mask = of.item->layer_mask;
    out.push_back(r);
}

// The shadow's name: the text, cut to leave room for a blank and the shadow suffix within 62
// characters, then the blank and the suffix.
std::string shadow_name(const std::string& text) {
    constexpr size_t kMaxShadowName = 62;
    constexpr short kShadowSuffix = 259;
    TKVStringUTF8 suffix;
    GetIndexString(suffix, 1, kShadowSuffix);
    const std::wstring tail = utf8_to_w(suffix.IsEmpty() ? std::string("Shadow") : std::string(suffix.GetUTF8()));
    std::wstring head = utf8_to_w(text);
    const size_t room = tail.size() < kMaxShadowName ? kMaxShadowName - tail.size() : 0;
    if (head.size() > room) head.resize(room);
    return w_to_utf8(head + L" " + tail);
}

// A shape writes its fill and stroke rasters (made for the save) when it is filled or stroked;
// a text layer is rasterised here into its body, named by the text, and its shadow, which lies
// below the body unless the text puts it in front.
void add_shape_or_text(std::vector<Record>& out, const Record& r, StandIns& made) {
    if (r.item->kind == kItemShape) {
        auto* s = static_cast<shape*>(r.item);
        if (s->flags & CRUISER_SHAPE_FILL) add_stand_in(out, r, s->fill_raster, s->fill_raster ? s->fill_raster->name : "");
        if (s->flags & CRUISER_SHAPE_STROKE)
            add_stand_in(out, r, s->stroke_raster, s->stroke_raster ? s->stroke_raster->name : "");
        return;
    }
    auto* t = static_cast<text_cruiser*>(r.item);
    layer *body = nullptr, *shadow = nullptr;
    if (!GetCompositeHost().rasterize_text(t, &body, &shadow)) return;
    for (layer* l : {body, shadow})
        if (l) made.made.push_back(l);
    const std::string text = body && !body->name.empty() ? body->name : r.item->name;
    const bool behind = !GetForeignHost().text_shadow_in_front(t);
    if (behind) add_stand_in(out, r, shadow, shadow_name(text));
    add_stand_in(out, r, body, text);
    if (!behind) add_stand_in(out, r, shadow, shadow_name(text));
}

bool shows_a_member(cruiser_group* g) {
    if (!g->children.prev) return false;
    for (queue* q = g->children.next; q != &g->children; q = q->next) {
        auto* item = static_cast<cruiser*>(base_cruiser::FromQueue(q));
        if (item->kind == kItemGroup ? shows_a_member(static_cast<cruiser_group*>(item)) : !item->hidden()) return true;
    }
    return false;
}

void collect(queue* children, std::vector<Record>& out, StandIns& made) {
    if (!children->prev) return;
    for (queue* q = children->next; q != children; q = q->next) {
        auto* item = static_cast<cruiser*>(base_cruiser::FromQueue(q));
        Record r;
        r.item = item;
        r.name = item->name;
        // Groups carry no opacity or blending of their own: full and normal.
        auto* pic = dynamic_cast<picture*>(item);
        r.opacity = opacity_byte(pic ? int16_t(pic->opacity) : int16_t(-1));
        r.blend = psd_blend_key(pic ? pic->composite_method : 8);
        r.hidden = item->hidden();
        // Visibility is kept per item: a group whose flag is set still shows a visible member,
        // and other programs would hide the whole group.
        if (item->kind == kItemGroup && r.hidden) r.hidden = !shows_a_member(static_cast<cruiser_group*>(item));
        if (item->kind == kItemGroup) {
            Record divider;
            divider.kind = Record::Divider;
            divider.name = "</Layer group>";
            divider.blend = psd_blend_key(8);
            out.push_back(divider);
            collect(&static_cast<cruiser_group*>(item)->children, out, made);
            r.kind = Record::Group;
            out.push_back(r);
        } else if (item->kind == kItemShape || item->kind == kItemText) {
            add_shape_or_text(out, r, made);
        } else if (pic && pic->pd.valid()) {
            r.pixels = pic;
            r.rect = store_rect(pic);
            r.mask = item->layer_mask;
            out.push_back(r);
        }
    }
}

// The blocks after the Unicode name: name source and layer id, the divider of a group, then the
// blocks other programs keep with a layer (colour label, effects switches, protection, colour).
void extra_blocks(Bytes& extra, const Record& r) {
    auto block = [&](const char* key, uint32_t length) {
        extra.key("8BIM"), extra.key(key);
        extra.u32(length);
    };
    const bool raster = r.kind == Record::Raster;
    block("lnsr", 4);
    extra.key(r.opaque ? "bgnd" : raster ? "layr" : "lset");
    block("lyid", 4);
    extra.u32(r.layer_id);
    if (!raster) {
        block("lsct", r.kind == Record::Group ? 12 : 4);
        extra.u32(r.kind == Record::Group ? kOpenFolder : kDivider);
        if (r.kind == Record::Group) extra.key("8BIM"), extra.key("pass");
    } else {
        block("clbl", 4);
        extra.u8(1), extra.u8(0), extra.u16(0);
        block("infx", 4);
        extra.u32(0);
        block("knko", 4);
        extra.u32(0);
    }
    block("lspf", 4);
    extra.u32(r.opaque ? kBackgroundProtection : 0);
    block("lclr", 8);
    extra.u32(0), extra.u32(0);
    block("fxrp", 16);
    for (int i = 0; i < 4; ++i) extra.u32(0);
}

// Layer ids in record order: a group's closing divider takes the next id but one, its members
// follow, and the folder record takes the id the divider skipped.
void assign_layer_ids(std::vector<Record>& records) {
    uint32_t counter = 1;
    std::vector<uint32_t> open;
    for (Record& r : records) {
        if (r.kind == Record::Divider) {
            r.layer_id = counter + 1;
            open.push_back(counter);
            counter += 2;
        } else if (r.kind == Record::Group && !open.empty()) {
            r.layer_id = open.back();
            open.pop_back();
        } else {
            r.layer_id = counter++;
        }
    }
}

void record_head(Bytes& b, const Record& r, std::vector<size_t>& length_slots) {
    b.u32(uint32_t(int32_t(r.rect.top))), b.u32(uint32_t(int32_t(r.rect.left)));
    b.u32(uint32_t(int32_t(r.rect.bottom))), b.u32(uint32_t(int32_t(r.rect.right)));
    const auto ids = r.channels();
    b.u16(uint32_t(ids.size()));
    for (int16_t id : ids) {
        b.u16(uint16_t(id));
        length_slots.push_back(b.b.size());
        b.u32(2);
    }
    b.key("8BIM");
    b.u32(r.blend);
    b.u8(r.opacity);
    b.u8(0);
    // The background's transparency is protected; dividers are marked as such.
    b.u8((r.hidden ? 0x02 : 0) | (r.opaque ? 0x09 : 0) | (r.kind == Record::Divider ? 0x18 : 0) | 0x20);
    b.u8(0);
    Bytes extra;
    if (r.mask && r.mask->db.valid()) {
        const Rect m = r.mask->bounds;
        extra.u32(20);
        extra.u32(uint32_t(int32_t(m.top))), extra.u32(uint32_t(int32_t(m.left)));
        extra.u32(uint32_t(int32_t(m.bottom))), extra.u32(uint32_t(int32_t(m.right)));
        // Flags: bit 0 when the mask does not keep its position, bit 1 when it is disabled.
        const uint8_t flags = uint8_t((r.mask->flag & kMaskKeepsPosition ? 0 : 1) | (r.mask->flag & kMaskEnabled ? 0 : 2));
        extra.u8(r.mask->default_value), extra.u8(flags), extra.u16(0);
    } else {
        extra.u32(0);
    }
    extra.u32(40);
    for (int i = 0; i < 5; ++i) extra.u32(0x0000FFFF), extra.u32(0x0000FFFF);
    const size_t name_at = extra.b.size();
    const std::string n = latin(r.name);
    extra.u8(uint32_t(n.size()));
    extra.raw(n.data(), n.size());
    extra.pad_to(4, name_at);
    const auto u = utf16(r.name);
    extra.key("8BIM"), extra.key("luni");
    extra.u32(uint32_t((4 + 2 * u.size() + 3) & ~size_t(3)));
    const size_t luni_at = extra.b.size();
    extra.u32(uint32_t(u.size()));
    for (uint16_t c : u) extra.u16(c);
    extra.pad_to(4, luni_at);
    extra_blocks(extra, r);
    b.u32(uint32_t(extra.b.size()));
    b.raw(extra.b.data(), extra.b.size());
}

// A channel's rows as bytes: colour planes and alpha from the pixels, the mask from its values.
class ChannelRows {
public:
    ChannelRows(const Record& r) : r_(r) {}
    int rows(int16_t id) const {
        const Rect x = id == -2 ? r_.mask->bounds : r_.rect;
        return x.bottom - x.top;
    }
    int columns(int16_t id) const {
        const Rect x = id == -2 ? r_.mask->bounds : r_.rect;
        return x.right - x.left;
    }
    void row(int16_t id, int y, std::vector<uint8_t>& out) {
        const int w = columns(id);
        out.assign(size_t(w), 0);
        if (id == -2) {
            r_.mask->db->pb_get_mask_packed(short(y), 0, short(w), out.data(), false);
            return;
        }
        // Without transparency of its own the item is opaque.
        if (id == -1 && (r_.opaque || !r_.pixels->item_protect)) {
            out.assign(size_t(w), 255);
            return;
        }
        pixels_.resize(size_t(w));
        r_.pixels->pd->pb_get(short(y), 0, short(w), pixels_.data());
        for (int x = 0; x < w; ++x) {
            const uint32_t p = pixels_[size_t(x)];
            out[size_t(x)] = id == -1 ? uint8_t(255 - (p >> 24)) : uint8_t(p >> (16 - 8 * id));
        }
    }

private:
    const Record& r_;
    std::vector<uint32_t> pixels_;
};

// One channel: its compression, the row counts when packed, the rows; the bytes written.
uint64_t write_channel(ForeignOutput& out, ChannelRows& source, int16_t id, RowPacking packing) {
    const uint64_t start = out.tell();
    const int rows = source.rows(id), w = source.columns(id);
    uint8_t head[2];
    put_be16(head, uint32_t(packing));
    out.write(head, 2);
    if (rows <= 0 || w <= 0) return out.tell() - start;
    const bool packed_rows = packing == RowPacking::PackBits;
    const uint64_t table = out.tell();
    std::vector<uint8_t> counts(packed_rows ? size_t(rows) * 2 : 0), raw, packed(size_t(w) * 3 / 2 + 2);
    out.write(counts.data(), counts.size());
    for (int y = 0; y < rows; ++y) {
        source.row(id, y, raw);
        const size_t n = write_row(out, packing, raw, packed);
        if (packed_rows) put_be16(&counts[size_t(y) * 2], uint32_t(n));
    }
    out.patch(table, counts.data(), counts.size());
    return out.tell() - start;
}

bool write_layers(ForeignOutput& out, canvas* doc, RowPacking packing, bool merged_transparency) {
    std::vector<Record> records;
    StandIns made;
    collect(&doc->children, records, made);
    uint8_t word[4] = {0, 0, 0, 0};
    if (records.empty()) return out.write(word, 4);
    Record background;
    background.name = "Background";
    background.pixels = doc;
    background.opaque = true;
    background.rect = Rect{0, 0, doc->height, doc->width};
    background.hidden = GetForeignHost().document_hidden(doc);
    background.blend = psd_blend_key(8);
    records.insert(records.begin(), background);
    assign_layer_ids(records);

    const uint64_t section = out.tell();
    out.write(word, 4);
    out.write(word, 4);
    Bytes heads;
    // A negative count says that the merged image's first extra plane is its transparency.
    heads.u16(merged_transparency ? uint32_t(uint16_t(-int16_t(records.size()))) : uint32_t(records.size()));
    std::vector<size_t> slots;
    for (const auto& r : records) record_head(heads, r, slots);
    const uint64_t heads_at = out.tell();
    out.write(heads.b.data(), heads.b.size());
    size_t slot = 0;
    for (const auto& r : records) {
        ChannelRows source(r);
        for (int16_t id : r.channels()) {
            const uint64_t n = write_channel(out, source, id, packing);
            put_be32(word, uint32_t(n));
            out.patch(heads_at + slots[slot++], word, 4);
        }
    }
    if (out.tell() & 1) out.put(0);
    const uint8_t zero[4] = {0, 0, 0, 0};
    out.write(zero, 4);  // global layer mask info
    const uint64_t length = out.tell() - section - 4;
    put_be32(word, uint32_t(length));
    out.patch(section, word, 4);
    put_be32(word, uint32_t(length - 8));
    out.patch(section + 4, word, 4);
    return !out.failed();
}

bool has_layers(canvas* doc) { return doc->children.prev && !emptyqueue(&doc->children); }

// The merged image: the flattened colour planes, then the alpha channels; false when the
// flattened rows could not be made.
bool write_merged(ForeignOutput& out, canvas* doc, const std::vector<user_mask*>& alphas, RowPacking packing,
                  bool merged_transparency) {
    const int rows = doc->height, w = doc->width;
    const size_t colour = merged_transparency ? 4 : 3;
    const size_t planes = colour + alphas.size();
    const bool packed_rows = packing == RowPacking::PackBits;
    uint8_t head[2];
    put_be16(head, uint32_t(packing));
    out.write(head, 2);
    const uint64_t table = out.tell();
    std::vector<uint8_t> counts(packed_rows ? planes * size_t(rows) * 2 : 0), raw(static_cast<size_t>(w)),
        packed(size_t(w) * 3 / 2 + 2);
    out.write(counts.data(), counts.size());
    std::vector<uint32_t> pixels(size_t(w) + 16);
    ForeignProgress progress(1, 35);
    CompositeRows source(doc);
    for (size_t plane = 0; plane < planes && !out.failed(); ++plane) {
        for (int y = 0; y < rows; ++y) {
            if (plane < 3) {
                // Over a hidden document the layers are composited onto transparency.
                if (!source.get(y, pixels.data(), merged_transparency)) return false;
                for (int x = 0; x < w; ++x) raw[size_t(x)] = uint8_t(pixels[size_t(x)] >> (16 - 8 * plane));
            } else if (plane == 3 && merged_transparency) {
                if (!source.get(y, pixels.data(), true)) return false;
                for (int x = 0; x < w; ++x) raw[size_t(x)] = uint8_t(255 - (pixels[size_t(x)] >> 24));
            } else {
                alphas[plane - colour]->db->pb_get_mask_packed(short(y), 0, short(w), raw.data(), false);
                progress.step(int64_t(plane - colour) * rows + y, int64_t(alphas.size()) * rows, false);
            }
            const size_t n = write_row(out, packing, raw, packed);
            if (packed_rows) put_be16(&counts[(plane * size_t(rows) + size_t(y)) * 2], uint32_t(n));
        }
    }
    out.patch(table, counts.data(), counts.size());
    return true;
}

}  // namespace

int16_t create_PhotoShop(canvas* doc, uint16_t save_mask, bool /*interactive: not used by this writer*/) {
    // A selection that no path holds is lost in the file: the user may stop here.
    if (is_selection(doc) && !are_rendered_friskets(doc) &&
        GetForeignHost().caution_alert(kFileCautionList, kStringSelectionNotSaved, kCautionTwoButtons) != 1)
        return kSaveStopped;
    if (!foreign_writer_start(doc)) return 1;
    const int rows = doc->height, columns = doc->width;
    const uint64_t expected = uint64_t(rows) * uint64_t(columns) * (save_mask ? 4 : 3) + 2048;
    auto out = ForeignOutput::open(doc, expected, "8BPS");
    if (!out) return 1;
    const auto alphas = alpha_channels(doc, save_mask);
    // A hidden document's layers lie over transparency, which the merged image then carries as
    // its first extra plane. Alpha channels are named by plane, so with channels to save the
    // merged image stays composited over the paper instead.
    const bool merged_transparency = GetForeignHost().document_hidden(doc) && alphas.empty() && has_layers(doc);
    Bytes head;
    head.key("8BPS");
    head.u16(1);
    head.u16(0), head.u32(0);
    head.u16(uint32_t(3 + (merged_transparency ? 1 : 0) + alphas.size()));
    head.u32(uint32_t(rows)), head.u32(uint32_t(columns));
    head.u16(8), head.u16(3);
    head.u32(0);  // colour mode data
    const Bytes res = resources(doc, alphas);
    head.u32(uint32_t(res.b.size()));
    out->write(head.b.data(), head.b.size());
    out->write(res.b.data(), res.b.size());
    const RowPacking packing = native_host::save_uncompressed(doc) ? RowPacking::Raw : RowPacking::PackBits;
    if (!write_layers(*out, doc, packing, merged_transparency)) return out->commit();
    if (!write_merged(*out, doc, alphas, packing, merged_transparency)) return 1;
    return out->commit();
}
