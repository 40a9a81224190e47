#pragma once
// One pixel through a combine procedure.

#include "raster/combine.h"

inline unsigned Combine1(CombineProc proc, unsigned d, unsigned s) {
    proc(&d, &s, 1);
    return d;
}
