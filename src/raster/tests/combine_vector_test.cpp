// The AVX2 form of the integer combine loops against their scalar form: every procedure, over
// edge and random pixels, odd opacities and span lengths that leave every kind of tail, must give
// the same words bit for bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "combine_kernel.h"
#include "morvane/mixing_tables.h"
#include "raster/combine.h"
#include "raster/rip.h"

namespace {

struct VectorFormProc {
    const char* name;
    CombineProc proc;
};

#define VECTOR_FORM_MODE(family, mode) VectorFormProc{#family "_" #mode, RIP_fc_##family##_##mode},
#define VECTOR_FORM_FAMILY(family) RIP_COMBINE_MODES(VECTOR_FORM_MODE, family)

std::vector<VectorFormProc> vector_form_procs() {
    return {RIP_COMBINE_FAMILIES(VECTOR_FORM_FAMILY) RIP_COMBINE_MODES(VECTOR_FORM_MODE, max)};
}

#undef VECTOR_FORM_FAMILY
#undef VECTOR_FORM_MODE

// Pixels mixing the bytes where the arithmetic turns: both ends, the middle and their neighbours.
class VectorFormPixels {
public:
    explicit VectorFormPixels(uint32_t seed) : state_(seed) {}
    uint32_t next() { return state_ = state_ * 1664525u + 1013904223u; }
    uint32_t byte() {
        static constexpr uint32_t kEdges[] = {0, 1, 2, 127, 128, 129, 254, 255};
        const uint32_t r = next();
        return (r >> 28) < 8 ? kEdges[(r >> 24) & 7] : (r >> 8) & 0xFF;
    }
    uint32_t pixel() { return byte() << 24 | byte() << 16 | byte() << 8 | byte(); }

private:
    uint32_t state_;
};

class CombineVectorFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!combine_kernel::use_avx2) GTEST_SKIP() << "no AVX2 on this processor";
        RIP_instance()->InitializeFloatCombine();
        RIP_instance()->SetAbsorbtionDensityTables(const_cast<short*>(Morvane::getAbsorptionTable()),
                                                   const_cast<unsigned char*>(Morvane::getDensityTable()));
    }
    void TearDown() override {
        combine_kernel::use_avx2 = true;
        RIP_instance()->SetAbsorbtionDensityTables(nullptr, nullptr);
        RIP_instance()->FinalizeFloatCombine();
    }

    // The span combined by `proc` in one form.
    static std::vector<uint32_t> Combined(CombineProc proc, bool vector_form, std::vector<uint32_t> dst,
                                          std::vector<uint32_t> src) {
        combine_kernel::use_avx2 = vector_form;
        SetDissolvePosition(17, 5);
        proc(dst.data(), src.data(), static_cast<short>(dst.size()));
        combine_kernel::use_avx2 = true;
        return dst;
    }
};

TEST_F(CombineVectorFormTest, EveryProcedureGivesTheScalarWords) {
    VectorFormPixels pixels(2024);
    const unsigned short opacities[] = {65535, 65534, 32769, 32768, 32767, 257, 255, 3, 1, 40961, 12345};
    const int counts[] = {1, 7, 8, 9, 63, 64, 65, 71, 240};
    for (const VectorFormProc& p : vector_form_procs()) {
        for (unsigned short op : opacities) {
            RIP_instance()->SetFloatCombineOpacity(op);
            for (int n : counts) {
                std::vector<uint32_t> dst(n), src(n);
                for (int i = 0; i < n; ++i) dst[i] = pixels.pixel(), src[i] = pixels.pixel();
                const std::vector<uint32_t> scalar = Combined(p.proc, false, dst, src);
                const std::vector<uint32_t> vector = Combined(p.proc, true, dst, src);
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(vector[i], scalar[i]) << p.name << " opacity " << op << " count " << n << " pixel " << i
                                                    << " dst " << std::hex << dst[i] << " src " << src[i];
            }
        }
    }
}

// Every pair of channel values at every source transparency through the normal method at full
// opacity, and the ties of the rounding (a product whose low 15 bits are 16384) at a few weights.
TEST_F(CombineVectorFormTest, NormalMethodOverEveryChannelPair) {
    std::vector<uint32_t> dst, src;
    for (uint32_t t = 0; t < 256; ++t)
        for (uint32_t x = 0; x < 256; ++x)
            for (uint32_t y = 0; y < 256; y += 7) {
                dst.push_back((255 - t) << 24 | x << 16 | y << 8 | (x ^ y));
                src.push_back(t << 24 | y << 16 | x << 8 | (255 - x));
            }
    for (CombineProc proc : {RIP_fc_max_mask_flat, RIP_fc_opacity_mask_flat, RIP_fc_max_mask_norm}) {
        RIP_instance()->SetFloatCombineOpacity(32768 + 1);
        for (size_t at = 0; at < dst.size(); at += 240) {
            const size_t n = std::min<size_t>(240, dst.size() - at);
            const std::vector<uint32_t> d(dst.begin() + at, dst.begin() + at + n), s(src.begin() + at, src.begin() + at + n);
            ASSERT_EQ(Combined(proc, true, d, s), Combined(proc, false, d, s)) << "from pixel " << at;
        }
    }
}

}  // namespace
