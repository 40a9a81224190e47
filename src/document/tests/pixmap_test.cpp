#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/pixel_view.h"
#include "document/picture_factory.h"
#include "document/pixmap.h"
#include "document_fixture.h"
#include "host/memory.h"

namespace {

class PixmapTest : public DocumentTest {
protected:
    void TearDown() override {
        for (pic p : made) dispose_pic(p);
        SetPixmapServices(PixmapServices{});
        DocumentTest::TearDown();
    }
    pic Make(short rows, short columns, unsigned value) {
        pic p = make_new_pic(rows, columns);
        EXPECT_NE(p, nullptr);
        if (!p) return nullptr;
        made.push_back(p);
        Rect all{0, 0, rows, columns};
        fill_pic_rect(p, &all, value);
        return p;
    }
    pic8 Make8(short rows, short columns) {
        pic8 p = make_new_pic8(rows, columns);
        EXPECT_NE(p, nullptr);
        if (p) made.push_back(p);
        return p;
    }
    static unsigned& Px(pic p, int r, int c) { return pic_pixels(p)[r * pic_width(p) + c]; }

    std::vector<pic> made;
};

// The blend of the blits, written out independently: per colour byte d + ((s - d) w + 16384) >> 15.
unsigned Blend(unsigned s, unsigned d, int w) {
    unsigned out = 0;
    for (int sh = 0; sh < 24; sh += 8) {
        int sc = (s >> sh) & 255, dc = (d >> sh) & 255;
        int v = dc + static_cast<int>(std::floor(((sc - dc) * w + 16384) / 32768.0));
        out |= static_cast<unsigned>(v) << sh;
    }
    return out;
}

TEST_F(PixmapTest, CreationWritesTheHeader) {
    pic p = make_new_pic(3, 5);
    ASSERT_NE(p, nullptr);
    made.push_back(p);
    EXPECT_EQ(GetHandleSize(p), 68);
    Rect r{9, 9, 9, 9};
    get_rect_from_pic(p, &r);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.bottom, 3);
    EXPECT_EQ(r.right, 5);
    pic8 q = Make8(3, 5);
    EXPECT_EQ(GetHandleSize(q), 23);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(pic8_values(q)[i], 0);
    EXPECT_EQ(make_new_pic(-1, 5), nullptr);
    EXPECT_EQ(make_new_pic8(2, -5), nullptr);
    FailNextAllocations(1);
    EXPECT_EQ(make_new_pic(2, 2), nullptr);
    get_rect_from_pic(nullptr, &r);  // nothing for a null handle
}

TEST_F(PixmapTest, BlitsNeedValidRectanglesOfOneSize) {
    pic src = Make(4, 6, 0x00112233), dst = Make(4, 6, 0x00FFFFFF);
    Rect cases[][2] = {
        {{0, 0, 2, 4}, {1, 1, 3, 4}},   // widths 4 and 3 differ
        {{0, 0, 2, 4}, {3, 0, 5, 4}},   // destination past the bottom
        {{-1, 0, 1, 4}, {0, 0, 2, 4}},  // source above the top
        {{2, 0, 2, 4}, {2, 0, 2, 4}},   // no rows
        {{0, 5, 1, 2}, {0, 5, 1, 2}},   // right edge left of the left edge
    };
    for (auto& c : cases) {
        unmasked_pic_to_pic_general(src, &c[0], dst, &c[1]);
        masked_pic_to_pic_general(src, &c[0], dst, &c[1]);
        ghosted_unmasked_pic_to_pic_general(src, &c[0], dst, &c[1], 65535);
        remove_mask_from_pic(src, &c[0], dst, &c[1]);
    }
    Rect ok{0, 0, 1, 1};
    unmasked_pic_to_pic_general(src, nullptr, dst, &ok);
    unmasked_pic_to_pic_general(nullptr, &ok, dst, &ok);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 6; ++c) ASSERT_EQ(Px(dst, r, c), 0x00FFFFFFu);
    Rect a{1, 2, 3, 5}, b{2, 0, 4, 3};
    unmasked_pic_to_pic_general(src, &a, dst, &b);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 6; ++c) EXPECT_EQ(Px(dst, r, c), (r >= 2 && c < 3) ? 0x00112233u : 0x00FFFFFFu);
    pic8 s8 = Make8(2, 2), d8 = Make8(3, 3);
    pic8_values(s8)[3] = 77;
    Rect reversed{0, 2, 1, 0};
    unmasked_pic8_to_pic8_general(s8, &reversed, d8, &reversed);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(pic8_values(d8)[i], 0);
    Rect all8{0, 0, 2, 2}, at{1, 1, 3, 3};
    unmasked_pic8_to_pic8_general(s8, &all8, d8, &at);
    EXPECT_EQ(pic8_values(d8)[8], 77);
}

TEST_F(PixmapTest, MaskedAndGhostedBlitsWeighTheSource) {
    const unsigned under = 0x00204060;
    struct Case {
        unsigned source;
        unsigned masked, ghost_half, ghost_masked_full;
    } cases[] = {
        // Ghost 65535 over transparency 0: weight 65535 x 32767 / 65536 = 32766.
        {0x00A0B0C0, 0x00A0B0C0, Blend(0x00A0B0C0, under, 16383), Blend(0x00A0B0C0, under, 32766)},
        {0xFFA0B0C0, under, Blend(0xFFA0B0C0, under, 16383), under},
        // Transparency 128: weight (65535 - 32896) / 2 = 16319.
        {0x80A0B0C0, Blend(0x80A0B0C0, under, 16319), Blend(0x80A0B0C0, under, 16383),
         Blend(0x80A0B0C0, under, static_cast<int>(65535LL * 16319 / 65536))},
    };
    for (const Case& c : cases) {
        pic src = Make(1, 1, c.source), dst = Make(1, 1, under);
        Rect r{0, 0, 1, 1};
        masked_pic_to_pic_general(src, &r, dst, &r);
        EXPECT_EQ(Px(dst, 0, 0), c.masked) << std::hex << c.source;
        Px(dst, 0, 0) = under;
        ghosted_unmasked_pic_to_pic_general(src, &r, dst, &r, 32767);
        EXPECT_EQ(Px(dst, 0, 0), c.ghost_half) << std::hex << c.source;
        Px(dst, 0, 0) = under;
        ghosted_masked_pic_to_pic_general(src, &r, dst, &r, 65535);
        EXPECT_EQ(Px(dst, 0, 0), c.ghost_masked_full) << std::hex << c.source;
        // Ghost 65535 is weight 32767: the source colour exactly.
        Px(dst, 0, 0) = under;
        ghosted_unmasked_pic_to_pic_general(src, &r, dst, &r, 65535);
        EXPECT_EQ(Px(dst, 0, 0), c.source & 0x00FFFFFFu);
    }
}

TEST_F(PixmapTest, ShadowDarkensByCoverageAndStrength) {
    pic8 shadow = Make8(1, 4);
    const uint8_t v[4] = {0, 128, 254, 255};
    std::memcpy(pic8_values(shadow), v, 4);
    Rect r{0, 0, 1, 4};
    for (int strength : {0, 32768, 65536}) {
        pic dst = Make(1, 4, 0x40FF8010);
        shadow_to_pic_general(shadow, &r, dst, &r, strength);
        for (int k = 0; k < 4; ++k) {
            if (v[k] == 255) {
                EXPECT_EQ(Px(dst, 0, k), 0x40FF8010u);
                continue;
            }
            const unsigned kk = (65535u - 257u * v[k]) / 2, h = 32767u - static_cast<unsigned>(strength) * kk / 65536u;
            unsigned expect = 0;
            for (int sh = 0; sh < 24; sh += 8) expect |= ((((0xFF8010u >> sh) & 255) * h + 16384) / 32768) << sh;
            EXPECT_EQ(Px(dst, 0, k), expect) << strength << " " << k;
        }
    }
    pic dst = Make(1, 1, 0x00FFFFFF);
    Rect one{0, 0, 1, 1};
    shadow_to_pic_general(shadow, &one, dst, &one, 65536);  // full coverage, full strength: black
    EXPECT_EQ(Px(dst, 0, 0), 0u);
}

TEST_F(PixmapTest, FillsAndPatterns) {
    pic p = Make(3, 4, 0x11000000);
    Rect bad{0, 0, 4, 4};
    fill_pic_rect(p, &bad, 0x22222222);
    EXPECT_EQ(Px(p, 0, 0), 0x11000000u);
    Rect part{1, 1, 3, 3};
    transparent_fill_pic_rect(p, &part, 0x00FF8000, 65536);
    EXPECT_EQ(Px(p, 1, 1), 0x11FF8000u);  // all the way, transparency kept
    EXPECT_EQ(Px(p, 0, 1), 0x11000000u);
    transparent_fill_pic_rect(p, &part, 0x00000000, 32768);
    EXPECT_EQ(Px(p, 2, 2), 0x117F4000u);  // half way back; 0xFF / 2 rounds down
    transparent_fill_pic_rect(p, &bad, 0x00FFFFFF, 65536);  // outside the map: nothing
    EXPECT_EQ(Px(p, 0, 0), 0x11000000u);

    pic pattern = Make(2, 8, 0);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 8; ++c) Px(pattern, r, c) = 0xFF000000u | static_cast<unsigned>(r * 16 + c);
    pic dst = Make(3, 10, 0x55000000);
    fill_pic_with_pic_pattern(dst, -1, 3, pattern);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 10; ++c)
            EXPECT_EQ(Px(dst, r, c), 0x55000000u | static_cast<unsigned>(((r + 1) % 2) * 16 + (c + 7) % 8)) << r << "," << c;
    pic8 grey = Make8(1, 3);
    const uint8_t g[3] = {0, 0x80, 0xFF};
    std::memcpy(pic8_values(grey), g, 3);
    fill_pic_with_pic8_pattern(dst, 4, -7, grey);
    for (int c = 0; c < 10; ++c) EXPECT_EQ(Px(dst, 2, c), 0x55000000u | g[(c + 1) % 3] * 0x010101u) << c;
}

TEST_F(PixmapTest, RemoveMaskWhitensWhereTheSourceIsNotOpaque) {
    pic src = Make(1, 3, 0), dst = Make(2, 3, 0x80123456);
    Px(src, 0, 1) = 0x01000000;
    Px(src, 0, 2) = 0xFF000000;
    Rect r{0, 0, 1, 3}, r2{1, 0, 2, 3};
    remove_mask_from_pic(src, &r, dst, &r2);
    EXPECT_EQ(Px(dst, 1, 0), 0x80123456u);
    EXPECT_EQ(Px(dst, 1, 1), 0x00FFFFFFu);
    EXPECT_EQ(Px(dst, 1, 2), 0x00FFFFFFu);
    EXPECT_EQ(Px(dst, 0, 1), 0x80123456u);
    // The destination rectangle gives the place of the source's first pixel.
    Rect whole{0, 0, 2, 3};
    remove_mask_from_pic(src, &r, dst, &whole);
    EXPECT_EQ(Px(dst, 0, 0), 0x80123456u);
    EXPECT_EQ(Px(dst, 0, 1), 0x00FFFFFFu);
    EXPECT_EQ(Px(dst, 0, 2), 0x00FFFFFFu);
    // A placement reaching past the destination writes nothing.
    Px(dst, 1, 1) = Px(dst, 1, 2) = 0x80123456u;
    Rect shifted{1, 1, 2, 3};
    remove_mask_from_pic(src, &r, dst, &shifted);
    EXPECT_EQ(Px(dst, 1, 1), 0x80123456u);
    EXPECT_EQ(Px(dst, 1, 2), 0x80123456u);
}

TEST_F(PixmapTest, ResizeKeepsTheOldMapAndResamples) {
    pic p = Make(2, 2, 0);
    const unsigned v[4] = {1, 2, 3, 4};
    std::memcpy(pic_pixels(p), v, sizeof v);
    EXPECT_EQ(resize_pic(p, 2, 2), p);
    pic q = resize_pic(p, 4, 4);
    ASSERT_NE(q, nullptr);
    ASSERT_NE(q, p);
    made.push_back(q);
    EXPECT_EQ(pic_height(q), 4);
    EXPECT_EQ(pic_width(q), 4);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(Px(q, r, c), v[(r / 2) * 2 + c / 2]);
    EXPECT_EQ(Px(p, 1, 1), 4u);  // the old map is untouched

    // An installed resampler is called with the rows, the traversals and packed pixels; when it
    // fails no map comes back.
    static int calls;
    calls = 0;
    PixmapServices s;
    s.resizepic = [](bool bicubic, int oh, int ow, int nh, int nw, ResampleScanProc get, void* gc, ResampleScanProc,
                     void*, bool abortable, tile_data_type type, double, double) -> int16_t {
        ++calls;
        EXPECT_FALSE(bicubic);
        EXPECT_FALSE(abortable);
        EXPECT_EQ(type, tile_data_pixels);
        EXPECT_EQ(oh, 2);
        EXPECT_EQ(ow, 2);
        EXPECT_EQ(nh, 3);
        EXPECT_EQ(nw, 1);
        unsigned row[2];
        get(gc, row);
        EXPECT_EQ(row[1], 2u);
        return 1;
    };
    SetPixmapServices(s);
    EXPECT_EQ(resize_pic(p, 3, 1), nullptr);
    EXPECT_EQ(calls, 1);
}

TEST_F(PixmapTest, TraversalsCopyRowsAndAdvance) {
    unsigned data[6] = {1, 2, 3, 4, 5, 6}, row[3] = {};
    pic_trav_rec t{data, 3};
    EXPECT_EQ(getpicscan(&t, row), 0);
    EXPECT_EQ(row[2], 3u);
    EXPECT_EQ(t.next, data + 3);
    unsigned in[3] = {7, 8, 9};
    EXPECT_EQ(putpicscan(&t, in), 0);
    EXPECT_EQ(data[5], 9u);
    EXPECT_EQ(getpicscan(nullptr, row), 0);
    EXPECT_EQ(putpicscan(&t, nullptr), 0);
}

TEST_F(PixmapTest, ScratchMapIsSingleAndLimited) {
    if (quick_pic) DisposeHandle(quick_pic);
    quick_pic = nullptr;
    quick_pic_in_use = 0;
    max_quick_pic = 314984;
    EXPECT_EQ(quick_make_new_pic(300, 300), nullptr);  // 360,008 bytes
    pic q = quick_make_new_pic(200, 200);               // 160,008 bytes
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(pic_height(q), 200);
    EXPECT_EQ(quick_make_new_pic(1, 1), nullptr);
    dispose_quick_pic();
    EXPECT_EQ(quick_make_new_pic(10, 20), q);  // the same block again
    EXPECT_EQ(pic_width(q), 20);
    dispose_quick_pic();

    // A failed first allocation halves the limit and tries again.
    DisposeHandle(quick_pic);
    quick_pic = nullptr;
    FailNextAllocations(1);
    EXPECT_EQ(quick_make_new_pic(200, 200), nullptr);  // over the halved limit
    EXPECT_EQ(max_quick_pic, 157492);
    EXPECT_NE(quick_pic, nullptr);
    EXPECT_EQ(quick_pic_in_use, 0);
    max_quick_pic = 314984;
}

TEST_F(PixmapTest, PicturesCopyIntoMaps) {
    layer* l = make_picture_scrap(20, 30, 0x80000000u, false);
    ASSERT_NE(l, nullptr);
    l->origin_h = 5;
    l->origin_v = 7;
    l->bounds = Rect{9, 6, 12, 10};  // document pixels: layer rows 2-4, columns 1-4
    unsigned v = 0x12ABCDEF;
    l->pd->pb_put(3, 2, 1, &v);
    pic p = buffer_to_pic(l);
    ASSERT_NE(p, nullptr);
    made.push_back(p);
    EXPECT_EQ(pic_height(p), 3);
    EXPECT_EQ(pic_width(p), 4);
    EXPECT_EQ(Px(p, 1, 1), 0x12ABCDEFu);
    EXPECT_EQ(Px(p, 0, 0), 0x80000000u);
    pic8 m = mask_to_pic8(l);
    ASSERT_NE(m, nullptr);
    made.push_back(m);
    EXPECT_EQ(pic8_values(m)[1 * 4 + 1], 0x12);
    EXPECT_EQ(pic8_values(m)[0], 0x80);
    EXPECT_EQ(buffer_to_pic(nullptr), nullptr);
    clone_source = nullptr;
    EXPECT_EQ(current_pattern_to_pic(), nullptr);
    clone_source = l;
    pic c = current_pattern_to_pic();
    ASSERT_NE(c, nullptr);
    made.push_back(c);
    EXPECT_EQ(Px(c, 1, 1), 0x12ABCDEFu);
    clone_source = nullptr;
    dispose_picture(l);
}

TEST_F(PixmapTest, CPictureViewsThePixelsWithoutOwningThem) {
    pic p = Make(3, 5, 0x00010203);
    Px(p, 2, 4) = 0x00AABBCC;
    {
        CPicture view;
        pic_to_CPicture(p, view);
        EXPECT_EQ(view.width, 5);
        EXPECT_EQ(view.height, 3);
        EXPECT_EQ(view.rowBytes, 20);
        EXPECT_EQ(view.depth, 32u);
        EXPECT_EQ(view.bytesPerPixel, 4);
        EXPECT_EQ(view.ownsBuffer, 0);
        EXPECT_EQ(view.GetPixelDirect(4, 2), 0x00AABBCCu);
    }
    EXPECT_EQ(Px(p, 2, 4), 0x00AABBCCu);  // still ours after the view is gone
    EXPECT_EQ(GetBackgroundColor(), 0x00FFFFFFu);
    EXPECT_TRUE(load_pic(p));
    EXPECT_FALSE(load_pic(nullptr));
}

}  // namespace
