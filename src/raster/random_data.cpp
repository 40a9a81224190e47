#include "raster/random_data.h"

#include <omp.h>

IRandomData::~IRandomData() = default;

namespace RIP {

RRandomData* RRandomData::m_instance = nullptr;

RRandomData* RRandomData::instance() {
    if (!m_instance) m_instance = new RRandomData();
    return m_instance;
}

void RRandomData::finalize() {
    delete m_instance;
    m_instance = nullptr;
}

RRandomData::RRandomData() { buildAirrand(); }

RRandomData::~RRandomData() { release(); }

void RRandomData::release() {
    delete[] table;
    delete[] cursors;
    table = table_end = nullptr;
    cursors = nullptr;
    n_cursors = 0;
}

void RRandomData::buildAirrand() {
    int n = omp_get_max_threads();
    if (n < 1) n = 1;
    table = new int32_t[kTableSize];
    cursors = new int32_t*[n];
    n_cursors = n;
    for (int t = 0; t < n; ++t) cursors[t] = table + airrand_cursor_start(t, n, kTableSize);
    table_end = table + kTableSize;
    fill_airrand_table(table, kTableSize, false);
}

// A thread number outside the table's slots reads through slot 0 rather than past the array.
int32_t RRandomData::get_airrand_token(int thread) {
    if (thread < 0 || thread >= n_cursors) thread = 0;
    int32_t*& cur = cursors[thread];
    int32_t v = *cur;
    int32_t* next = cur + 1;
    cur = next == table_end ? table : next;
    return v;
}

void RRandomData::Reset(int s) {
    seed = s;
    release();
    buildAirrand();
}

}  // namespace RIP
