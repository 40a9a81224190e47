#pragma once
// Feathering: a separable box average (one or two stages of a row pass then a column pass) of a
// mask's 8-bit values, with edge values replicated beyond the picture.
#include <cstdint>

#include "core/rect.h"

class canvas;
class picture;

// The largest whole radius in pixels: a window of 257 values of 255 still sums within 16 bits.
inline constexpr int kMaxFeatherPixels = 181;

// Feathers the top bytes of the picture's pixel database (or its scratch database) around `r`
// by a 16.16 radius; `r` comes back as the area that may have changed, clipped to the picture.
void feather_frisket_rendering(Rect* r, int32_t radius, picture* p, bool scratch, bool recompute_bounds);
// Feathers the channel of the document's current mask-list entry (channels and layer masks).
void feather_user_mask(canvas* doc, Rect* r, int32_t radius);
