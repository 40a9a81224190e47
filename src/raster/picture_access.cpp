// Row, column, rectangle and pixel access, and the tile-loading procedure they share.
#include <algorithm>
#include <cstring>

#include "core/word_fill.h"
#include "raster/picture_database.h"
#include "raster/tile_manager.h"
#include "tile_access.h"
#include "tile_sync.h"

namespace {

inline void fill_words(unsigned* dst, int n, uint32_t v) {
    longfilllong(dst, n, static_cast<int>(v));
}

}  // namespace

namespace {

using raster_access::mark_written;

// Copies the stored contents of slot `ss` (of the raster an aliased slot reads through) into
// `t`: from its resident tile, held while it is copied, or from its swap place.
bool copy_stored_contents(ITileManager* m, ITileControl* ss, ITile* t) {
    for (;;) {
        ITile* st = raster_sync::slot_tile(ss);
        if (!st) break;
        if (raster_sync::pin(st, ss)) {
            std::memcpy(t->data, st->data, kTileBytes);
            raster_sync::unpin(st);
            return true;
        }
        raster_sync::pause();
    }
    // Written back as one value, the contents kept no place.
    if (raster_sync::load(ss->flags) & kSlotConstant) {
        fill_words(t->data, kTileValues, ss->value);
        return true;
    }
    return m->read_tile(t, ss->swap_offset);
}

}  // namespace

ITile* IPictureDatabase::load(int c, int r, TileLoad how) {
    const bool for_write = how.intent == TileLoad::Intent::Write, no_fill = how.fill == TileLoad::Fill::No;
    const bool keep_caches = how.caches == TileLoad::Caches::Keep, pin = how.pin == TileLoad::Pin::Yes;
    if (!valid || !slots || c < 0 || r < 0 || c >= tiles_across || r >= tiles_down) return nullptr;
    ITileControl* s = slot(c, r);
    ITileManager* m = ITileManager::instance();
    ITile* result = nullptr;
#pragma omp critical(topLevelLockForTileLoad)
    for (;;) {
        if (!keep_caches) s->MarkCachesStale();
        if (ITile* t = raster_sync::slot_tile(s)) {
            // Resident. Another thread may be writing it back right now; it finishes without
            // needing this section.
            if (!raster_sync::pin(t, s)) {
                raster_sync::pause();
                continue;
            }
            raster_sync::touch(t);
            if (for_write) s->DirtyTile(t);
            if (!pin) raster_sync::unpin(t);
            result = t;
            break;
        }

        const bool constant = (raster_sync::load(s->flags) & kSlotConstant) != 0;
        ITile* t = nullptr;
        bool raced = false;
        if (constant && !for_write) {
#pragma omp critical(GetTileOPMSafe)
            {
                if (raster_sync::slot_tile(s))
                    raced = true;
                else
                    t = m->choose_tile(gft_const, s->value);
            }
            if (raced) continue;
        }
        const bool shared_constant = t != nullptr;
        if (!t) {
#pragma omp critical(GetTileOPMSafe)
            {
                if (raster_sync::slot_tile(s))
                    raced = true;
                else
                    t = m->choose_tile(gft_any, 0);
            }
            if (raced) continue;
            if (!t) break;
            if (constant && !no_fill) fill_words(t->data, kTileValues, s->value);
        }

        // The tile is held (claimed) until it is ready, so no other thread reads it half done.
        s->DisposeCache();
        t->owner = s;
        t->value = s->value;
        // A read of a constant slot only mirrors it, so the tile is constant too; a tile that
        // was left unfilled holds no such value and is never offered to other slots.
        const bool mirrors = constant && !for_write && (shared_constant || !no_fill);
        raster_sync::store(t->flags, mirrors ? kTileConstant : 0u);
        t->database = this;
        t->top = static_cast<int16_t>(r * kTileSide);
        t->left = static_cast<int16_t>(c * kTileSide);
        t->bottom = static_cast<int16_t>(r * kTileSide + kTileSide);
        t->right = static_cast<int16_t>(c * kTileSide + kTileSide);
        raster_sync::set_slot_tile(s, t);
        raster_sync::touch(t);
        // A constant tile stays shareable while it mirrors a constant slot.
        if (mirrors) m->UpdateConstiness(t);

        bool ok = true;
        if (!no_fill && !constant) {
            if (s->flags & kSlotAliased) {
                IPictureDatabase* src = alias_source;
                if (src && src->valid && src->slots && c < src->tiles_across && r < src->tiles_down) {
                    ok = copy_stored_contents(m, src->slot(c, r), t);
                } else {
                    ok = false;
                }
            } else {
                ok = m->read_tile(t, s->swap_offset);
            }
        }
        if (!ok) {
            t->init_tile();
            raster_sync::set_slot_tile(s, nullptr);
            s->DisposeCache();
            raster_sync::release_claim(t);
            break;
        }
        if (for_write) s->DirtyTile(t);
        if (pin) t->users.fetch_add(1, std::memory_order_acq_rel);
        raster_sync::release_claim(t);
        result = t;
        break;
    }
    return result;
}

ITile* IPictureDatabase::load_tile(short c, short r, TileLoad how) { return load(c, r, how); }

ITile* IPictureDatabase::load_tile(short c, short r, bool for_write, bool no_fill, bool keep_caches) {
    using L = TileLoad;
    return load(c, r,
                {for_write ? L::Intent::Write : L::Intent::Read, no_fill ? L::Fill::No : L::Fill::Yes,
                 keep_caches ? L::Caches::Keep : L::Caches::MarkStale, L::Pin::No});
}

ITile* IPictureDatabase::GetLoadTile(short r, short c, bool dirty, ITile* hold) {
    if (!valid || !slots || c < 0 || r < 0 || c >= tiles_across || r >= tiles_down) return nullptr;
    ITileControl* s = slot(c, r);
    if (ITile* t = pinned_resident(s)) {
        raster_sync::touch(t);
        if (dirty) {
            s->MarkCachesStale();
            s->DirtyTile(t);
        }
        raster_sync::unpin(t);
        return t;
    }
    // A tile that was locked already (a grabbed one, say) stays locked afterwards.
    const uint32_t before = hold ? raster_sync::fetch_or(hold->flags, kTileLocked) : kTileLocked;
    ITile* t = load(c, r, dirty ? TileLoad::Writing(TileLoad::Pin::No) : TileLoad{});
    if (!(before & kTileLocked)) raster_sync::fetch_and(hold->flags, ~kTileLocked);
    return t;
}

// One tile's part of a row: n values from (y, x), all inside one tile of the grid.
inline void IPictureDatabase::copy_row_part(int y, int x, int n, unsigned* buf, TileLoad::Intent intent) {
    const bool write = intent == TileLoad::Intent::Write;
    // Both are inside the grid, so never negative: unsigned division is the cheaper one.
    const unsigned ux = static_cast<unsigned>(x), uy = static_cast<unsigned>(y);
    const unsigned c = ux / kTileSide, r = uy / kTileSide;
    ITileControl* s = &slots[r * static_cast<unsigned>(tiles_across) + c];
    if (!write && (raster_sync::load(s->flags) & kSlotConstant)) {
        fill_words(buf, n, s->value);
        return;
    }
    ITile* t = pinned_resident(s);
    if (t) {
        raster_sync::touch(t);
        if (write) mark_written(s, t);
    } else {
        t = load(static_cast<int>(c), static_cast<int>(r), TileLoad::With(intent, TileLoad::Pin::Yes));
        if (!t) return;
    }
    uint32_t* p = t->data + (uy - r * kTileSide) * kTileSide + (ux - c * kTileSide);
    if (write)
        std::memcpy(p, buf, static_cast<size_t>(n) * 4);
    else
        std::memcpy(buf, p, static_cast<size_t>(n) * 4);
    raster_sync::unpin(t);
}

inline void IPictureDatabase::copy_column_part(int y, int x, int n, unsigned* buf, TileLoad::Intent intent) {
    const bool write = intent == TileLoad::Intent::Write;
    const int c = x / kTileSide, r = y / kTileSide;
    ITileControl* s = slot(c, r);
    if (!write && (raster_sync::load(s->flags) & kSlotConstant)) {
        fill_words(buf, n, s->value);
        return;
    }
    ITile* t = pinned_resident(s);
    if (t) {
        raster_sync::touch(t);
        if (write) mark_written(s, t);
    } else {
        t = load(c, r, TileLoad::With(intent, TileLoad::Pin::Yes));
        if (!t) return;
    }
    uint32_t* p = t->data + (y % kTileSide) * kTileSide + (x % kTileSide);
    if (write)
        for (int i = 0; i < n; ++i) p[i * kTileSide] = buf[i];
    else
        for (int i = 0; i < n; ++i) buf[i] = p[i * kTileSide];
    raster_sync::unpin(t);
}

int IPictureDatabase::missing_tiles_in_row(int r, int c0, int c1) {
    int n = 0;
    for (int c = c0; c <= c1; ++c) {
        ITileControl* s = slot(c, r);
        if (!raster_sync::slot_tile(s) && !(raster_sync::load(s->flags) & kSlotConstant)) ++n;
    }
    return n;
}

int IPictureDatabase::missing_tiles_in_column(int c, int r0, int r1) {
    int n = 0;
    for (int r = r0; r <= r1; ++r) {
        ITileControl* s = slot(c, r);
        if (!raster_sync::slot_tile(s) && !(raster_sync::load(s->flags) & kSlotConstant)) ++n;
    }
    return n;
}

// Runs outside the grid copy nothing (the buffer keeps its values), as pb_put does.
void IPictureDatabase::pb_get(short y, short x, short count, unsigned* dst) {
    if (!valid || !slots || !dst || count <= 0 || y < 0 || x < 0 || y >= tiles_down * kTileSide ||
        x + count > tiles_across * kTileSide)
        return;
    const unsigned first = static_cast<unsigned>(x), last = first + static_cast<unsigned>(count) - 1;
    if (last / kTileSide > first / kTileSide) {
        int missing = missing_tiles_in_row(y / kTileSide, static_cast<int>(first / kTileSide), static_cast<int>(last / kTileSide));
        if (missing > 0) ITileManager::instance()->virtual_reserve_pages(static_cast<short>(missing));
    }
    raster_access::for_each_tile_part(x, count, kTileSide, [&](int, int, int n, int done) {
        copy_row_part(y, x + done, n, dst + done, TileLoad::Intent::Read);
    });
}

void IPictureDatabase::pb_put(short y, short x, short count, unsigned* src) {
    if (!valid || !slots || !src || y < 0 || y >= tiles_down * kTileSide || x < 0 || count < 0 ||
        x + count > tiles_across * kTileSide)
        return;
    raster_access::for_each_tile_part(x, count, kTileSide, [&](int, int, int n, int done) {
        copy_row_part(y, x + done, n, src + done, TileLoad::Intent::Write);
    });
}

void IPictureDatabase::pb_get_extended(short y, short x_in, short count_in, unsigned* dst) {
    if (!dst || count_in <= 0) return;
    int x = x_in, count = count_in;
    if (x < 0) {
        int n = std::min(-x, count);
        fill_words(dst, n, background);
        dst += n, count -= n, x = 0;
        if (count <= 0) return;
    }
    if (!valid || !slots || y < 0 || y / kTileSide >= tiles_down || x / kTileSide >= tiles_across) {
        fill_words(dst, count, background);
        return;
    }
    raster_access::for_each_tile_part(x, count, kTileSide, [&](int c, int, int n, int done) {
        if (c >= tiles_across)
            fill_words(dst + done, n, background);
        else
            copy_row_part(y, x + done, n, dst + done, TileLoad::Intent::Read);
    });
}

void IPictureDatabase::pb_get_column(short y, short x, short count, unsigned* dst) {
    if (!valid || !slots || !dst || count <= 0 || x < 0 || y < 0 || x >= tiles_across * kTileSide ||
        y + count > tiles_down * kTileSide)
        return;
    int r0 = y / kTileSide, r1 = (y + count - 1) / kTileSide;
    if (r1 > r0) {
        int missing = missing_tiles_in_column(x / kTileSide, r0, r1);
        if (missing > 0) ITileManager::instance()->virtual_reserve_pages(static_cast<short>(missing));
    }
    raster_access::for_each_tile_part(y, count, kTileSide, [&](int, int, int n, int done) {
        copy_column_part(y + done, x, n, dst + done, TileLoad::Intent::Read);
    });
}

void IPictureDatabase::pb_put_column(short y, short x, short count, unsigned* src) {
    if (!valid || !slots || !src || count <= 0 || x < 0 || y < 0 || x >= tiles_across * kTileSide ||
        y + count > tiles_down * kTileSide)
        return;
    raster_access::for_each_tile_part(y, count, kTileSide, [&](int, int, int n, int done) {
        copy_column_part(y + done, x, n, src + done, TileLoad::Intent::Write);
    });
}

void IPictureDatabase::pb_get_column_extended(short y_in, short x, short count_in, unsigned* dst) {
    if (!dst || count_in <= 0) return;
    int y = y_in, count = count_in;
    if (y < 0) {
        int n = std::min(-y, count);
        fill_words(dst, n, background);
        dst += n, count -= n, y = 0;
        if (count <= 0) return;
    }
    if (!valid || !slots || x < 0 || x / kTileSide >= tiles_across || y / kTileSide >= tiles_down) {
        fill_words(dst, count, background);
        return;
    }
    raster_access::for_each_tile_part(y, count, kTileSide, [&](int r, int, int n, int done) {
        if (r >= tiles_down)
            fill_words(dst + done, n, background);
        else
            copy_column_part(y + done, x, n, dst + done, TileLoad::Intent::Read);
    });
}

namespace {

// Tile rows or columns [first, last] a rectangle edge pair touches inside a grid of n tiles.
void rect_tiles(int lo, int hi, int n, int& first, int& last) {
    first = std::max(lo / kTileSide, 0);
    last = std::min((hi - 1) / kTileSide, n - 1);
}

}  // namespace

void IPictureDatabase::pb_get_rect(Rect* rect, unsigned* dst) {
    if (!valid || !slots || !rect || !dst) return;
    const int top = rect->top, left = rect->left, bottom = rect->bottom, right = rect->right;
    if (left / kTileSide >= tiles_across || (right - 1) / kTileSide < 0 || top / kTileSide >= tiles_down || (bottom - 1) / kTileSide < 0)
        return;
    if (right <= left || bottom <= top) return;
    const int width = right - left;
    int r0, r1, c0, c1;
    rect_tiles(top, bottom, tiles_down, r0, r1);
    rect_tiles(left, right, tiles_across, c0, c1);
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            ITile* t = load(c, r, TileLoad::Reading(TileLoad::Pin::Yes));
            if (!t) return;
            int y0 = std::max(top, r * kTileSide), y1 = std::min(bottom, r * kTileSide + kTileSide);
            int x0 = std::max(left, c * kTileSide), x1 = std::min(right, c * kTileSide + kTileSide);
            for (int y = y0; y < y1; ++y)
                std::memcpy(dst + static_cast<long>(y - top) * width + (x0 - left),
                            t->data + (y - r * kTileSide) * kTileSide + (x0 - c * kTileSide), static_cast<size_t>(x1 - x0) * 4);
            raster_sync::unpin(t);
        }
    }
}

void IPictureDatabase::pb_put_rect(Rect* rect, unsigned* src) {
    if (!valid || !slots || !rect || !src) return;
    const int top = rect->top, left = rect->left, bottom = rect->bottom, right = rect->right;
    if (left / kTileSide >= tiles_across || (right - 1) / kTileSide < 0 || top / kTileSide >= tiles_down || (bottom - 1) / kTileSide < 0)
        return;
    if (right <= left || bottom <= top) return;
    const int width = right - left;
    int r0, r1, c0, c1;
    rect_tiles(top, bottom, tiles_down, r0, r1);
    rect_tiles(left, right, tiles_across, c0, c1);
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            ITile* t = load(c, r, TileLoad::Writing(TileLoad::Pin::Yes));
            if (!t) return;
            int y0 = std::max(top, r * kTileSide), y1 = std::min(bottom, r * kTileSide + kTileSide);
            int x0 = std::max(left, c * kTileSide), x1 = std::min(right, c * kTileSide + kTileSide);
            for (int y = y0; y < y1; ++y)
                std::memcpy(t->data + (y - r * kTileSide) * kTileSide + (x0 - c * kTileSide),
                            src + static_cast<long>(y - top) * width + (x0 - left), static_cast<size_t>(x1 - x0) * 4);
            raster_sync::unpin(t);
        }
    }
}

unsigned IPictureDatabase::GetPixel(short y, short x) {
    if (!valid || !slots || y < 0 || x < 0 || y >= tiles_down * kTileSide || x >= tiles_across * kTileSide) return 0;
    unsigned v = 0;
    copy_row_part(y, x, 1, &v, TileLoad::Intent::Read);
    return v;
}
