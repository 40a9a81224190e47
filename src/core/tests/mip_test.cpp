#include "core/mip.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Pictures of the fake host: plain pixel arrays that tile by wrapping.
struct FakePicture {
    int width = 0, height = 0;
    std::vector<unsigned> px;
    bool opacity = false;
    unsigned at(int x, int y) const { return px[size_t(y) * width + x]; }
};

std::vector<std::unique_ptr<FakePicture>> gScraps;
bool gScrapsFail = false;
struct Sample {
    FakePicture* pic;
    int x, y;
} gLastSample;

FakePicture* fp(picture* p) { return reinterpret_cast<FakePicture*>(p); }
picture* pp(FakePicture* f) { return reinterpret_cast<picture*>(f); }

int fakeWidth(picture* p) { return fp(p)->width; }
int fakeHeight(picture* p) { return fp(p)->height; }
picture* fakeScrap(short h, short w, unsigned fill, bool) {
    if (gScrapsFail || h <= 0 || w <= 0)
        return nullptr;
    auto f = std::make_unique<FakePicture>();
    f->width = w;
    f->height = h;
    f->px.assign(size_t(w) * h, fill);
    gScraps.push_back(std::move(f));
    return pp(gScraps.back().get());
}
void fakeDispose(picture*) {}
bool fakeOpacity(picture* p) { return fp(p)->opacity; }

int fold(int v, int lo, int size) {
    int m = (v - lo) % size;
    return lo + (m < 0 ? m + size : m);
}

void fakeNeighbourhood(picture* p, int, int x, int y, unsigned* upper, unsigned* lower, unsigned short* fx,
                       unsigned short* fy, FixRect* wrap, int) {
    const FakePicture& f = *fp(p);
    const int px0 = (x - 0x8000) >> 16, py0 = (y - 0x8000) >> 16;
    int left = 0, top = 0, w = f.width, h = f.height;
    if (wrap) {
        left = wrap->left >> 16;
        top = wrap->top >> 16;
        w = (wrap->right - wrap->left) >> 16;
        h = (wrap->bottom - wrap->top) >> 16;
    }
    auto get = [&](int cx, int cy) { return f.at(fold(cx, left, w), fold(cy, top, h)); };
    upper[0] = get(px0, py0);
    upper[1] = get(px0 + 1, py0);
    lower[0] = get(px0, py0 + 1);
    lower[1] = get(px0 + 1, py0 + 1);
    *fx = uint16_t((x - 0x8000) & 0xFFFF);
    *fy = uint16_t((y - 0x8000) & 0xFFFF);
}
unsigned fakeAlpha(picture* p, int x, int y) {
    gLastSample = {fp(p), x, y};
    return 0x12345678u;
}
void fakePut(picture* p, short row, short col, short count, unsigned* pixels) {
    FakePicture& f = *fp(p);
    for (int i = 0; i < count; ++i)
        f.px[size_t(row) * f.width + col + i] = pixels[i];
}

class MipTest : public ::testing::Test {
protected:
    void SetUp() override {
        MipPictureHost h{};
        h.width = fakeWidth;
        h.height = fakeHeight;
        h.make_picture_scrap = fakeScrap;
        h.dispose_picture_scrap = fakeDispose;
        h.alpha_is_opacity = fakeOpacity;
        h.pb_get_tmap_neighborhood = fakeNeighbourhood;
        h.pb_get_tmap_alpha = fakeAlpha;
        h.pb_put = fakePut;
        SetMipPictureHost(h);
        gScrapsFail = false;
    }
    void TearDown() override {
        SetMipPictureHost(MipPictureHost{});
        gScraps.clear();
    }
    static FakePicture make(int w, int h, unsigned fill = 0) {
        FakePicture f;
        f.width = w;
        f.height = h;
        f.px.assign(size_t(w) * h, fill);
        return f;
    }
};

TEST_F(MipTest, LevelTablesOfOnePattern) {
    FakePicture src = make(100, 60);
    Mip mip;
    mip.Create(pp(&src), false, 1, 1);
    ASSERT_EQ(mip.levels, 8);
    const int widths[] = {100, 51, 26, 14, 8, 5, 3, 2}, heights[] = {60, 31, 16, 9, 5, 3, 2, 2},
              tops[] = {0, 0, 31, 47, 56, 61, 64, 66};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(mip.cell_width[i], widths[i]) << i;
        EXPECT_EQ(mip.cell_height[i], heights[i]) << i;
        EXPECT_EQ(mip.level_top[i], tops[i]) << i;
    }
    EXPECT_EQ(mip.level_size[1][0], 50 << 16);
    ASSERT_NE(mip.pyramid, nullptr);
    EXPECT_EQ(fp(mip.pyramid)->width, 51);
    EXPECT_EQ(fp(mip.pyramid)->height, 68);
    EXPECT_EQ(fp(mip.pyramid)->px[0], 0xFFFFFFFFu);
}

TEST_F(MipTest, NozzleGridAndDegenerateCells) {
    FakePicture src = make(64, 64);
    Mip mip;
    mip.Create(pp(&src), true, 2, 2);
    ASSERT_EQ(mip.levels, 6);
    const int widths[] = {32, 17, 9, 5, 3, 2};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(mip.cell_width[i], widths[i]);
    ASSERT_NE(mip.pyramid, nullptr);
    EXPECT_EQ(fp(mip.pyramid)->width, 68);
    EXPECT_EQ(fp(mip.pyramid)->height, 36);
    EXPECT_EQ(mip.cell_origin[3][0], 32);
    EXPECT_EQ(mip.cell_origin[3][1], 32);

    FakePicture one = make(1, 1);
    Mip small;
    small.Create(pp(&one), false, 1, 1);
    EXPECT_EQ(small.levels, 1);
    EXPECT_EQ(small.pyramid, nullptr);
    EXPECT_EQ(small.cell_origin, nullptr);
    small.Update(nullptr, 0); // nothing to do, nothing breaks

    gScrapsFail = true;
    FakePicture huge; // never read: no pyramid can be made
    huge.width = huge.height = 10000;
    Mip big;
    big.Create(pp(&huge), false, 1, 1);
    EXPECT_EQ(big.levels, 13);
    EXPECT_EQ(big.pyramid, nullptr);
}

TEST_F(MipTest, PlainAndWeightedAveraging) {
    FakePicture src = make(2, 2);
    src.px = {4, 4, 4, 7}; // blue bytes; everything else 0
    Mip plain;
    plain.Create(pp(&src), false, 1, 1);
    plain.Update(nullptr, 0);
    EXPECT_EQ(fp(plain.pyramid)->px[0], 4u);

    FakePicture clear = make(2, 2, 0xFF102030u); // fully transparent, some colour
    Mip weighted;
    weighted.Create(pp(&clear), true, 1, 1);
    weighted.UpdateAll(nullptr);
    EXPECT_EQ(fp(weighted.pyramid)->px[0], 0xFF000000u);

    // Weighted: an opaque red and three transparent pixels give red at a quarter opacity.
    FakePicture mixed = make(2, 2, 0xFF00FF00u);
    mixed.px[0] = 0x00FF0000u;
    Mip w2;
    w2.Create(pp(&mixed), true, 1, 1);
    w2.Update(nullptr, 0);
    EXPECT_EQ(fp(w2.pyramid)->px[0], ((255u - 63u) << 24) | 0x00FF0000u);
}

TEST_F(MipTest, ReductionsFoldIntoTheirOwnCell) {
    // Two 2 by 2 cells side by side; level 1 is 2 by 2 per cell (one extra row and column), and
    // its reads past the cell's edge fold back into the same cell, never into the neighbour.
    FakePicture src = make(4, 2, 0x10u);
    src.px[2] = 4;
    src.px[3] = 8;
    src.px[6] = 12;
    src.px[7] = 16;
    Mip mip;
    mip.Create(pp(&src), false, 2, 1);
    ASSERT_EQ(mip.levels, 2);
    mip.UpdateAll(nullptr);
    ASSERT_NE(mip.pyramid, nullptr);
    EXPECT_EQ(fp(mip.pyramid)->px, (std::vector<unsigned>{0x10, 0x10, 10, 10, 0x10, 0x10, 10, 10}));
}

TEST_F(MipTest, UpdateOnlyWhenTheChangeMeetsTheCell) {
    FakePicture src = make(8, 4, 0x00000010u);
    Mip mip;
    mip.Create(pp(&src), false, 2, 1);
    Rect outside{0, 4, 4, 8}; // top, left, bottom, right: cell 1 only
    mip.Update(&outside, 0);
    EXPECT_EQ(fp(mip.pyramid)->px[0], 0xFFFFFFFFu);
    mip.Update(&outside, 1);
    EXPECT_EQ(fp(mip.pyramid)->px[size_t(mip.cell_width[1])], 0x00000010u);
}

TEST_F(MipTest, SampleRoundsTheLevel) {
    FakePicture src = make(16, 16);
    Mip mip;
    mip.Create(pp(&src), false, 1, 1);
    EXPECT_EQ(mip.MipSample(4 << 16, 8 << 16, 0x18000, 0), 0x12345678u);
    EXPECT_EQ(gLastSample.pic, fp(mip.pyramid));
    EXPECT_EQ(gLastSample.y, (mip.level_top[2] << 16) + ((8 << 16) >> 2) + 0x8000);
    mip.MipSample(4 << 16, 8 << 16, -5, 0);
    EXPECT_EQ(gLastSample.pic, &src);
    EXPECT_EQ(gLastSample.x, (4 << 16) + 0x8000);
}

TEST(MipDefaultHost, FailsCleanly) {
    int dummy = 0;
    Mip mip;
    mip.Create(reinterpret_cast<picture*>(&dummy), false, 1, 1);
    EXPECT_EQ(mip.pyramid, nullptr);
    mip.UpdateAll(nullptr);
    EXPECT_EQ(mip.MipSample(0, 0, 0, 0), 0u);
}

} // namespace
