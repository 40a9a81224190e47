#include "wet/lattice_data.h"

#include <algorithm>
#include <cstring>

#include "document/undo.h"
#include "document/undo_entry.h"
#include "wet/water_color_layer.h"
#include "wet/wet_host.h"

// ---- Single databases ----

namespace lattice_db {

bool create(IPictureDatabase*& db, int width, int height, tile_data_type type, bool load_all) {
    if (db) return true;
    IPictureDatabase* made = GetWetHost().create_database(static_cast<short>(width), static_cast<short>(height), 0, type);
    if (!made || !made->valid) {
        if (made) delete made;
        GetWetHost().stop_alert(kMemoryAlert);
        return false;
    }
    db = made;
    if (load_all)
        for (short r = 0; r < db->tiles_down; ++r)
            for (short c = 0; c < db->tiles_across; ++c) db->load_tile(c, r, TileLoad::Writing(TileLoad::Pin::No));
    return true;
}

void dry(IPictureDatabase* db) {
    if (!usable(db)) return;
    for (short r = 0; r < db->tiles_down; ++r)
        for (short c = 0; c < db->tiles_across; ++c) {
            // A tile still constant at 0 already holds nothing: leave it out of memory.
            const ITileControl* s = db->slot(c, r);
            if ((s->flags & kSlotConstant) && s->value == 0 && !__atomic_load_n(&s->tile, __ATOMIC_ACQUIRE)) continue;
            if (ITile* t = db->load_tile(c, r, TileLoad::Writing(TileLoad::Pin::No))) std::memset(t->data, 0, kTileBytes);
        }
}

void dispose(IPictureDatabase*& db) {
    if (!db) return;
    if (db->valid)
        db->dispose_database();
    else
        delete db;
    db = nullptr;
}

ITile* lock_tile(IPictureDatabase* db, int column, int row, IPictureDatabase* undo_db, bool undo_copy) {
    if (!usable(db) || column < 0 || row < 0 || column >= db->tiles_across || row >= db->tiles_down) return nullptr;
    ITile* t = db->load_tile(static_cast<short>(column), static_cast<short>(row), TileLoad::Writing(TileLoad::Pin::No));
    if (!t) return nullptr;
    __atomic_fetch_or(&t->flags, kTileLocked, __ATOMIC_ACQ_REL);
    if (undo_db) touch_tile(db, static_cast<short>(column), static_cast<short>(row), undo_copy, undo_db);
    return t;
}

void unlock_tile(IPictureDatabase* db, int index) {
    if (!usable(db) || index < 0 || index >= db->tiles_across * db->tiles_down) return;
    ITileControl* slot = &db->slots[index];
    ITile* t = __atomic_load_n(&slot->tile, __ATOMIC_ACQUIRE);
    if (t && __atomic_load_n(&t->owner, __ATOMIC_ACQUIRE) == slot)
        __atomic_fetch_and(&t->flags, ~kTileLocked, __ATOMIC_ACQ_REL);
}

void zero_tile(IPictureDatabase* db, int column, int row) {
    if (!usable(db) || column < 0 || row < 0 || column >= db->tiles_across || row >= db->tiles_down) return;
    const ITileControl* s = db->slot(column, row);
    if ((s->flags & kSlotConstant) && s->value == 0 && !__atomic_load_n(&s->tile, __ATOMIC_ACQUIRE)) return;
    if (ITile* t = db->load_tile(static_cast<short>(column), static_cast<short>(row), TileLoad::Writing(TileLoad::Pin::No)))
        std::memset(t->data, 0, kTileBytes);
}

}  // namespace lattice_db

// ---- Sets ----

namespace {

// All handles of a set are attempted; the result says whether every one exists.
bool create_all(IPictureDatabase** h, const tile_data_type* types, int n, int width, int height, bool load_all) {
    bool ok = true;
    for (int i = 0; i < n; ++i) ok = lattice_db::create(h[i], width, height, types[i], load_all) && ok;
    return ok;
}

void dry_all(IPictureDatabase** h, int n) {
    for (int i = 0; i < n; ++i) lattice_db::dry(h[i]);
}

void dispose_all(IPictureDatabase** h, int n) {
    for (int i = 0; i < n; ++i) lattice_db::dispose(h[i]);
}

void unlock_all(IPictureDatabase** h, int n, int index) {
    for (int i = 0; i < n; ++i) lattice_db::unlock_tile(h[i], index);
}

IPictureDatabase* copy_of(undo_stack_entry* entry, picture_database* copies, int i) {
    return entry && copies[i].valid() ? copies[i].get() : nullptr;
}

void lock_all(IPictureDatabase** h, int n, int column, int row, undo_stack_entry* entry, picture_database* copies,
              bool undo_copy) {
    for (int i = 0; i < n; ++i) lattice_db::lock_tile(h[i], column, row, copy_of(entry, copies, i), undo_copy);
}

constexpr tile_data_type kWaterTypes[3] = {tile_data_pixels, tile_data_pixels, tile_data_pixels};
constexpr tile_data_type kPigmentTypes[2] = {tile_data_pixels, tile_data_float};
constexpr tile_data_type kOilTypes[2] = {tile_data_pixels, tile_data_pixels};

}  // namespace

bool LBM_Water::CreateDatabases(int width, int height, bool load_all) {
    return create_all(handles(), kWaterTypes, kCount, width, height, load_all);
}
void LBM_Water::DryDatabases() { dry_all(handles(), kCount); }
void LBM_Water::DisposeDatabases() { dispose_all(handles(), kCount); }
void LBM_Water::LoadTile(int, int column, int row, undo_stack_entry* entry, bool undo_copy) {
    lock_all(handles(), kCount, column, row, entry, entry ? entry->wet_water : nullptr, undo_copy);
}
void LBM_Water::UnlockTile(int index) { unlock_all(handles(), kCount, index); }

bool LBM_Pigment::CreateDatabases(int width, int height, bool load_all) {
    return create_all(handles(), kPigmentTypes, kCount, width, height, load_all);
}
void LBM_Pigment::DryDatabases() { dry_all(handles(), kCount); }
void LBM_Pigment::DisposeDatabases() { dispose_all(handles(), kCount); }
void LBM_Pigment::LoadTile(int, int column, int row, bool moving, undo_stack_entry* entry, bool undo_copy) {
    // Suspended pigment goes into the first two pigment copies, deposited into the last two.
    picture_database* copies = entry ? entry->wet_pigment + (moving ? 0 : 2) : nullptr;
    lock_all(handles(), kCount, column, row, entry, copies, undo_copy);
}
void LBM_Pigment::UnlockTile(int index) { unlock_all(handles(), kCount, index); }

bool LBM_Oil::CreateDatabases(int width, int height, bool load_all) {
    return create_all(handles(), kOilTypes, kCount, width, height, load_all);
}
void LBM_Oil::DryDatabases() { dry_all(handles(), kCount); }
void LBM_Oil::DisposeDatabases() { dispose_all(handles(), kCount); }
void LBM_Oil::LoadTile(int, int column, int row, bool moving, undo_stack_entry* entry, bool undo_copy) {
    // The owner's copy comes first; then the moving oil, then the lifted oil.
    picture_database* copies = entry ? entry->wet_oil + (moving ? 1 : 3) : nullptr;
    lock_all(handles(), kCount, column, row, entry, copies, undo_copy);
}
void LBM_Oil::UnlockTile(int index) { unlock_all(handles(), kCount, index); }

// ---- Cells ----

void read_d2q9(const uint32_t w[3], float f[9]) {
    f[0] = unpack10(w[0], kHighShift);
    f[2] = unpack10(w[0], kMiddleShift);
    f[4] = unpack10(w[0], 0);
    f[1] = unpack10(w[1], kHighShift);
    f[3] = unpack10(w[1], kMiddleShift);
    f[5] = unpack10(w[1], 0);
    f[6] = unpack10(w[2], kHighShift);
    f[7] = unpack10(w[2], kMiddleShift);
    f[8] = unpack10(w[2], 0);
}

void write_d2q9(const float f[9], uint32_t w[3]) {
    w[0] = pack_word10(f[0], f[2], f[4]);
    w[1] = pack_word10(f[1], f[3], f[5]);
    w[2] = pack_word10(f[6], f[7], f[8]);
}

void read_d2q5(const uint32_t w[2], float f[5]) {
    f[0] = unpack10(w[0], kHighShift);
    f[2] = unpack10(w[0], kMiddleShift);
    f[4] = unpack10(w[0], 0);
    f[1] = unpack10(w[1], kHighShift);
    f[3] = unpack10(w[1], kMiddleShift);
}

void write_d2q5(const float f[5], uint32_t w[2]) {
    w[0] = pack_word10(f[0], f[2], f[4]);
    w[1] = pack10(f[1]) << kHighShift | pack10(f[3]) << kMiddleShift;
}

// ---- Wet bookkeeping ----

WetData::WetData() {
    ResetTileSpans();
    ResetGlobalSpans();
    ResetWetTileFlags();
    ResetTouchedTileFlags();
}

void WetData::Update(Rect& extent, Rect origin, int tile_index) {
    bool any = false;
    for (int i = 0; i < kTileSide; ++i) {
        const WetSpan& s = tile_spans[i];
        if (!s.wet) continue;
        const int y = origin.top + i;
        const int x0 = s.first + origin.left, x1 = s.last + origin.left;
        extent.top = static_cast<int16_t>(std::min<int>(extent.top, y));
        extent.bottom = static_cast<int16_t>(std::max<int>(extent.bottom, y));
        extent.left = static_cast<int16_t>(std::min<int>(extent.left, x0));
        extent.right = static_cast<int16_t>(std::max<int>(extent.right, x1));
        any = true;
        if (y < 0 || y >= kMaxLatticeRows) continue;
        WetSpan& g = global_spans_dst[y];
        if (g.wet) {
            g.first = std::min(g.first, x0);
            g.last = std::max(g.last, x1);
        } else {
            g.first = x0;
            g.last = x1;
        }
        g.wet = 1;
    }
    if (tile_index < 0 || tile_index >= kMaxLatticeTiles) return;
    wet_tile_flags[tile_index] = any;
    touched_tile_flags[tile_index] = any;
    processed_tile_flags[tile_index] = 1;
}

void WetData::ResetTileSpans() {
    for (WetSpan& s : tile_spans) s = WetSpan{};
}

void WetData::ResetGlobalSpans() {
    std::memset(static_cast<void*>(global_spans_a), 0, sizeof(global_spans_a));
    std::memset(static_cast<void*>(global_spans_b), 0, sizeof(global_spans_b));
}

void WetData::ResetGlobalSpansDst() {
    std::memset(static_cast<void*>(global_spans_dst), 0, sizeof(WetSpan) * kMaxLatticeRows);
}

void WetData::ResetWetTileFlags() {
    std::memset(wet_tile_flags, 0, sizeof(wet_tile_flags));
    std::memset(processed_tile_flags, 0, sizeof(processed_tile_flags));
}

void WetData::ResetTouchedTileFlags() { std::memset(touched_tile_flags, 0, sizeof(touched_tile_flags)); }
