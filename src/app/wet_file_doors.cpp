#include "app/wet_file_doors.h"

#include <algorithm>
#include <vector>

#include "document/items.h"
#include "engine/liquid_ink.h"
#include "formats/native_host.h"
#include "formats/save_flow.h"
#include "host/door_ledger.h"
#include "wet/lbm_watercolor.h"
#include "wet/water_color_layer.h"

namespace {

// The doors installed before these, for the kinds these leave alone.
NativeFileHost previous;

enum class Chunk { SecondStore, WetPaint };

// The database a wet layer keeps in a chunk of its block, or null for other kinds.
IPictureDatabase* chunk_database(layer* item, Chunk chunk) {
    picture_database* h = nullptr;
    if (auto* w = item && item->kind == kItemWatercolor ? dynamic_cast<water_color_layer*>(item) : nullptr)
        h = chunk == Chunk::SecondStore ? &w->paper_dye() : &w->sus_dye();
    else if (auto* l = item && item->kind == kItemLiquidInk ? dynamic_cast<liquid_ink_layer*>(item) : nullptr)
        h = chunk == Chunk::SecondStore ? &l->ink_colour() : &l->ink_height();
    return h && h->valid() ? h->get() : nullptr;
}

bool is_wet_kind(const layer* item) { return item && (item->kind == kItemWatercolor || item->kind == kItemLiquidInk); }

// The rows of `db` under the layer's bounds, as the block stores them.
std::vector<uint32_t> bounds_rows(layer* item, IPictureDatabase* db) {
    const int h = item->bounds.bottom - item->bounds.top, w = item->bounds.right - item->bounds.left;
    std::vector<uint32_t> out;
    if (h <= 0 || w <= 0) return out;
    out.resize(size_t(h) * size_t(w));
    for (int y = 0; y < h; ++y)
        db->pb_get_extended(static_cast<short>(item->bounds.top + y - item->origin_v),
                            static_cast<short>(item->bounds.left - item->origin_h), static_cast<short>(w),
                            &out[size_t(y) * size_t(w)]);
    return out;
}

// Rows read back into `db` under the layer's bounds; parts outside the layer are dropped.
void put_bounds_rows(layer* item, IPictureDatabase* db, std::vector<uint32_t>& pixels) {
    const int h = item->bounds.bottom - item->bounds.top, w = item->bounds.right - item->bounds.left;
    if (h <= 0 || w <= 0 || pixels.size() != size_t(h) * size_t(w)) return;
    const int x0 = item->bounds.left - item->origin_h;
    const int a = std::max(0, x0), b = std::min<int>(item->width, x0 + w);
    if (b <= a) return;
    for (int y = 0; y < h; ++y) {
        const int row = item->bounds.top + y - item->origin_v;
        if (row < 0 || row >= item->height) continue;
        db->pb_put(static_cast<short>(row), static_cast<short>(a), static_cast<short>(b - a),
                   &pixels[size_t(y) * size_t(w) + size_t(a - x0)]);
    }
}

bool any_paint(const std::vector<uint32_t>& pixels) {
    return std::any_of(pixels.begin(), pixels.end(), [](uint32_t v) { return v != 0; });
}

bool pack_second_store(layer* item, std::vector<uint32_t>& pixels) {
    if (!is_wet_kind(item)) return previous.pack_second_store && previous.pack_second_store(item, pixels);
    IPictureDatabase* db = chunk_database(item, Chunk::SecondStore);
    if (!db) return false;
    pixels = bounds_rows(item, db);
    return !pixels.empty();
}

void unpack_second_store(layer* item, std::vector<uint32_t>&& pixels) {
    if (!is_wet_kind(item)) {
        if (previous.unpack_second_store) previous.unpack_second_store(item, std::move(pixels));
        return;
    }
    if (IPictureDatabase* db = chunk_database(item, Chunk::SecondStore)) put_bounds_rows(item, db, pixels);
}

// A watercolour layer's suspended dye goes only while it holds any (a finished layer has none); a
// liquid-ink layer's heights always go.
bool pack_wet_paint(canvas* doc, layer* item, NativeWetPaint& out) {
    if (!is_wet_kind(item)) return previous.pack_wet_paint && previous.pack_wet_paint(doc, item, out);
    IPictureDatabase* db = chunk_database(item, Chunk::WetPaint);
    if (!db) return false;
    out.pixels = bounds_rows(item, db);
    if (item->kind == kItemWatercolor && !any_paint(out.pixels)) return false;
    out.rows = static_cast<int16_t>(item->bounds.bottom - item->bounds.top);
    out.columns = static_cast<int16_t>(item->bounds.right - item->bounds.left);
    return !out.pixels.empty();
}

void unpack_wet_paint(canvas* doc, layer* item, NativeWetPaint&& wet, bool old_form) {
    if (!is_wet_kind(item)) {
        if (previous.unpack_wet_paint) previous.unpack_wet_paint(doc, item, std::move(wet), old_form);
        return;
    }
    if (IPictureDatabase* db = chunk_database(item, Chunk::WetPaint)) put_bounds_rows(item, db, wet.pixels);
}

}  // namespace

void install_wet_file_doors() {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("install_wet_file_doors");
    NativeFileHost files = GetNativeFileHost();
    // A second start-up (tests start the shell several times) finds these installed already: the
    // doors before them stay the ones kept.
    if (files.pack_second_store != pack_second_store) previous.pack_second_store = files.pack_second_store;
    if (files.unpack_second_store != unpack_second_store) previous.unpack_second_store = files.unpack_second_store;
    if (files.pack_wet_paint != pack_wet_paint) previous.pack_wet_paint = files.pack_wet_paint;
    if (files.unpack_wet_paint != unpack_wet_paint) previous.unpack_wet_paint = files.unpack_wet_paint;
    files.pack_second_store = pack_second_store;
    files.unpack_second_store = unpack_second_store;
    files.pack_wet_paint = pack_wet_paint;
    files.unpack_wet_paint = unpack_wet_paint;
    SetNativeFileHost(files);

    // The wet layer is finished before saving by the file doors (file_doors.cpp).
}
