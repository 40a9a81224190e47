// The view compositor's direct path. At 100 % without rotation every window pixel shows one
// picture pixel, so the tile-by-tile walk (sampling runs into the scan buffer, then combining)
// does nothing a row copy would not: here the rows of the tiles are copied and combined straight
// into the window, a few window rows at a time so that they stay in the nearest cache while every
// plane passes over them. The pixels are those of the tile walk, bit for bit: the base picture is
// copied, each layer goes through the same combine procedure with the same coordinates, one call
// per tile part of a row, in the same order of planes.
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "document/canvas_transforms.h"
#include "document/combine_setup.h"
#include "document/items.h"
#include "document/view_tile.h"
#include "raster/rip.h"
#include "raster/tile.h"
#include "view_internal.h"

namespace view {

namespace {

// Window rows finished by every plane before the next rows start.
constexpr int kDirectRows = 8;
// Tiles held (locked) at once: a row of tiles of every plane. Beyond it the tile walk, which
// holds four at a time, draws the pass, so a small tile budget is not overrun.
constexpr int kMaxHeldTiles = 64;

// The background where the base does not reach, over `count` window rows (the whole rows when
// the base does not cover them).
void fill_background(uint32_t* rows, int W, int count, const DirectPlane* base, int window_left, uint32_t background) {
    for (int r = 0; r < count; ++r) {
        uint32_t* out = rows + static_cast<ptrdiff_t>(r) * W;
        if (!base) {
            std::fill(out, out + W, background);
            continue;
        }
        std::fill(out, out + (base->window.left - window_left), background);
        std::fill(out + (base->window.right - window_left), out + W, background);
    }
}

int floor_div(int v, int d) { return v >= 0 ? v / d : -((-v + d - 1) / d); }

int first_col(const DirectPlane& plane) { return floor_div(plane.window.left + plane.dx, kTileSide); }
int column_count(const DirectPlane& plane) {
    return floor_div(plane.window.right - 1 + plane.dx, kTileSide) - first_col(plane) + 1;
}

// The tiles of a plane's current tile row, locked while it is drawn.
struct PlaneTiles {
    int tile_row = -1;
    int col0 = 0, cols = 0;
    std::unique_ptr<TileSet[]> sets;
    std::unique_ptr<const uint32_t*[]> px;  // null where the tile is missing or skipped

    void load(const DirectPlane& plane, int row) {
        tile_row = row;
        col0 = first_col(plane);
        cols = column_count(plane);
        sets = std::make_unique<TileSet[]>(static_cast<size_t>(cols));
        px = std::make_unique<const uint32_t*[]>(static_cast<size_t>(cols));
        const Rect whole{0, 0, static_cast<int16_t>(kTileSide), static_cast<int16_t>(kTileSide)};
        for (int i = 0; i < cols; ++i)
            px[i] = loadTiles(plane.pic->pd.get(), row, col0 + i, whole, false, 0x10000, plane.skip_clear, sets[i])
                        ? sets[i].px[kSelf]
                        : nullptr;
    }
};

// Rows v0 .. v1 - 1 of a plane: each tile part copied (the base) or combined (a layer) into the
// window rows from `rows` on; a missing base tile leaves the background. Tile by tile, so that
// the rows read from a tile follow each other in memory.
void draw_plane_rows(const DirectPlane& plane, const PlaneTiles& tiles, int v0, int v1, uint32_t* rows, int W,
                     int window_left, const uint32_t* background) {
    for (int i = 0; i < tiles.cols; ++i) {
        const int c = tiles.col0 + i;
        const int h0 = std::max<int>(plane.window.left, c * kTileSide - plane.dx);
        const int h1 = std::min<int>(plane.window.right, (c + 1) * kTileSide - plane.dx);
        if (h0 >= h1) continue;
        const int n = h1 - h0;
        const uint32_t* tile = tiles.px[i];
        for (int v = v0; v < v1; ++v) {
            uint32_t* dst = rows + static_cast<ptrdiff_t>(v - v0) * W + (h0 - window_left);
            if (!tile) {
                if (!plane.item && background) std::fill(dst, dst + n, *background);
                continue;
            }
            const int ty = v + plane.dy - tiles.tile_row * kTileSide;
            const uint32_t* src = tile + static_cast<ptrdiff_t>(ty) * kTileSide + (h0 + plane.dx - c * kTileSide);
            if (!plane.item)
                std::memcpy(dst, src, static_cast<size_t>(n) * 4);
            else  // the combine procedures only read their source
                CombineViewSpan(dst, const_cast<uint32_t*>(src), n, h0, v);
        }
    }
}

// The first row at or after `v` where the plane's tile row changes or its window starts or ends.
int plane_band_end(const DirectPlane& plane, int v) {
    if (v < plane.window.top) return plane.window.top;
    if (v >= plane.window.bottom) return INT32_MAX;
    const int ly = v + plane.dy;
    return std::min<int>(plane.window.bottom, (floor_div(ly, kTileSide) + 1) * kTileSide - plane.dy);
}

}  // namespace

bool direct_fits(const std::vector<DirectPlane>& planes) {
    int tiles = 0;
    for (const DirectPlane& plane : planes) tiles += column_count(plane);
    return tiles <= kMaxHeldTiles;
}

bool direct_view(const Pass& p) {
    if (p.zoom != 0x10000) return false;
    int a, b, c, d;
    p.ct->to_picture.Fetch(&a, &b, &c, &d, nullptr, nullptr, nullptr, nullptr);
    if (a != 0x10000 || d != 0x10000 || b != 0 || c != 0) return false;
    const CFixedPoint2 origin = window_source_point(*p.ct, 0, 0);
    return ((origin.x | origin.y) & 0xFFFF) == 0;
}

int direct_pass_count = 0;

void draw_direct(const Pass& p, const std::vector<DirectPlane>& planes, const uint32_t* background) {
    ++direct_pass_count;
    const int W = p.window.right - p.window.left;
    std::vector<PlaneTiles> tiles(planes.size());
    const DirectPlane* base = planes.empty() || planes[0].item ? nullptr : &planes[0];
    IRIP* rip = RIP_instance();
    // Each group of rows starts from the combine procedure the pass found, as the tile walk's
    // first layer does (a setup that finds no procedure keeps the one before).
    const CombineProc before = IRIP::float_combine_proc ? rip->GetFloatCombineProc() : nullptr;
    for (int v = p.window.top; v < p.window.bottom;) {
        // A group of rows over which no plane changes tile row, starts or ends.
        int end = std::min<int>(p.window.bottom, v + kDirectRows);
        for (size_t i = 0; i < planes.size(); ++i) {
            const DirectPlane& plane = planes[i];
            end = std::min(end, plane_band_end(plane, v));
            if (v < plane.window.top || v >= plane.window.bottom) continue;
            const int row = floor_div(v + plane.dy, kTileSide);
            if (tiles[i].tile_row != row) tiles[i].load(plane, row);
        }
        uint32_t* rows = p.pixels + static_cast<ptrdiff_t>(v - p.window.top) * W;
        if (background) {
            const bool in_base = base && v >= base->window.top && v < base->window.bottom;
            fill_background(rows, W, end - v, in_base ? base : nullptr, p.window.left, *background);
        }
        if (IRIP::float_combine_proc) rip->SetFloatCombineProc(before);
        for (size_t i = 0; i < planes.size(); ++i) {
            const DirectPlane& plane = planes[i];
            if (v < plane.window.top || v >= plane.window.bottom) continue;
            if (plane.item) float_combine_setup(plane.item, false, false);
            draw_plane_rows(plane, tiles[i], v, end, rows, W, p.window.left, background);
        }
        v = end;
    }
}

}  // namespace view
