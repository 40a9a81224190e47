#pragma once
// The engine's airbrush random table: 191 values drawn once from the classic generator, read by
// each OpenMP thread through a cursor of its own.
#include <cstdint>

#include "core/random.h"

class IRandomData {
public:
    virtual int32_t get_airrand_token(int thread) = 0;
    virtual ~IRandomData();
};

namespace RIP {

class RRandomData : public IRandomData, public IRandomInitializer {
public:
    static constexpr int kTableSize = 191;

    int32_t* table = nullptr;
    int32_t** cursors = nullptr;
    int32_t* table_end = nullptr;
    int n_cursors = 0;

    static RRandomData* m_instance;
    static RRandomData* instance();
    static void finalize();

    RRandomData();
    ~RRandomData() override;
    int32_t get_airrand_token(int thread) override;
    void Reset(int seed) override;
    void buildAirrand();

private:
    void release();
};

}  // namespace RIP
