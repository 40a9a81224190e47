#include <gtest/gtest.h>
#include <omp.h>

#include <set>
#include <utility>
#include <vector>

#include "raster/combine.h"
#include "raster/rip.h"

namespace {

class CombineSelectTest : public ::testing::Test {
protected:
    void SetUp() override { RIP_instance()->InitializeFloatCombine(); }
    void TearDown() override { RIP_instance()->FinalizeFloatCombine(); }

    static IRIP* rip() { return RIP_instance(); }
    // Every slot holds the procedure, opacity and callback given.
    static void ExpectSlots(CombineProc proc, unsigned short op, CombineCoordsProc coords) {
        for (int k = 0; k < IRIP::combine_slots; ++k) {
            EXPECT_EQ(IRIP::float_combine_proc[k], proc) << k;
            EXPECT_EQ(IRIP::float_combine_opacity[k], op) << k;
            EXPECT_EQ(IRIP::set_combine_coords[k], coords) << k;
        }
    }
};

void NoteCoords(int, int) {}

// Every procedure of the families' list is reachable: some method code, opacity and choice of
// masking flags selects it, so no family or mode is left out of the selection table or wired twice.
TEST_F(CombineSelectTest, EveryListedProcedureIsSelectable) {
    std::set<CombineProc> selected;
    for (short method = -1; method <= 26; ++method)
        for (unsigned short op : {1000, 65535})
            for (int flags = 0; flags < 32; ++flags) {
                rip()->float_combine_setup(op, false, method, flags & 1, flags & 2, flags & 4, flags & 8, flags & 16,
                                           false);
                selected.insert(IRIP::float_combine_proc[0]);
            }
    std::vector<std::pair<const char*, CombineProc>> listed;
#define LISTED_MODE(family, mode) listed.emplace_back(#family "_" #mode, RIP_fc_##family##_##mode);
#define LISTED_FAMILY(family) \
    RIP_COMBINE_MODES(LISTED_MODE, family) listed.emplace_back(#family "_mask_flat_alpha", RIP_fc_##family##_mask_flat_alpha);
    RIP_COMBINE_FAMILIES(LISTED_FAMILY)
    RIP_COMBINE_MODES(LISTED_MODE, max)
#undef LISTED_FAMILY
#undef LISTED_MODE
    EXPECT_EQ(listed.size(), 20u * 10u + 9u);
    std::set<CombineProc> distinct;
    for (const auto& [name, proc] : listed) {
        EXPECT_TRUE(selected.count(proc)) << name;
        EXPECT_TRUE(distinct.insert(proc).second) << name << " is listed twice";
    }
}

TEST_F(CombineSelectTest, MethodCodesAndModesPickTheirProcedure) {
    struct Case {
        const char* what;
        unsigned short op;
        short method;
        bool item_protect, item_inverted, image_protect, image_inverted, premultiplied;
        CombineProc want;
    } cases[] = {
        {"screen mask_inv", 30000, 12, true, false, true, true, false, RIP_fc_screen_mask_inv},
        {"normal at full opacity", 65535, 8, false, false, false, false, false, RIP_fc_max_unmask_flat},
        {"normal below full", 65534, 0, false, false, false, false, false, RIP_fc_opacity_unmask_flat},
        {"luminosity premultiplied", 1000, 24, true, false, false, false, true, RIP_fc_luminosity_mask_flat_alpha},
        {"normal premultiplied at full", 65535, 8, true, false, false, false, true, RIP_fc_opacity_mask_flat_alpha},
        {"premultiplied only for mask_flat", 1000, 4, true, false, true, false, true, RIP_fc_mul_mask_norm},
        {"inverted flags ignored without protect", 1000, 11, false, true, false, true, false, RIP_fc_mul_unmask_flat},
        {"dye invmask_norm", 1000, 1, true, true, true, false, false, RIP_fc_dye_invmask_norm},
        {"colorize", 1000, 2, false, false, true, false, false, RIP_fc_colorize_unmask_norm},
        {"reverse-out", 1000, 3, true, false, false, false, false, RIP_fc_rev_mask_flat},
        {"z-buffer", 1000, 5, true, true, true, true, false, RIP_fc_zb_invmask_inv},
        {"pseudocolor", 1000, 6, false, false, true, true, false, RIP_fc_psc_unmask_inv},
        {"overlay", 1000, 13, true, false, true, false, false, RIP_fc_overlay_mask_norm},
        {"soft light", 1000, 14, true, true, false, false, false, RIP_fc_soft_light_invmask_flat},
        {"hard light", 1000, 15, true, false, false, false, true, RIP_fc_hard_light_mask_flat_alpha},
        {"darken", 1000, 17, false, false, false, false, false, RIP_fc_darken_unmask_flat},
        {"lighten", 1000, 18, false, false, false, false, false, RIP_fc_lighten_unmask_flat},
        {"difference", 1000, 19, true, false, true, true, false, RIP_fc_difference_mask_inv},
        {"hue", 1000, 21, false, false, false, false, false, RIP_fc_hue_unmask_flat},
        {"saturation", 1000, 22, false, false, false, false, false, RIP_fc_saturation_unmask_flat},
        {"color", 1000, 23, true, true, true, true, false, RIP_fc_color_invmask_inv},
        {"gel cover", 65535, 25, false, false, false, false, false, RIP_fc_gelcover_unmask_flat},
        {"max mask_norm", 65535, 0, true, false, true, false, false, RIP_fc_max_mask_norm},
    };
    for (const Case& c : cases) {
        rip()->SetFloatCombineProc(nullptr);
        rip()->float_combine_setup(c.op, false, c.method, c.item_protect, c.item_inverted, c.image_protect,
                                   c.image_inverted, c.premultiplied, false);
        SCOPED_TRACE(c.what);
        ExpectSlots(c.want, c.op, nullptr);
    }
}

TEST_F(CombineSelectTest, ZeroOpacityAndMaskView) {
    for (int k = 0; k < IRIP::combine_slots; ++k) IRIP::set_combine_coords[k] = NoteCoords;
    rip()->float_combine_setup(0, true, 12, true, false, false, false, false, false);
    ExpectSlots(RIP_fc_zero_opacity, 0, nullptr);

    rip()->float_combine_setup(65535, true, 12, true, false, true, false, false, false);
    ExpectSlots(RIP_fc_max_viewmask_flat, 65535, nullptr);
    rip()->float_combine_setup(100, true, 30, false, false, false, false, false, false);
    ExpectSlots(RIP_fc_viewmask_flat, 100, nullptr);
    // Premultiplied compositing or a caller that never shows masks takes the method instead.
    rip()->float_combine_setup(100, true, 12, true, false, false, false, true, false);
    ExpectSlots(RIP_fc_screen_mask_flat_alpha, 100, nullptr);
    rip()->float_combine_setup(100, true, 12, true, false, false, false, false, true);
    ExpectSlots(RIP_fc_screen_mask_flat, 100, nullptr);
}

TEST_F(CombineSelectTest, CodesWithoutFamilyKeepTheProcedure) {
    for (short code : {7, 10, 16, 20, 26, 30, -1, -32768}) {
        rip()->SetFloatCombineProc(RIP_fc_hue_mask_flat);
        for (int k = 0; k < IRIP::combine_slots; ++k) IRIP::set_combine_coords[k] = NoteCoords;
        rip()->float_combine_setup(4242, false, code, true, false, false, false, false, false);
        SCOPED_TRACE(code);
        ExpectSlots(RIP_fc_hue_mask_flat, 4242, nullptr);
    }
}

TEST_F(CombineSelectTest, DissolveInstallsThePositionCallback) {
    rip()->float_combine_setup(5000, false, 9, true, false, true, false, false, false);
    ExpectSlots(RIP_fc_dissolve_mask_norm, 5000, SetDissolvePosition);
    rip()->float_combine_setup(5000, false, 9, true, false, false, false, true, false);
    ExpectSlots(RIP_fc_dissolve_mask_flat_alpha, 5000, SetDissolvePosition);
    rip()->float_combine_setup(5000, false, 12, true, false, false, false, false, false);
    ExpectSlots(RIP_fc_screen_mask_flat, 5000, nullptr);
}

TEST_F(CombineSelectTest, ShapesTakeTheMaskFlatMember) {
    struct Case {
        unsigned short op;
        short method;
        CombineProc want;
    } cases[] = {
        {65535, 0, RIP_fc_max_mask_flat},  {65535, 8, RIP_fc_max_mask_flat}, {100, 8, RIP_fc_opacity_mask_flat},
        {100, 9, RIP_fc_dissolve_mask_flat}, {100, 1, RIP_fc_dye_mask_flat},   {100, 24, RIP_fc_luminosity_mask_flat},
        {100, 19, RIP_fc_difference_mask_flat}, {0, 25, RIP_fc_zero_opacity},
        // Gel cover and codes without a family leave the procedure as it was.
        {100, 25, RIP_fc_hue_unmask_inv},  {100, 7, RIP_fc_hue_unmask_inv},  {100, -3, RIP_fc_hue_unmask_inv},
    };
    for (const Case& c : cases) {
        rip()->SetFloatCombineProc(RIP_fc_hue_unmask_inv);
        for (int k = 0; k < IRIP::combine_slots; ++k) IRIP::set_combine_coords[k] = NoteCoords;
        rip()->float_combine_setup_shapes(c.op, c.method);
        SCOPED_TRACE(c.method);
        ExpectSlots(c.want, c.op, nullptr);
    }
}

TEST_F(CombineSelectTest, InsideAParallelRegionOnlyTheCallersSlotChanges) {
    rip()->SetFloatCombineProc(RIP_fc_zero_opacity);
    rip()->SetFloatCombineOpacity(7);
    const int n = IRIP::combine_slots;
#pragma omp parallel num_threads(n)
    {
        if (omp_get_thread_num() == 0) rip()->float_combine_setup(900, false, 17, false, false, false, false, false, false);
    }
    EXPECT_EQ(IRIP::float_combine_proc[0], RIP_fc_darken_unmask_flat);
    EXPECT_EQ(IRIP::float_combine_opacity[0], 900);
    for (int k = 1; k < n; ++k) {
        EXPECT_EQ(IRIP::float_combine_proc[k], RIP_fc_zero_opacity);
        EXPECT_EQ(IRIP::float_combine_opacity[k], 7);
    }
}

// Without the per-thread state the selection has nothing to fill and must not fail.
TEST_F(CombineSelectTest, NoSlotsIsHarmless) {
    rip()->FinalizeFloatCombine();
    rip()->float_combine_setup(100, false, 12, false, false, false, false, false, false);
    rip()->float_combine_setup_shapes(100, 12);
    rip()->ResetDissolveSeed();
    EXPECT_EQ(IRIP::combine_slots, 0);
}

}  // namespace
