// Reading a native file into a new document: the document block, then the item blocks in file
// order, the layer tree rebuilt from the nesting level stored with each item.
#include <filesystem>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "core/queue.h"
#include "document/frisket_pack.h"
#include "document/items.h"
#include "document/layer_duplicate.h"
#include "document/layer_tree.h"
#include "document/masks.h"
#include "document/picture_factory.h"
#include "formats/native_document.h"
#include "native_bytes.h"
#include "native_rows.h"

using namespace native_bytes;

namespace {

constexpr short kProgressOpening = 1;

// Why a read stopped: with an alert (the document is disposed), or after an item that could not
// be unpacked (the document read so far is kept).
enum class Stop { None, Alert, KeepSoFar };

struct Reader {
    IDataStream* in = nullptr;
    canvas* doc = nullptr;
    OpenRiffOptions options;
    std::vector<unsigned char> row;  // width x 4 + 64 bytes
    int32_t streamLength = 1;
    int nameNumber = 1;
    bool unsupportedShown = false;
    cruiser* lastItem = nullptr;
    // The reference layer whose source picture is the next block.
    layer* waitingForSource = nullptr;
    // The plug-in layer whose pictures are the next blocks, and which of them are still to come.
    cruiser_plugin* waitingPlugin = nullptr;
    NativePluginBlocks pluginWants;
    // Tree building: the stack of open containers and the current one.
    std::vector<cruiser_group*> stack;
    cruiser_group* current = nullptr;

    bool growRow(int width) {
        if (width <= 0) return true;  // blocks without rows need no room
        try {
            if (row.size() < size_t(width) * 4 + 64) row.resize(size_t(width) * 4 + 64);
        } catch (const std::exception&) {
            return false;
        }
        return true;
    }
    uint32_t* pixels() { return reinterpret_cast<uint32_t*>(row.data()); }
    bool progress() {
        const int64_t at = in->tellg();
        in->clear();
        return native_host::progress(static_cast<int32_t>(std::min<int64_t>(at * 65535 / streamLength, 65535)));
    }
};

Stop Fail(short alert) {
    native_host::stop_alert(alert);
    return Stop::Alert;
}

NativeBytes GetResource(RIFF_IO_Block* b, uint32_t type, short id, bool* found = nullptr) {
    NativeBytes out;
    Handle h = ri_GetResource(b, type, id);
    if (found) *found = h != nullptr;
    if (h) {
        out.assign(*h, *h + GetHandleSize(h));
        DisposeHandle(h);
    }
    return out;
}

// ---- rows ----

// Reads `rows` colour rows of the current chunk into a picture's bounds.
bool ReadColourRows(Reader& r, RIFF_IO_Block* b, picture* p) {
    for (int y = 0; y < b->height; ++y) {
        if (ri_scan(b, r.row.data()) != kScanDone) return false;
        native_rows::write_colour_row(p, y, b->width, r.pixels());
        if ((y & 63) == 0 && !r.progress()) return false;
    }
    return true;
}

// Channels from chunk 3 until the empty index; answers that index, or -1 when damaged.
short ReadChannels(Reader& r, RIFF_IO_Block* b, picture* owner) {
    short index = 3;
    for (;; ++index) {
        // The record first: looking up a resource moves the stream off the chunk.
        const NativeBytes rec = GetResource(b, RiffType("MASK"), static_cast<short>(index - 2));
        if (!ri_chunk(b, index)) break;
        if (b->format != kRiffMask) return -1;
        auto* channel = new (std::nothrow) user_mask();
        if (!channel) return -1;
        if (!native_rows::new_mask_database(channel, owner, b->width, b->height)) {
            delete channel;
            return -1;
        }
        insqueue(owner->channels.prev, channel);
        const bool inverted = rec.size() >= 1 && rec[0] == 0;
        for (int y = 0; y < b->height; ++y) {
            if (ri_scan(b, r.row.data()) != kScanDone) return -1;
            if (inverted)
                for (int x = 0; x < b->width; ++x) r.row[size_t(x)] = static_cast<unsigned char>(255 - r.row[size_t(x)]);
            native_rows::write_mask_row(channel, y, b->width, r.row.data());
        }
    }
    // Attributes and names, ids from 1 in channel order.
    short id = 1;
    for (queue* q = owner->channels.next; q != &owner->channels; q = q->next, ++id) {
        auto* channel = static_cast<user_mask*>(q);
        bool found = false;
        const NativeBytes rec = GetResource(b, RiffType("MASK"), id, &found);
        if (!found) break;
        if (rec.size() >= 8) {
            channel->represents = rec[0];
            channel->setting16 = rec[1];
            channel->display_opacity = load<uint16_t>(rec, 2);
            channel->display_color = load<uint32_t>(rec, 4);
        }
        if (rec.size() > 40) channel->name = from_counted(&rec[40], rec.size() - 40);
        bool named = false;
        const NativeBytes utf8 = GetResource(b, RiffType("UniN"), id, &named);
        if (named) channel->name = from_utf8z(utf8.data(), utf8.size());
    }
    return index;
}

bool ReadDepth(Reader& r, RIFF_IO_Block* b, picture* p, short index) {
    if (b->header.version < kRiffVersionTable || !ri_chunk(b, index) || b->format != kRiffDepth) return true;
    if (!p->dd.valid())
        picture_database::new_database(p->dd, p, static_cast<short>(p->bounds.right - p->origin_h),
                                       static_cast<short>(p->bounds.bottom - p->origin_v), 32768, tile_data_integer,
                                       true, 0.0, 0.0);
    if (!p->dd.valid()) return false;
    for (int y = 0; y < b->height; ++y) {
        if (ri_scan(b, r.row.data()) != kScanDone) return false;
        native_rows::write_row(p->dd.get(), p->bounds.top + y - p->origin_v, p->bounds.left - p->origin_h, b->width,
                               r.pixels());
    }
    return true;
}

// Chunk `index` as packed pixels, `rows` x `columns` (at most the block's size: the work buffers
// are the block's). False when the chunk is damaged; an absent chunk leaves `out` empty.
bool ReadGivenPixels(RIFF_IO_Block* b, short index, int16_t rows, int16_t columns, std::vector<uint32_t>& out) {
    out.clear();
    if (!ri_chunk(b, index) || b->format != kRiffPixels) return true;
    if (rows <= 0 || columns <= 0 || rows > b->height || columns > b->width) return false;
    const int16_t height = b->height, width = b->width;
    b->height = rows;
    b->width = columns;
    bool ok = ri_chunk(b, index);  // again, for the line size of these columns
    try {
        if (ok) out.resize(size_t(rows) * size_t(columns));
    } catch (const std::exception&) {
        ok = false;
    }
    for (int y = 0; ok && y < rows; ++y)
        ok = ri_scan(b, reinterpret_cast<unsigned char*>(&out[size_t(y) * size_t(columns)])) == kScanDone;
    b->height = height;
    b->width = width;
    if (!ok) out.clear();
    return ok;
}

// Chunk 1 (a layer's second colour store, or the document's older wet paint with flag 0x0008)
// and chunk 2 (wet paint) through the wet-paint module's doors; without them they are skipped.
bool ReadWetAndSecondStore(Reader& r, RIFF_IO_Block* b, layer* item) {
    const NativeFileHost& host = GetNativeFileHost();
    const RIFF_Header& h = b->header;
    NativeWetPaint wet;
    for (int i = 0; i < 4; ++i) wet.wet_rect[i] = h.wet_rect[i];
    if (item && host.unpack_second_store) {
        std::vector<uint32_t> second;
        if (!ReadGivenPixels(b, 1, b->height, b->width, second)) return false;
        if (!second.empty()) host.unpack_second_store(item, std::move(second));
    }
    if (!item && (h.flags & kRiffWetOrWatercolor) && host.unpack_wet_paint) {
        const int rows = wet.wet_rect[2] - wet.wet_rect[0], columns = wet.wet_rect[3] - wet.wet_rect[1];
        if (rows > 0 && columns > 0 && rows <= b->height && columns <= b->width) {
            if (!ReadGivenPixels(b, 1, int16_t(rows), int16_t(columns), wet.pixels)) return false;
            wet.rows = int16_t(rows);
            wet.columns = int16_t(columns);
            if (!wet.pixels.empty()) host.unpack_wet_paint(r.doc, nullptr, std::move(wet), true);
        }
    }
    if (!host.unpack_wet_paint) return true;
    if (!ReadGivenPixels(b, 2, b->height, b->width, wet.pixels)) return false;
    wet.rows = b->height;
    wet.columns = b->width;
    if (!wet.pixels.empty()) host.unpack_wet_paint(r.doc, item, std::move(wet), false);
    return true;
}

// ---- the document block ----

Stop ReadCloneSources(Reader& r, RIFF_IO_Block* b, short index) {
    if (b->header.version < kRiffVersionTable) return Stop::None;
    const NativeFileHost& host = GetNativeFileHost();
    for (int id = b->height; id <= 32767; ++id, ++index) {
        bool found = false;
        const NativeBytes name = GetResource(b, RiffType("CSNM"), static_cast<short>(id), &found);
        if (!found) break;
        if (!ri_chunk(b, index) || b->format != kRiffPixels) break;
        NativeCloneSource image;
        image.name = from_utf8z(name.data(), name.size());
        image.rows = b->height;
        image.columns = b->width;
        try {
            image.pixels.resize(size_t(b->height) * size_t(b->width));
        } catch (const std::exception&) {
            return Fail(kAlertNoMemory);
        }
        for (int y = 0; y < b->height; ++y) {
            if (ri_scan(b, reinterpret_cast<unsigned char*>(&image.pixels[size_t(y) * size_t(b->width)])) != kScanDone)
                return Fail(kAlertDamagedFile);
        }
        if (host.add_clone_source) host.add_clone_source(r.doc, std::move(image));
    }
    return Stop::None;
}

Stop ReadDocumentBlock(Reader& r, RIFF_IO_Block* b, bool* anySelection) {
    canvas* doc = r.doc;
    if (!ri_chunk(b, 0)) return Fail(kAlertDamagedFile);
    for (int y = 0; y < b->height; ++y) {
        if (ri_scan(b, r.row.data()) != kScanDone) return Fail(kAlertDamagedFile);
        uint32_t* px = r.pixels();
        for (int x = 0; x < b->width; ++x) {
            *anySelection |= px[x] > 0xFFFFFFu;
            if (r.options.drop_selection) px[x] &= 0xFFFFFFu;
        }
        native_rows::write_colour_row(doc, y, b->width, px);
        if ((y & 63) == 0 && !r.progress()) return Stop::Alert;
    }
    if (!ReadWetAndSecondStore(r, b, nullptr)) return Fail(kAlertDamagedFile);
    const short end = ReadChannels(r, b, doc);
    if (end < 0) return Fail(kAlertDamagedFile);
    const bool depth = b->header.version >= kRiffVersionTable && ri_chunk(b, static_cast<short>(end + 1)) &&
                       b->format == kRiffDepth;
    if (depth && !ReadDepth(r, b, doc, static_cast<short>(end + 1))) return Fail(kAlertDamagedFile);
    return ReadCloneSources(r, b, static_cast<short>(end + (depth ? 2 : 1)));
}

// ---- the tree ----

void ApplyLevel(Reader& r, cruiser* item, int level) {
    int d = static_cast<int>(r.stack.size());
    if (level > d) return;
    cruiser_group* target = r.current;
    do {
        --d;
        target = r.stack[size_t(d)];
        remqueue(item);
        insqueue(target->children.prev, item);
    } while (d >= level);
    r.stack.resize(size_t(d));
    r.current = target;
}

// Deeper trees than this are not made by any editor; past it items stay in the current container,
// so a hostile chain of nested blocks cannot drive the recursive walks of the tree too deep.
constexpr size_t kMaxNesting = 1000;

void OpenLevel(Reader& r, cruiser_group* item) {
    if (r.stack.size() >= kMaxNesting) return;
    r.stack.push_back(r.current);
    r.current = item;
}

void Append(Reader& r, cruiser* item) { insqueue(r.current->children.prev, item); }

void DefaultName(Reader& r, cruiser* item) { item->name = "Layer " + std::to_string(r.nameNumber++); }

int32_t LoadLittle32(const NativeBytes& p, size_t offset) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | p[offset + size_t(i)];
    return static_cast<int32_t>(v);
}

// A raster layer stored as a reference layer: its transform (the origin still relative to the
// source's corner, added when the source arrives) and it waits for the next block's picture.
void ApplyReference(Reader& r, layer* l, const NativeBytes& p) {
    if (l->kind != kItemRaster || p[10] != 1 || p.size() < 336) return;
    l->reference_kind = 1;
    l->cleared_bytes[0] = p[14];
    l->reference_words[0] = load<int16_t>(p, 18);
    l->reference_transform[0] = LoadLittle32(p, 288);
    l->reference_transform[1] = LoadLittle32(p, 292);
    for (int i = 2; i < 12; ++i) l->reference_transform[i] = load<int32_t>(p, 296 + size_t(i - 2) * 4);
    r.waitingForSource = l;
}

// The picture after a reference layer becomes its source instead of entering the tree.
void TakeSource(Reader& r, layer* source) {
    layer* l = r.waitingForSource;
    r.waitingForSource = nullptr;
    l->reference_source = source;
    ++source->use_count;
    l->reference_transform[0] += int32_t(uint32_t(source->bounds.left) << 16);
    l->reference_transform[1] += int32_t(uint32_t(source->bounds.top) << 16);
}

// A reference layer not followed by a picture keeps its pixels as an ordinary layer; a plug-in
// layer whose pictures do not come keeps what it has.
void DropWaitingReference(Reader& r) {
    if (r.waitingForSource) r.waitingForSource->reference_kind = 0;
    r.waitingForSource = nullptr;
    r.waitingPlugin = nullptr;
}

// Where a read item goes: into the tree at its stored level, or to the item before it (a
// reference layer's source, a plug-in layer's pictures).
enum class Placement { Tree, Attached };

void ApplyProperties(Reader& r, RIFF_IO_Block* b, cruiser* item, Placement placement = Placement::Tree) {
    bool found = false;
    const NativeBytes p = GetResource(b, RiffType("IPAR"), 0, &found);
    int level = 1;
    if (found && p.size() >= 288) {
        item->selected = p[8];
        level = std::max<int>(1, load<int16_t>(p, 28));
        if (item->kind != kItemGroup) {
            auto* pic = dynamic_cast<picture*>(item);
            const int32_t feather = load<int32_t>(p, 0);
            if (pic && feather > 0) pic->feathered = 1, pic->feather = feather;
            const int16_t composite = load<int16_t>(p, 12);
            const int16_t depthMethod = p.size() >= 348 ? load<int16_t>(p, 346) : 0;
            if (pic) {
                pic->composite_method = composite >= 0 && composite < 26 ? composite : 0;
                pic->opacity = load<uint16_t>(p, 30);
                pic->depth_method = depthMethod >= 0 && depthMethod < 4 ? depthMethod : 0;
            }
            if (!native_host::feature("LayerGroups")) level = 1;
            if (auto* l = dynamic_cast<layer*>(item); l && placement == Placement::Tree) ApplyReference(r, l, p);
        }
        item->name = from_counted(&p[32], 256);
    }
    bool named = false;
    const NativeBytes utf8 = GetResource(b, RiffType("UniN"), 0, &named);
    if (named) item->name = from_utf8z(utf8.data(), utf8.size());
    if (placement == Placement::Attached) return;
    ApplyLevel(r, item, level);
    if (auto* g = dynamic_cast<cruiser_group*>(item);
        g && (item->kind == kItemGroup || b->header.version >= kRiffVersionTable))
        OpenLevel(r, g);
}

// The picture a block after a plug-in layer's state block fills: the plug-in layer itself, then
// its source picture (a new picture the layer owns).
layer* PluginPicture(Reader& r, int16_t rows, int16_t columns) {
    cruiser_plugin* plugin = r.waitingPlugin;
    NativePluginBlocks& wants = r.pluginWants;
    const bool own = wants.own_pixels;
    (own ? wants.own_pixels : wants.source_picture) = false;
    if (!wants.own_pixels && !wants.source_picture) r.waitingPlugin = nullptr;
    if (own) return make_picture_scrap(plugin, rows, columns, 0xFF000000u, false);
    layer* source = make_picture_scrap(rows, columns, 0xFF000000u, false);
    if (!source) return nullptr;
    if (plugin->auxiliary) plugin->auxiliary->Dispose();
    plugin->auxiliary = source;
    return source;
}

// The picture of a raster item by its kind: watercolour and liquid-ink layers are their modules'
// own kinds, with the rasters their brushes work in, made through their doors.
layer* MakeRasterLayer(Reader& r, const Rect& rect, uint16_t flags) {
    const LayerCopyHost& makers = GetLayerCopyHost();
    if (flags & kRiffLiquidInk) return makers.create_liquid_ink_layer(r.doc, rect);
    if (flags & kRiffWetOrWatercolor) return makers.create_watercolor_layer(r.doc, rect);
    return make_floating_picture(r.doc, rect, 0xFF000000u, true, 0, 0, false);
}

Stop ReadRasterItem(Reader& r, RIFF_IO_Block* b) {
    const RIFF_Header& h = b->header;
    const int bottom = h.top + h.height, right = h.left + h.width;
    if (h.height <= 0 || h.width <= 0 || bottom > 32767 || right > 32767) return Fail(kAlertDamagedFile);
    const Rect rect{h.top, h.left, static_cast<int16_t>(bottom), static_cast<int16_t>(right)};
    const bool forPlugin = r.waitingPlugin != nullptr;
    layer* l = forPlugin ? PluginPicture(r, h.height, h.width) : MakeRasterLayer(r, rect, h.flags);
    if (!l) return Fail(kAlertCannotMakeLayer);
    if (l->kind != kItemPlugin)
        l->kind = h.flags & kRiffLiquidInk ? kItemLiquidInk : h.flags & kRiffWetOrWatercolor ? kItemWatercolor : kItemRaster;
    l->origin_h = rect.left;
    l->origin_v = rect.top;
    l->bounds = rect;
    const bool isSource = forPlugin || r.waitingForSource != nullptr;
    if (forPlugin) {
        r.lastItem = l;  // a layer mask block after it is this picture's
    } else if (isSource) {
        TakeSource(r, l);
    } else {
        Append(r, l);
        r.lastItem = l;
        DefaultName(r, l);
    }
    l->item_protect = (h.flags & kRiffItemMask) != 0;
    l->item_inverted = (h.flags & kRiffItemMaskInverted) != 0;
    l->image_protect = (h.flags & kRiffImageMask) != 0;
    l->image_inverted = (h.flags & kRiffImageMaskInverted) != 0;
    l->opacity = h.resolution_int;
    if (h.attr_word > 0) l->feathered = 1, l->feather = h.attr_word;
    if (!r.growRow(h.width)) return Fail(kAlertNoMemory);
    if (!ri_chunk(b, 0) || !ReadColourRows(r, b, l)) return Fail(kAlertDamagedFile);
    const short end = ReadChannels(r, b, l);
    if (end < 0 || !ReadDepth(r, b, l, static_cast<short>(end + 1))) return Fail(kAlertDamagedFile);
    if ((h.flags & kRiffSelected) && !isSource) {
        l->selected = 1;
        r.doc->set_selected_cruiser(l);
    }
    ApplyProperties(r, b, l, isSource ? Placement::Attached : Placement::Tree);
    // The wet-paint module gets the layer named and in place.
    if (!ReadWetAndSecondStore(r, b, l)) return Fail(kAlertDamagedFile);
    const NativeFileHost& host = GetNativeFileHost();
    bool found = false;
    NativeBytes rec = GetResource(b, RiffType("LIPR"), 0, &found);
    if (found && l->kind == kItemLiquidInk && host.unpack_liquid_ink) {
        if (rec.size() == 53) convert_v9_LIPR_to_v10(rec.data(), long(rec.size()));
        host.unpack_liquid_ink(l, rec);
    }
    rec = GetResource(b, RiffType("FSKT"), 0, &found);
    // The resource reader has put the block in host order: its tag is a host-order word now.
    if (found && (h.flags & kRiffItemMask) && rec.size() >= 4 && load<uint32_t>(rec, 0) == kPackedFrisketTag &&
        host.unpack_friskets)
        host.unpack_friskets(l, rec);
    l->note = read_note(b);
    return Stop::None;
}

Stop ReadGroupItem(Reader& r, RIFF_IO_Block* b) {
    if (!native_host::feature("LayerGroups")) {
        if (!r.unsupportedShown) native_host::stop_alert(kAlertUnsupportedLayer);
        r.unsupportedShown = true;
        return Stop::None;
    }
    auto* g = new (std::nothrow) cruiser_group();
    if (!g) return Fail(kAlertCannotMakeLayer);
    g->kind = kItemGroup;
    g->bounds = Rect{b->header.top, b->header.left, static_cast<int16_t>(b->header.top + b->header.height),
                     static_cast<int16_t>(b->header.left + b->header.width)};
    g->origin_h = b->header.left;
    g->origin_v = b->header.top;
    Append(r, g);
    r.lastItem = g;
    DefaultName(r, g);
    if (b->header.flags & kRiffSelected) {
        g->selected = 1;
        r.doc->set_selected_cruiser(g);
    }
    ApplyProperties(r, b, g);
    g->note = read_note(b);
    return Stop::None;
}

// Shapes, text and plug-in layers are made by their own modules.
Stop ReadOtherItem(Reader& r, RIFF_IO_Block* b) {
    const NativeFileHost& host = GetNativeFileHost();
    const uint16_t flags = b->header.flags;
    cruiser* item = nullptr;
    int16_t level = 1;
    if (flags & kRiffNoRows) {
        r.in->seek(b->base + kRiffHeaderSize, IDataStream::kBegin);
        shape* s = host.unpack_shape ? host.unpack_shape(r.in, &level) : nullptr;
        if (!s) return Fail(kAlertCannotMakeItem);
        item = s;
    } else if (flags & kRiffText) {
        bool found = false;
        const NativeBytes text = GetResource(b, RiffType("TEXT"), 0, &found);
        if (!found) return Stop::KeepSoFar;
        const NativeBytes utf8 = GetResource(b, RiffType("utxt"), 0);
        const NativeBytes lvl = GetResource(b, RiffType("TXGL"), 0);
        if (lvl.size() >= 2) level = get16(lvl.data());
        text_cruiser* t = host.make_text ? host.make_text(r.doc, int32_t(b->header.left) << 16, int32_t(b->header.top) << 16,
                                                          text, from_utf8z(utf8.data(), utf8.size()))
                                         : nullptr;
        if (!t) return Fail(kAlertCannotMakeItem);
        item = t;
    } else {
        bool found = false, listed = false;
        const NativeBytes record = GetResource(b, RiffType("PGFL"), 0, &found);
        if (!found && native_host::feature("PluginsCode")) return Fail(kAlertCannotMakePlugin);
        const NativeBytes blocks = GetResource(b, RiffType("PGFL"), 1, &listed);
        NativePluginBlocks follows;
        cruiser_plugin* p = native_host::make_plugin(r.doc, record, listed ? &blocks : nullptr, &follows);
        if (!p) return Fail(kAlertCannotMakePlugin);
        item = p;
        if (follows.own_pixels || follows.source_picture) r.waitingPlugin = p, r.pluginWants = follows;
    }
    Append(r, item);
    r.lastItem = item;
    if (flags & kRiffSelected) r.doc->set_selected_cruiser(item);
    ApplyLevel(r, item, std::max<int>(1, level));
    if (native_host::feature("NoSpecialLayers") && !r.unsupportedShown) {
        native_host::stop_alert(kAlertUnsupportedLayer);
        r.unsupportedShown = true;
    }
    return Stop::None;
}

Stop ReadItemBlock(Reader& r, RIFF_IO_Block* b) {
    const RIFF_Header& h = b->header;
    if (h.flags & kRiffLayerMask) {
        DropWaitingReference(r);
        const Rect document{0, 0, r.doc->height, r.doc->width};
        if (!r.lastItem || !read_layer_mask(r.doc, r.lastItem, document, b)) return Fail(kAlertDamagedFile);
        return Stop::None;
    }
    Stop stop;
    const bool raster = h.height != 0 || h.width != 0;
    if (!raster) DropWaitingReference(r);
    if (raster) stop = ReadRasterItem(r, b);
    else if (h.flags & (kRiffNoRows | kRiffText | kRiffPlugin)) stop = ReadOtherItem(r, b);
    else stop = ReadGroupItem(r, b);
    if (stop == Stop::None && !r.progress()) stop = Stop::Alert;
    return stop;
}

// Walks the chain of item blocks. The next block must lie past the header of the current one:
// an offset that does not move forward marks a damaged file (it would loop for ever).
Stop ReadItems(Reader& r, RIFF_IO_Block*& b) {
    while (b->header.next_block_offset != 0) {
        const int64_t next = int64_t(b->base) + b->header.next_block_offset;
        if (b->header.next_block_offset < kRiffHeaderSize || next > INT32_MAX) return Fail(kAlertDamagedFile);
        resume_mem_with_mainbuf();
        ri_close(b);
        b = ri_open(r.in, 256, static_cast<int32_t>(next));
        if (!b) return Fail(kAlertNoMemory);
        if (!r.growRow(b->width)) return Fail(kAlertNoMemory);
        const Stop stop = ReadItemBlock(r, b);
        if (stop != Stop::None) return stop;
    }
    DropWaitingReference(r);
    return Stop::None;
}



canvas* MakeDocument(Reader& r, RIFF_IO_Block* b, const std::string& path) {
    if (b->height < 1 || b->width < 1 || b->height > kMaxDocumentSide || b->width > kMaxDocumentSide) return nullptr;
    if (r.options.revert) return revert_picture(b->height, b->width, false);
    return make_picture(b->height, b->width, path, 0xFFFFFFFFu, false, r.options.colour_managed);
}

}  // namespace

void dispose_read_document(canvas* doc) {
    if (!doc) return;
    native_host::set_save_uncompressed(doc, false);
    if (canvas::main_buffer == doc) canvas::main_buffer = nullptr;
    dispose_cruiser(doc);
}

void convert_v9_LIPR_to_v10(unsigned char* record, long size) {
    for (long o : {0, 4, 8, 12, 16, 20, 24, 28, 40}) reverse(record, size, o, 4);
    rev16(record, size, {32, 34, 36, 44, 46, 48});
}

bool read_layer_mask(canvas*, cruiser* item, const Rect&, RIFF_IO_Block* b) {
    if (!item || !b || !ri_chunk(b, 0) || b->format != kRiffPixels) return false;
    const RIFF_Header& h = b->header;
    if (h.height <= 0 || h.width <= 0 || h.top + h.height > 32767 || h.left + h.width > 32767) return false;
    const double value = h.aux_value;
    const int option = std::isfinite(value) && value > -2147483648.0 && value < 2147483648.0 ? static_cast<int>(value) : 0;
    auto* mask = new (std::nothrow) layer_mask();
    if (!mask) return false;
    mask->bounds = Rect{h.top, h.left, static_cast<int16_t>(h.top + h.height), static_cast<int16_t>(h.left + h.width)};
    mask->default_value = static_cast<uint8_t>(option & 0xFF);
    mask->represents = 1;
    mask->flag = static_cast<uint8_t>((option >> 8 & 1) | (option >> 9 & 1) << 1);
    if (!native_rows::new_mask_database(mask, dynamic_cast<picture*>(item), h.width, h.height)) {
        delete mask;
        return false;
    }
    std::vector<uint32_t> px(size_t(h.width) + 16);
    std::vector<unsigned char> values(size_t(h.width) + 16);
    for (int y = 0; y < h.height; ++y) {
        if (ri_scan(b, reinterpret_cast<unsigned char*>(px.data())) != kScanDone) {
            delete mask;
            return false;
        }
        for (int x = 0; x < h.width; ++x) values[size_t(x)] = static_cast<unsigned char>(px[size_t(x)] >> 8);
        native_rows::write_mask_row(mask, y, h.width, values.data());
    }
    delete item->layer_mask;
    item->layer_mask = mask;
    return true;
}

canvas* open_RIFF(IDataStream* in, const std::string& path, const OpenRiffOptions& options) {
    if (!in) return nullptr;
    Reader r;
    r.in = in;
    r.options = options;
    in->clear();
    in->seek(0, IDataStream::kEnd);
    r.streamLength = std::max<int32_t>(1, in->tellg());
    RIFF_IO_Block* b = ri_open(in, 256, 0);
    if (!b) {
        // The block's header is cut short or claims more than the file holds: the file is
        // damaged (a failed allocation of the block itself is all but impossible).
        native_host::stop_alert(kAlertDamagedFile);
        return nullptr;
    }
    if (b->format != kRiffGrey && b->format != kRiffPixels) {
        native_host::stop_alert(kAlertBadFormat);
        ri_close(b);
        return nullptr;
    }
    canvas* doc = r.growRow(std::max<int>(b->width, 1)) ? MakeDocument(r, b, path) : nullptr;
    if (!doc) {
        native_host::stop_alert(kAlertCannotMakeDocument);
        ri_close(b);
        return nullptr;
    }
    r.doc = doc;
    r.current = doc;
    bool convertProfile = false;
    canvas* profileTarget = nullptr;
    if (options.colour_managed) {
        bool found = false;
        const NativeBytes flags = GetResource(b, RiffType("CFLG"), 0, &found);
        const NativeFileHost& host = GetNativeFileHost();
        if (found && flags.size() >= 4) {
            const uint32_t word = get32(flags.data());
            if (word & 0x1000000u) doc->flag_word |= 0x40;
            if (host.set_not_color_managed) host.set_not_color_managed(doc, (word & 0x4000000u) != 0);
        }
        const NativeBytes profile = GetResource(b, RiffType("PRFL"), 0, &found);
        if (host.load_profile) {
            canvas* current = options.into_current ? canvas::main_buffer : nullptr;
            if (!host.load_profile(doc, current, found ? &profile : nullptr, std::filesystem::path(path).filename().string(), options.into_current,
                                   options.interactive, &convertProfile)) {
                dispose_read_document(doc);
                ri_close(b);
                return nullptr;
            }
            profileTarget = current;
        } else if (found) {
            native_host::unpack_setting(doc, RiffType("PRFL"), profile);
        }
    }
    native_host::set_save_uncompressed(doc, b->uncompressed);
    doc->resolution = b->resolution;
    doc->stored_format = b->format;
    native_host::progress_begin(kProgressOpening);
    bool anySelection = false;
    Stop stop = ReadDocumentBlock(r, b, &anySelection);
    if (stop == Stop::None && options.read_resources &&
        !read_resources(doc, b, false, options.offer_path_conversion, options.reuse_path_answer))
        stop = Stop::Alert;
    if (stop == Stop::None) {
        doc->selection_rect = Rect{0, 0, doc->height, doc->width};
        stop = ReadItems(r, b);
    }
    ri_close(b);
    native_host::progress_end();
    if (stop == Stop::Alert) {
        dispose_read_document(doc);
        return nullptr;
    }
    if (doc->children.next)
        for (queue* q = doc->children.next; q != &doc->children; q = q->next)
            if (auto* c = static_cast<cruiser*>(base_cruiser::FromQueue(q)); c->kind == kItemGroup)
                compute_group_rect(static_cast<cruiser_group*>(c));
    if (anySelection && !options.drop_selection) doc->selection_mask_flag = 1;
    if (convertProfile && GetNativeFileHost().convert_to_profile)
        GetNativeFileHost().convert_to_profile(doc, profileTarget);
    return doc;
}

canvas* open_RIFF(IDataStream* stream, const std::string& path, bool revert, bool readResources,
                  bool offerPathConversion, bool reusePathAnswer, bool dropSelection, bool intoCurrent,
                  bool interactive, bool colourManaged, bool noWetFinish) {
    OpenRiffOptions o;
    o.revert = revert;
    o.read_resources = readResources;
    o.offer_path_conversion = offerPathConversion;
    o.reuse_path_answer = reusePathAnswer;
    o.drop_selection = dropSelection;
    o.into_current = intoCurrent;
    o.interactive = interactive;
    o.colour_managed = colourManaged;
    o.no_wet_finish = noWetFinish;
    return open_RIFF(stream, path, o);
}
