// Built with AVX2 code generation (see the top CMakeLists); chosen only on processors that have it.
#include "wc_kernel.h"

float wc_rows_avx2(const WCStepParams& p, WCTileView* views, int count) { return wc_rows(p, views, count); }
