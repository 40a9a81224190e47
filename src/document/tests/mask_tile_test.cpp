#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/color_math.h"
#include "document/mask_tile.h"
#include "document_fixture.h"
#include "raster/rip.h"

namespace {

// Stored mask rows of 960 bytes; the tile of column 1 of its group of four starts 240 bytes in.
struct StoredMask {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(960 * 240, 0);
    uint8_t& at(int quarter, int row, int column) { return bytes[size_t(row) * 960 + quarter * 240 + column]; }
    const uint8_t* quarter(int q) const { return bytes.data() + q * 240; }
};

COffsetAffine2D Steps(int32_t a, int32_t b, int32_t c, int32_t d) {
    COffsetAffine2D m;
    m.Init(a, b, c, d, 0, 0, 0, 0);
    return m;
}

const Rect kTile{0, 0, 240, 240};

std::vector<unsigned> g_combined;
void record_span(unsigned* dst, unsigned* src, short n) {
    for (int i = 0; i < n; ++i) {
        g_combined.push_back(src[i]);
        dst[i] = src[i] ^ 0x80000000u;  // marks the pixel as combined
    }
}

class MaskTileTest : public DocumentTest {};

TEST_F(MaskTileTest, GreyModesAtOneToOne) {
    StoredMask mask;
    const uint8_t values[4] = {0, 1, 128, 255};
    for (int k = 0; k < 4; ++k) mask.at(1, 0, k) = values[k];
    RIP_setup_transfer_tables();
    for (int i = 0; i < 256; ++i) transfer_table_alpha[i] = static_cast<unsigned char>(255 - i);
    struct Case {
        int16_t mode;
        uint32_t expect[4];
    } cases[] = {
        {kMaskGrey, {0x000000, 0x010101, 0x808080, 0xFFFFFF}},
        {kMaskGreyTransfer, {0xFFFFFF, 0xFEFEFE, 0x7F7F7F, 0x000000}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> dest(4, 0xDEADBEEF);
        RasterizeMaskTile(c.mode, Steps(0x10000, 0, 0, 0x10000), Rect{0, 0, 1, 4}, CFixedPoint2(0, 0), mask.quarter(1),
                          kTile, 960, kTile, dest.data(), Rect{0, 0, 1, 4}, nullptr, 0, 0);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(dest[k], c.expect[k]) << "mode " << c.mode << " pixel " << k;
    }
    std::fill(transfer_table_alpha, transfer_table_alpha + 256, 0);
}

TEST_F(MaskTileTest, LayerModesCombineGreySpans) {
    StoredMask mask;
    mask.at(0, 0, 0) = 0;
    mask.at(0, 0, 1) = 255;
    mask.at(0, 0, 2) = 64;
    RIP_instance()->SetFloatCombineProc(record_span);
    RIP_setup_transfer_tables();
    for (int i = 0; i < 256; ++i) transfer_table_alpha[i] = static_cast<unsigned char>(i);
    struct Case {
        int16_t mode;
        uint32_t span[3];
    } cases[] = {
        // Mask 0 is opaque black, 255 white and fully transparent.
        {kMaskLayer, {0x00000000u, 0xFFFFFFFFu, 0x40404040u}},
        // Through the identity transfer table the grey is always opaque.
        {kMaskLayerTransfer, {0x00000000u, 0x00FFFFFFu, 0x00404040u}},
    };
    std::vector<uint32_t> span(8);
    for (const Case& c : cases) {
        g_combined.clear();
        std::vector<uint32_t> dest(3, 0);
        RasterizeMaskTile(c.mode, Steps(0x10000, 0, 0, 0x10000), Rect{0, 0, 1, 3}, CFixedPoint2(0, 0), mask.quarter(0),
                          kTile, 960, kTile, dest.data(), Rect{0, 0, 1, 3}, span.data(), 0xFF0000, 0x8000);
        ASSERT_EQ(g_combined.size(), 3u) << "mode " << c.mode;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(g_combined[k], c.span[k]) << "mode " << c.mode << " pixel " << k;
            EXPECT_EQ(dest[k], c.span[k] ^ 0x80000000u);
        }
    }
    std::fill(transfer_table_alpha, transfer_table_alpha + 256, 0);
    // Without a span buffer nothing is combined.
    g_combined.clear();
    std::vector<uint32_t> dest(3, 7);
    RasterizeMaskTile(kMaskLayer, Steps(0x10000, 0, 0, 0x10000), Rect{0, 0, 1, 3}, CFixedPoint2(0, 0), mask.quarter(0),
                      kTile, 960, kTile, dest.data(), Rect{0, 0, 1, 3}, nullptr, 0, 0);
    EXPECT_TRUE(g_combined.empty());
    EXPECT_EQ(dest, std::vector<uint32_t>(3, 7));
}

TEST_F(MaskTileTest, OverlayWeights) {
    struct Case {
        int16_t mode;
        uint8_t m;
        uint16_t opacity;
        uint16_t weight;
    } cases[] = {
        {kMaskOverlay, 0, 0x8000, 0x8000},          // an even mix
        {kMaskOverlay, 254, 0x8000, 256},           // a nearly invisible tint
        {kMaskOverlay, 0, 0xFFFF, 65407},
        {kMaskOverlayInverse, 255, 0xFFFF, 65407},  // g = 32,703
        {kMaskOverlayInverse, 1, 0x8000, 256},
        {kMaskOverlayInverse, 128, 0, 128},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mask_overlay_weight(c.mode, c.m, c.opacity), c.weight) << c.mode << " " << int(c.m);
}

TEST_F(MaskTileTest, OverlayTintsOnlyWhereTheMaskAllows) {
    StoredMask mask;
    const uint8_t values[4] = {0, 254, 255, 100};
    for (int k = 0; k < 4; ++k) mask.at(2, 5, 7 + k) = values[k];
    const uint32_t under = 0x00204060, colour = 0x00FF0000;
    for (int16_t mode : {int16_t(kMaskOverlay), int16_t(kMaskOverlayInverse)}) {
        std::vector<uint32_t> dest(4, under | 0x55000000u);
        // The window rectangle's top-left pixel samples tile pixel (7, 5).
        RasterizeMaskTile(mode, Steps(0x10000, 0, 0, 0x10000), Rect{0, 0, 1, 4}, CFixedPoint2(7 << 16, 5 << 16),
                          mask.quarter(2), kTile, 960, kTile, dest.data(), Rect{0, 0, 1, 4}, nullptr, colour, 0x8000);
        for (int k = 0; k < 4; ++k) {
            const uint8_t m = values[k];
            const bool untouched = mode == kMaskOverlay ? m == 255 : m == 0;
            const uint32_t expect =
                untouched ? (under | 0x55000000u) : mix_colors(under | 0x55000000u, colour, mask_overlay_weight(mode, m, 0x8000));
            EXPECT_EQ(dest[k], expect) << "mode " << mode << " mask " << int(m);
            if (!untouched) {
                EXPECT_EQ(dest[k] >> 24, 0u);
            }
        }
    }
    // An even mix of 0x204060 and 0xFF0000: each byte moves half way, rounding the halves down
    // (0x20 + 111, 0x40 - 32, 0x60 - 48).
    std::vector<uint32_t> dest(1, under);
    RasterizeMaskTile(kMaskOverlay, Steps(0x10000, 0, 0, 0x10000), Rect{0, 0, 1, 1}, CFixedPoint2(0, 0), mask.quarter(0),
                      kTile, 960, kTile, dest.data(), Rect{0, 0, 1, 1}, nullptr, colour, 0x8000);
    EXPECT_EQ(dest[0], 0x008F2030u);
}

TEST_F(MaskTileTest, OtherCodesDrawNothing) {
    StoredMask mask;
    std::vector<uint32_t> span(4);
    RIP_instance()->SetFloatCombineProc(record_span);
    for (int16_t mode : {0, 3, 4, 11, 13, -1}) {
        g_combined.clear();
        std::vector<uint32_t> dest(4, 0x12345678);
        RasterizeMaskTile(mode, Steps(0x10000, 0, 0, 0x10000), Rect{0, 0, 1, 4}, CFixedPoint2(0, 0), mask.quarter(0),
                          kTile, 960, kTile, dest.data(), Rect{0, 0, 1, 4}, span.data(), 0xFF0000, 0x8000);
        EXPECT_EQ(dest, std::vector<uint32_t>(4, 0x12345678)) << mode;
        EXPECT_TRUE(g_combined.empty());
    }
}

TEST_F(MaskTileTest, ClippingFollowsTheValidRectangle) {
    StoredMask mask;
    for (int r = 0; r < 240; ++r)
        for (int c = 0; c < 240; ++c) mask.at(3, r, c) = static_cast<uint8_t>(r * 16 + c);
    // The window shows tile rows and columns -2 to 5 at one to one; the valid rectangle starts at
    // row 3 and column 1, so rows from 1 come in (two before it) and columns from 0 (never before 0),
    // and it ends before row 5 and column 4.
    const Rect window{0, 0, 8, 8};
    std::vector<uint32_t> dest(64, 0xAAAAAAAA);
    RasterizeMaskTile(kMaskGrey, Steps(0x10000, 0, 0, 0x10000), window, CFixedPoint2(-2 << 16, -2 << 16),
                      mask.quarter(3), kTile, 960, Rect{3, 1, 5, 4}, dest.data(), window, nullptr, 0, 0);
    for (int wy = 0; wy < 8; ++wy)
        for (int wx = 0; wx < 8; ++wx) {
            const int ty = wy - 2, tx = wx - 2;
            const bool inside = ty >= 1 && ty < 5 && tx >= 0 && tx < 4;
            const uint32_t expect = inside ? mask.at(3, ty, tx) * 0x010101u : 0xAAAAAAAAu;
            EXPECT_EQ(dest[wy * 8 + wx], expect) << wx << "," << wy;
        }
}

TEST_F(MaskTileTest, OverlayMixesPinnedByHand) {
    // Each colour byte c moves toward the tint d as c + (((d - c) g + 0x3FFF) >> 15), g = weight / 2.
    StoredMask mask;
    struct Case {
        int16_t mode;
        uint8_t m;
        uint16_t opacity;
        uint32_t under, result;
    } cases[] = {
        {kMaskOverlay, 0, 0x8000, 0x00204060, 0x008F2030},          // g = 16,384: half way
        {kMaskOverlay, 254, 0x8000, 0x00204060, 0x00214060},        // g = 128: red moves by one
        {kMaskOverlay, 255, 0x8000, 0x7F204060, 0x7F204060},        // untouched, transparency too
        {kMaskOverlayInverse, 255, 0xFFFF, 0x00204060, 0x00FF0000}, // g = 32,703
        {kMaskOverlayInverse, 0, 0xFFFF, 0x7F204060, 0x7F204060},   // untouched
        {kMaskOverlayInverse, 128, 0x8000, 0x40FFFFFF, 0x00FFBFBF}, // g = 8,256; top byte cleared
    };
    for (const Case& c : cases) {
        mask.at(1, 0, 0) = c.m;
        uint32_t dest = c.under;
        RasterizeMaskTile(c.mode, Steps(0x10000, 0, 0, 0x10000), Rect{0, 0, 1, 1}, CFixedPoint2(0, 0), mask.quarter(1),
                          kTile, 960, kTile, &dest, Rect{0, 0, 1, 1}, nullptr, 0x00FF0000, c.opacity);
        EXPECT_EQ(dest, c.result) << "mode " << c.mode << " mask " << int(c.m) << std::hex << " got " << dest;
    }
}

TEST_F(MaskTileTest, NeverSamplesOutsideTheTile) {
    // The buffers are exactly the stored rows, so a byte read before the first or after the last
    // shows under the address sanitizer.
    StoredMask mask;
    for (int c = 0; c < 240; ++c) {
        mask.at(0, 0, c) = static_cast<uint8_t>(c + 1);
        mask.at(3, 239, c) = static_cast<uint8_t>(c + 1);
    }
    const int32_t step = 0x20001;  // a little more than two tile pixels per window pixel
    {
        // The lead-in rounds down to one pixel, whose point is still one unit left of column 0.
        std::vector<uint32_t> dest(4, 0xAAAAAAAA);
        RasterizeMaskTile(kMaskGrey, Steps(step, 0, 0, 0x10000), Rect{0, 0, 1, 4}, CFixedPoint2(-(step + 1), 0),
                          mask.quarter(0), kTile, 960, kTile, dest.data(), Rect{0, 0, 1, 4}, nullptr, 0, 0);
        EXPECT_EQ(dest[0], 0xAAAAAAAAu);
        EXPECT_EQ(dest[1], 0xAAAAAAAAu);
        EXPECT_EQ(dest[2], 3u * 0x010101u);  // column 2
        EXPECT_EQ(dest[3], 5u * 0x010101u);  // column 4
    }
    {
        // Leftward from beyond the last column of the last row: the lead-in lands on column 240.
        std::vector<uint32_t> dest(3, 0xAAAAAAAA);
        RasterizeMaskTile(kMaskGrey, Steps(-step, 0, 0, 0x10000), Rect{0, 0, 1, 3},
                          CFixedPoint2((240 << 16) + step, 239 << 16), mask.quarter(3), kTile, 960, kTile, dest.data(),
                          Rect{0, 0, 1, 3}, nullptr, 0, 0);
        EXPECT_EQ(dest[0], 0xAAAAAAAAu);
        EXPECT_EQ(dest[1], 0xAAAAAAAAu);
        EXPECT_EQ(dest[2], 238u * 0x010101u);  // column 237
    }
    {
        // A valid rectangle larger than the tile is cut at the tile's edge.
        std::vector<uint32_t> dest(4, 0xAAAAAAAA);
        RasterizeMaskTile(kMaskGrey, Steps(0x10000, 0, 0, 0x10000), Rect{0, 0, 1, 4}, CFixedPoint2(238 << 16, 239 << 16),
                          mask.quarter(3), kTile, 960, Rect{0, 0, 300, 300}, dest.data(), Rect{0, 0, 1, 4}, nullptr, 0,
                          0);
        EXPECT_EQ(dest[0], 239u * 0x010101u);
        EXPECT_EQ(dest[1], 240u * 0x010101u);
        EXPECT_EQ(dest[2], 0xAAAAAAAAu);
        EXPECT_EQ(dest[3], 0xAAAAAAAAu);
    }
}

TEST_F(MaskTileTest, ZoomAndQuarterTurnSampleTheNearestByte) {
    StoredMask mask;
    for (int r = 0; r < 240; ++r)
        for (int c = 0; c < 240; ++c) mask.at(1, r, c) = static_cast<uint8_t>((r * 7 + c * 3) & 255);
    {
        // Zoom 200 %: each window pixel steps half a tile pixel.
        std::vector<uint32_t> dest(64, 0);
        RasterizeMaskTile(kMaskGrey, Steps(0x8000, 0, 0, 0x8000), Rect{0, 0, 8, 8}, CFixedPoint2(0, 0), mask.quarter(1),
                          kTile, 960, kTile, dest.data(), Rect{0, 0, 8, 8}, nullptr, 0, 0);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) ASSERT_EQ(dest[y * 8 + x], mask.at(1, y / 2, x / 2) * 0x010101u) << x << "," << y;
    }
    {
        // A quarter turn: one window pixel right moves one tile row down, one window row down one
        // tile column left; the constant-column kind of run.
        std::vector<uint32_t> dest(36, 0);
        RasterizeMaskTile(kMaskGrey, Steps(0, 0x10000, -0x10000, 0), Rect{0, 0, 6, 6}, CFixedPoint2(10 << 16, 20 << 16),
                          mask.quarter(1), kTile, 960, kTile, dest.data(), Rect{0, 0, 6, 6}, nullptr, 0, 0);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
                ASSERT_EQ(dest[y * 6 + x], mask.at(1, 20 + x, 10 - y) * 0x010101u) << x << "," << y;
    }
    {
        // A destination rectangle larger than the window, offset: rows land at their own place.
        std::vector<uint32_t> dest(10 * 6, 0x11111111);
        const Rect destRect{2, 3, 8, 13};
        RasterizeMaskTile(kMaskGrey, Steps(0x10000, 0, 0, 0x10000), Rect{4, 5, 6, 8}, CFixedPoint2(0, 0),
                          mask.quarter(1), kTile, 960, kTile, dest.data(), destRect, nullptr, 0, 0);
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 10; ++c) {
                const int wy = r + 2, wx = c + 3;
                const bool in = wy >= 4 && wy < 6 && wx >= 5 && wx < 8;
                EXPECT_EQ(dest[r * 10 + c], in ? mask.at(1, wy - 4, wx - 5) * 0x010101u : 0x11111111u) << r << "," << c;
            }
    }
}

}  // namespace
