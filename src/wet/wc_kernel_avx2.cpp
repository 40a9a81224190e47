// The AVX2 twin of the row pass, chosen only on processors that have it. Everything defined in
// headers with shared linkage is included before the target switch, so no out-of-line copy of a
// shared inline function is ever built for AVX2; only this file's own code is.
#include <immintrin.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "wc_rows.h"
#include "wet/lattice_data.h"

#if defined(__clang__)
// clang takes no target pragma: the functions from here on carry the target instead.
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
#endif

// Table lookups of eight cells as one gather.
#define WC_KERNEL_GATHER 1

#include "wc_kernel.h"

float wc_rows_avx2(const WCStepParams& p, WCTileView* views, int count) { return wc_rows(p, views, count); }

#if defined(__clang__)
#pragma clang attribute pop
#endif
