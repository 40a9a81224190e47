// Whole flow steps over a watercolour layer: tile borders, threads and twins, tight tile
// budgets, the flow driver and the undo resets.
#include <omp.h>

#include <cmath>
#include <random>

#include "document/picture_factory.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "engine/color_converter.h"
#include "host/ticks.h"
#include "wc_render.h"
#include "wc_rows.h"
#include "wet/lattice_switches.h"
#include "wet/water_color_layer.h"
#include "wet_fixture.h"

using wet_test::test_brush;
using wet_test::WetTest;

namespace {

class LatticeFlow : public WetTest {
protected:
    canvas* doc = nullptr;
    water_color_layer* wc = nullptr;

    // Room for every tile the tests use, besides the scratch tiles the threads hold.
    uint32_t Roomy() { return static_cast<uint32_t>(manager()->locked_tiles()) + 3000; }

    void Make(int side) {
        manager()->max_tiles = Roomy();
        doc = make_picture(static_cast<int16_t>(side), static_cast<int16_t>(side), "d", 0xFFFFFFFF, false, false);
        canvas::main_buffer = doc;
        update_undo_levels(8);
        Rect r{0, 0, static_cast<int16_t>(side), static_cast<int16_t>(side)};
        wc = water_color_layer::Create(doc, &r);
        ASSERT_NE(wc, nullptr);
        insqueue(doc->children.prev, wc);
        engine()->AssignWCLayer(wc);
        ASSERT_TRUE(engine()->IsReady(wc->width, wc->height, false));
        BrushDefinition& b = test_brush();
        b.dab_type = kDabCircular;
        b.pen_type = 25;
        b.diffuse_accurate = 1;
        b.relaxation = 0.6f;
        b.viscosity = 0.3f;
        b.evaporation = 0.05f;
        b.paper_absorption = 0.3f;
        b.paper_permeability = 0.4f;
        b.fixture_rate = 0.4f;
        b.pigment_weight = 0.9f;
        b.pickup_rate = 0.3f;
        b.granulation = 0.5f;
        ASSERT_TRUE(init_floating_undo(doc, wc, false, 1, nullptr, true));
    }
    void TearDown() override {
        set_lattice_kernel(LatticeKernel::Automatic);
        if (doc) {
            canvas::main_buffer = nullptr;
            dispose_picture(doc);
        }
        WetTest::TearDown();
    }

    // Starts a fresh run: every set and the layer's wet databases empty, every flag clear.
    void Restart() {
        engine()->is_dry = false;
        engine()->IsReady(wc->width, wc->height, true);
        engine()->wet.ResetGlobalSpans();
        engine()->wet.ResetWetTileFlags();
        engine()->wet.ResetTouchedTileFlags();
        wc->all_dry = 1;
    }

    // A round wet blob of radius 12 around (cx, cy): lattice water moving east and north,
    // pigment, and fresh water with dye on its left half.
    void Blob(int cx, int cy) {
        const float f[9] = {0.3f, 0.06f, 0.04f, 0.02f, 0.01f, 0.02f, 0.01f, 0.005f, 0.01f};
        uint32_t words[3];
        write_d2q9(f, words);
        const float g = 0.3f, fresh = 0.25f;
        uint32_t gw, fw;
        std::memcpy(&gw, &g, 4);
        std::memcpy(&fw, &fresh, 4);
        // As painting does, the layer's tiles under the blob go into the stroke's undo entry first.
        undo_stack_entry* entry = newest_undo_entry(doc);
        for (int ty = (cy - 12) / kTileSide; ty <= (cy + 12) / kTileSide; ++ty)
            for (int tx = (cx - 12) / kTileSide; tx <= (cx + 12) / kTileSide; ++tx)
            {
                touch_tile(wc->sus_water().get(), static_cast<short>(tx), static_cast<short>(ty), true,
                           entry->saved_aux[0].get());
                // Drawing the stroke renders these tiles, which marks them touched.
                engine()->wet.touched_tile_flags[ty * engine()->tiles_per_row() + tx] = 1;
            }
        for (int y = cy - 12; y <= cy + 12; ++y) {
            const int dx = static_cast<int>(std::sqrt(144.0 - (y - cy) * (y - cy)));
            const int x0 = cx - dx, n = 2 * dx + 1, left = dx;  // fresh water on the left half
            auto row = [&](IPictureDatabase* db, uint32_t v, int count) {
                std::vector<unsigned> values(static_cast<size_t>(count), v);
                db->pb_put(static_cast<short>(y), static_cast<short>(x0), static_cast<short>(count), values.data());
            };
            for (int k = 0; k < 3; ++k) row(engine()->water[0]->handles()[k], words[k], n);
            row(engine()->pigment[0]->pigment_rb_db, pack_word16(0.5f, 0.2f), n);
            row(engine()->pigment[0]->pigment_g_db, gw, n);
            if (left > 0) {
                row(wc->sus_water().get(), fw, left);
                row(wc->sus_dye().get(), dyePixel::StoreLimit(100, 600, 300), left);
            }
        }
        Rect blob{static_cast<int16_t>(cy - 12), static_cast<int16_t>(cx - 12), static_cast<int16_t>(cy + 12),
                  static_cast<int16_t>(cx + 12)};
        wc->wet_rect = wc->all_dry ? blob : Rect{std::min(blob.top, wc->wet_rect.top), std::min(blob.left, wc->wet_rect.left),
                                                 std::max(blob.bottom, wc->wet_rect.bottom),
                                                 std::max(blob.right, wc->wet_rect.right)};
        wc->all_dry = 0;
        wc->full_reflow = 1;
    }
    static void put(IPictureDatabase* db, int x, int y, uint32_t v) { db->pb_put(static_cast<short>(y), static_cast<short>(x), 1, &v); }

    int Run(int steps, bool d2q9) {
        Rect changed;
        for (int i = 0; i < steps; ++i)
            if (engine()->FlowWCTiles(&changed, d2q9)) return i + 1;
        return steps;
    }

    // A hash of every value of the same databases over the whole canvas.
    uint64_t Hash() {
        const int side = wc->width;
        uint64_t h = 1469598103934665603ull;
        Visit(side / 2, side / 2, side / 2 - 1, [&h](const uint32_t* from, const uint32_t* to, uint32_t constant) {
            if (from)
                for (const uint32_t* v = from; v < to; ++v) h = (h ^ *v) * 1099511628211ull;
            else
                for (auto n = to - static_cast<const uint32_t*>(nullptr); n > 0; --n) h = (h ^ constant) * 1099511628211ull;
        });
        return h;
    }

    // Walks every value of the simulation and of the layer's wet databases in a square around
    // (cx, cy), row by row, as runs: (from, to) inside a tile, or (null, count, value) for a
    // constant tile.
    template <class F>
    void Visit(int cx, int cy, int half, F f) {
        std::vector<IPictureDatabase*> dbs = {wc->sus_water().get(), wc->sus_dye().get(), wc->paper_dye().get()};
        for (LBM_Water* w : engine()->water)
            for (int k = 0; k < 3; ++k) dbs.push_back(w->handles()[k]);
        for (LBM_Pigment* p : engine()->pigment)
            for (int k = 0; k < 2; ++k) dbs.push_back(p->handles()[k]);
        const int x0 = cx - half, x1 = cx + half, y0 = cy - half, y1 = cy + half;
        for (IPictureDatabase* db : dbs)
            for (int y = y0; y <= y1; ++y)
                for (int tx = x0 / kTileSide; tx <= x1 / kTileSide; ++tx) {
                    const int ty = y / kTileSide;
                    const ITileControl* s = db->slot(tx, ty);
                    const int from = std::max(x0, tx * kTileSide), to = std::min(x1, tx * kTileSide + kTileSide - 1);
                    const ITile* t = s->tile;
                    if (!t && (s->flags & kSlotConstant)) {
                        f(nullptr, static_cast<const uint32_t*>(nullptr) + (to - from + 1), s->value);
                        continue;
                    }
                    if (!t) t = db->load_tile_read_only(static_cast<short>(tx), static_cast<short>(ty));
                    const uint32_t* row = t->data + (y - ty * kTileSide) * kTileSide - tx * kTileSide;
                    f(row + from, row + to + 1, 0u);
                }
    }

    std::vector<uint32_t> Window(int cx, int cy, int half) {
        std::vector<uint32_t> out;
        Visit(cx, cy, half, [&out](const uint32_t* from, const uint32_t* to, uint32_t constant) {
            if (from)
                out.insert(out.end(), from, to);
            else
                out.insert(out.end(), static_cast<size_t>(to - static_cast<const uint32_t*>(nullptr)), constant);
        });
        return out;
    }
};

// The same blob inside one tile and across a tile corner flows alike, cell for cell.
TEST_F(LatticeFlow, TileBordersChangeNothing) {
    Make(720);
    for (bool d2q9 : {true, false}) {
        Restart();
        Blob(120, 120);
        const int steps_inside = Run(50, d2q9);
        EXPECT_GT(steps_inside, 10);
        const auto inside = Window(120, 120, 70);
        Restart();
        Blob(240, 240);
        const int steps_across = Run(50, d2q9);
        EXPECT_EQ(steps_inside, steps_across);
        EXPECT_TRUE(inside == Window(240, 240, 70)) << (d2q9 ? "D2Q9" : "D2Q5");
        // Something happened: water moved and pigment settled.
        EXPECT_NE(inside, std::vector<uint32_t>(inside.size(), 0u));
    }
}

TEST_F(LatticeFlow, ThreadsAndTwinsAgreeBitForBit) {
    Make(720);
    std::vector<std::vector<uint32_t>> results;
    struct Run_ {
        LatticeKernel kernel;
        int threads;
    } runs[] = {{LatticeKernel::Scalar, 1}, {LatticeKernel::Scalar, omp_get_max_threads()}, {LatticeKernel::Avx2, 1},
                {LatticeKernel::Avx2, omp_get_max_threads()}};
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports("avx2");
    const int saved_threads = omp_get_max_threads();
    for (const Run_& r : runs) {
        if (r.kernel == LatticeKernel::Avx2 && !avx2) continue;
        set_lattice_kernel(r.kernel);
        omp_set_num_threads(r.threads);
        Restart();
        Blob(240, 240);
        Blob(470, 250);
        EXPECT_GT(Run(50, true), 10);
        results.push_back(Window(355, 245, 197));
        // And the layer's pixels rendered from them.
        engine()->RenderWCTiles(nullptr);
        IPictureDatabase* pd = wc->pd.get();
        for (short y = 200; y < 520; ++y)
            for (short x = 200; x < 520; ++x) results.back().push_back(pd->GetPixel(y, x));
    }
    omp_set_num_threads(saved_threads);
    for (size_t i = 1; i < results.size(); ++i) EXPECT_TRUE(results[i] == results[0]) << "run " << i;
}

// The AVX-512 twin (sixteen cells a block) leaves the scalar twin's cells on both lattices, also
// where the canvas's last tile ends inside a block and the span restriction cuts rows short.
TEST_F(LatticeFlow, WidestTwinAgreesWithScalar) {
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512vl") ||
        !__builtin_cpu_supports("avx512dq") || !__builtin_cpu_supports("avx512bw"))
        GTEST_SKIP() << "no AVX-512";
    Make(700);
    for (bool d2q9 : {true, false}) {
        std::vector<uint64_t> hashes;
        for (LatticeKernel k : {LatticeKernel::Scalar, LatticeKernel::Avx512}) {
            set_lattice_kernel(k);
            Restart();
            Blob(240, 240);
            Blob(687, 300);
            EXPECT_GT(Run(40, d2q9), 10);
            hashes.push_back(Hash());
        }
        EXPECT_EQ(hashes[0], hashes[1]) << (d2q9 ? "D2Q9" : "D2Q5");
    }
}

// The cells a run leaves, pinned: a change to the row pass that alters any value of the
// simulation or of the layer's wet databases shows here. Every path of the cell update is used:
// intake of fresh water, wind, absorption, permeability, granulation, pigment weight and pickup,
// and in the second setting the plain road with those switched off.
TEST_F(LatticeFlow, PinnedResultsOfBothLattices) {
    Make(720);
    struct Case {
        bool d2q9;
        bool paper;
        uint64_t hash;
    } cases[] = {{true, true, 0x6f3bef956d1e515full},
                 {false, true, 0xaacef88fae807939ull},
                 {true, false, 0x5c8f8f2648e15550ull},
                 {false, false, 0xf38f882d2b933355ull}};
    for (const Case& c : cases) {
        BrushDefinition& b = test_brush();
        b.diffuse_direction = c.paper ? 0.7f : 0.0f;
        b.diffuse_direction_amount = c.paper ? 0.6f : 0.0f;
        b.paper_absorption = c.paper ? 0.3f : 0.0f;
        b.paper_permeability = c.paper ? 0.4f : 0.0f;
        b.granulation = c.paper ? 0.5f : 0.0f;
        b.pigment_weight = c.paper ? 0.9f : 1.0f;
        b.pickup_rate = c.paper ? 0.3f : 0.0f;
        Restart();
        Blob(240, 240);
        Blob(470, 250);
        Run(30, c.d2q9);
        const uint64_t h = Hash();
        EXPECT_EQ(h, c.hash) << (c.d2q9 ? "D2Q9" : "D2Q5") << (c.paper ? " with paper" : " plain");
    }
}

// Blobs in every tile of a 6 x 6-tile area flow alike with a budget that makes the tiles swap
// and with room to spare.
TEST_F(LatticeFlow, TightTileBudgetGivesTheSameCells) {
    Make(1440);
    const uint32_t roomy = Roomy();
    std::vector<uint64_t> results;
    std::vector<int> steps;
    for (uint32_t budget : {roomy, static_cast<uint32_t>(manager()->locked_tiles()) + 80u}) {
        manager()->max_tiles = roomy;
        Restart();
        for (int ty = 0; ty < 6; ++ty)
            for (int tx = 0; tx < 6; ++tx) Blob(tx * 240 + 120 + (tx - ty) * 9, ty * 240 + 120);
        manager()->max_tiles = budget;
        steps.push_back(Run(100, true));
        manager()->max_tiles = roomy;
        results.push_back(Hash());
    }
    EXPECT_GT(steps[0], 10);
    EXPECT_EQ(steps[0], steps[1]);
    EXPECT_EQ(results[0], results[1]);
}

TEST_F(LatticeFlow, ARunEndsWhenNothingIsWet) {
    Make(480);
    Restart();
    wc->all_dry = 0;
    wc->wet_rect = Rect{100, 100, 110, 110};
    Rect changed;
    EXPECT_TRUE(engine()->FlowWCTiles(&changed, true));
    EXPECT_EQ(changed.top, 99);  // grown by the dry border
    EXPECT_TRUE(engine()->is_dry);
    EXPECT_EQ(wc->all_dry, 1);
    // When the newest entry belongs to another layer there is nothing to do.
    layer* other = make_picture_scrap(10, 10, 0, false);
    insqueue(doc->children.prev, other);
    ASSERT_TRUE(init_floating_undo(doc, other, false, 1, nullptr, false));
    wc->all_dry = 0;
    EXPECT_TRUE(engine()->FlowWCTiles(&changed, true));
    EXPECT_EQ(wc->all_dry, 0);
}

int32_t g_ticks = 0;

TEST_F(LatticeFlow, DriverHonoursPauseAndTimeBudget) {
    Make(480);
    Restart();
    Blob(200, 200);
    const Rect wet = wc->wet_rect;
    const auto before = Window(200, 200, 30);
    Rect changed{};
    g_bPauseDiffusion = true;
    EXPECT_TRUE(engine()->DoFlow(wc, &changed, true));
    g_bPauseDiffusion = false;
    EXPECT_EQ(Window(200, 200, 30), before);
    EXPECT_EQ(changed.top, wet.top);
    EXPECT_EQ(changed.right, wet.right);

    // The tick source moves one tick per reading: the loop runs until the budget has passed.
    SetTickCountSource([] { return g_ticks++; });
    struct Case {
        float step;
        bool delayed;
        int steps;
    } cases[] = {{0.0f, false, 1}, {0.9f, false, 1}, {2.0f, false, 2}, {2.0f, true, 3}};
    for (const Case& c : cases) {
        test_brush().animation_step = c.step;
        test_brush().delayed_diffuse = c.delayed;
        int steps = 0;
        Restart();
        Blob(200, 200);
        g_ticks = 0;
        EXPECT_TRUE(engine()->DoFlow(wc, &changed, true));
        // One reading of the clock at the start and one after each step but a last one-step call.
        steps = std::max(1, g_ticks - 1);
        EXPECT_EQ(steps, c.steps) << c.step << (c.delayed ? " delayed" : "");
        EXPECT_EQ(wc->flow_type, kFlowLatticeWatercolor);
    }
    SetTickCountSource(nullptr);
    test_brush().animation_step = 0;
    test_brush().delayed_diffuse = 0;
    // A phase that ends leaves flow type 0.
    Restart();
    wc->all_dry = 0;
    wc->wet_rect = Rect{100, 100, 101, 101};
    EXPECT_TRUE(engine()->DoFlow(wc, &changed, true));
    EXPECT_EQ(wc->flow_type, kFlowNone);
}

TEST_F(LatticeFlow, UndoResetReopensTheWholeLayerAndTagsOnlyWetTiles) {
    Make(480);
    Rect r{0, 0, 200, 300};
    water_color_layer* small = water_color_layer::Create(doc, &r);
    small->width = 300;  // as the Part's example: a layer 300 wide and 200 high
    small->height = 200;
    engine()->AssignWCLayer(small);
    float fresh = 0.5f;
    uint32_t w;
    std::memcpy(&w, &fresh, 4);
    small->sus_water()->pb_put(10, 250, 1, &w);  // tile (1, 0)
    engine()->UndoWCReset();
    EXPECT_EQ(small->wet_rect.top, 0);
    EXPECT_EQ(small->wet_rect.left, 0);
    EXPECT_EQ(small->wet_rect.bottom, 199);
    EXPECT_EQ(small->wet_rect.right, 299);
    EXPECT_EQ(small->full_reflow, 1);
    EXPECT_EQ(small->all_dry, 0);
    EXPECT_EQ(engine()->wet.touched_tile_flags[0], 0);
    EXPECT_EQ(engine()->wet.touched_tile_flags[1], 1);
    EXPECT_TRUE(engine()->GetForceReflow());
    EXPECT_FALSE(engine()->GetForceReflow());
    engine()->AssignWCLayer(wc);
    dispose_cruiser(small);
}

}  // namespace

uint32_t lattice_watercolor_pixel_for_test(uint32_t paper, uint32_t fresh_dye, float fresh_water, uint32_t sus_rb,
                                           float sus_g, uint32_t dep_rb, float dep_g, uint32_t rest_word, bool dry);

namespace {

TEST_F(LatticeFlow, RenderedPixels) {
    water_color_layer::use_dye_tables();
    const uint8_t* dtab = water_color_layer::dtab;
    // Nothing anywhere: transparent white.
    EXPECT_EQ(lattice_watercolor_pixel_for_test(0, 0, 0, 0, 0, 0, 0, 0, false), 0xFFFFFFFFu);
    EXPECT_EQ(lattice_watercolor_pixel_for_test(0, 0, 0, 0, 0, 0, 0, 0, true), 0xFFFFFFFFu);
    // Lattice water a = 2.25 x 91 / 1023 (about 0.2) and fresh water 0.5: the fresh dye counts
    // with 0.3, the suspended pigment with 0.2.
    const uint32_t rest = 91u << 20;
    const uint32_t dye_only = lattice_watercolor_pixel_for_test(0, 1000u << 20, 0.5f, 0, 0, 0, 0, rest, false);
    EXPECT_EQ(dye_only >> 16 & 0xFF, dtab[299]);
    const uint32_t pigment_only = lattice_watercolor_pixel_for_test(0, 0, 0.5f, 0, 1.0f, 0, 0, rest, false);
    EXPECT_EQ(pigment_only >> 8 & 0xFF, dtab[205]);
    // Settled: only the paper dye and the fresh dye by the fresh water.
    const uint32_t dry = lattice_watercolor_pixel_for_test(100u << 10, 0, 0, 65535u << 16, 1.0f, 65535u << 16, 1.0f, rest, true);
    EXPECT_EQ(dry, 0xFFu << 16 | uint32_t{dtab[100]} << 8 | 0xFFu);
}

// The AVX2 render gives the pixels of the pixel at a time form, on random words and on the
// edges of every input (no water, water beyond 1, negative and huge pigment), settled and wet,
// over runs that start and end inside a block of eight.
TEST_F(LatticeFlow, RenderTwinsAgree) {
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2";
    water_color_layer::use_dye_tables();
    const std::vector<int32_t> dtab(water_color_layer::dtab, water_color_layer::dtab + ColorConverter::kDensityEntries);
    constexpr int kCount = 1003;
    std::mt19937 random(25);
    std::vector<uint32_t> paper(kCount), dye(kCount), sus_rb(kCount), dep_rb(kCount), rest(kCount), a(kCount), b(kCount);
    std::vector<float> water(kCount), sus_g(kCount), dep_g(kCount);
    const float waters[] = {0.0f, -0.25f, 1e-9f, 0.3f, 1.0f, 2.5f};
    const float pigments[] = {0.0f, -1.0f, 0.5f, 1.0f, 7.0f, 1e12f};
    const uint32_t rests[] = {0u, 1u << 20, 91u << 20, 455u << 20, 1023u << 20};
    std::uniform_real_distribution<float> unit(0.0f, 1.2f);
    for (int i = 0; i < kCount; ++i) {
        paper[i] = random() & 0x3FFFFFFF;
        dye[i] = i % 3 ? random() & 0x3FFFFFFF : 0;
        sus_rb[i] = random();
        dep_rb[i] = i % 5 ? random() : 0;
        rest[i] = i % 2 ? random() : rests[i / 2 % 5];
        water[i] = i % 2 ? unit(random) : waters[i / 2 % 6];
        sus_g[i] = i % 2 ? unit(random) : pigments[i / 2 % 6];
        dep_g[i] = i % 3 ? unit(random) : pigments[i / 3 % 6];
    }
    // Every channel of a settled pixel white: transparent white.
    paper[7] = dye[7] = 0;
    water[7] = 0.0f;
    for (bool dry : {false, true}) {
        const WCPixelInputs scalar{paper.data(), dye.data(), water.data(), sus_rb.data(), sus_g.data(),
                                   dep_rb.data(), dep_g.data(), rest.data(), a.data()};
        WCPixelInputs lanes = scalar;
        lanes.out = b.data();
        std::fill(a.begin(), a.end(), 1u);
        std::fill(b.begin(), b.end(), 1u);
        wc_render_row_scalar(scalar, 5, kCount - 9, dry, dtab.data());
        wc_render_row_avx2(lanes, 5, kCount - 9, dry, dtab.data());
        EXPECT_TRUE(a == b) << (dry ? "settled" : "wet");
        EXPECT_EQ(b[4], 1u);  // nothing written outside the run
        EXPECT_EQ(b[kCount - 4], 1u);
        if (dry) EXPECT_EQ(b[7], 0xFFFFFFFFu);
    }
}

TEST_F(LatticeFlow, DryingFixesDepositedPigmentAndLiftingMakesOil) {
    Make(480);
    Restart();
    auto put_word = [](IPictureDatabase* db, uint32_t v) { db->pb_put(20, 30, 1, &v); };
    undo_stack_entry* entry = newest_undo_entry(doc);
    touch_tile(wc->paper_dye().get(), 0, 0, true, entry->saved_aux[1].get());
    put_word(wc->paper_dye().get(), 1000u << 20);
    put_word(engine()->pigment[2]->pigment_rb_db, pack16(100.0f / 1023.0f / (1023.0f * kUnit16) * 1023.0f) << 16);
    put_word(engine()->pigment[0]->pigment_rb_db, 65535u);  // suspended blue only
    Rect r{20, 30, 20, 30};
    engine()->DryPigment(&r);
    const uint32_t paper = wc->paper_dye()->GetPixel(20, 30);
    EXPECT_EQ(dyePixel::red(paper), 1023u);  // 1000 plus about 100, limited
    EXPECT_EQ(dyePixel::blue(paper), 0u);    // the suspended pigment is dropped
    EXPECT_EQ(engine()->pigment[0]->pigment_rb_db->GetPixel(20, 30), 0u);

    layer* owner = make_picture_scrap(240, 240, 0x00FFFFFF, false);  // opaque white
    unsigned clear = 0xFF123456;  // fully transparent
    owner->pd->pb_put(0, 1, 1, &clear);
    engine()->LiftOwnerToOil(wc, owner, false);
    EXPECT_TRUE(engine()->oil_mode);
    EXPECT_EQ(engine()->oil[2]->oil_ar_db->GetPixel(0, 0), 65534u << 16 | 65535u);
    EXPECT_EQ(engine()->oil[2]->oil_gb_db->GetPixel(0, 0), 65535u << 16 | 65535u);
    EXPECT_EQ(engine()->oil[2]->oil_ar_db->GetPixel(0, 1) >> 16, 0u);
    EXPECT_EQ(engine()->oil[2]->oil_ar_db->GetPixel(0, 1) & 0xFFFF, 0x12u * 257u);
    engine()->LiftOwnerToOil(wc, doc, true);
    EXPECT_EQ(engine()->oil[2]->oil_ar_db->GetPixel(0, 1) >> 16, 65534u);  // the canvas: always full
    engine()->oil_mode = false;
    engine()->oil_owner = nullptr;
    dispose_cruiser(owner);
}

TEST_F(LatticeFlow, ClassicDrawingThroughTheDensityTable) {
    Make(240);
    engine()->UnlinkWCLayer(wc);
    test_brush().pen_type = 0;  // a classic wet brush
    auto put = [&](picture_database& h, int x, uint32_t v) { h->pb_put(0, static_cast<short>(x), 1, &v); };
    put(wc->paper_dye(), 1, 1u << 20);
    put(wc->paper_dye(), 2, 1023u << 10);
    put(wc->sus_dye(), 2, 1023u << 10);
    Rect r{0, 0, 1, 3};
    wc->draw_R(&r, false);
    EXPECT_EQ(wc->pd->GetPixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(wc->pd->GetPixel(0, 1), 0x00FDFFFFu);  // density 1: 253
    EXPECT_EQ(wc->pd->GetPixel(0, 2), 0x00FF00FFu);  // dtab[2046] is 0
    // put_extended clips to the layer.
    unsigned run[10];
    for (unsigned i = 0; i < 10; ++i) run[i] = 100 + i;
    wc->put_extended(wc->pd, 5, -5, 10, run);
    EXPECT_EQ(wc->pd->GetPixel(5, 0), 105u);
    EXPECT_EQ(wc->pd->GetPixel(5, 4), 109u);
    EXPECT_EQ(wc->pd->GetPixel(5, 5), 0xFFFFFFFFu);
    // An all-dry layer does not step.
    static int tokens = 0;
    WetHost host = GetWetHost();
    host.rec_token = [](short) { ++tokens; };
    SetWetHost(host);
    wc->all_dry = 1;
    wc->flow_type = kFlowClassic;
    Rect changed{1, 2, 3, 4};
    EXPECT_FALSE(wc->suspension_loop(&changed, false));
    EXPECT_EQ(changed.bottom, 0);
    EXPECT_EQ(wc->flow_type, kFlowNone);
    EXPECT_EQ(tokens, 0);
    wc->all_dry = 0;
    EXPECT_TRUE(wc->suspension_loop(&changed, false));
    EXPECT_EQ(tokens, 1);
    EXPECT_EQ(wc->flow_type, kFlowClassic);
}

// With delayed diffusion the idle animation waits 30 idle ticks after the last paint.
TEST_F(LatticeFlow, IdleAnimationWaitsForDelayedDiffusion) {
    Make(480);
    Restart();
    Blob(200, 200);
    doc->set_selected_cruiser(wc);
    wc->delayed_diffuse = 1;
    done_with_undo();
    EXPECT_EQ(wet_paint_idle(0), 30);
    EXPECT_EQ(wet_paint_idle(12), 18);
    EXPECT_TRUE(engine()->is_dry);
    EXPECT_EQ(wet_paint_idle(30), 0);  // one step, and at once again
    EXPECT_FALSE(engine()->is_dry);
    wc->delayed_diffuse = 0;
    test_brush().animation_step = 1.0f;
    EXPECT_EQ(wet_paint_idle(0), 32768);  // steps for a tick, then every pass
    test_brush().animation_step = 0.0f;
    wc->all_dry = 1;
    EXPECT_EQ(wet_paint_idle(0), -1);
    // An entry of another kind of operation does not animate the layer.
    wc->all_dry = 0;
    newest_undo_entry(doc)->op_code = 307;
    EXPECT_EQ(wet_paint_idle(0), -1);
}

}  // namespace

#include "document/layer_host.h"
#include "document/undo_host.h"
#include "engine/default_host.h"

namespace {

// A wet stroke's entry keeps the simulation's tiles: undoing it after 20 steps of flow puts the
// layer's and the simulation's source databases back as they were before the flow.
TEST_F(LatticeFlow, UndoOfAFlowedStrokeRestoresTheSimulation) {
    InstallWetServices();
    UndoHost undo_host = GetUndoHost();
    undo_host.current_brush = [](int* dab, int* method) {
        *dab = 0;
        *method = 25;
    };
    SetUndoHost(undo_host);
    Make(480);
    undo_stack_entry* entry = newest_undo_entry(doc);
    ASSERT_TRUE(entry->has_wet_water);
    ASSERT_TRUE(entry->has_wet_pigment);
    EXPECT_FALSE(entry->has_wet_oil);
    Restart();
    Blob(200, 200);
    Blob(250, 230);
    auto sources = [&] {
        std::vector<IPictureDatabase*> dbs = {wc->sus_water().get(), wc->sus_dye().get(), wc->paper_dye().get(),
                                              engine()->pigment[0]->pigment_rb_db, engine()->pigment[0]->pigment_g_db,
                                              engine()->pigment[2]->pigment_rb_db, engine()->pigment[2]->pigment_g_db};
        for (int k = 0; k < 3; ++k) dbs.push_back(engine()->water[0]->handles()[k]);
        std::vector<uint32_t> out, row(480);
        for (IPictureDatabase* db : dbs)
            for (short y = 0; y < 480; ++y) {
                db->pb_get(y, 0, 480, row.data());
                out.insert(out.end(), row.begin(), row.end());
            }
        return out;
    };
    // The blobs were painted before the flow: the entry starts from them.
    doc->clean_undo_stack();
    ASSERT_TRUE(init_floating_undo(doc, wc, false, 1, nullptr, true));
    const auto before = sources();
    DefaultHostGlobals& g = default_host_globals();
    bool* const saved_undo_slot = glbTessary.main_drawing_undo;
    glbTessary.main_drawing_undo = &g.main_drawing_undo;
    g.main_drawing_undo = true;
    main_drawing_buffer = doc;
    const int steps = Run(20, true);
    main_drawing_buffer = nullptr;
    g.main_drawing_undo = false;
    glbTessary.main_drawing_undo = saved_undo_slot;
    EXPECT_EQ(steps, 20);
    EXPECT_NE(sources(), before);
    undo(false);
    EXPECT_TRUE(sources() == before);
    // The reset reopened the whole layer for reflow.
    EXPECT_EQ(wc->full_reflow, 1);
    EXPECT_TRUE(engine()->GetForceReflow());
    SetUndoHost(UndoHost{});
    SetLayerHost(LayerHost{});
}

}  // namespace

namespace {

// The stroke renderer's door: dabs widen the wet area; flushes step and draw the layer, or with
// delayed diffusion only note the time of the last paint.
TEST_F(LatticeFlow, StrokeFlushDoorKeepsTheWetState) {
    Make(480);
    Restart();
    wet_unite_area(wc, Rect{100, 100, 110, 110});
    EXPECT_EQ(wc->all_dry, 0);
    EXPECT_EQ(wc->full_reflow, 1);
    wet_unite_area(wc, Rect{90, 105, 95, 130});
    EXPECT_EQ(wc->wet_rect.top, 90);
    EXPECT_EQ(wc->wet_rect.right, 130);
    Blob(200, 200);
    static int32_t now = 500;
    SetTickCountSource([] { return now; });
    test_brush().delayed_diffuse = 1;
    Rect extents{190, 190, 210, 210};
    wet_flush_layer(wc, extents, true);
    EXPECT_EQ(wc->last_paint_ticks, 500);
    EXPECT_TRUE(engine()->is_dry);  // no step while diffusion is delayed
    test_brush().delayed_diffuse = 0;
    wet_flush_layer(wc, extents, true);
    EXPECT_FALSE(engine()->is_dry);  // a step ran
    EXPECT_LE(extents.top, 187);     // and its area joined the redraw
    SetTickCountSource(nullptr);
}

}  // namespace
