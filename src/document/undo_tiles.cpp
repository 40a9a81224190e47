#include "document/undo_tiles.h"

#include <cstring>
#include <utility>

#include "raster/picture_database.h"
#include "raster/tile.h"

namespace {

bool inside(IPictureDatabase* db, int c, int r) {
    return db && db->valid && db->slots && c >= 0 && r >= 0 && c < db->tiles_across && r < db->tiles_down;
}

// Copies tile (c, r) of `src` into the same place of `dst`.
bool copy_tile(IPictureDatabase* src, IPictureDatabase* dst, int c, int r) {
    ITileControl* ss = src->slot(c, r);
    ITileControl* ds = dst->slot(c, r);
    // A constant tile stays constant: no memory, no copy.
    if ((ss->flags & kSlotConstant) && !ds->tile && !(ds->flags & kSlotSwapPlace)) {
        ds->flags |= kSlotConstant;
        ds->value = ss->value;
        ds->RCopyBounds(*ss);
        return true;
    }
    ITile* st = src->load_tile(static_cast<short>(c), static_cast<short>(r), false, false, true);
    if (!st) return false;
    // Locked so that loading the second tile cannot recycle the first.
    uint32_t before = __atomic_fetch_or(&st->flags, kTileLocked, __ATOMIC_ACQ_REL);
    ITile* dt = dst->load_tile(static_cast<short>(c), static_cast<short>(r), true, true, false);
    if (!(before & kTileLocked)) __atomic_fetch_and(&st->flags, ~kTileLocked, __ATOMIC_ACQ_REL);
    if (!dt || (dt->flags & kTileLost)) return false;
    std::memcpy(dt->data, st->data, kTileBytes);
    ds->RCopyBounds(*ss);
    return true;
}

void repoint(ITileControl* s, ITileControl* from, IPictureDatabase* db) {
    ITile* t = s->tile;
    if (!t) return;
    if (t->owner == from) __atomic_store_n(&t->owner, s, __ATOMIC_RELEASE);
    t->database = db;
}

}  // namespace

bool undo_alias_db(IPictureDatabase* db, IPictureDatabase* saved, int r0, int c0, int r1, int c1) {
    if (!db || !db->valid) return false;
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            if (!inside(db, c, r) || !inside(saved, c, r)) return false;
            ITileControl* us = saved->slot(c, r);
            if (us->flags & kSlotSavedForUndo) continue;
            if (!copy_tile(db, saved, c, r)) return false;
            us->flags |= kSlotSavedForUndo;
        }
    }
    return true;
}

void undo_touch_tile(IPictureDatabase* db, IPictureDatabase* saved, short c, short r) {
    if (!inside(db, c, r)) return;
    if (inside(saved, c, r)) {
        ITileControl* us = saved->slot(c, r);
        if (!(us->flags & kSlotSavedForUndo) && copy_tile(db, saved, c, r)) us->flags |= kSlotSavedForUndo;
    }
    db->load_tile(c, r, true, false, false);
}

void undo_swap_tile_arrays(IPictureDatabase* db, IPictureDatabase* saved, bool mask, Rect& changed) {
    if (!db || !saved || !db->slots || !saved->slots) return;
    const uint32_t moving = kSlotConstant | kSlotSwapPlace;
    const int width = mask ? 960 : 240;
    for (int r = 0; r < saved->tiles_down; ++r) {
        for (int c = 0; c < saved->tiles_across; ++c) {
            ITileControl* us = saved->slot(c, r);
            if (!(us->flags & kSlotSavedForUndo)) continue;
            if (c >= db->tiles_across || r >= db->tiles_down) continue;
            ITileControl* ds = db->slot(c, r);
            uint32_t fu = us->flags, fd = ds->flags;
            us->flags = (fu & ~moving) | (fd & moving);
            ds->flags = (fd & ~moving) | (fu & moving);
            std::swap(us->value, ds->value);
            std::swap(us->swap_offset, ds->swap_offset);
            std::swap(us->tile, ds->tile);
            us->RSwapBounds(*ds);
            repoint(us, ds, saved);
            repoint(ds, us, db);
            int top = r * 240, left = c * width;
            if (top < changed.top) changed.top = static_cast<int16_t>(top);
            if (left < changed.left) changed.left = static_cast<int16_t>(left);
            if (top + 240 > changed.bottom) changed.bottom = static_cast<int16_t>(top + 240);
            if (left + width > changed.right) changed.right = static_cast<int16_t>(left + width);
        }
    }
}

int undo_saved_tile_count(IPictureDatabase* saved) {
    if (!saved || !saved->slots) return 0;
    int n = 0;
    for (int i = 0; i < saved->tiles_across * saved->tiles_down; ++i)
        if (saved->slots[i].flags & kSlotSavedForUndo) ++n;
    return n;
}
