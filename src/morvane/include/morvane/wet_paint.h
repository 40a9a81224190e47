#pragma once
// Wet paint of the framework: a row of wet words applied onto a row of picture pixels. A wet word
// holds the paint colour in its low 24 bits (red highest) and coverage flags in its top byte; 0
// is no paint. The paint darkens what lies under it subtractively, through the framework's
// absorption and density tables. The amount (0 and up; 1 is the usual strength) deepens the
// fringe where a wash ends, the way pigment gathers at the edge of drying water; at 0 the paint
// is laid flat, as marker paint is.
//
// The picture row is updated in place; the wet row is only read, and clearing it is the caller's.
#include <cstdint>

namespace Morvane {

// A canvas row: the pixels' top byte (the selection) is left as it is.
void applyWetPaint(uint32_t* picture_row, const uint32_t* wet_row, int count, float amount);
// A layer row: the top byte is the transparency (0 opaque, 255 clear) and the colour is shown
// over white as T + c (255 - T) / 255; paint on clear pixels makes them as opaque as it needs.
void applyWetPaintLayer(uint32_t* picture_row, const uint32_t* wet_row, int count, float amount);

}  // namespace Morvane
