#pragma once
// The span procedures that lay a dab into a watercolour layer's own rasters: the classic wet
// methods (22 to 24) and the lattice methods (25 to 30). The engine's wet store hands them the
// layer's suspended dye (or, for 23, 28 and 29, its paper dye) as the destination words and the
// matching water or dried-pigment row as the auxiliary words; the layer's simulation then moves
// what they laid. They reach the engine through its media slots, filled at start-up.
#include "engine/vector_procs.h"

void grain_wet_subtractive(VectorBrushMessage* m, BrushStateRec* st);
void wet_remove_density(VectorBrushMessage* m, BrushStateRec* st);
void wet_subtractive(VectorBrushMessage* m, BrushStateRec* st);
void wet_LBM_buildup(VectorBrushMessage* m, BrushStateRec* st);
void wet_LBM_cover(VectorBrushMessage* m, BrushStateRec* st);
void wet_LBM_replace(VectorBrushMessage* m, BrushStateRec* st);
void wet_LBM_add_dried_buildup(VectorBrushMessage* m, BrushStateRec* st);
void wet_LBM_add_dried_cover(VectorBrushMessage* m, BrushStateRec* st);
void wet_LBM_oil(VectorBrushMessage* m, BrushStateRec* st);

// Fills the engine's watercolour slots with the procedures above.
void InstallWetSpanProcs();
