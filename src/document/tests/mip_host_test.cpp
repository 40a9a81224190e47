#include <gtest/gtest.h>

#include "core/mip.h"
#include "document/items.h"
#include "document/mip_host.h"
#include "document/picture_factory.h"
#include "document_fixture.h"

namespace {

class MipHostTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        install_mip_picture_host();
    }
    void TearDown() override {
        SetMipPictureHost(MipPictureHost{});
        DocumentTest::TearDown();
    }
    static uint32_t quarter(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        uint32_t out = 0;
        for (int s = 0; s < 32; s += 8) {
            uint32_t sum = ((a >> s) & 255) + ((b >> s) & 255) + ((c >> s) & 255) + ((d >> s) & 255);
            out |= (sum / 4) << s;
        }
        return out;
    }
};

TEST_F(MipHostTest, PyramidOverARealScrapPicture) {
    const int W = 10, H = 6;
    layer* src = make_picture_scrap(H, W, 0, false);
    ASSERT_NE(src, nullptr);
    const auto px = Pattern(W, H, 7);
    Write(src->pd, W, H, px);
    auto at = [&](int x, int y) { return px[size_t(y) * W + x]; };

    src->mip = new Mip();
    Mip& mip = *src->mip;
    mip.Create(src, false, 1, 1);
    ASSERT_GE(mip.levels, 3);
    ASSERT_NE(mip.pyramid, nullptr);
    EXPECT_EQ(mip.pyramid->width, mip.cell_width[1]);
    EXPECT_EQ(mip.pyramid->pd->GetPixel(0, 0), 0xFFFFFFFFu);  // made with every byte 255

    mip.Update(nullptr, 0);
    // Level 1: the plain 2 x 2 averages of the source, written at its level row.
    for (int r = 0; r < H / 2; ++r)
        for (int t = 0; t < W / 2; ++t)
            EXPECT_EQ(mip.pyramid->pd->GetPixel(short(mip.level_top[1] + r), short(t)),
                      quarter(at(2 * t, 2 * r), at(2 * t + 1, 2 * r), at(2 * t, 2 * r + 1), at(2 * t + 1, 2 * r + 1)))
                << r << "," << t;
    // Sampling on pixel positions: level 0 reads the source, level 1 the pyramid.
    EXPECT_EQ(mip.MipSample(3 << 16, 2 << 16, 0, 0), at(3, 2));
    EXPECT_EQ(mip.MipSample(4 << 16, 2 << 16, 1 << 16, 0),
              mip.pyramid->pd->GetPixel(short(mip.level_top[1] + 1), 2));
    dispose_picture_scrap(src);  // deletes the pyramid with it
}

TEST_F(MipHostTest, SamplerEdgesAndPatternWrap) {
    const MipPictureHost& h = GetMipPictureHost();
    layer* p = make_picture_scrap(4, 10, 0, false);
    ASSERT_NE(p, nullptr);
    std::vector<uint32_t> px(40, 0);
    for (int y = 0; y < 4; ++y) px[size_t(y) * 10 + 9] = 255;  // blue 0 ... 0, 255 in the last column
    Write(p->pd, 10, 4, px);
    // A plain picture at or beyond the last column's centre weighs the last column 65534/65536.
    EXPECT_EQ(h.pb_get_tmap_alpha(p, (9 << 16) + 0x8000, 0x18000), 254u);
    EXPECT_EQ(h.pb_get_tmap_alpha(p, 40 << 16, 0x18000), 254u);
    EXPECT_EQ(h.pb_get_tmap_alpha(p, -(5 << 16), 0x18000), 0u);
    // A plain-repeat pattern sampled half a pixel left of the first centre blends columns 9 and 0.
    p->is_pattern = 1;
    p->pattern_type = 1;
    EXPECT_EQ(h.pb_get_tmap_alpha(p, 0, 0x18000), 127u);  // 255 + floor(-255 * 32767 * 2 / 65536)

    int x = -(1 << 16), y = (9 << 16) + 5;  // one row of repeats down, one pixel left
    p->pattern_type = 2;
    p->pattern_offset = 3;
    h.clip_pixel_coords(p, x, y, nullptr, 0);
    EXPECT_EQ(x, 5 << 16);  // -1 + 2 rows of repeats x 3 pixels
    EXPECT_EQ(y, (1 << 16) + 5);
    p->is_pattern = 0;
    x = -7;
    y = 99 << 16;
    h.clip_pixel_coords(p, x, y, nullptr, 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, (4 << 16) - 1);

    unsigned up[2] = {1, 1}, lo[2] = {1, 1};
    unsigned short fx = 9, fy = 9;
    h.pb_get_tmap_neighborhood(p, 2, 0, 0, up, lo, &fx, &fy, nullptr, 0);  // no database of type 2
    EXPECT_EQ(up[0], 1u);
    EXPECT_EQ(fx, 9);
    h.pb_get_tmap_neighborhood(p, 0, (8 << 16) + 0x8000 + 0x200, 0x8000, up, lo, &fx, &fy, nullptr, 0);
    EXPECT_EQ(up[0], 0u);
    EXPECT_EQ(up[1], 255u);
    EXPECT_EQ(fx, 0x100);  // the half fraction
    dispose_picture_scrap(p);
}

}  // namespace
