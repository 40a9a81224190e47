// Writing a document as a native file: the document block, then one block per item of the layer
// tree in tree order, each item with a layer mask followed by its layer-mask block.
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "core/queue.h"
#include "document/items.h"
#include "document/masks.h"
#include "document/picture_factory.h"
#include "formats/native_document.h"
#include "formats/native_save_targets.h"
#include "formats/riff_codec.h"
#include "native_bytes.h"
#include "native_rows.h"

using namespace native_bytes;

namespace {

constexpr int kDocumentMapEnd = kRiffHeaderSize + kRiffLevelMapSize;  // 320
constexpr short kProgressSaving = 2, kProgressDictionary = 16;

int16_t CountChannels(picture* p) { return static_cast<int16_t>(p->channels.next ? countqueue(&p->channels) : 0); }

bool HasImpasto(picture* p) { return p->dd.valid() && p->dd->data_type == tile_data_integer; }

bool IsRasterLike(const cruiser* c) {
    return c->kind == kItemRaster || c->kind == kItemWatercolor || c->kind == kItemLiquidInk;
}

// The source picture a plug-in layer works from, when it has one and its source bits (the two low
// bits of its flags) are set; null for any other item.
constexpr uint32_t kPluginSourceBits = 0x3;
picture* PluginSource(cruiser* c) {
    auto* p = c->kind == kItemPlugin ? dynamic_cast<cruiser_plugin*>(c) : nullptr;
    if (!p || !(p->instance_flags & kPluginSourceBits)) return nullptr;
    auto* source = dynamic_cast<picture*>(p->auxiliary);
    return source && source->pd.valid() ? source : nullptr;
}

// A plug-in layer's pictures are written as raster layers: the kind reads raster while they are.
class WrittenAsRaster {
public:
    explicit WrittenAsRaster(cruiser* c) : item_(c), kind_(c->kind) { c->kind = kItemRaster; }
    ~WrittenAsRaster() { item_->kind = kind_; }
    WrittenAsRaster(const WrittenAsRaster&) = delete;
    WrittenAsRaster& operator=(const WrittenAsRaster&) = delete;

private:
    cruiser* item_;
    int16_t kind_;
};

// The source picture of a reference layer, or null for any other item.
picture* ReferenceSource(cruiser* c) {
    auto* l = dynamic_cast<layer*>(c);
    if (!l || c->kind != kItemRaster || l->reference_kind != 1) return nullptr;
    return dynamic_cast<picture*>(l->reference_source);
}

void StoreLittle32(NativeBytes& r, size_t offset, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) r[offset + size_t(i)] = static_cast<unsigned char>(v >> (8 * i));
}

// The reference fields: the transform with its origin taken relative to the source's corner
// (the source's block carries that corner), the retain-mask byte and the interpolation.
void StoreReference(NativeBytes& r, const layer* l, const picture* source) {
    r[10] = 1;
    r[14] = l->cleared_bytes[0];
    store<int16_t>(r, 18, l->reference_words[0]);
    StoreLittle32(r, 288, l->reference_transform[0] - int32_t(uint32_t(source->bounds.left) << 16));
    StoreLittle32(r, 292, l->reference_transform[1] - int32_t(uint32_t(source->bounds.top) << 16));
    for (int i = 2; i < 12; ++i) store<int32_t>(r, 296 + size_t(i - 2) * 4, l->reference_transform[i]);
}

// The items of the tree in block order, with their nesting level (1 = top level).
struct TreeItem {
    cruiser* item;
    int16_t level;
};

void CollectItems(cruiser_group* group, int16_t level, std::vector<TreeItem>& out) {
    if (!group->children.next) return;
    for (queue* q = group->children.next; q != &group->children; q = q->next) {
        auto* c = static_cast<cruiser*>(base_cruiser::FromQueue(q));
        out.push_back({c, level});
        if (c->kind == kItemGroup || IsRasterLike(c))
            if (auto* g = dynamic_cast<cruiser_group*>(c)) CollectItems(g, static_cast<int16_t>(level + 1), out);
    }
}

struct Writer {
    IDataStream* out;
    canvas* doc;
    bool uncompressed;
    std::vector<uint32_t> row;
    std::vector<unsigned char> maskRow;
    int64_t rowsDone = 0, rowsTotal = 1;

    bool growRows(int width) {
        try {
            if (row.size() < size_t(width) + 16) row.resize(size_t(width) + 16);
            if (maskRow.size() < size_t(width) + 16) maskRow.resize(size_t(width) + 16);
        } catch (const std::exception&) {
            return false;
        }
        return true;
    }
    void advance() {
        ++rowsDone;
        native_host::progress(static_cast<int32_t>(std::min<int64_t>(rowsDone * 65536 / rowsTotal, 65535)));
    }
};

void StartHeader(RIFF_IO_Block* b, int32_t version, uint16_t flags) {
    RIFF_Header& h = b->header;
    h.version = version;
    h.height = b->height;
    h.width = b->width;
    h.flags = flags;
    h.format = kRiffPixels;
    h.map_size = kRiffLevelMapSize;
}

// Dictionary (when compressed) and the zero room of the chunk table, after the header or the
// level map; fills the offsets of the header.
bool WriteCodingSections(Writer& w, RIFF_IO_Block* b, picture* pixels, int32_t start, bool showProgress) {
    w.out->seek(b->base + start, IDataStream::kBegin);
    const int32_t table = b->table_entries * kRiffChunkEntrySize;
    if (!w.uncompressed && pixels) {
        if (compute_huffman(b, pixels, w.row.data(), showProgress) < 0) return false;
    } else {
        b->header.dict_count = 0;
        b->header.chunk_table_offset = start;
        b->header.chunk_offset[0] = start + table;
    }
    const std::vector<unsigned char> room(size_t(table), 0);
    if (table) w.out->write(room.data(), table);
    return true;
}

void WritePixelChunk(Writer& w, RIFF_IO_Block* b, picture* p, short index) {
    ro_chunk(b, kRiffPixels, index);
    for (int y = 0; y < b->height; ++y) {
        native_rows::read_colour_row(p, y, b->width, w.row.data());
        ro_scan(b, w.row.data());
        w.advance();
    }
}

void WriteDepthChunk(Writer& w, RIFF_IO_Block* b, picture* p, short index) {
    ro_chunk(b, kRiffDepth, index);
    for (int y = 0; y < b->height; ++y) {
        native_rows::read_row(p->dd.get(), p->bounds.top + y - p->origin_v, p->bounds.left - p->origin_h, b->width,
                              w.row.data(), p->dd->background);
        ro_scan(b, w.row.data());
        w.advance();
    }
}

// A chunk of packed pixels given by another module, rows x columns of the block; pixels of
// another count are not the block's and are left out.
void WriteGivenPixels(RIFF_IO_Block* b, short index, const std::vector<uint32_t>& pixels) {
    if (pixels.size() != size_t(b->height) * size_t(b->width)) return;
    ro_chunk(b, kRiffPixels, index);
    for (int y = 0; y < b->height; ++y) ro_scan(b, &pixels[size_t(y) * size_t(b->width)]);
}

// Wet paint in chunk 2 with its wet rectangle, and a layer's second colour store in chunk 1.
void WriteWetAndSecondStore(canvas* doc, layer* item, RIFF_IO_Block* b) {
    const NativeFileHost& host = GetNativeFileHost();
    std::vector<uint32_t> second;
    if (item && host.pack_second_store && host.pack_second_store(item, second)) WriteGivenPixels(b, 1, second);
    NativeWetPaint wet;
    if (host.pack_wet_paint && host.pack_wet_paint(doc, item, wet)) {
        for (int i = 0; i < 4; ++i) b->header.wet_rect[i] = wet.wet_rect[i];
        WriteGivenPixels(b, 2, wet.pixels);
    }
}

// Channels from index 3, the empty index that ends them, then the impasto depth. Answers the
// next free index.
short WriteChannelChunks(Writer& w, RIFF_IO_Block* b, picture* p) {
    short index = 3;
    if (p->channels.next)
        for (queue* q = p->channels.next; q != &p->channels; q = q->next, ++index) {
            auto* channel = static_cast<user_mask*>(q);
            ro_chunk(b, kRiffMask, index);
            for (int y = 0; y < b->height; ++y) {
                native_rows::read_mask_row(channel, y, b->width, w.maskRow.data(), channel->represents == 0);
                ro_scan(b, w.maskRow.data());
                w.advance();
            }
        }
    ++index;  // the empty entry ends the channels
    if (HasImpasto(p)) WriteDepthChunk(w, b, p, index++);
    return index;
}

NativeBytes ChannelRecord(const user_mask* channel) {
    NativeBytes r(kChannelRecordSize, 0);
    r[0] = channel->represents;
    r[1] = static_cast<unsigned char>(channel->setting16 != 0);
    store<uint16_t>(r, 2, channel->display_opacity);
    store<uint32_t>(r, 4, channel->display_color);
    const NativeBytes name = counted(channel->name, kChannelNameMax);
    std::memcpy(&r[40], name.data(), name.size());
    return r;
}

void WriteChannelResources(RIFF_IO_Block* b, picture* p) {
    if (!p->channels.next) return;
    short id = 1;
    for (queue* q = p->channels.next; q != &p->channels; q = q->next, ++id) {
        auto* channel = static_cast<user_mask*>(q);
        NativeBytes record = ChannelRecord(channel);
        ro_AddResource(b, record.data(), record.size(), RiffType("MASK"), id, nullptr);
        NativeBytes name(channel->name.begin(), channel->name.end());
        name.push_back(0);
        ro_AddResource(b, name.data(), name.size(), RiffType("UniN"), id, nullptr);
    }
}

int32_t ResolutionFixed(float resolution) {
    const double v = std::floor(double(resolution) * 65536.0 + 0.5);
    return v < 0 ? 0 : v > 2147483647.0 ? 2147483647 : static_cast<int32_t>(v);
}

// ---- the document block ----

bool WriteDocumentBlock(Writer& w, bool withResources, bool withPreview, bool itemsFollow) {
    canvas* doc = w.doc;
    const int16_t m = CountChannels(doc);
    const std::vector<NativeCloneSource> clones =
        GetNativeFileHost().clone_sources ? GetNativeFileHost().clone_sources(doc) : std::vector<NativeCloneSource>{};
    const bool impasto = HasImpasto(doc);
    const short n = static_cast<short>(m + 6 + int(clones.size()) + (impasto ? 1 : 0));
    RIFF_IO_Block* b = ro_open(w.out, doc->height, doc->width, kRiffPixels, n, w.uncompressed, -1);
    if (!b) return false;
    StartHeader(b, kRiffVersionTable, static_cast<uint16_t>(kRiffDocument | (w.uncompressed ? kRiffUncompressed : 0)));
    const int32_t res = ResolutionFixed(doc->resolution);
    b->header.resolution_int = static_cast<uint16_t>(res >> 16);
    b->header.resolution_frac = static_cast<uint16_t>(res & 0xFFFF);
    b->header.aux_value = 1.8f;
    ro_write_header(b);
    w.out->seek(b->base + kRiffHeaderSize, IDataStream::kBegin);
    unsigned char map[kRiffLevelMapSize];
    for (int i = 0; i < kRiffLevelMapSize; ++i) map[i] = static_cast<unsigned char>(i);
    w.out->write(map, kRiffLevelMapSize);
    if (!WriteCodingSections(w, b, doc, kDocumentMapEnd, true)) {
        ro_close(b, false);
        return false;
    }
    native_host::progress_begin(kProgressSaving);
    WritePixelChunk(w, b, doc, 0);
    WriteWetAndSecondStore(doc, nullptr, b);
    short index = WriteChannelChunks(w, b, doc);
    for (const NativeCloneSource& clone : clones) {
        ro_chunk(b, kRiffPixels, index++);
        for (int y = 0; y < doc->height; ++y) {
            native_rows::clone_source_row(clone, doc->height, doc->width, doc->background_color, y, w.row.data());
            ro_scan(b, w.row.data());
        }
    }
    for (size_t i = 0; i < clones.size(); ++i) {
        NativeBytes name(clones[i].name.begin(), clones[i].name.end());
        name.push_back(0);
        ro_AddResource(b, name.data(), name.size(), RiffType("CSNM"), static_cast<short>(doc->height + int(i)), nullptr);
    }
    WriteChannelResources(b, doc);
    if (withResources) write_resources(doc, b, withPreview);
    ro_EndResources(b);
    ro_close(b, itemsFollow);
    return true;
}

// ---- item blocks ----

// A picture is written as an item of the tree, or attached to the item written just before it (a
// reference layer's source picture, a plug-in layer's own pixels and source picture).
enum class Role { Item, Attached };

NativeBytes LayerProperties(cruiser* item, int16_t level, Role asItem = Role::Item) {
    NativeBytes r(kLayerPropertiesSize, 0);
    const bool raster = IsRasterLike(item);
    auto* pic = dynamic_cast<picture*>(item);
    if (raster && pic) store<int32_t>(r, 0, pic->feather);
    r[8] = item->selected;
    if (raster && pic) {
        store<int16_t>(r, 12, pic->composite_method);
        store<uint16_t>(r, 30, pic->opacity);
        store<int16_t>(r, 346, pic->depth_method);
    }
    store<int16_t>(r, 28, level);
    if (picture* source = asItem == Role::Item ? ReferenceSource(item) : nullptr)
        StoreReference(r, static_cast<layer*>(item), source);
    const NativeBytes name = counted(item->name, 255);
    std::memcpy(&r[32], name.data(), name.size());
    return r;
}

uint16_t ItemFlags(cruiser* item, bool uncompressed, bool hasRows) {
    uint16_t f = kRiffItemBlock | kRiffNoLevelMap;
    if (uncompressed && hasRows) f |= kRiffUncompressed;
    if (item->selected) f |= kRiffSelected;
    if (item->kind == kItemWatercolor) f |= kRiffWetOrWatercolor;
    if (item->kind == kItemLiquidInk) f |= kRiffLiquidInk;
    if (auto* p = dynamic_cast<picture*>(item); p && IsRasterLike(item)) {
        if (p->item_protect) f |= kRiffItemMask;
        if (p->item_inverted) f |= kRiffItemMaskInverted;
        if (item->kind == kItemRaster) {
            if (p->image_protect) f |= kRiffImageMask;
            if (p->image_inverted) f |= kRiffImageMaskInverted;
        }
    }
    return f;
}

// Each item writer answers its block still open (the walk closes it once it knows whether more
// blocks follow), or null when the block could not be written.
RIFF_IO_Block* WriteRasterBlock(Writer& w, picture* p, int16_t level, Role role = Role::Item) {
    Rect r = p->bounds;
    // An empty layer still needs rows, or its block would read as a group.
    if (r.bottom <= r.top || r.right <= r.left)
        r = Rect{r.top, r.left, static_cast<int16_t>(r.top + 1), static_cast<int16_t>(r.left + 1)};
    const short rows = static_cast<short>(r.bottom - r.top), cols = static_cast<short>(r.right - r.left);
    if (!w.growRows(cols)) {
        native_host::stop_alert(kAlertNoMemory);
        return nullptr;
    }
    const bool impasto = HasImpasto(p);
    const short n = static_cast<short>(CountChannels(p) + 5 + (impasto ? 1 : 0));
    RIFF_IO_Block* b = ro_open(w.out, rows, cols, kRiffPixels, n, w.uncompressed, -1);
    if (!b) return nullptr;
    const Rect saved = p->bounds;
    p->bounds = r;
    StartHeader(b, kRiffVersionTable, ItemFlags(p, w.uncompressed, true));
    b->header.resolution_int = static_cast<uint16_t>(p->opacity);
    b->header.top = r.top;
    b->header.left = r.left;
    if (p->kind == kItemRaster && p->feathered) b->header.attr_word = p->feather;
    ro_write_header(b);
    const bool ok = WriteCodingSections(w, b, p, kRiffHeaderSize, false);
    if (ok) {
        WritePixelChunk(w, b, p, 0);
        WriteWetAndSecondStore(w.doc, dynamic_cast<layer*>(p), b);
        WriteChannelChunks(w, b, p);
    }
    p->bounds = saved;
    if (!ok) {
        ro_close(b, false);
        return nullptr;
    }
    WriteChannelResources(b, p);
    NativeBytes props = LayerProperties(p, level, role);
    ro_AddResource(b, props.data(), props.size(), RiffType("IPAR"), 0, nullptr);
    NativeBytes name(p->name.begin(), p->name.end());
    name.push_back(0);
    ro_AddResource(b, name.data(), name.size(), RiffType("UniN"), 0, nullptr);
    const NativeFileHost& host = GetNativeFileHost();
    auto* l = dynamic_cast<layer*>(p);
    NativeBytes extra;
    if (l && p->kind == kItemLiquidInk && host.pack_liquid_ink && host.pack_liquid_ink(l, extra))
        ro_AddResource(b, extra.data(), extra.size(), RiffType("LIPR"), 0, nullptr);
    const unsigned char friskets[] = "\x08"
                                     "Friskets";
    if (l && host.pack_friskets && host.pack_friskets(l, extra))
        ro_AddResource(b, extra.data(), extra.size(), RiffType("FSKT"), 0, friskets);
    write_note(b, p->note);
    ro_EndResources(b);
    return b;
}

RIFF_IO_Block* OpenEmptyBlock(Writer& w, cruiser* item, uint16_t extraFlags) {
    RIFF_IO_Block* b = ro_open(w.out, 0, 0, kRiffPixels, 0, w.uncompressed, -1);
    if (!b) return nullptr;
    StartHeader(b, kRiffVersionNoTable, static_cast<uint16_t>(ItemFlags(item, w.uncompressed, false) | extraFlags));
    b->header.top = item->bounds.top;
    b->header.left = item->bounds.left;
    b->header.chunk_offset[0] = kRiffHeaderSize;
    b->header.chunk_table_offset = kRiffHeaderSize;
    ro_write_header(b);
    w.out->seek(b->base + kRiffHeaderSize, IDataStream::kBegin);
    return b;
}

RIFF_IO_Block* WriteGroupBlock(Writer& w, cruiser* item, int16_t level) {
    RIFF_IO_Block* b = OpenEmptyBlock(w, item, 0);
    if (!b) return nullptr;
    NativeBytes props = LayerProperties(item, level);
    ro_AddResource(b, props.data(), props.size(), RiffType("IPAR"), 0, nullptr);
    NativeBytes name(item->name.begin(), item->name.end());
    name.push_back(0);
    ro_AddResource(b, name.data(), name.size(), RiffType("UniN"), 0, nullptr);
    write_note(b, item->note);
    ro_EndResources(b);
    return b;
}

// Shapes, text and plug-in layers are packed by their own modules. Without a packer such an
// item has nothing the file can hold and is left out (`skipped`); a packer that fails (out of
// memory) ends the save.
RIFF_IO_Block* WriteOtherBlock(Writer& w, cruiser* item, int16_t level, bool* skipped) {
    const NativeFileHost& host = GetNativeFileHost();
    NativeBytes packed;
    *skipped = false;
    if (item->kind == kItemShape) {
        if (!host.pack_shape) return *skipped = true, nullptr;
        if (!host.pack_shape(static_cast<shape*>(item), packed)) return nullptr;
        RIFF_IO_Block* b = OpenEmptyBlock(w, item, kRiffNoRows);
        if (b && !packed.empty()) w.out->write(packed.data(), static_cast<int32_t>(packed.size()));
        return b;
    }
    if (item->kind == kItemText) {
        std::string utf8;
        int16_t textLevel = level;
        if (!host.pack_text) return *skipped = true, nullptr;
        if (!host.pack_text(static_cast<text_cruiser*>(item), packed, utf8, &textLevel)) return nullptr;
        RIFF_IO_Block* b = OpenEmptyBlock(w, item, kRiffText);
        if (!b) return nullptr;
        ro_AddResource(b, packed.data(), packed.size(), RiffType("TEXT"), 0, nullptr);
        NativeBytes text(utf8.begin(), utf8.end());
        text.push_back(0);
        ro_AddResource(b, text.data(), text.size(), RiffType("utxt"), 0, nullptr);
        unsigned char levelBytes[2];
        put16(levelBytes, static_cast<uint16_t>(textLevel));
        ro_AddResource(b, levelBytes, 2, RiffType("TXGL"), 0, nullptr);
        ro_EndResources(b);
        return b;
    }
    if (item->kind == kItemPlugin) {
        auto* plugin = dynamic_cast<cruiser_plugin*>(item);
        // A plug-in layer without a picture has nothing to show: no block at all.
        if (!plugin || !plugin->pd.valid()) return *skipped = true, nullptr;
        const NativePluginBlocks follows{true, PluginSource(item) != nullptr};
        if (!native_host::pack_plugin(plugin, packed, follows)) return *skipped = !host.pack_plugin, nullptr;
        RIFF_IO_Block* b = OpenEmptyBlock(w, item, kRiffPlugin);
        if (!b) return nullptr;
        ro_AddResource(b, packed.data(), packed.size(), RiffType("PGFL"), 0, nullptr);
        NativeBytes blocks = native_host::plugin_blocks_record(plugin, follows);
        ro_AddResource(b, blocks.data(), blocks.size(), RiffType("PGFL"), 1, nullptr);
        ro_EndResources(b);
        return b;
    }
    *skipped = true;
    return nullptr;
}

// After a plug-in layer's state block: its own pixels, then its source picture when it has one.
// The layer mask that may follow is the last picture's (`masked`): with a source picture the
// plug-in layer's own mask has no place in the chain.
RIFF_IO_Block* WritePluginPictures(Writer& w, RIFF_IO_Block* b, cruiser* item, int16_t level, cruiser** masked) {
    ro_close(b, true);
    resume_mem_with_mainbuf();
    {
        WrittenAsRaster raster(item);
        b = WriteRasterBlock(w, static_cast<picture*>(item), level, Role::Attached);
    }
    picture* source = PluginSource(item);
    if (!b || !source) return b;
    ro_close(b, true);
    resume_mem_with_mainbuf();
    WrittenAsRaster raster(source);
    *masked = source;
    return WriteRasterBlock(w, source, level, Role::Attached);
}

// Closes an item's block chain: its layer mask, when it has one, follows as a block of its own.
bool CloseItem(Writer& w, RIFF_IO_Block* b, cruiser* item, bool more) {
    ::layer_mask* mask = item->layer_mask;
    if (mask && mask->db.valid()) {
        ro_close(b, true);
        return write_layer_mask(w.out, mask, w.uncompressed, more);
    }
    ro_close(b, more);
    return true;
}

bool WriteItems(Writer& w, const std::vector<TreeItem>& items) {
    for (size_t i = 0; i < items.size(); ++i) {
        cruiser* item = items[i].item;
        resume_mem_with_mainbuf();
        bool skipped = false;
        RIFF_IO_Block* b = nullptr;
        if (IsRasterLike(item) && dynamic_cast<picture*>(item))
            b = WriteRasterBlock(w, static_cast<picture*>(item), items[i].level);
        else if (item->kind == kItemGroup)
            b = WriteGroupBlock(w, item, items[i].level);
        else
            b = WriteOtherBlock(w, item, items[i].level, &skipped);
        if (skipped) continue;
        // A block that could not be written ends the save: the file is incomplete.
        if (!b) return false;
        const bool more = i + 1 < items.size();
        // A reference layer's source picture comes directly after it, before its layer mask.
        if (picture* source = ReferenceSource(item)) {
            ro_close(b, true);
            resume_mem_with_mainbuf();
            b = WriteRasterBlock(w, source, items[i].level, Role::Attached);
            if (!b) return false;
        }
        cruiser* masked = item;
        if (item->kind == kItemPlugin && !(b = WritePluginPictures(w, b, item, items[i].level, &masked))) return false;
        if (!CloseItem(w, b, masked, more)) return false;
    }
    return true;
}

int64_t CountRows(canvas* doc) {
    int64_t rows = doc->height;
    rows += int64_t(doc->height) * CountChannels(doc);
    if (HasImpasto(doc)) rows += doc->height;
    return rows + get_group_rows(doc);
}

}  // namespace

int16_t get_group_rows(picture* group) {
    if (!group || !group->children.next) return 0;
    int64_t rows = 0;
    for (queue* q = group->children.next; q != &group->children; q = q->next) {
        auto* c = static_cast<cruiser*>(base_cruiser::FromQueue(q));
        if (auto* p = dynamic_cast<picture*>(c); p && IsRasterLike(c)) {
            const int h = std::max(0, c->bounds.bottom - c->bounds.top);
            rows += get_group_rows(p) + h + int64_t(h) * CountChannels(p) + (HasImpasto(p) ? h : 0);
            if (picture* source = ReferenceSource(c)) rows += std::max(0, source->bounds.bottom - source->bounds.top);
        } else if (c->kind == kItemPlugin && dynamic_cast<picture*>(c)) {
            rows += std::max(0, c->bounds.bottom - c->bounds.top);
            if (picture* source = PluginSource(c)) rows += get_group_rows(source);
        } else if (c->kind == kItemGroup) {
            if (auto* g = dynamic_cast<picture*>(c)) rows += get_group_rows(g);
        }
    }
    return static_cast<int16_t>(std::min<int64_t>(rows, 32767));
}

int16_t compute_huffman(RIFF_IO_Block* b, picture* p, uint32_t* rowBuffer, bool showProgress) {
    if (!b || !p || !rowBuffer) return -1;
    if (showProgress) native_host::progress_begin(kProgressDictionary);
    int32_t counts[256] = {};
    b->line = 0;
    for (int y = 0; y < b->height; ++y) {
        native_rows::read_colour_row(p, y, b->width, rowBuffer);
        ro_compute(b, rowBuffer, counts);
    }
    b->line = 0;
    const int root = h_build(counts);
    h_bitassign(root);
    const int e = huff_dict(root);
    write_dictionary(b->out, dictionary, e);
    riff_take_codes(b);
    const int32_t start = (b->header.flags & kRiffNoLevelMap) ? kRiffHeaderSize : kDocumentMapEnd;
    b->header.chunk_offset[0] = 4 * e + 8 * b->table_entries + start;
    b->header.chunk_table_offset = 4 * e + start;
    b->header.dict_count = static_cast<int16_t>(e);
    if (showProgress) native_host::progress_end();
    return static_cast<int16_t>(e);
}

bool write_layer_mask(IDataStream* stream, layer_mask* mask, bool uncompressed, bool more) {
    if (!stream || !mask || !mask->db.valid()) return false;
    const Rect r = mask->GetFullRect();
    const short rows = static_cast<short>(r.bottom - r.top), cols = static_cast<short>(r.right - r.left);
    if (rows <= 0 || cols <= 0) return false;
    std::vector<uint32_t> px;
    std::vector<unsigned char> values;
    try {
        px.resize(size_t(cols) + 16);
        values.resize(size_t(cols) + 16);
    } catch (const std::exception&) {
        return false;
    }
    RIFF_IO_Block* b = ro_open(stream, rows, cols, kRiffPixels, 0, uncompressed, -1);
    if (!b) return false;
    StartHeader(b, kRiffVersionNoTable,
                static_cast<uint16_t>(kRiffItemBlock | kRiffLayerMask | kRiffNoLevelMap | (uncompressed ? kRiffUncompressed : 0)));
    b->header.top = r.top;
    b->header.left = r.left;
    b->header.aux_value = static_cast<float>(mask->default_value | (mask->flag & 1 ? 0x100 : 0) | (mask->flag & 2 ? 0x200 : 0));
    ro_write_header(b);
    stream->seek(b->base + kRiffHeaderSize, IDataStream::kBegin);
    auto maskRow = [&](int y) {
        native_rows::read_mask_row(mask, y, cols, values.data(), false);
        for (int x = 0; x < cols; ++x) px[size_t(x)] = 0xFF000000u | uint32_t(values[size_t(x)]) * 0x010101u;
    };
    int e = 0;
    if (!uncompressed) {
        native_host::progress_begin(kProgressDictionary);
        int32_t counts[256] = {};
        for (int y = 0; y < rows; ++y) {
            maskRow(y);
            ro_compute(b, px.data(), counts);
        }
        const int root = h_build(counts);
        h_bitassign(root);
        e = huff_dict(root);
        write_dictionary(stream, dictionary, e);
        riff_take_codes(b);
        native_host::progress_end();
    }
    b->header.dict_count = static_cast<int16_t>(e);
    b->header.chunk_table_offset = kRiffHeaderSize + 4 * e;
    ro_chunk(b, kRiffPixels, 0);
    for (int y = 0; y < rows; ++y) {
        maskRow(y);
        ro_scan(b, px.data());
    }
    ro_close(b, more);
    return true;
}

std::string native_document_path(const canvas* doc) {
    return doc ? doc->getFullPathPOSIX() : std::string();
}

namespace {

bool WriteDocument(IDataStream* out, canvas* doc, bool withResources, bool withPreview) {
    Writer w{out, doc, native_host::save_uncompressed(doc), {}, {}};
    if (!w.growRows(doc->width)) {
        native_host::stop_alert(kAlertNoMemory);
        return false;
    }
    std::vector<TreeItem> items;
    CollectItems(doc, 1, items);
    w.rowsTotal = std::max<int64_t>(1, CountRows(doc));
    if (!doc->pd.valid()) return false;
    const bool ok = WriteDocumentBlock(w, withResources, withPreview, !items.empty()) && WriteItems(w, items);
    native_host::progress_end();
    return ok;
}

}  // namespace

int16_t write_RIFF(IDataStream* stream, canvas* doc, bool withResources, bool withPreview) {
    save_finder_info = false;
    if (!doc) return 1;
    if (stream) {
        const bool ok = WriteDocument(stream, doc, withResources, withPreview);
        return ok && stream->flush(false) && !stream->fail() ? 0 : 1;
    }
    const long raw = long(doc->height) * (long(doc->width) * 4 + 3) + 320;
    const long estimate = native_host::save_uncompressed(doc) ? raw : raw / 3;
    NativeSaveFile* file = hsave_open(doc, estimate, kNativeFileType, kNativeCreator);
    if (!file) return 1;
    bool ok = WriteDocument(file, doc, withResources, withPreview);
    // The old file is replaced only by a complete, synced copy; a stream that failed on the way
    // is reported as a full disk.
    const bool streamFailed = file->fail();
    if (ok && !streamFailed && file->commit()) {
        ok = true;
    } else {
        if (ok || streamFailed) native_host::stop_alert(kAlertDiskFull);
        delete_canvas_file(*doc);
        ok = false;
    }
    file->release();
    if (!ok && save_finder_info) native_host::stop_alert(kAlertReplacedSameType);
    return ok ? 0 : 1;
}
