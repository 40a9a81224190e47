#include <gtest/gtest.h>

#include <bitset>
#include <random>
#include <set>
#include <vector>

#include "document/magic_wand.h"
#include "document/seed_fill.h"
#include "document/undo_entry.h"
#include "selection_fixture.h"

namespace {

class MagicWandTest : public SelectionTest {
protected:
    void SetUp() override {
        SelectionTest::SetUp();
        reset_wand_internals();
        Options(32, 0, false, true);
        wand_sel_style = 0;
    }
    void TearDown() override {
        Options(32, 0, true, true);
        wand_rt_limited = false;
        SelectionTest::TearDown();
    }
    static void Options(int tolerance, int feather, bool antialias, bool contiguous) {
        set_wand_tolerance(tolerance << 16);
        set_wand_color_feather(feather << 16);
        set_wand_antialias(antialias);
        set_wand_contiguous(contiguous);
    }
    void Paint(picture* p, Rect r, uint32_t colour) {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                uint32_t v = colour;
                p->pd->pb_put(static_cast<short>(y), static_cast<short>(x), 1, &v);
            }
    }
    void Click(int h, int v, short style = 0, uint16_t modifiers = 0) {
        WandEvent e;
        e.doc = doc;
        e.h = h;
        e.v = v;
        e.modifiers = modifiers;
        magic_wand_mouse_process(e, style, true, 1);
        magic_wand_mouse_process(e, style, true, 3);
    }
    int CountSelected(unsigned below = 255) {
        int n = 0;
        for (int y = 0; y < doc->height; ++y)
            for (int x = 0; x < doc->width; ++x) n += Sel(y, x) < below;
        return n;
    }
};

TEST_F(MagicWandTest, BleedAndDecayFollowToleranceAndFeather) {
    const struct {
        int tolerance, feather, bleed, decay;
    } cases[] = {{0, 0, 0, 255}, {3, 0, 0, 255}, {4, 1, 1, 254}, {32, 0, 8, 255}, {255, 255, 63, 0}};
    for (const auto& c : cases) {
        Options(c.tolerance, c.feather, false, true);
        EXPECT_EQ(hue_bleed, c.bleed) << c.tolerance;
        EXPECT_EQ(val_bleed, c.bleed);
        EXPECT_EQ(sat_decay, c.decay) << c.feather;
        EXPECT_EQ(sample_cube->bleed_s, c.bleed);
    }
}

TEST_F(MagicWandTest, ToleranceWidensTheSetAndFeatherSoftensIt) {
    std::mt19937 rng(7);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) {
            uint32_t v = 0xFF000000u | (rng() & 0xFFFFFFu);
            doc->pd->pb_put(static_cast<short>(y), static_cast<short>(x), 1, &v);
        }
    // Tolerance 255 selects everything, with only full values when there is no feather.
    Options(255, 0, false, false);
    Click(10, 10);
    EXPECT_EQ(CountSelected(1), 300 * 400);
    // Tolerance 0 and 3 select the same pixels: the clicked cells and nothing more.
    Options(0, 0, false, false);
    Click(10, 10);
    const int at0 = CountSelected();
    std::vector<unsigned> first;
    for (int x = 0; x < 80; ++x) first.push_back(Sel(5, x));
    Options(3, 0, false, false);
    Click(10, 10);
    EXPECT_EQ(CountSelected(), at0);
    for (int x = 0; x < 80; ++x) EXPECT_EQ(Sel(5, x), first[size_t(x)]);
    std::set<unsigned> values;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) values.insert(Sel(y, x));
    EXPECT_EQ(values, (std::set<unsigned>{0, 255}));
    // A feather adds partly selected colours around the set.
    Options(8, 64, false, false);
    Click(10, 10);
    values.clear();
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) values.insert(Sel(y, x));
    EXPECT_GT(values.size(), 2u);
}

TEST_F(MagicWandTest, HueWrapsFromTheTopRedsToTheBottomOnes) {
    Options(4, 0, false, false);
    Paint(doc, Rect{0, 0, 2, 2}, 0xFFFFFF00u);  // red 255, green 255, blue 0
    Click(0, 0);
    EXPECT_TRUE(wand_c_in_set(0x0001FF00u));  // hue cell 0, across the wrap
    EXPECT_TRUE(wand_c_in_set(0x0000FF00u | (250u << 16)));
    EXPECT_FALSE(wand_c_in_set(0x0000FF00u | (8u << 16)));
    // Red 254 lies between cell 63 (sampled) and cell 0 (not reached by a fall-off that does not
    // wrap): the interpolation blends the two halves.
    Options(0, 128, false, false);
    Click(0, 0);
    EXPECT_EQ(wand_map_cube_to_mask(0x0000FF00u | (254u << 16)), 127);
    EXPECT_EQ(wand_map_cube_to_mask(0x0000FF00u | (252u << 16)), 0);
}

TEST_F(MagicWandTest, ContiguousSelectsTheClickedRegionOnly) {
    Paint(doc, Rect{10, 10, 20, 20}, 0xFFFF0000u);
    Paint(doc, Rect{50, 50, 60, 60}, 0xFFFF0000u);
    Options(0, 0, false, true);
    Click(15, 15);
    EXPECT_EQ(Sel(15, 15), 0u);
    EXPECT_EQ(Sel(55, 55), 255u);
    EXPECT_EQ(CountSelected(), 100);
    EXPECT_EQ(static_cast<undo_stack_entry*>(doc->get_latest_undo())->op_code, kWandUndoCode);
    // Command and shift force a contiguous search for this click only.
    set_wand_contiguous(false);
    Click(15, 15, 0, kWandCommandKey | kWandShiftKey);
    EXPECT_EQ(CountSelected(), 100);
    EXPECT_EQ(wand_contiguous, 0);
    Click(15, 15);
    EXPECT_EQ(CountSelected(), 200);
    // Subtracting clears the found pixels, adding keeps the rest.
    Click(55, 55, 2);
    EXPECT_EQ(Sel(55, 55), 255u);
    EXPECT_EQ(Sel(15, 15), 255u);
    Click(15, 15, 1);
    EXPECT_EQ(Sel(15, 15), 0u);
}

TEST_F(MagicWandTest, UndoAndRedoOfAClickGiveBackEveryWord) {
    Close();
    Open(500, 530);  // three tiles across and down
    // Bands of two colours across the tiles, a stray dot or two, and an old selection of
    // assorted values over part of the picture.
    std::mt19937 rng(16);
    std::vector<unsigned> row(530);
    for (int y = 0; y < 500; ++y) {
        for (int x = 0; x < 530; ++x) {
            const unsigned colour = ((x / 90 + y / 70) % 2 ? 0xFF3060C0u : 0xFFC06030u) + (rng() % 4 == 0 ? 1 : 0);
            row[x] = rng() % 500 == 0 ? 0xFF00FF00u : colour;
        }
        doc->pd->pb_put(static_cast<short>(y), 0, 530, row.data());
    }
    auto words = [&] {
        std::vector<unsigned> all(530u * 500u);
        for (int y = 0; y < 500; ++y) doc->pd->pb_get(static_cast<short>(y), 0, 530, all.data() + 530u * y);
        return all;
    };
    struct Case {
        const char* name;
        short style;
        bool antialias, contiguous;
        int feather;
    } cases[] = {{"replace", 0, false, true, 0},
                 {"replace, antialiased and feathered", 0, true, true, 20},
                 {"whole picture", 0, false, false, 0},
                 {"add", 1, true, false, 0},
                 {"subtract", 2, false, true, 0}};
    for (const Case& c : cases) {
        for (int y = 100; y < 420; y += 3)
            for (int x = 200; x < 480; x += 5) SetSel(y, x, rng() % 256);
        selection_bounds(doc) = Rect{100, 200, 420, 480};
        const auto before = words();
        Options(8, c.feather, c.antialias, c.contiguous);
        Click(250, 260, c.style);
        const auto after = words();
        EXPECT_NE(after, before) << c.name;
        undo(false);
        EXPECT_EQ(words(), before) << c.name;
        redo();
        EXPECT_EQ(words(), after) << c.name;
    }
    // The same click again changes nothing and its undo leaves everything as it is.
    Options(8, 0, false, true);
    Click(250, 260);
    const auto once = words();
    Click(250, 260);
    EXPECT_EQ(words(), once);
    undo(false);
    EXPECT_EQ(words(), once);
}

TEST_F(MagicWandTest, TokensRecordTheOptionsAndTheSeed) {
    Options(40, 2, true, false);
    Click(7, 9, 1);
    ASSERT_GE(g_selection_log.tokens.size(), 2u);
    EXPECT_EQ(g_selection_log.tokens[0].first, kTokenMagicWandOptions);
    EXPECT_EQ(g_selection_log.tokens[0].second, (std::vector<int16_t>{1, 1}));  // flags: antialias; style 1
    EXPECT_EQ(g_selection_log.tokens[1].first, kTokenMagicWandDown);
}

TEST_F(MagicWandTest, LayerColoursAreJudgedOverWhiteAndWrittenInsideTheDocument) {
    layer* l = make_floating_picture(doc, Rect{-20, 350, 80, 450}, 0xFF000000u, true, 0, 0, false);
    l->bounds = Rect{-20, 350, 80, 450};
    l->origin_h = 350;
    l->origin_v = -20;
    insqueue(doc->children.prev, l);
    doc->set_selected_cruiser(l);
    Paint(l, Rect{30, 0, 40, l->width}, 0x00000000u);  // an opaque black band across the layer
    Paint(doc, Rect{0, 0, 300, 400}, 0xFF000000u);  // the document is black everywhere
    Options(0, 0, false, true);
    Click(360, 0);  // document point: a transparent layer pixel, white
    EXPECT_EQ(Sel(0, 360), 0u);
    EXPECT_EQ(Sel(15, 399), 255u) << "the black band is not white";
    EXPECT_EQ(Sel(5, 399), 0u);
    EXPECT_EQ(Sel(5, 349), 255u) << "nothing outside the layer";
    EXPECT_EQ(Sel(100, 360), 255u);
}

TEST_F(MagicWandTest, PressOutsideThePictureRepeatsThePreviousSample) {
    Paint(doc, Rect{0, 0, 10, 10}, 0xFF0000FFu);
    Options(0, 0, false, false);
    // Nothing sampled since the reset: a new selection is cleared and nothing selected.
    SetSel(100, 100, 0);
    selection_bounds(doc) = Rect{0, 0, 300, 400};
    Click(-5, 3);
    EXPECT_EQ(CountSelected(), 0);
    Click(5, 5);
    EXPECT_EQ(CountSelected(), 100);
    SetSel(200, 200, 0);
    selection_bounds(doc) = Rect{0, 0, 300, 400};
    Click(500, 3);
    EXPECT_EQ(CountSelected(), 100);
    EXPECT_EQ(Sel(200, 200), 255u);
}

TEST_F(MagicWandTest, HostileTokensAreRefusedWithNothingChanged) {
    const struct {
        int32_t tolerance, feather;
        int16_t flags, style;
    } bad[] = {{-1, 0, 0, 0}, {(255 << 16) + 1, 0, 0, 0}, {0, -65536, 0, 0}, {0, 256 << 16, 0, 0}, {0, 0, 4, 0},
               {0, 0, -1, 0}, {0, 0, 0, 3}, {0, 0, 0, -1}};
    for (const auto& b : bad) {
        EXPECT_FALSE(play_magic_wand_options(b.tolerance, b.feather, b.flags, b.style));
        EXPECT_EQ(wand_tolerance, 32 << 16);
        EXPECT_EQ(wand_sel_style, 0);
    }
    SetSel(1, 1, 0);
    for (auto [h, v] : {std::pair{-1, 0}, {0, -1}, {400, 0}, {0, 300}, {100000000, 5}}) {
        EXPECT_FALSE(play_magic_wand_down(h, v));
        EXPECT_EQ(doc->get_latest_undo(), nullptr);
        EXPECT_TRUE(g_selection_log.tokens.empty());
        EXPECT_EQ(Sel(1, 1), 0u);
    }
    Paint(doc, Rect{0, 0, 2, 2}, 0xFF00FF00u);
    EXPECT_TRUE(play_magic_wand_options(0, 0, 2, 0));
    EXPECT_TRUE(play_magic_wand_down(0, 0));
    EXPECT_EQ(CountSelected(), 4);
}

TEST_F(MagicWandTest, AntialiasingSoftensOnlyTheEdge) {
    Paint(doc, Rect{20, 20, 40, 40}, 0xFFFF0000u);
    Options(0, 0, true, true);
    Click(30, 30);
    EXPECT_EQ(Sel(30, 30), 0u);
    EXPECT_EQ(Sel(10, 10), 255u);
    // The blurred map is still in the cube: an edge pixel averages its neighbours and its own
    // value from that map.
    const unsigned m = wand_map_cube_to_mask(0xFF0000u);
    EXPECT_GT(m, 0u);
    EXPECT_EQ(Sel(20, 30), (3 * 255 + m) / 9);
    EXPECT_EQ(Sel(20, 20), (5 * 255 + m) / 9);
    EXPECT_EQ(Sel(19, 30), 255u);
    EXPECT_EQ(Sel(21, 30), 0u);
    EXPECT_EQ(map_cube_valid, 0);
}

TEST_F(MagicWandTest, BitRowsShiftAndRotateLikeABitVector) {
    constexpr int kLen = 5, kBits = kLen * 8;
    const uint8_t src[kLen] = {0xA5, 0x3C, 0x01, 0x80, 0xF0};
    auto to_bits = [](const uint8_t* b) {
        std::bitset<kBits> v;
        for (int i = 0; i < kBits; ++i) v[size_t(i)] = (b[i / 8] >> (7 - i % 8)) & 1;
        return v;
    };
    const auto s = to_bits(src);
    for (int shift : {0, 1, 3, 8, 13, 39, 40, 41, -1, -9, -17, -40}) {
        uint8_t dst[kLen], tmp[kLen];
        int k = shift % kBits;
        std::bitset<kBits> shifted, rotated;
        for (int i = 0; i < kBits; ++i) {
            const int from = i - k;
            if (from >= 0 && from < kBits) shifted[size_t(i)] = s[size_t(from)];
            rotated[size_t(i)] = s[size_t(((from % kBits) + kBits) % kBits)];
        }
        bit_shift_row(src, dst, tmp, kLen, shift);
        EXPECT_EQ(to_bits(dst), shifted) << shift;
        bit_rotate_row(src, dst, tmp, kLen, shift);
        EXPECT_EQ(to_bits(dst), rotated) << shift;
    }
    uint8_t a[2] = {0xF0, 0x0F};
    const uint8_t b[2] = {0x3C, 0x3C};
    OR_bytes(b, a, 2);
    EXPECT_EQ(a[0], 0xFC);
    AND_bytes(b, a, 2);
    EXPECT_EQ(a[1], 0x3C);
}

}  // namespace
