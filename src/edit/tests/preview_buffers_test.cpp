#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document/channels.h"
#include "document/display_state.h"
#include "document/flatten.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/load_selection.h"
#include "document/picture_factory.h"
#include "edit/preview_buffers.h"
#include "raster/rip.h"
#include "raster/swap_file.h"
#include "raster/tile_manager.h"
#include "edit_engine_reset.h"
#include "edit_test_support.h"

namespace {

constexpr uint32_t kRed = 0x00FF0000u, kBlue = 0x000000FFu, kGreen = 0x0000FF00u;

Rect R(int top, int left, int bottom, int right) {
    return Rect{static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(bottom),
                static_cast<int16_t>(right)};
}

}  // namespace

class PreviewBuffers : public ::testing::Test {
protected:
    static long long fixed_memory() { return 256; }

    void SetUp() override {
        char templ[] = "/tmp/tessary-preview-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        folder = templ;
        reset_edit_test_engine();
        SetInstalledMemoryQuery(&PreviewBuffers::fixed_memory);
        RIP_instance()->init();
        RIP_instance()->SetSystemPreferences(folder.c_str());
        RIP_instance()->SetPhysicalMemoryUsage(75);
        preview_whole_pic = nullptr;
    }
    void TearDown() override {
        prev_term_pix_buf();
        preview_whole_pic = nullptr;
        canvas::main_buffer = nullptr;
        if (doc) dispose_picture(doc);
        deinitializeDisplayCode();
        RIP_terminate();
        reset_edit_test_engine();
        SetInstalledMemoryQuery(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    void MakeDocument(int height, int width) {
        doc = make_picture(static_cast<int16_t>(height), static_cast<int16_t>(width), "d", kPaper, false, false);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
    }
    static void Fill(picture* p, Rect r, uint32_t v) {
        std::vector<unsigned> row(static_cast<size_t>(r.right - r.left), v);
        for (int y = r.top; y < r.bottom; ++y)
            p->pd->pb_put(static_cast<short>(y), r.left, static_cast<short>(row.size()), row.data());
    }
    // Each pixel says where it is: column in the low bits, row above, opaque.
    void FillWithPositions() {
        for (int y = 0; y < doc->height; ++y) {
            std::vector<unsigned> row(static_cast<size_t>(doc->width));
            for (int x = 0; x < doc->width; ++x) row[x] = static_cast<unsigned>(y << 12 | x) & 0xFFFFFF;
            doc->pd->pb_put(static_cast<short>(y), 0, static_cast<short>(doc->width), row.data());
        }
    }

    std::string folder;
    canvas* doc = nullptr;
};

TEST_F(PreviewBuffers, WideAreaStartsCentredAndDragsStayInside) {
    MakeDocument(50, 1000);
    FillWithPositions();
    const Rect area = R(0, 0, 50, 1000), box = R(0, 0, 40, 200);
    ASSERT_TRUE(prev_init_pix_buf(doc, &area, &box, false, false, false));
    EXPECT_EQ(preview_xoff, 400);
    EXPECT_EQ(preview_yoff, 5);

    // Each drag moves the offset by the pointer's travel backwards, held to 0 .. 800.
    struct Drag {
        short fromH, toH, xoff;
    } const drags[] = {{0, -100, 500}, {0, -1000, 800}, {0, 50, 750}, {0, 2000, 0}, {10, 0, 10}, {0, -32000, 800}, {-32000, 32000, 0}};
    for (const Drag& d : drags) {
        prev_mouse_down_pix_buf(Point{0, d.fromH}, Point{0, d.toH});
        EXPECT_EQ(preview_xoff, d.xoff) << d.fromH << " -> " << d.toH;
        picture* p = nullptr;
        Rect src{};
        preview_clip_rect(&p, &src, false);
        EXPECT_EQ(p, doc);
        EXPECT_EQ(src.left, d.xoff);
        EXPECT_EQ(src.right - src.left, 200);
        EXPECT_GE(src.top, area.top);
        EXPECT_LE(src.bottom, area.bottom);
        EXPECT_LE(src.right, area.right);
        // The front buffer shows the new part at once, unprocessed.
        EXPECT_EQ(prev_pix_buf_get_front_buf_base()[0] & 0xFFF, static_cast<unsigned>(d.xoff));
    }
}

TEST_F(PreviewBuffers, AreaSmallerThanThePreviewHasWhiteMargins) {
    MakeDocument(60, 80);
    Fill(doc, R(0, 0, 60, 80), kRed);
    const Rect area = R(0, 0, 60, 80), box = R(10, 10, 110, 110);  // 100 by 100
    ASSERT_TRUE(prev_init_pix_buf(doc, &area, &box, false, false, false));
    EXPECT_EQ(preview_xoff, 0);
    EXPECT_EQ(preview_yoff, 0);
    picture* p = nullptr;
    Rect src{};
    preview_clip_rect(&p, &src, false);
    EXPECT_EQ(src.top, 0);
    EXPECT_EQ(src.left, 0);
    EXPECT_EQ(src.bottom, 60);
    EXPECT_EQ(src.right, 80);

    uint32_t* back = prev_write_start_pix_buf();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(preview_jj, 100);
    auto at = [](const uint32_t* b, int y, int x) { return b[y * 100 + x] & 0xFFFFFF; };
    EXPECT_EQ(at(back, 0, 0), kRed);
    EXPECT_EQ(at(back, 59, 79), kRed);
    EXPECT_EQ(at(back, 0, 80), kPreviewWhite);
    EXPECT_EQ(at(back, 60, 0), kPreviewWhite);
    EXPECT_EQ(at(back, 99, 99), kPreviewWhite);

    // The effect turns its rows blue, stopping short on the last one; the next-scan call
    // whitens the rest of that row.
    for (int y = 0; y < 60; ++y) std::fill(back + y * 100, back + y * 100 + 80, kBlue);
    EXPECT_EQ(preview_write_next_scan(back + 59 * 100, 70), 100);
    prev_write_end_pix_buf(back + 60 * 100, 60);
    const uint32_t* front = prev_pix_buf_get_front_buf_base();
    EXPECT_EQ(at(front, 10, 10), kBlue);
    EXPECT_EQ(at(front, 59, 75), kPreviewWhite);
    EXPECT_EQ(at(front, 0, 85), kPreviewWhite);
    EXPECT_EQ(at(front, 80, 10), kPreviewWhite);
}

TEST_F(PreviewBuffers, UntouchedBackBufferComposesToTheFlattenedDocument) {
    MakeDocument(60, 80);
    FillWithPositions();
    // A layer over part of it, so that composing really has something to combine.
    layer* l = make_picture_scrap(20, 30, kGreen | 0xFF000000u, false);
    ASSERT_NE(l, nullptr);
    l->name = "L";
    l->origin_h = 10, l->origin_v = 5;
    l->bounds = R(5, 10, 25, 40);
    insert_new_layer(doc, l, true);

    const Rect area = R(0, 0, 60, 80), box = R(0, 0, 30, 50);
    ASSERT_TRUE(prev_init_pix_buf(doc, &area, &box, false, false, false));
    uint32_t* back = prev_write_start_pix_buf();
    ASSERT_NE(back, nullptr);
    prev_write_end_pix_buf(back + 30 * 50, 30);
    picture* p = nullptr;
    Rect src{};
    preview_clip_rect(&p, &src, false);
    const uint32_t* front = prev_pix_buf_get_front_buf_base();
    std::vector<uint32_t> flat(50);
    composite_start();
    for (int y = 0; y < 30; ++y) {
        ASSERT_TRUE(pb_get_composited(doc, src.top + y, src.left, 50, flat.data()));
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ(front[y * 50 + x] & 0xFFFFFF, flat[x] & 0xFFFFFF) << "row " << y << " column " << x;
    }
}

TEST_F(PreviewBuffers, ShownChannelFillsTheMaskByteAndIsCopiedAsIs) {
    MakeDocument(20, 30);
    Fill(doc, R(0, 0, 20, 30), kRed);
    std::string name = "channel";
    user_mask* m = new_user_mask(doc, doc, name);
    ASSERT_NE(m, nullptr);
    mask_entry* e = new_mask(doc, doc, kMaskEntryChannel, name, m);
    ASSERT_NE(e, nullptr);
    select_mask(doc, e, true);
    std::vector<unsigned> values(30, 0x40000000u);
    for (short y = 0; y < 20; ++y) put_mask_span(m, y, 0, 30, values.data(), 3);

    const Rect area = R(0, 0, 20, 30), box = R(0, 0, 20, 30);
    ASSERT_TRUE(prev_init_pix_buf(doc, &area, &box, false, false, false));
    uint32_t* back = prev_write_start_pix_buf();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back[0] >> 24, 0x40u);
    // Whatever the effect leaves is what the dialog shows: no compositing.
    for (int i = 0; i < 20 * 30; ++i) back[i] = 0x12345678u + static_cast<uint32_t>(i);
    prev_write_end_pix_buf(back + 20 * 30, 20);
    const uint32_t* front = prev_pix_buf_get_front_buf_base();
    for (int i = 0; i < 20 * 30; ++i) ASSERT_EQ(front[i], 0x12345678u + static_cast<uint32_t>(i));

    // Dragging shows the mask in grey.
    prev_mouse_down_pix_buf(Point{0, 0}, Point{0, 0});
    EXPECT_EQ(front[0], 0x404040u);
}

TEST_F(PreviewBuffers, SetUpWithoutPictureAndWholePictureQueries) {
    MakeDocument(20, 30);
    const Rect area = R(0, 0, 20, 30), box = R(0, 0, 10, 10);
    // No picture: ready, nothing to preview.
    ASSERT_TRUE(prev_init_pix_buf(nullptr, &area, &box, false, false, false));
    EXPECT_EQ(prev_pix_buf_get_front_buf_base(), nullptr);
    picture* p = doc;
    Rect src = R(1, 2, 3, 4);
    preview_clip_rect(&p, &src, false);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(src.left, 2);  // left alone

    // A preview, but no whole-picture set-up yet: the whole-picture question answers none.
    ASSERT_TRUE(prev_init_pix_buf(doc, &area, &box, false, false, false));
    p = doc;
    preview_clip_rect(&p, &src, true);
    EXPECT_EQ(p, nullptr);
    prev_term_pix_buf();
    EXPECT_EQ(prev_pix_buf_get_front_buf_base(), nullptr);

    ASSERT_TRUE(prev_init_pix_buf(doc, &area, &box, false, false, true));
    preview_clip_rect(&p, &src, true);
    EXPECT_EQ(p, doc);
    EXPECT_EQ(src.right - src.left, 10);
}
