#pragma once
// Process-wide state of the display code: the per-thread scratch tiles and row buffers, the
// view samplers and the display settings. The per-thread arrays are made by the first document
// creation for the maximum OpenMP thread count and indexed by thread number.
#include <cstdint>

#include "binding/data_source.h"

class ITile;

struct BufferGuardRecord {
    uint32_t* data[5];
    ITile* tiles[5];
};

extern BufferGuardRecord* bufferGuards;
extern int32_t bufferGuardCount;
extern uint32_t** ppof_buf;
extern uint32_t** ppof_buf2;
extern uint32_t** ppof_buf3;
extern uint32_t** ppof_buf4;
extern int32_t max_buffers;
extern int32_t max_tiles;
extern ITile** wet_tiles;
extern ITile** marker_tiles;
extern ITile** combine_tiles;

using BilinearProc = uint32_t (*)(int fx, int fy, uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11);
extern BilinearProc bilinearproc;
extern BilinearProc bilinearalphaproc;
extern bool g_useSSE;

// Display settings: persisted data sources that the user interface binds to. A change of
// "high-quality-display" redraws the current document; a change of "cache-levels" recomputes
// sZoomFactorCached; "area-averaging" is read by the rasteriser directly.
extern Vimbo::Tessary::DataBinding::DataSource<bool> sHighQualityDisplay;
extern Vimbo::Tessary::DataBinding::DataSource<float> sCacheLevels;
extern Vimbo::Tessary::DataBinding::DataSource<bool> sAreaAveraging;
extern int16_t sZoomFactorCached;
// 2 to the power (5 - levels), truncated toward zero (4.0 gives 2, 1.0 gives 16).
int16_t zoom_factor_for_cache_levels(double levels);

// Creates the per-thread state once per process; false when an allocation or a tile grab
// failed (nothing half made is left behind).
bool ensure_display_state();
// Returns every scratch tile and buffer of the display code.
void deinitializeDisplayCode();

void SelectDisplayOptions(bool sse);

// Row buffers: per thread one block of 16 bytes per pixel split into four rows.
uint32_t* get_ppof_buf();
uint32_t* get_ppof_buf2();
uint32_t* get_ppof_buf3();
uint32_t* get_ppof_buf4();
int32_t get_ppof_pixel_cnt();
int reallocate_ppof_buffer(int32_t count);
