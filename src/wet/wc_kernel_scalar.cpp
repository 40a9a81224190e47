// Four cells a block: one SSE register per vector on any x86-64 processor.
#define WET_LANES 4

#include "wc_kernel.h"

float wc_rows_scalar(const WCStepParams& p, WCTileView* views, int count) { return wc_rows(p, views, count); }
