#include "wc_kernel.h"

float wc_rows_scalar(const WCStepParams& p, WCTileView* views, int count) { return wc_rows(p, views, count); }
