#pragma once
// Keeping the golden-ratio and layout grids on the same part of the picture when the whole
// document is flipped or its canvas resized, and their place in the undo record of such a change. A grid that is off
// is never moved.
class canvas;
struct picture_data_swap;

// Mirrors the grid about the picture's centre: across its width when `horizontal`, else across
// its height.
void FlipGoldenGrid(canvas* doc, bool horizontal);
void FlipLayoutGrid(canvas* doc, bool horizontal);

// After the canvas grew by the given margins (negative ones cut): the grid keeps its centre on
// the same picture pixel and its size in proportion to the old picture.
void PadGoldenGrid(canvas* doc, short top, short left, short bottom, short right);
void PadLayoutGrid(canvas* doc, short top, short left, short bottom, short right);

// Notes the placement of each grid that is on in the document's undo record; undo and redo then
// exchange it with the document's (exchange_grids_for_undo).
void save_grids_for_undo(canvas* doc, picture_data_swap* record);
void exchange_grids_for_undo(canvas* doc, picture_data_swap* record);
