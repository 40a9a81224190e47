#pragma once
// Scratch rows of the classic watercolour code: per-thread scan rows, the five-row diffusion
// buffers, and the shared buffer of random floats that jitters the diffusion scores.
#include <cstdint>

#include "core/random.h"

// Widest span the classic code handles, in entries of a scan row.
inline constexpr unsigned long kScanRowEntries = 32767;
inline constexpr int kDiffusionRows = 5;
inline constexpr int kRandomBufferCount = 10000;

class water_color_layer_buffers {
public:
    static water_color_layer_buffers* instance();

    // The calling thread's rows (by its OpenMP thread number).
    uint32_t* get_paper_dye_scan();
    uint32_t* get_sus_dye_scan();
    float* get_sus_water_scan();
    bool is_ready(unsigned long width) const { return width <= kScanRowEntries && ready; }
    // Each fills the first min(n, 32,767) entries of the calling thread's row and returns it:
    // paper dye with 0, suspended dye with all bits set, suspended water with 0.
    uint32_t* init_paper_dye_scan(unsigned long n);
    uint32_t* init_sus_dye_scan(unsigned long n);
    float* init_sus_water_scan(unsigned long n);

    int thread_count() const { return threads; }

    water_color_layer_buffers();
    ~water_color_layer_buffers();
    water_color_layer_buffers(const water_color_layer_buffers&) = delete;
    water_color_layer_buffers& operator=(const water_color_layer_buffers&) = delete;

private:
    int threads = 0;
    uint32_t** paper_dye_scans = nullptr;
    uint32_t** sus_dye_scans = nullptr;
    float** sus_water_scans = nullptr;
    bool ready = false;
    int thread_index() const;
};

// The diffusion row buffers shared by every watercolour layer: snapshot and spill rows of
// suspended dye and water. They only grow.
struct diffusion_buffers {
    static uint32_t* rdbuf[kDiffusionRows];
    static uint32_t* wdbuf[kDiffusionRows];
    static uint32_t* rwbuf[kDiffusionRows];
    static uint32_t* wwbuf[kDiffusionRows];
    static int16_t rwbuffersize;
};
// True when every one of the 20 rows holds at least `width` entries afterwards; on failure
// stop alert 11 and no rows.
bool use_diffusion_buffers(short width);

class RandomBuffer {
public:
    static float* m_pBuffer;
    static float* m_pEnd;
    static float* m_pCurr;

    static void Init(int count);
    static void Reset(int seed);
    static void Free();
    // The next float; at the end the read goes back to the first, which it returns.
    static float Next() {
        if (m_pCurr == m_pEnd) {
            m_pCurr = m_pBuffer;
            return *m_pCurr;
        }
        return *m_pCurr++;
    }
    static int Count() { return static_cast<int>(m_pEnd - m_pBuffer); }
};

// Re-seeds the watercolour random buffer; its one instance is registered with nothing, so the
// buffer keeps its start-up values for the run.
class WaterColorRandomBufferReseter : private IRandomInitializer {
public:
    void Reset(int seed) override { RandomBuffer::Reset(seed); }
    ~WaterColorRandomBufferReseter() override = default;
};
extern WaterColorRandomBufferReseter sWaterColorRandomBufferReseter;
