#include "raster/picture_database.h"

#include <cfloat>
#include <cmath>
#include <new>

#include "raster/tile_manager.h"
#include "tile_sync.h"

namespace {

// Largest grid whose positions still fit the signed 16-bit coordinates.
constexpr int kMaxTilesPerSide = (32767 + (kTileSide - 1)) / kTileSide;

// Takes the slot's tile away from the manager's reach: waits while another thread writes it
// back or hands it over, and returns it held (or null when the slot has none any more).
ITile* hold_slot_tile(ITileControl* s) {
    for (;;) {
        ITile* t = raster_sync::slot_tile(s);
        if (!t) return nullptr;
        if (raster_sync::claim(t)) {
            if (raster_sync::slot_tile(s) == t) return t;
            raster_sync::release_claim(t);
            continue;
        }
        if (t == raster_sync::inflight_tile) {
            // This thread is writing the tile back and the host's free-memory service is
            // disposing of its raster: the write-back is abandoned and the tile just freed.
            t->init_tile();
            raster_sync::set_slot_tile(s, nullptr);
            s->DisposeCache();
            return nullptr;
        }
        raster_sync::pause();
    }
}

void set_range_defaults(IPictureDatabase* db) {
    bool zero = std::fabs(db->range_min) < 1e-32 && std::fabs(db->range_max) < 1e-32;
    if (!zero) return;
    if (db->data_type == tile_data_integer) {
        db->range_min = -2147483647.0;
        db->range_max = 2147483647.0;
    } else if (db->data_type == tile_data_float) {
        db->range_min = -static_cast<double>(FLT_MAX);
        db->range_max = static_cast<double>(FLT_MAX);
    }
}

}  // namespace

IPictureDatabase::~IPictureDatabase() {
    if (slots) {
        release_slots(slots, tiles_across * tiles_down);
        delete[] slots;
        slots = nullptr;
    }
}

// Gives every tile of the array back to the manager (first in line for reuse) and releases
// every swap place.
void IPictureDatabase::release_slots(ITileControl* array, int count) {
    ITileManager* m = ITileManager::instance();
    for (int i = 0; i < count; ++i) {
        ITileControl* s = &array[i];
        if (ITile* t = hold_slot_tile(s)) {
            t->init_tile();
            if (raster_sync::in_tiles_pool) {
                m->MoveToListFront(t);
            } else {
#pragma omp critical(tilesPool)
                m->MoveToListFront(t);
            }
            raster_sync::set_slot_tile(s, nullptr);
            s->DisposeCache();
            raster_sync::release_claim(t);
        }
        m->free_tile_in_temp_file(s);
    }
}

void IPictureDatabase::set_all_constant() {
    int n = tiles_across * tiles_down;
    for (int i = 0; i < n; ++i) {
        slots[i].flags = kSlotConstant;
        slots[i].value = background;
    }
}

bool IPictureDatabase::new_database(short width, short height, unsigned bg, tile_data_type type,
                                    double rmin, double rmax) {
    valid = 0;
    alias_source = alias_partner = nullptr;
    if (slots) {
        release_slots(slots, tiles_across * tiles_down);
        delete[] slots;
        slots = nullptr;
    }
    tiles_across = tiles_down = 0;
    data_type = type;
    background = bg;
    range_min = rmin;
    range_max = rmax;
    set_range_defaults(this);
    if (width < 0 || height < 0) return false;
    int across = (width + (kTileSide - 1)) / kTileSide, down = (height + (kTileSide - 1)) / kTileSide;
    ITileControl* array = new (std::nothrow) ITileControl[static_cast<size_t>(across) * down + 1];
    if (!array) return false;
    slots = array;
    tiles_across = static_cast<int16_t>(across);
    tiles_down = static_cast<int16_t>(down);
    set_all_constant();
    valid = 1;
    return true;
}

bool IPictureDatabase::new_database(short width, short height, IPictureDatabase* shape) {
    if (!shape) {
        valid = 0;
        return false;
    }
    return new_database(width, height, shape->background, shape->data_type, shape->range_min, shape->range_max);
}

void IPictureDatabase::init_database() {
    if (slots) set_all_constant();
}

void IPictureDatabase::free_database() {
    if (!slots) return;
    release_slots(slots, tiles_across * tiles_down);
    set_all_constant();
}

void IPictureDatabase::dispose_database() {
    if (!valid) return;
    delete this;
}

bool IPictureDatabase::resize_database(short top, short left, short bottom, short right) {
    if (!valid || !slots) return false;
    int across = tiles_across + left + right, down = tiles_down + top + bottom;
    if (across <= 0 || down <= 0 || across > kMaxTilesPerSide || down > kMaxTilesPerSide) return false;
    ITileControl* array = new (std::nothrow) ITileControl[static_cast<size_t>(across) * down + 1];
    if (!array) return false;
    for (int i = 0; i < across * down; ++i) {
        array[i].flags = kSlotConstant;
        array[i].value = background;
    }
    for (int r = 0; r < tiles_down; ++r) {
        for (int c = 0; c < tiles_across; ++c) {
            int nr = r + top, nc = c + left;
            if (nr < 0 || nr >= down || nc < 0 || nc >= across) continue;
            ITileControl* from = slot(c, r);
            ITileControl* to = &array[nr * across + nc];
            ITile* t = hold_slot_tile(from);
            to->tile = t;
            to->flags = from->flags;
            to->value = from->value;
            to->swap_offset = from->swap_offset;
            to->alpha_bounds = from->alpha_bounds;
            to->full_bounds = from->full_bounds;
            if (t) {
                __atomic_store_n(&t->owner, to, __ATOMIC_RELEASE);
                t->top = static_cast<int16_t>(nr * kTileSide);
                t->left = static_cast<int16_t>(nc * kTileSide);
                t->bottom = static_cast<int16_t>(nr * kTileSide + kTileSide);
                t->right = static_cast<int16_t>(nc * kTileSide + kTileSide);
                raster_sync::release_claim(t);
            }
            from->Clear();
        }
    }
    release_slots(slots, tiles_across * tiles_down);
    delete[] slots;
    slots = array;
    tiles_across = static_cast<int16_t>(across);
    tiles_down = static_cast<int16_t>(down);
    return true;
}

void IPictureDatabase::database_new_picture() {
    if (!slots) return;
    int n = tiles_across * tiles_down;
    for (int i = 0; i < n; ++i)
        if (ITile* t = slots[i].tile) t->database = this;
}

void IPictureDatabase::ClearTiles() {
    if (!slots) return;
    int n = tiles_across * tiles_down;
    for (int i = 0; i < n; ++i) {
        ITileControl* s = &slots[i];
        if ((s->flags & kSlotConstant) && s->value == background) continue;
        if (ITile* t = hold_slot_tile(s)) raster_sync::release_claim(t);
        s->cleanse_undo_tile();
        s->flags = kSlotConstant;
        s->value = background;
    }
}

std::string IPictureDatabase::GetDataAsText(int width, int height, bool mode) {
    std::string out;
    for (int r = 0; r * kTileSide <= height && r < tiles_down; ++r) {
        for (int c = 0; c * kTileSide <= width && c < tiles_across; ++c) {
            ITile* t = load(c, r, TileLoad::Writing(TileLoad::Pin::Yes));
            out += "Tile: " + std::to_string(c) + "," + std::to_string(r) + "\n";
            if (!t) {
                out += "Null Tile!";
                continue;
            }
            int w = (c == width / kTileSide) ? width % kTileSide : kTileSide;
            int h = (r == height / kTileSide) ? height % kTileSide : kTileSide;
            out += t->GetDataAsText(w, h, mode);
            raster_sync::unpin(t);
        }
    }
    return out;
}

// ---- Bounds ----

namespace {

uint32_t pack_bounds(int top, int left, int bottom, int right) {
    return static_cast<uint32_t>(top) << 24 | static_cast<uint32_t>(left) << 16 |
           static_cast<uint32_t>(bottom) << 8 | static_cast<uint32_t>(right);
}

// Box of the values v with (v & mask) != (ref & mask), searched rows first within the given
// rows and columns; false when nothing differs.
bool search_box(const uint32_t* d, uint32_t ref, uint32_t mask, int t0, int l0, int b0, int r0, int& top,
                int& left, int& bottom, int& right) {
    auto row_differs = [&](int y) {
        const uint32_t* p = d + y * kTileSide;
        for (int x = l0; x <= r0; ++x)
            if ((p[x] ^ ref) & mask) return true;
        return false;
    };
    auto col_differs = [&](int x, int ya, int yb) {
        for (int y = ya; y <= yb; ++y)
            if ((d[y * kTileSide + x] ^ ref) & mask) return true;
        return false;
    };
    top = -1;
    for (int y = t0; y <= b0; ++y)
        if (row_differs(y)) {
            top = y;
            break;
        }
    if (top < 0) return false;
    for (bottom = b0; bottom > top && !row_differs(bottom); --bottom) {
    }
    for (left = l0; left < r0 && !col_differs(left, top, bottom); ++left) {
    }
    for (right = r0; right > left && !col_differs(right, top, bottom); --right) {
    }
    return true;
}

}  // namespace

void IPictureDatabase::FindTileDataBounds(ITile* tile, FindTileDataBoundsMode mode) {
    if (!tile || !tile->owner) return;
    uint32_t f = raster_sync::load(tile->flags);
    if (!(f & kTileDirty) && mode != kFindBothBounds) return;
    ITileControl* s = tile->owner;
    if (f & kTileConstant) {
        uint32_t v = tile->value;
        if (v == background) {
            s->alpha_bounds = s->full_bounds = kBoundsEmpty;
        } else if ((v & 0xFF000000u) == background) {
            s->alpha_bounds = kBoundsEmpty;
            s->full_bounds = kBoundsWholeTile;
        } else {
            s->alpha_bounds = s->full_bounds = kBoundsWholeTile;
        }
        return;
    }
    if (!tile->data) return;
    int t = 0, l = 0, b = kTileSide - 1, r = kTileSide - 1;
    uint32_t full = kBoundsWholeTile, alpha;
    if (mode != kFindAlphaBounds) {
        if (!search_box(tile->data, background, 0xFFFFFFFFu, 0, 0, kTileSide - 1, kTileSide - 1, t, l, b, r)) {
            s->alpha_bounds = s->full_bounds = kBoundsEmpty;
            return;
        }
        full = pack_bounds(t, l, b, r);
    }
    if (mode == kFindFullBounds) {
        alpha = full;
    } else {
        int at, al, ab, ar;
        if (search_box(tile->data, background, 0xFF000000u, t, l, b, r, at, al, ab, ar))
            alpha = pack_bounds(at, al, ab, ar);
        else
            alpha = kBoundsEmpty;
    }
    s->alpha_bounds = alpha;
    s->full_bounds = full;
}
