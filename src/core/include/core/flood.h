#pragma once
// Seed fill that knows nothing about pixels: the caller answers which positions belong to
// the region (marking them as it answers) and receives the horizontal runs found.
//
// The engine keeps a list of "shadows" (row intervals still to scan) instead of recursing,
// so its stack use does not grow with the region. Its state is process-wide: one fill at a
// time, and the callbacks must not start another fill.

// Returns nonzero when (x, y) belongs to the region and has not been reported before. Must
// answer zero outside the picture: the engine has no bounds of its own.
using FloodInteriorProc = int (*)(int x, int y);
// Receives one run, columns left to right inclusive, of row y; each run exactly once.
using FloodSpanProc = void (*)(int left, int right, int y);

// Runs the fill from the seed (x, y). 0 when it ran to completion, -1 when it was aborted
// or a shadow record could not be allocated (runs already reported stay reported).
int flood_fill(int x, int y, FloodInteriorProc isInterior, FloodSpanProc spanRoutine);

// The fill itself; flood_fill is its only caller.
void doflood(int x, int y, FloodInteriorProc isInterior, FloodSpanProc spanRoutine);

// Stops the running fill before it scans its next shadow (callable from the callbacks).
void abort_flood();

// Set by abort_flood and by allocation failure; cleared when a fill starts.
extern int flood_aborted;
