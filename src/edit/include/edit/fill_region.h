#pragma once
// Painting a fill into pixels, channels and masks. The bitset routines paint what the seed fill
// search marked (document/seed_fill.h) inside `totrect` and open their own undo entry; the
// rectangle routines paint a rectangle of a given picture under the caller's undo code (0: no
// entry), or into a preview.
//
// The source of every fill row is `FillWith::gValue`: 0 the colour `fill_pix`, 1 the clone
// source, 2 the current gradient, 3 the current weave.
#include <cstdint>

#include "core/rect.h"

class picture;

// The fill colour; its top byte is cleared before painting (a flat fill is opaque).
extern uint32_t fill_pix;

inline constexpr short kUndoBucketFill = 117;

// What the fill routines need of other modules. Every door has a default doing the least.
struct FillHost {
    // The preference that keeps a layer's transparency when it is painted (default off).
    bool (*preserve_transparency)() = nullptr;
    // The clone source's pixels of a run starting at a document position (default: the clone
    // source picture tiled from its origin; nothing without one).
    void (*clone_get)(short row, short column, short count, uint32_t* words) = nullptr;
    // The current gradient: made ready once before painting, then one run at a time (default:
    // none, the fill colour is used).
    void (*test_update_ramp)() = nullptr;
    void (*ramp_scan)(uint32_t* words, short column, short row, short count) = nullptr;
    // The current weave (default: none; a fill from the weave then fails).
    bool (*weave_start)(const Rect& r) = nullptr;
    void (*weave_get)(short row, short column, short count, uint32_t* words) = nullptr;
    void (*weave_end)() = nullptr;
    // The Fill dialog's preview pixmap (default: none, previews write nothing).
    uint32_t* (*preview_write_start)() = nullptr;
    uint32_t* (*preview_write_next_scan)(uint32_t* scan, short count) = nullptr;
    void (*preview_write_end)(uint32_t* scan, short rows) = nullptr;
};
void SetFillHost(const FillHost& host);
const FillHost& GetFillHost();

// ---- The bitset routines (false: no memory, or the weave did not start) ----
bool fillbitset();
bool feather_fillbitset();
bool cel_fillbitset();
// Widens the marked region by one pixel left, right, up and down inside `rt_limit`, and
// `totrect` by two where there is room.
void grow_bitset_area();
// Everything of `totrect` outside `r` (picture coordinates).
bool filloutsideselection(Rect r);

// ---- The rectangle routines ----
bool fillselection(picture* p, Rect r, double opacity, bool preview, short code);
bool fillfrisket(picture* p, Rect r, bool invert, double opacity, bool preview, short code);
// The document's current channel or layer mask, else the top bytes of `p`, from the luminance
// of the fill; `keep_inside_selection` puts back the values the selection excludes.
bool fillmask(picture* p, Rect r, double opacity, bool preview, short code, bool keep_inside_selection);

// ---- Pixel rules, exposed for their tests ----
// (30 red + 59 green + 11 blue + 50) / 100.
uint32_t fill_luminance(uint32_t word);
// A layer pixel after a fill of source `s` at opacity byte `k` (1 to 254).
uint32_t composite_layer_pixel(uint32_t old_pixel, uint32_t s, uint32_t k);
