// Saving tiles for undo (by copy or by handing over swap places), handing back the ones that
// never changed, and exchanging saved tiles for undo and redo.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/word_fill.h"
#include "raster/picture_database.h"
#include "raster/tile_manager.h"
#include "tile_access.h"
#include "tile_sync.h"

namespace {

bool inside(const IPictureDatabase* db, int c, int r) {
    return db && db->valid && db->slots && c >= 0 && r >= 0 && c < db->tiles_across && r < db->tiles_down;
}

bool is_saved(const ITileControl* s) { return (raster_sync::load(s->flags) & kSlotSavedForUndo) != 0; }
void mark_saved(ITileControl* s) { raster_sync::fetch_or(s->flags, kSlotSavedForUndo); }

// A constant document slot is saved as the same constant: no tile, no copy. Only when the undo
// slot holds nothing else that would need releasing.
bool save_constant(ITileControl* doc, ITileControl* undo) {
    if (!(raster_sync::load(doc->flags) & kSlotConstant) || raster_sync::slot_tile(undo) ||
        (raster_sync::load(undo->flags) & kSlotSwapPlace))
        return false;
    undo->value = doc->value;
    raster_sync::fetch_or(undo->flags, kSlotConstant);
    undo->RCopyBounds(*doc);
    return true;
}

// Grows a rectangle edge pair without leaving the 16-bit range.
int16_t clamp16(int v) { return static_cast<int16_t>(std::clamp(v, -32767, 32767)); }

}  // namespace

bool comp_tile_da(ITileControl const* a, ITileControl const* b) { return a->swap_offset > b->swap_offset; }

// An undo tile about to receive a copy: written, its old contents not read in, pinned.
constexpr TileLoad kReplaceForUndo{TileLoad::Intent::Write, TileLoad::Fill::No, TileLoad::Caches::MarkStale,
                                   TileLoad::Pin::Yes};

// Copies the pinned document tile into `ut`, the pinned undo tile at the same place, with the
// slot's bound words. False when the undo tile has lost its contents.
static bool copy_tile_for_undo(IPictureDatabase* doc, IPictureDatabase* undo, int c, int r, ITile* doc_tile,
                               ITile* ut) {
    if (raster_sync::load(ut->flags) & kTileLost) return false;
    std::memcpy(ut->data, doc_tile->data, kTileBytes);
    undo->slot(c, r)->RCopyBounds(*doc->slot(c, r));
    return true;
}

bool IPictureDatabase::alias_db(bool alias, IPictureDatabase* undo_db, int first_row, int first_col, int last_row,
                                int last_col) {
    if (!valid || !slots || !undo_db) return false;
    ITileManager* m = ITileManager::instance();
    if (alias) {
        alias_source = undo_db;
        const long long tiles = static_cast<long long>(std::max(0, last_row - first_row + 1)) *
                                std::max(0, last_col - first_col + 1);
        if (static_cast<long long>(m->get_n_tiles()) < 3 * tiles) flush_database();
    }
    undo_db->alias_partner = this;
    for (int r = first_row; r <= last_row; ++r) {
        for (int c = first_col; c <= last_col; ++c) {
            if (!inside(this, c, r) || !inside(undo_db, c, r)) return false;
            ITileControl* ds = slot(c, r);
            ITileControl* us = undo_db->slot(c, r);
            // The first before-image of the entry is the one to keep.
            if (is_saved(us)) continue;
            if (alias) {
                if (!ITileControl::alias_tile_for_undo(ds, us)) return false;
            } else if (!save_constant(ds, us)) {
                ITile* dt = load(c, r, TileLoad::Reading(TileLoad::Pin::Yes));
                if (!dt) return false;
                // Both tiles stay pinned until the copy is done: neither load may recycle the
                // other, nor another thread's request either of them.
                ITile* ut = undo_db->load(c, r, kReplaceForUndo);
                const bool ok = ut && copy_tile_for_undo(this, undo_db, c, r, dt, ut);
                if (ut) raster_sync::unpin(ut);
                raster_sync::unpin(dt);
                if (!ok) return false;
            }
            mark_saved(us);
        }
    }
    return true;
}

int IPictureDatabase::cleanup_aliased_pdb() {
    IPictureDatabase* partner = alias_partner;
    if (!partner || !partner->alias_source || !slots || !partner->slots) return 0;
    partner->alias_source = nullptr;
    const int n = std::min(tiles_across * tiles_down, partner->tiles_across * partner->tiles_down);
    int failures = 0, changed = 0;
    for (int i = 0; i < n; ++i) {
        ITileControl* ps = &partner->slots[i];
        ITileControl* us = &slots[i];
        if (raster_sync::load(ps->flags) & kSlotAliased) {
            raster_sync::fetch_and(us->flags, ~kSlotSavedForUndo);
            if (!ITileControl::unalias_tile_for_undo(ps, us)) ++failures;
        } else {
            ++changed;
        }
    }
    if (static_cast<long long>(ITileManager::instance()->get_n_tiles()) < 2LL * changed) partner->flush_database();
    return failures;
}

void IPictureDatabase::TouchTile(IPictureDatabase* undo_db, short c, short r) {
    if (!inside(this, c, r)) return;
    ITileControl* ds = slot(c, r);
    ITileControl* us = inside(undo_db, c, r) ? undo_db->slot(c, r) : nullptr;
    if (us && !is_saved(us) && save_constant(ds, us)) {
        mark_saved(us);
        load_tile(c, r, TileLoad::Writing(TileLoad::Pin::No));
        return;
    }
    ITile* dt = load(c, r, TileLoad::Writing(TileLoad::Pin::Yes));
    if (!dt) return;
    if (us && !is_saved(us)) {
        if (ITile* ut = undo_db->load(c, r, kReplaceForUndo)) {
            if (copy_tile_for_undo(this, undo_db, c, r, dt, ut)) mark_saved(us);
            raster_sync::unpin(ut);
        }
    }
    raster_sync::unpin(dt);
}

void IPictureDatabase::swap_tile_identities(short c, short r, IPictureDatabase* other, short c2, short r2) {
    if (!inside(this, c, r) || !inside(other, c2, r2)) return;
    ITileControl* a = slot(c, r);
    ITileControl* b = other->slot(c2, r2);
    if (a == b) return;
    const uint32_t moving = kSlotConstant | kSlotSwapPlace;
    const uint32_t fa = raster_sync::load(a->flags), fb = raster_sync::load(b->flags);
    raster_sync::store(a->flags, (fa & ~moving) | (fb & moving));
    raster_sync::store(b->flags, (fb & ~moving) | (fa & moving));
    std::swap(a->value, b->value);
    std::swap(a->swap_offset, b->swap_offset);
    ITile* ta = raster_sync::slot_tile(a);
    ITile* tb = raster_sync::slot_tile(b);
    raster_sync::set_slot_tile(a, tb);
    raster_sync::set_slot_tile(b, ta);
    a->RSwapBounds(*b);
    auto repoint = [](ITile* t, ITileControl* s, IPictureDatabase* db, int col, int row) {
        if (!t) return;
        __atomic_store_n(&t->owner, s, __ATOMIC_RELEASE);
        t->database = db;
        t->top = static_cast<int16_t>(row * kTileSide);
        t->left = static_cast<int16_t>(col * kTileSide);
        t->bottom = static_cast<int16_t>(row * kTileSide + kTileSide);
        t->right = static_cast<int16_t>(col * kTileSide + kTileSide);
    };
    repoint(tb, a, this, c, r);
    repoint(ta, b, other, c2, r2);
}

void IPictureDatabase::SwapTileArrays(IPictureDatabase* undo_db, bool mask, Rect& changed) {
    if (!valid || !slots || !undo_db || !undo_db->slots) return;
    const int width = mask ? kMaskTileWidth : kTileSide;
    for (int r = 0; r < undo_db->tiles_down; ++r) {
        for (int c = 0; c < undo_db->tiles_across; ++c) {
            if (!is_saved(undo_db->slot(c, r)) || !inside(this, c, r)) continue;
            swap_tile_identities(static_cast<short>(c), static_cast<short>(r), undo_db, static_cast<short>(c),
                                 static_cast<short>(r));
            changed.top = std::min(changed.top, clamp16(r * kTileSide));
            changed.left = std::min(changed.left, clamp16(c * width));
            changed.bottom = std::max(changed.bottom, clamp16(r * kTileSide + kTileSide));
            changed.right = std::max(changed.right, clamp16(c * width + width));
        }
    }
}

void IPictureDatabase::pb_get_combined(IPictureDatabase* document, short y, short x, short count, unsigned* dst) {
    if (!dst || count <= 0 || !valid || !slots || !document || !document->valid || !document->slots || y < 0 ||
        x < 0)
        return;
    const int W = std::min(tiles_across, document->tiles_across) * kTileSide;
    const int H = std::min(tiles_down, document->tiles_down) * kTileSide;
    if (y >= H || x + count > W) return;
    const int r = y / kTileSide, row_offset = (y % kTileSide) * kTileSide;
    raster_access::for_each_tile_part(x, count, kTileSide, [&](int c, int offset, int n, int done) {
        IPictureDatabase* src = is_saved(slot(c, r)) ? this : document;
        ITileControl* s = src->slot(c, r);
        if (raster_sync::load(s->flags) & kSlotConstant) {
            longfilllong(dst + done, n, static_cast<int>(s->value));
        } else if (ITile* t = src->acquire_tile(c, r, TileLoad::Intent::Read)) {
            std::memcpy(dst + done, t->data + row_offset + offset, static_cast<size_t>(n) * 4);
            raster_sync::unpin(t);
        }
    });
}

Rect IPictureDatabase::GetUndoneRect() {
    int top = 32767, left = 32767, bottom = -32767, right = -32767;
    if (valid && slots) {
        for (int r = 0; r < tiles_down; ++r)
            for (int c = 0; c < tiles_across; ++c) {
                if (!is_saved(slot(c, r))) continue;
                if (!load_tile_read_only(static_cast<short>(c), static_cast<short>(r))) continue;
                top = std::min(top, r * kTileSide);
                left = std::min(left, c * kTileSide);
                bottom = std::max(bottom, r * kTileSide + kTileSide);
                right = std::max(right, c * kTileSide + kTileSide);
            }
    }
    return Rect{clamp16(top), clamp16(left), clamp16(bottom), clamp16(right)};
}

void IPictureDatabase::flush_database() {
    ITileManager* m = ITileManager::instance();
    if (!valid || !slots || !m->GetTempFileOpen()) return;
    const int n = tiles_across * tiles_down;
    if (static_cast<long long>(n) < static_cast<long long>(m->get_n_tiles())) return;
    std::vector<ITileControl*> dirty;
    for (int i = 0; i < n; ++i) {
        ITileControl* s = &slots[i];
        ITile* t = raster_sync::slot_tile(s);
        if (!t || !(raster_sync::load(t->flags) & kTileDirty)) continue;
        if (__atomic_load_n(&t->owner, __ATOMIC_ACQUIRE) != s) return;
        dirty.push_back(s);
    }
    std::sort(dirty.begin(), dirty.end(), comp_tile_da);
    for (ITileControl* s : dirty) {
        ITile* t = raster_sync::slot_tile(s);
        // A tile some thread is copying right now is left for the usual write-back.
        if (!t || !raster_sync::claim(t)) continue;
        if (t->owner == s && (raster_sync::load(t->flags) & kTileDirty)) m->flush_tile(t, false);
        raster_sync::release_claim(t);
    }
    ReportPendingSwapFileError();
}
