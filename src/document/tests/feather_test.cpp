#include <gtest/gtest.h>

#include "document/feather.h"
#include "selection_fixture.h"

namespace {

int g_lines_before_cancel = -1;

class FeatherTest : public SelectionTest {
protected:
    void SetUp() override {
        SelectionTest::SetUp();
        g_lines_before_cancel = -1;
        LayerHost h = GetLayerHost();
        h.wk_fraction = [](int32_t) { return g_lines_before_cancel >= 0 && g_lines_before_cancel-- == 0; };
        SetLayerHost(h);
    }
    void Fill(uint32_t v) {
        std::vector<unsigned> row(doc->width, v);
        for (int y = 0; y < doc->height; ++y) doc->pd->pb_put(static_cast<short>(y), 0, doc->width, row.data());
    }
};

TEST_F(FeatherTest, AreaGrowthByRadius) {
    struct Case {
        int radius, growth;
    } cases[] = {{0, 0}, {2, 4}, {3, 7}, {10, 24}, {50, 120}};
    for (const Case& c : cases) {
        Rect r{140, 190, 160, 210};
        feather_frisket_rendering(&r, c.radius << 16, doc, false, false);
        EXPECT_EQ(r.top, std::max(0, 140 - c.growth)) << c.radius;
        EXPECT_EQ(r.left, std::max(0, 190 - c.growth)) << c.radius;
        EXPECT_EQ(r.bottom, std::min(300, 160 + c.growth)) << c.radius;
    }
}

TEST_F(FeatherTest, UniformAndEdgeValuesStayAndColoursPass) {
    Fill(0x80123456u);
    const auto before = Read(doc->pd.get(), 400, 300);
    Rect r{0, 0, 300, 400};
    feather_frisket_rendering(&r, 181 << 16, doc, false, false);  // window 257: 255 x 257 fits in 16 bits
    EXPECT_EQ(Read(doc->pd.get(), 400, 300), before);
    Fill(0xFF00FF00u);
    Rect all{0, 0, 300, 400};
    feather_frisket_rendering(&all, 181 << 16, doc, false, false);
    EXPECT_EQ(Sel(0, 0), 255u);
    EXPECT_EQ(Sel(150, 200), 255u);
    EXPECT_EQ(doc->pd->GetPixel(10, 10) & 0xFFFFFFu, 0x00FF00u);
}

TEST_F(FeatherTest, TruncatedAverageAndCancelHalfWay) {
    Fill(0x00ABCDEFu);
    SetSel(150, 200, 255);
    // Radius 5: two stages of window 7. Cancel after the first row pass (the 11 rows of A).
    g_lines_before_cancel = 10;
    Rect r{150, 200, 151, 201};
    feather_frisket_rendering(&r, 5 << 16, doc, false, false);
    for (int x = 197; x <= 203; ++x) EXPECT_EQ(Sel(150, x), 36u) << x;
    EXPECT_EQ(Sel(150, 196), 0u);
    EXPECT_EQ(Sel(149, 200), 0u);  // the column pass never ran
    EXPECT_EQ(doc->pd->GetPixel(150, 200) & 0xFFFFFFu, 0xABCDEFu);
}

TEST_F(FeatherTest, ChannelsOfTheCurrentEntryOnly) {
    mask_entry* e = NewChannel();
    auto* m = static_cast<user_mask*>(e->mask);
    SetValue(m, 100, 100, 255);
    Rect r{100, 100, 101, 101};
    feather_user_mask(doc, &r, 1 << 16);  // the selection entry is current: nothing
    EXPECT_EQ(Value(m, 100, 100), 255u);
    select_mask(doc, e, true);
    feather_user_mask(doc, &r, 1 << 16);
    EXPECT_EQ(Value(m, 100, 100), 255u / 9);
    EXPECT_EQ(Value(m, 99, 99), 255u / 9);
    EXPECT_EQ(r.top, 98);
}

}  // namespace
