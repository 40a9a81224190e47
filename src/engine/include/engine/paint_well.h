#pragma once
// The single-colour paint well of classic brushes: each dab mixes fresh paint from the
// current colour with the paint left on the brush (resaturation), and after the dab the brush
// picks up some of the colour under it (bleed). The well lives in the host's last_dab_color.
#include <cstdint>

#include "core/qd_point.h"
#include "engine/brush_records.h"

// The canvas colour read under the current dab before it is laid.
extern uint32_t pickup_color;

// The well colour at the start of a stroke; 1 in clone mode without a clone source.
uint32_t well_init(BrushSavePnt* point, uint32_t color, bool clone_mode, bool map_clone);
// Before a dab: reads the pickup colour and mixes the dab colour from the well.
void well_preproc(Point pixel, int radius, uint32_t well, float resat, BrushTrackingState* state);
// After a dab: bleeds the dab colour towards the pickup colour and returns it.
uint32_t well_postproc(BrushTrackingState* state);
// Sets the dab colour from the clone source at a 16.16 position.
void clone_sample_color(int* position);
