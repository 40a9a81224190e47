#pragma once
// Smoothing selection paths: each outline is resampled densely near its corners and ends, every
// resampled point is replaced by a raised-cosine weighted mean of its neighbours within a fixed
// radius, and nearly coincident or collinear results are dropped. Holes go with their path.
#include <cstdint>

struct frisket;
class canvas;

// The smoothing radius (16.16 pixels, 10 pixels).
extern int32_t relax_radius;

// Smooths the document's selected paths (entering groups), rebuilds the mask and records the
// paths; nothing without selected paths.
void relax_set(canvas* doc);
// Smooths one path and its holes; a path without points is left alone. Answers 0.
int relax_frisket(frisket* f);
