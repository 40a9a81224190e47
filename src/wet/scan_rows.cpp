#include "wet/scan_rows.h"

#include <omp.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "wet/water_color_layer.h"
#include "wet/wet_host.h"

// ---- Per-thread scan rows ----

water_color_layer_buffers* water_color_layer_buffers::instance() {
    static water_color_layer_buffers buffers;
    return &buffers;
}

water_color_layer_buffers::water_color_layer_buffers() {
    threads = std::max(1, omp_get_max_threads());
    ready = true;
    paper_dye_scans = new (std::nothrow) uint32_t*[threads]();
    ready = ready && paper_dye_scans;
    sus_dye_scans = new (std::nothrow) uint32_t*[threads]();
    ready = ready && sus_dye_scans;
    sus_water_scans = new (std::nothrow) float*[threads]();
    ready = ready && sus_water_scans;
    for (int t = 0; t < threads && ready; ++t) {
        paper_dye_scans[t] = new (std::nothrow) uint32_t[kScanRowEntries];
        ready = paper_dye_scans[t] != nullptr;
        if (!ready) break;
        sus_dye_scans[t] = new (std::nothrow) uint32_t[kScanRowEntries];
        ready = sus_dye_scans[t] != nullptr;
        if (!ready) break;
        sus_water_scans[t] = new (std::nothrow) float[kScanRowEntries];
        ready = sus_water_scans[t] != nullptr;
    }
}

water_color_layer_buffers::~water_color_layer_buffers() {
    // Rows that were never made are null, so every one can be released.
    for (int t = 0; t < threads; ++t) {
        if (paper_dye_scans) delete[] paper_dye_scans[t];
        if (sus_dye_scans) delete[] sus_dye_scans[t];
        if (sus_water_scans) delete[] sus_water_scans[t];
    }
    delete[] paper_dye_scans;
    delete[] sus_dye_scans;
    delete[] sus_water_scans;
}

int water_color_layer_buffers::thread_index() const {
    const int t = omp_get_thread_num();
    return t < threads ? t : threads - 1;
}

uint32_t* water_color_layer_buffers::get_paper_dye_scan() { return ready ? paper_dye_scans[thread_index()] : nullptr; }
uint32_t* water_color_layer_buffers::get_sus_dye_scan() { return ready ? sus_dye_scans[thread_index()] : nullptr; }
float* water_color_layer_buffers::get_sus_water_scan() { return ready ? sus_water_scans[thread_index()] : nullptr; }

uint32_t* water_color_layer_buffers::init_paper_dye_scan(unsigned long n) {
    uint32_t* row = get_paper_dye_scan();
    if (row) std::fill_n(row, std::min(n, kScanRowEntries), 0u);
    return row;
}

uint32_t* water_color_layer_buffers::init_sus_dye_scan(unsigned long n) {
    uint32_t* row = get_sus_dye_scan();
    if (row) std::fill_n(row, std::min(n, kScanRowEntries), 0xFFFFFFFFu);
    return row;
}

float* water_color_layer_buffers::init_sus_water_scan(unsigned long n) {
    float* row = get_sus_water_scan();
    if (row) std::fill_n(row, std::min(n, kScanRowEntries), 0.0f);
    return row;
}

// ---- Diffusion row buffers ----

uint32_t* diffusion_buffers::rdbuf[kDiffusionRows] = {};
uint32_t* diffusion_buffers::wdbuf[kDiffusionRows] = {};
uint32_t* diffusion_buffers::rwbuf[kDiffusionRows] = {};
uint32_t* diffusion_buffers::wwbuf[kDiffusionRows] = {};
int16_t diffusion_buffers::rwbuffersize = 0;

namespace {

void free_diffusion_rows() {
    using B = diffusion_buffers;
    for (int i = 0; i < kDiffusionRows; ++i)
        for (uint32_t** set : {B::rdbuf, B::wdbuf, B::rwbuf, B::wwbuf}) {
            delete[] set[i];
            set[i] = nullptr;
        }
}

}  // namespace

bool use_diffusion_buffers(short width) {
    using B = diffusion_buffers;
    if (B::rwbuffersize >= width) return true;
    if (B::rwbuffersize != 0) free_diffusion_rows();
    for (int i = 0; i < kDiffusionRows; ++i)
        for (uint32_t** set : {B::rdbuf, B::wdbuf, B::rwbuf, B::wwbuf}) {
            set[i] = new (std::nothrow) uint32_t[static_cast<size_t>(width)];
            if (set[i]) continue;
            free_diffusion_rows();
            GetWetHost().stop_alert(kMemoryAlert);
            B::rwbuffersize = 0;
            return false;
        }
    B::rwbuffersize = width;
    return true;
}

// ---- Random buffer ----

float* RandomBuffer::m_pBuffer = nullptr;
float* RandomBuffer::m_pEnd = nullptr;
float* RandomBuffer::m_pCurr = nullptr;
WaterColorRandomBufferReseter sWaterColorRandomBufferReseter;

namespace {

void fill_random(float* from, float* to) {
    for (float* p = from; p < to; ++p) *p = static_cast<float>(urand());
}

}  // namespace

void RandomBuffer::Init(int count) {
    if (m_pBuffer || count <= 0) return;
    m_pBuffer = new (std::nothrow) float[static_cast<size_t>(count)];
    if (!m_pBuffer) return;
    m_pEnd = m_pBuffer + count;
    m_pCurr = m_pBuffer;
    fill_random(m_pBuffer, m_pEnd);
}

void RandomBuffer::Reset(int seed) {
    eng_seed = seed;
    const int count = Count();
    if (count <= 0) return;
    Free();
    m_pBuffer = new (std::nothrow) float[static_cast<size_t>(count)];
    if (!m_pBuffer) return;
    m_pEnd = m_pBuffer + count;
    fill_random(m_pBuffer, m_pEnd);
    eng_seed = seed;
    // A negative seed still lands inside the buffer.
    m_pCurr = m_pBuffer + ((seed % count) + count) % count;
}

void RandomBuffer::Free() {
    delete[] m_pBuffer;
    m_pBuffer = m_pEnd = m_pCurr = nullptr;
}
