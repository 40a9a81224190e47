#include "document/display_state.h"

#include <omp.h>

#include <cmath>
#include <cstdlib>
#include <new>

#include "binding/reflect.h"
#include "document/document_host.h"
#include "document/items.h"
#include "document/view_sampling.h"
#include "raster/rip.h"

BufferGuardRecord* bufferGuards = nullptr;
int32_t bufferGuardCount = 1;
uint32_t** ppof_buf = nullptr;
uint32_t** ppof_buf2 = nullptr;
uint32_t** ppof_buf3 = nullptr;
uint32_t** ppof_buf4 = nullptr;
int32_t max_buffers = 0;
int32_t max_tiles = 0;
ITile** wet_tiles = nullptr;
ITile** marker_tiles = nullptr;
ITile** combine_tiles = nullptr;

BilinearProc bilinearproc = bilinear_sse;
BilinearProc bilinearalphaproc = bilinear_alpha_sse;
bool g_useSSE = true;

int16_t sZoomFactorCached = 2;

// In this order at static initialisation: each source is registered (and reads its stored
// value when the registry is already initialised), then its listener runs once at once.
Vimbo::Tessary::DataBinding::DataSource<bool> sHighQualityDisplay("high-quality-display", true, true);
TESSARY_FOLLOW_DATA_SOURCE(185, sHighQualityDisplay) {
    canvas* doc = canvas::main_buffer;
    if (doc) GetDocumentHost().redraw_document(doc);
}

Vimbo::Tessary::DataBinding::DataSource<float> sCacheLevels("cache-levels", 4.0f, true);
TESSARY_FOLLOW_DATA_SOURCE(661, sCacheLevels) {
    sZoomFactorCached = zoom_factor_for_cache_levels(sCacheLevels.getValue());
}

Vimbo::Tessary::DataBinding::DataSource<bool> sAreaAveraging("area-averaging", true, true);

namespace {
int32_t ppof_pixel_cnt = 0;
uint32_t** ppof_blocks = nullptr;  // the blocks themselves, one per thread

int thread_index(int limit) {
    int k = omp_get_thread_num();
    return (k >= 0 && k < limit) ? k : 0;
}
}  // namespace

int16_t zoom_factor_for_cache_levels(double levels) {
    double v = std::trunc(std::pow(2.0, 5.0 - levels));
    if (!(v >= -32768.0 && v <= 32767.0)) return v > 0 ? 32767 : 1;
    return static_cast<int16_t>(v);
}

void SelectDisplayOptions(bool sse) {
    bilinearproc = sse ? bilinear_sse : bilinear;
    bilinearalphaproc = sse ? bilinear_alpha_sse : bilinear_alpha;
    g_useSSE = sse;
}

bool ensure_display_state() {
    // The thread count is fixed by the first call: later threads fall back to slot 0's size
    // limits through thread_index, never beyond the arrays.
    int T = max_buffers > 0 ? max_buffers : omp_get_max_threads();
    if (T < 1) T = 1;
    if (!bufferGuards) {
        auto* recs = new (std::nothrow) BufferGuardRecord[T]();
        if (!recs) return false;
        ITileManager* m = RIP_instance()->GetTileManager();
        for (int i = 0; i < T; ++i) {
            for (int k = 0; k < 5; ++k) {
                ITile* t = m->grab_tile();
                if (!t) {
                    for (int j = 0; j <= i; ++j)
                        for (int q = 0; q < 5; ++q)
                            if (recs[j].tiles[q]) m->ungrab_tile(recs[j].tiles[q]);
                    delete[] recs;
                    return false;
                }
                recs[i].tiles[k] = t;
                recs[i].data[k] = t->data;
            }
        }
        bufferGuards = recs;
        bufferGuardCount = T;
    }
    max_buffers = T;
    for (uint32_t*** arr : {&ppof_buf, &ppof_buf2, &ppof_buf3, &ppof_buf4, &ppof_blocks})
        if (!*arr) *arr = new (std::nothrow) uint32_t*[T]();
    max_tiles = 4 * T;
    for (ITile*** arr : {&wet_tiles, &marker_tiles, &combine_tiles})
        if (!*arr) *arr = new (std::nothrow) ITile*[4 * T]();
    return ppof_buf && ppof_buf2 && ppof_buf3 && ppof_buf4 && ppof_blocks && wet_tiles && marker_tiles &&
           combine_tiles;
}

void deinitializeDisplayCode() {
    ITileManager* m = RIP_instance()->GetTileManager();
    if (bufferGuards) {
        for (int i = 0; i < bufferGuardCount; ++i)
            for (int k = 0; k < 5; ++k)
                if (bufferGuards[i].tiles[k]) m->ungrab_tile(bufferGuards[i].tiles[k]);
        delete[] bufferGuards;
        bufferGuards = nullptr;
    }
    if (ppof_blocks)
        for (int i = 0; i < max_buffers; ++i) std::free(ppof_blocks[i]);
    for (uint32_t*** arr : {&ppof_buf, &ppof_buf2, &ppof_buf3, &ppof_buf4, &ppof_blocks}) {
        delete[] *arr;
        *arr = nullptr;
    }
    ppof_pixel_cnt = 0;
    for (ITile*** arr : {&wet_tiles, &marker_tiles, &combine_tiles}) {
        if (*arr)
            for (int i = 0; i < max_tiles; ++i)
                if ((*arr)[i]) m->ungrab_tile((*arr)[i]);
        delete[] *arr;
        *arr = nullptr;
    }
    max_buffers = max_tiles = 0;
}

uint32_t* get_ppof_buf() { return ppof_buf ? ppof_buf[thread_index(max_buffers)] : nullptr; }
uint32_t* get_ppof_buf2() { return ppof_buf2 ? ppof_buf2[thread_index(max_buffers)] : nullptr; }
uint32_t* get_ppof_buf3() { return ppof_buf3 ? ppof_buf3[thread_index(max_buffers)] : nullptr; }
uint32_t* get_ppof_buf4() { return ppof_buf4 ? ppof_buf4[thread_index(max_buffers)] : nullptr; }
int32_t get_ppof_pixel_cnt() { return ppof_pixel_cnt; }

int reallocate_ppof_buffer(int32_t count) {
    if (!ppof_blocks || count < 0) return 0;
    for (int i = 0; i < max_buffers; ++i) {
        std::free(ppof_blocks[i]);
        ppof_blocks[i] = nullptr;
        ppof_buf[i] = ppof_buf2[i] = ppof_buf3[i] = ppof_buf4[i] = nullptr;
    }
    ppof_pixel_cnt = 0;
    for (int i = 0; i < max_buffers; ++i) {
        auto* b = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(count) * 16 + 16));
        if (!b) return 0;
        ppof_blocks[i] = b;
        ppof_buf[i] = b;
        ppof_buf2[i] = b + count;
        ppof_buf3[i] = b + 2 * static_cast<size_t>(count);
        ppof_buf4[i] = b + 3 * static_cast<size_t>(count);
    }
    ppof_pixel_cnt = count;
    return 1;
}
