// The bristle point set resource over any bytes: loaded or refused; a loaded set has as many
// points as it says, each inside the unit cell.
#include "engine/pen_set.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!load_speckle_points(data, long(size))) return 0;
    fuzzsupport::Check(npoints >= 0 && (npoints == 0 || pointbuf), "a loaded set has its points");
    for (short i = 0; i < npoints; ++i)
        fuzzsupport::Check(pointbuf[i].x >= 0.0 && pointbuf[i].x <= 1.0 && pointbuf[i].y >= 0.0 && pointbuf[i].y <= 1.0,
                           "every point lies in the unit cell");
    return 0;
}
