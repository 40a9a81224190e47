// The scan-line iterator and unaligned 240 x 240 windows.
#include "raster/scanline.h"

#include <algorithm>
#include <cstring>

#include "core/word_fill.h"
#include "raster/picture_database.h"
#include "raster/tile_manager.h"
#include "tile_access.h"
#include "tile_sync.h"

ScanLineIter::~ScanLineIter() {
    ReleaseTiles();
    free_heap();
}

void ScanLineIter::free_heap() {
    if (!on_heap_) return;
    delete[] starts_;
    delete[] ends_;
    delete[] held_;
    starts_ = inline_starts_;
    ends_ = inline_ends_;
    held_ = inline_held_;
    on_heap_ = false;
}

// The held tiles are pinned rather than only flagged locked: two iterators over different rows
// of one tile each hold it, and the first to let go must not free it for the other.
int ScanLineIter::ReleaseTiles() {
    int n = 0;
    for (unsigned i = 0; i <= capacity_ && held_[i]; ++i) {
        raster_sync::unpin(held_[i]);
        held_[i] = nullptr;
        ++n;
    }
    return n;
}

void ScanLineIter::Init(unsigned n) {
    ReleaseTiles();
    if (capacity_ < n) {
        free_heap();
        if (n > kInlineSegments) {
            starts_ = new unsigned*[n + 1]();
            ends_ = new unsigned*[n + 1]();
            held_ = new ITile*[n + 1]();
            on_heap_ = true;
        }
        capacity_ = n;
    }
    held_[0] = nullptr;
    count_ = 0;
    index_ = 0;
    pos_ = end_ = nullptr;
}

void ScanLineIter::start() {
    index_ = 0;
    if (count_ > 0) {
        pos_ = starts_[0];
        end_ = ends_[0];
    } else {
        pos_ = end_ = nullptr;
    }
}

unsigned* ScanLineIter::at(int k) {
    if (index_ >= count_ || !pos_) return nullptr;
    if (k < 0) return (pos_ - starts_[index_]) >= -static_cast<std::ptrdiff_t>(k) ? pos_ + k : nullptr;
    std::ptrdiff_t rest = end_ - pos_;
    if (k < rest) return pos_ + k;
    std::ptrdiff_t left = k - rest;
    for (int i = index_ + 1; i < count_; ++i) {
        std::ptrdiff_t len = ends_[i] - starts_[i];
        if (left < len) return starts_[i] + left;
        left -= len;
    }
    return nullptr;
}

unsigned* ScanLineIter::operator[](int k) {
    unsigned* p = at(k);
    return p ? p : &dummy_;
}

float* ScanLineIter::operator()(int k) {
    unsigned* p = at(k);
    return p ? reinterpret_cast<float*>(p) : &dummy_float_;
}

ScanLineIter& ScanLineIter::operator+=(int k) {
    if (index_ >= count_ || k <= 0) {
        if (k < 0 && index_ < count_ && (pos_ - starts_[index_]) >= -static_cast<std::ptrdiff_t>(k)) pos_ += k;
        return *this;
    }
    std::ptrdiff_t left = k;
    while (index_ < count_) {
        std::ptrdiff_t rest = end_ - pos_;
        if (left < rest) {
            pos_ += left;
            return *this;
        }
        left -= rest;
        ++index_;
        if (index_ < count_) {
            pos_ = starts_[index_];
            end_ = ends_[index_];
        }
    }
    pos_ = end_ = nullptr;
    return *this;
}

ScanLineIter::operator unsigned*() { return index_ < count_ && pos_ ? pos_ : &dummy_; }

void IPictureDatabase::pb_get_scanline(short y, short x_in, short count_in, unsigned* buf, ScanLineIter& it) {
    int count = count_in, x = x_in;
    it.Init(count > 0 ? static_cast<unsigned>(count / kTileSide + 2) : 2u);
    if (count <= 0 || !buf) {
        it.start();
        return;
    }
    int segs = 0;
    int m = 0;
    // Left of the grid.
    if (x < 0) {
        m = std::min(-x, count);
        longfilllong(buf, m, static_cast<int>(background));
        it.starts_[segs] = buf;
        it.ends_[segs] = buf + m;
        ++segs;
        count -= m;
        x = 0;
        if (count == 0) {
            it.count_ = segs;
            it.start();
            return;
        }
    }
    // Wholly outside the grid.
    if (!valid || !slots || y < 0 || y / kTileSide >= tiles_down || x / kTileSide >= tiles_across) {
        longfilllong(buf + m, count, static_cast<int>(background));
        it.starts_[0] = buf;
        it.ends_[0] = buf + m + count;
        it.count_ = 1;
        it.start();
        return;
    }
    // Right of the grid.
    int C = 0;
    if ((x + count - 1) / kTileSide >= tiles_across) {
        C = x + count - tiles_across * kTileSide;
        longfilllong(buf + m, C, static_cast<int>(background));
        count -= C;
    }
    const int r = y / kTileSide, row = (y % kTileSide) * kTileSide;
    int held = 0;
    bool stopped = false;
    raster_access::for_each_tile_part(x, count, kTileSide, [&](int c, int offset, int n, int) {
        if (stopped) return;
        ITileControl* s = slot(c, r);
        // A resident tile is handed out as it is, also a shared constant one: a read-only scan
        // dirties nothing. A writer loads its tiles with the write intent first (as saving them
        // for undo does), which gives a constant slot a tile of its own. A constant slot with
        // nothing resident gets its own tile here, since the caller may write through it.
        ITile* t = pinned_resident(s);
        if (t)
            raster_sync::stamp(t);
        else if ((raster_sync::load(s->flags) & kSlotConstant) && !raster_sync::slot_tile(s))
            t = load(c, r, TileLoad::Writing(TileLoad::Pin::Yes));
        else
            t = load(c, r, TileLoad::Reading(TileLoad::Pin::Yes));  // also a shared constant tile other slots own
        if (!t) {
            stopped = true;  // nothing past a tile that could not be had is handed out
            return;
        }
        it.held_[held++] = t;
        it.starts_[segs] = t->data + row + offset;
        it.ends_[segs] = t->data + row + offset + n;
        ++segs;
    });
    it.held_[held] = nullptr;
    if (C > 0) {
        it.starts_[segs] = buf + m;
        it.ends_[segs] = buf + m + C;
        ++segs;
    }
    it.count_ = segs;
    it.start();
}

ITile* IPictureDatabase::load_unaligned_tile(Rect* rect, bool force_copy) {
    if (!valid || !slots || !rect) return nullptr;
    const int left = rect->left, top = rect->top;
    // Rounded down also for negative corners.
    const int w = left >= 0 ? left / kTileSide : -((-left + (kTileSide - 1)) / kTileSide);
    const int n = top >= 0 ? top / kTileSide : -((-top + (kTileSide - 1)) / kTileSide);
    const int dx = left - w * kTileSide, dy = top - n * kTileSide;
    if (dx == 0 && dy == 0 && !force_copy) {
        if (w < 0 || n < 0 || w >= tiles_across || n >= tiles_down) return nullptr;
        return load_tile_read_only(static_cast<short>(w), static_cast<short>(n));
    }
    ITileManager* m = ITileManager::instance();
    // Taken locked, so no other request can reuse it while it is filled.
    ITile* out = m->grab_tile();
    if (!out) return nullptr;
    raster_sync::store(out->flags, kTileScratch | kTileLocked);
    m->UpdateConstiness(out);
    uint32_t corner = background;
    bool first = true, all_equal = true;
    // Quadrants: (source tile offset, destination origin, size).
    struct Quad {
        int c, r, sx, sy, dx, dy, w, h;
    } quads[4] = {
        {w, n, dx, dy, 0, 0, kTileSide - dx, kTileSide - dy},
        {w + 1, n, 0, dy, kTileSide - dx, 0, dx, kTileSide - dy},
        {w, n + 1, dx, 0, 0, kTileSide - dy, kTileSide - dx, dy},
        {w + 1, n + 1, 0, 0, kTileSide - dx, kTileSide - dy, dx, dy},
    };
    for (const Quad& q : quads) {
        if (q.w <= 0 || q.h <= 0) continue;
        const bool outside = q.c < 0 || q.r < 0 || q.c >= tiles_across || q.r >= tiles_down;
        ITileControl* s = outside ? nullptr : slot(q.c, q.r);
        ITile* src = nullptr;
        uint32_t fill = background;
        bool constant = outside;
        if (!outside && (raster_sync::load(s->flags) & kSlotConstant)) {
            constant = true;
            fill = s->value;
        }
        if (!constant) {
            src = acquire_tile(q.c, q.r, TileLoad::Intent::Read);
            if (!src) {
                raster_sync::fetch_and(out->flags, ~kTileLocked);
                return nullptr;
            }
        }
        if (first) {
            corner = constant ? fill : src->data[q.sy * kTileSide + q.sx];
            first = false;
        }
        for (int yy = 0; yy < q.h; ++yy) {
            uint32_t* d = out->data + (q.dy + yy) * kTileSide + q.dx;
            if (constant) {
                longfilllong(d, q.w, static_cast<int>(fill));
                if (fill != corner) all_equal = false;
            } else {
                const uint32_t* p = src->data + (q.sy + yy) * kTileSide + q.sx;
                std::memcpy(d, p, static_cast<size_t>(q.w) * 4);
                for (int i = 0; all_equal && i < q.w; ++i)
                    if (p[i] != corner) all_equal = false;
            }
        }
        if (src) raster_sync::unpin(src);
    }
    out->value = corner;
    if (all_equal) raster_sync::fetch_or(out->flags, kTileConstant);
    m->UpdateConstiness(out);
    raster_sync::fetch_and(out->flags, ~kTileLocked);
    return out;
}
