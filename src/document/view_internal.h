#pragma once
// Shared pieces of the view compositor's files: one pass of canvas::Image or ImageDepth, the four
// tiles a tile step samples, their loading and their preparation with temporary stroke layers
// and wet paint.
#include <cstdint>
#include <vector>

#include "core/geometry.h"
#include "core/rect.h"

class canvas;
class picture;
class layer;
class cruiser;
class CanvasTransforms;
class ITile;
class ITileControl;
class IPictureDatabase;

namespace view {

// The tile positions of a step: the tile itself and the neighbours interpolation reads.
enum TilePos : int { kSelf = 0, kRight = 1, kLower = 2, kLowerRight = 3 };

// One window band being drawn.
struct Pass {
    canvas* doc = nullptr;
    picture* pic = nullptr;
    uint32_t* pixels = nullptr;
    Rect window{0, 0, 0, 0};
    const CanvasTransforms* ct = nullptr;
    bool interpolate = false;
    int32_t zoom = 0x10000;
    Rect visible{0, 0, 0, 0};  // the window's part of the picture, in picture pixels

    Pass(canvas* d, picture* p, uint32_t* px, const Rect& w, const CanvasTransforms* t)
        : doc(d), pic(p), pixels(px), window(w), ct(t) {}
};

// The pixels of a tile and of the neighbours it needs (null where not used), with their slots
// (null once a pixel pointer is replaced by a scratch tile, whose reductions are not cached).
// The loaded tiles stay marked locked until `unlock`, so that loads made while the step is
// prepared (stroke layers, masks) cannot recycle them; marks set before are left alone.
struct TileSet {
    const uint32_t* px[4] = {nullptr, nullptr, nullptr, nullptr};
    ITileControl* slot[4] = {nullptr, nullptr, nullptr, nullptr};
    ITile* locked[4] = {nullptr, nullptr, nullptr, nullptr};
    bool set_here[4] = {false, false, false, false};
    int locks = 0;

    TileSet() = default;
    TileSet(const TileSet&) = delete;
    TileSet& operator=(const TileSet&) = delete;
    ~TileSet() { unlock(); }
    void lock(ITile* t);
    void unlock();
};

inline Rect intersect(const Rect& a, const Rect& b) {
    return Rect{a.top > b.top ? a.top : b.top, a.left > b.left ? a.left : b.left,
                a.bottom < b.bottom ? a.bottom : b.bottom, a.right < b.right ? a.right : b.right};
}
inline bool empty(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

// The 16.16 picture point of a window pixel as the compositor's own steps reach it: the window
// origin's picture point plus whole steps of the transform. Every run then samples a pixel at
// the same point whichever pixel the run starts at, so a band drawn in pieces equals one drawn
// whole. (The transform itself truncates each point's full product, which can move a start by
// a unit depending on its side of the anchor.)
CFixedPoint2 window_source_point(const CanvasTransforms& ct, int16_t h, int16_t v);

// Starts a pass whose picture, pixels, window and transforms are set: sizes the scan buffer to
// `scan_pixels`, fills the window with `background` unless it is kept, and finds the part of the
// picture the window sees.
enum class PassStart : uint8_t { Draw, NoScanBuffer, NothingSeen };
PassStart begin_pass(Pass& p, int32_t scan_pixels, uint32_t background, bool keep_background);

// ---- The direct path (100 %, no rotation, whole-pixel placement) ----

// A picture drawn by the direct path: window pixel (h, v) shows its pixel (h + dx, v + dy).
struct DirectPlane {
    picture* pic = nullptr;
    picture* item = nullptr;  // the layer combined; null for the base picture, which is copied
    int dx = 0, dy = 0;
    Rect window{0, 0, 0, 0};  // the window pixels it covers
    bool skip_clear = false;  // constant fully transparent tiles are not drawn
};

// Whether the pass maps every window pixel onto one whole picture pixel.
bool direct_view(const Pass& p);
// Whether the tiles of one tile row of every plane may be held at once.
bool direct_fits(const std::vector<DirectPlane>& planes);
// Draws the planes in order; `background` (or null to keep the window's pixels) fills what the
// base plane does not cover.
void draw_direct(const Pass& p, const std::vector<DirectPlane>& planes, const uint32_t* background);
// Passes drawn by the direct path so far (the tests check that it was taken).
extern int direct_pass_count;

// Neighbour edge at a zoom: the integer part of 65536 / zoom (0 above 100 %).
int neighbour_margin(int32_t zoom);

// Loads tile (col, row) of `db` and, with interpolation, the neighbours the part `local` of it
// needs, keeping the loaded ones locked while the next loads. False when a needed tile cannot be
// had. `skip_clear`: a constant fully transparent tile counts as missing.
bool loadTiles(IPictureDatabase* db, int row, int col, const Rect& local, bool interpolate, int32_t zoom,
               bool skip_clear, TileSet& out);

// Shows a temporary stroke layer (`buddy`) combined into the tiles: `item` null for the document.
void CombineBuddyData(picture* pic, layer* item, layer* buddy, TileSet& tiles, int row, int col, int edge,
                      const Rect& local, bool interpolate, int32_t zoom);
// Shows wet and then marker paint over the tiles.
void DisplayWetData(picture* pic, TileSet& tiles, int row, int col, int edge, const Rect& local, bool is_layer,
                    bool interpolate, int32_t zoom);
// Whether a picture has wet or marker paint to show.
bool has_wet_content(picture* pic);

// The drawing rectangle of a tile of a picture: the tile's part of `want` (picture pixels),
// clipped to the raster; false when empty. `local` comes back relative to the tile.
bool tile_part(const picture* pic, int row, int col, const Rect& want, Rect* picture_part, Rect* local);

}  // namespace view
