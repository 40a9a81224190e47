// The cell update of the watercolour flow, on its own: evaporation, intake, advection, and
// single cells through the row pass of one synthetic tile.
#include <gtest/gtest.h>

#include <vector>

#include "wc_kernel.h"
#include "wet/lbm_watercolor.h"

namespace {

TEST(LatticeCell, EvaporationIntakeAndAdvection) {
    struct Evap {
        float rho, e, r;
        int n;
    } evaps[] = {{0.02f, 0.01f, 0.01f, 3}, {0.003f, 0.01f, 0.0f, 0}, {1.0f, 0.0725f, 0.9275f, 237}};
    for (const Evap& c : evaps) {
        const Evaporated ev = evaporate(c.rho, 0.0725f);
        EXPECT_FLOAT_EQ(ev.e, c.e) << c.rho;
        EXPECT_NEAR(ev.r, c.r, 1e-7f) << c.rho;
        EXPECT_EQ(ev.n, c.n) << c.rho;
    }
    struct Intake {
        float rho, fresh;
        uint32_t dye;
        float rho_after, fresh_after;
        bool dye_kept;
        float red;
    } intakes[] = {
        {0.0f, 0.3f, 1023u << 20, 0.3f, 0.0f, false, 1.0f},  // a dry cell takes it all, the dye is used up
        {0.9f, 0.3f, 1023u << 20, 1.0f, 0.2f, true, 0.1f},   // a full cell takes 0.1, the rest waits
        {1.0f, 0.3f, 1023u << 20, 1.0f, 0.3f, true, 0.0f},   // exactly full: nothing
    };
    for (const Intake& c : intakes) {
        float rho = c.rho, fresh = c.fresh, pig[3] = {0, 0, 0};
        uint32_t dye = c.dye;
        intake(rho, pig, fresh, dye);
        EXPECT_NEAR(rho, c.rho_after, 1e-6f);
        EXPECT_NEAR(fresh, c.fresh_after, 1e-6f);
        EXPECT_EQ(dye, c.dye_kept ? c.dye : 0u);
        EXPECT_NEAR(pig[0], c.red, 1e-6f);
        EXPECT_EQ(pig[1], 0.0f);
    }
    float w[4];
    advection_weights(0.3f, -0.2f, w);
    const float expected[4] = {0.56f, 0.24f, 0.14f, 0.06f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(w[i], expected[i], 1e-6f);
    advection_weights(-1.5f, 0.0f, w);
    EXPECT_EQ(w[1], 1.0f);  // all of the x share from the upwind neighbour
}

// One tile whose neighbours are all beyond the canvas.
struct SyntheticTile {
    std::vector<uint32_t> zero = std::vector<uint32_t>(kTileValues, 0);
    std::vector<uint32_t> grain = std::vector<uint32_t>(kTileValues, 128);
    std::vector<uint32_t> src[3], dst[3], rb, drb, dep, dye, paper;
    std::vector<float> g, dg, depg, water;
    WCTileView view;
    WCStepParams p;
    LBM_Watercolor constants;

    SyntheticTile() {
        for (auto* v : {&src[0], &src[1], &src[2], &dst[0], &dst[1], &dst[2], &rb, &drb, &dep, &dye, &paper})
            v->assign(kTileValues, 0);
        for (auto* v : {&g, &dg, &depg, &water}) v->assign(kTileValues, 0.0f);
        for (int pos = 0; pos < 9; ++pos) {
            for (int w = 0; w < 3; ++w) view.water[pos][w] = pos == 4 ? src[w].data() : zero.data();
            view.rb[pos] = pos == 4 ? rb.data() : zero.data();
            view.g[pos] = pos == 4 ? g.data() : reinterpret_cast<const float*>(zero.data());
            view.paper[pos] = view.flow[pos] = grain.data();
        }
        for (int w = 0; w < 3; ++w) view.dst_water[w] = dst[w].data();
        view.dst_rb = drb.data();
        view.dst_g = dg.data();
        view.dep_rb = dep.data();
        view.dep_g = depg.data();
        view.sus_dye = dye.data();
        view.paper_dye = paper.data();
        view.sus_water = water.data();
        view.row_first = view.row_last = 10;
        view.col_first = 0;
        view.col_last = kTileSide - 1;
        p.weights = constants.d2q9_weights;
        p.evaporation = 0.0725f;
        p.relaxation = 0.25f;
        p.grain_lut = constants.grain_lut;
        p.flow_lut = constants.flow_lut;
        p.viscosity_lut = constants.viscosity_lut;
        p.absorption_lut = constants.absorption_lut;
        p.pigment_weight_lut = constants.pigment_weight_lut;
        p.pickup_lut = constants.pickup_lut;
    }
    void set_rest(int x, int y, float rho) { src[0][y * kTileSide + x] = pack10(rho) << kHighShift; }
    float run() { return wc_rows_scalar(p, &view, 1); }
    float density_out(int x, int y) {
        float f[9];
        const uint32_t w[3] = {dst[0][y * kTileSide + x], dst[1][y * kTileSide + x], dst[2][y * kTileSide + x]};
        read_d2q9(w, f);
        float s = 0;
        for (float v : f) s += v;
        return s;
    }
};

TEST(LatticeCell, RowPassOnSingleCells) {
    {
        // Too little water and no inflow: written dry, pigment dropped.
        SyntheticTile t;
        t.set_rest(50, 10, 0.0005f);
        t.rb[10 * kTileSide + 50] = 0x12345678;
        t.dst[0][10 * kTileSide + 50] = 77;
        t.drb[10 * kTileSide + 50] = 99;
        EXPECT_EQ(t.run(), -1.0f);
        EXPECT_EQ(t.dst[0][10 * kTileSide + 50], 0u);
        EXPECT_EQ(t.drb[10 * kTileSide + 50], 0u);
        EXPECT_FALSE(t.view.spans[10].wet);
    }
    {
        // More than full: the step's largest water records it before scaling.
        SyntheticTile t;
        const float f[9] = {0.6f, 0.2f, 0.2f, 0.2f, 0.2f, 0.05f, 0.05f, 0.05f, 0.05f};
        uint32_t w[3];
        write_d2q9(f, w);
        for (int k = 0; k < 3; ++k) t.src[k][10 * kTileSide + 100] = w[k];
        float rho = 0;
        for (float v : f) rho += v;
        EXPECT_NEAR(t.run(), rho, 0.002f);
        EXPECT_GT(rho, 1.5f);
        EXPECT_LE(t.density_out(100, 10), 1.0f);
        EXPECT_TRUE(t.view.spans[10].wet);
        EXPECT_EQ(t.view.spans[10].first, 99);  // the neighbours took inflow
        EXPECT_EQ(t.view.spans[10].last, 101);
    }
    {
        // Fresh water into a dry cell becomes lattice water with its dye as pigment.
        SyntheticTile t;
        t.water[10 * kTileSide + 7] = 0.3f;
        t.dye[10 * kTileSide + 7] = 1023u << 20;
        t.run();
        EXPECT_EQ(t.water[10 * kTileSide + 7], 0.0f);
        EXPECT_EQ(t.dye[10 * kTileSide + 7], 0u);
        EXPECT_EQ(t.drb[10 * kTileSide + 7] >> 16, 65535u);
        // The water enters through the equilibrium: relaxation x (0.3 less evaporation 0.02175).
        EXPECT_NEAR(t.density_out(7, 10), 0.25f * 0.27825f, 0.003f);
    }
}

}  // namespace
