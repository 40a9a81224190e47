#pragma once
// Tile-to-view transfer: a rectangle of one tile sampled every `step` pixels into a 32-bit view
// buffer, with the colour mapped through the transfer tables (rip.h), the top byte shown as a
// red overlay (plain, half strength or inverted), averaged with tracing sources, or shown grey.
//
// t1 is the picture tile; t2..t5 are the tracing sources of the tracing members and are not
// read by the others (they may be null there). Only the tiles' data blocks are read.
// `r` is inside the tile (0..240); the view position starts at view + r.left / step +
// (r.top / step) * view_pitch words, and each row advances the source by `source_row_step`
// words and the view by `view_pitch` words. A frame that would read outside the tile's data
// block, a step below 1, or a missing tile, view or rectangle writes nothing.
#include "core/rect.h"

class ITile;

using ViewTransferProc = void (*)(ITile* t1, ITile* t2, ITile* t3, ITile* t4, ITile* t5, unsigned* view,
                                  short source_row_step, short view_pitch, short step, Rect* r);

#define TESSARY_VIEW_TRANSFER(name)                                                                        \
    void name(ITile* t1, ITile* t2, ITile* t3, ITile* t4, ITile* t5, unsigned* view, short source_row_step, \
              short view_pitch, short step, Rect* r)

// Colour through the transfer tables (top byte 0), with or without an overlay.
TESSARY_VIEW_TRANSFER(tile_to_view_transfer);
TESSARY_VIEW_TRANSFER(tile_to_view_transfer_frisket);
TESSARY_VIEW_TRANSFER(tile_to_view_transfer_tfrisket);
TESSARY_VIEW_TRANSFER(tile_to_view_transfer_frisket_inverted);
TESSARY_VIEW_TRANSFER(tile_to_view_transfer_tfrisket_inverted);
// Transferred colour blended back to the picture pixel as its top byte grows.
TESSARY_VIEW_TRANSFER(tile_to_view_btransfer_frisket_inverted);
// The picture pixel itself under an overlay.
TESSARY_VIEW_TRANSFER(tile_to_view_frisket);
TESSARY_VIEW_TRANSFER(tile_to_view_tfrisket);
TESSARY_VIEW_TRANSFER(tile_to_view_frisket_inverted);
TESSARY_VIEW_TRANSFER(tile_to_view_tfrisket_inverted);
// Picture averaged with one tracing source.
TESSARY_VIEW_TRANSFER(tile_to_view_tracing);
TESSARY_VIEW_TRANSFER(tile_to_view_tracing_frisket);
TESSARY_VIEW_TRANSFER(tile_to_view_tracing_tfrisket);
TESSARY_VIEW_TRANSFER(tile_to_view_tracing_frisket_inverted);
TESSARY_VIEW_TRANSFER(tile_to_view_tracing_tfrisket_inverted);
// Half the picture plus the other sources added whole (they come weighted already).
TESSARY_VIEW_TRANSFER(tile_to_view_tracing3);
TESSARY_VIEW_TRANSFER(tile_to_view_tracing4);
TESSARY_VIEW_TRANSFER(tile_to_view_tracing5);
// The top byte as grey, directly or through the alpha table.
TESSARY_VIEW_TRANSFER(tile_to_view_mask);
TESSARY_VIEW_TRANSFER(tile_to_view_mask_transfer);

#undef TESSARY_VIEW_TRANSFER
