#include <gtest/gtest.h>

#include <vector>

#include "core/color_math.h"
#include "document/display_state.h"
#include "document/effect_arguments.h"
#include "document/picture_factory.h"
#include "document/pixel_write.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "document_fixture.h"

namespace {

TEST(SelectionBlend, MaskRestoreMovesTheColourTowardTheOld) {
    struct Case {
        unsigned pixel, old, mask, restored, restored_alpha;
    } cases[] = {
        // Mask 0 keeps the new colour: mode 0 takes the old transparency, mode 1 keeps the new.
        {0x10203040, 0x80A0B0C0, 0x00000000, 0x80203040, 0x10203040},
        // Mask 255 gives the old pixel exactly.
        {0x10203040, 0x80A0B0C0, 0xFF000000, 0x80A0B0C0, 0x80A0B0C0},
        {0x00FFFFFF, 0x40000000, 0xFF123456, 0x40000000, 0x40000000},
    };
    for (const Case& c : cases) {
        unsigned p = c.pixel, o = c.old, m = c.mask;
        mask_restore(&p, &o, &m, 1);
        EXPECT_EQ(p, c.restored) << std::hex << c.pixel << " " << c.mask;
        p = c.pixel;
        mask_restore_alpha(&p, &o, &m, 1);
        EXPECT_EQ(p, c.restored_alpha) << std::hex << c.pixel << " " << c.mask;
    }
    // Half way: each byte moves by the 15-bit weight 257 x 128 / 2.
    unsigned p = 0x00000000, o = 0x80FF8040, m = 0x80000000;
    mask_restore(&p, &o, &m, 1);
    EXPECT_EQ(p, (mix_colors(0, o, 257 * 128) & 0x00FFFFFFu) | 0x80000000u);
    EXPECT_EQ(p, 0x80804020u);
    // The two-argument forms take the old pixel's transparency as the mask.
    unsigned q[2] = {0x00112233, 0x00112233}, old[2] = {0x00AABBCC, 0xFFAABBCC};
    mask_restore(q, old, 2);
    EXPECT_EQ(q[0], 0x00112233u);
    EXPECT_EQ(q[1], 0xFFAABBCCu);
}

TEST(SelectionBlend, PartialMasksPinnedByHand) {
    // Mask 128: g = (257 x 128) >> 1 = 16,448; each byte a moves toward b as
    // a + (((b - a) g + 16,383) >> 15), rounding toward minus infinity.
    struct Case {
        unsigned pixel, old, mask, restored, restored_alpha;
    } cases[] = {
        {0x00000000, 0xFF804020, 0x80000000, 0xFF402010, 0x80402010},
        {0xFFFFFFFF, 0x00000000, 0x80000000, 0x007F7F7F, 0x7F7F7F7F},
        // Mask 1: g = 128, too little to move a difference of one.
        {0x00000000, 0x01FFFF01, 0x01000000, 0x01010100, 0x00010100},
    };
    for (const Case& c : cases) {
        unsigned p = c.pixel, o = c.old, m = c.mask;
        mask_restore(&p, &o, &m, 1);
        EXPECT_EQ(p, c.restored) << std::hex << c.pixel << " " << c.old;
        p = c.pixel;
        mask_restore_alpha(&p, &o, &m, 1);
        EXPECT_EQ(p, c.restored_alpha) << std::hex << c.pixel << " " << c.old;
    }
}

TEST(SelectionBlend, AlphaOnlyRaisesTheTransparencyByTheMask) {
    struct Case {
        unsigned pixel, mask, result;
    } cases[] = {
        {0x00123456, 0xFF000000, 0xFF123456},  // unselected: transparent
        {0x00123456, 0x00000000, 0x00123456},  // selected: unchanged
        {0x80123456, 0x80000000, 0xC0123456},  // 128 + 128 - 64
        {0xFF123456, 0x40000000, 0xFF123456},
    };
    for (const Case& c : cases) {
        unsigned p = c.pixel, m = c.mask;
        mask_restore_alpha_only(&p, &m, 1);
        EXPECT_EQ(p, c.result) << std::hex << c.pixel << " " << c.mask;
    }
    unsigned p = 0x00123456, m = 0xFF000000;
    mask_restore_alpha_only(&p, &m, 0);
    EXPECT_EQ(p, 0x00123456u);
}

class PixelWriteTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        doc = make_picture(300, 400, "", 0x00FFFFFF, false, false);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
        lay = make_picture_scrap(40, 60, 0x00000000, false);
        ASSERT_NE(lay, nullptr);
        lay->origin_h = 100;
        lay->origin_v = 50;
        ASSERT_TRUE(reallocate_ppof_buffer(512));
    }
    void TearDown() override {
        dispose_picture(lay);
        dispose_picture(doc);
        DocumentTest::TearDown();
    }
    // Sets the document's selection byte at (row, column), keeping the colour.
    void Select(int row, int column, unsigned m) {
        unsigned v = doc->pd->GetPixel(static_cast<short>(row), static_cast<short>(column));
        v = (v & 0x00FFFFFFu) | (m << 24);
        doc->pd->pb_put(static_cast<short>(row), static_cast<short>(column), 1, &v);
    }
    unsigned At(picture* p, int row, int column) {
        return p->pd->GetPixel(static_cast<short>(row), static_cast<short>(column));
    }

    canvas* doc = nullptr;
    layer* lay = nullptr;
};

TEST_F(PixelWriteTest, WithoutSelectionDrawingPutsKeepTheTargetTransparency) {
    doc->frisket_obey = 0;
    unsigned seed[3] = {0x40000000, 0x80000000, 0xFF000000};
    lay->pd->pb_put(0, 0, 3, seed);
    lay->pd->pb_put_column(5, 10, 3, seed);
    unsigned row[3] = {0x00112233, 0xFF445566, 0x20778899};
    pic_put_obey_frisket(lay, 0, 0, 3, row, nullptr);
    EXPECT_EQ(At(lay, 0, 0), 0x40112233u);
    EXPECT_EQ(At(lay, 0, 1), 0x80445566u);
    EXPECT_EQ(At(lay, 0, 2), 0xFF778899u);
    unsigned column[3] = {0x00112233, 0xFF445566, 0x20778899};
    pic_put_column_obey_frisket(lay, 5, 10, 3, column, nullptr);
    EXPECT_EQ(At(lay, 5, 10), 0x40112233u);
    EXPECT_EQ(At(lay, 6, 10), 0x80445566u);
    EXPECT_EQ(At(lay, 7, 10), 0xFF778899u);
    // On the document the kept byte is the selection.
    Select(20, 30, 255);
    Select(21, 30, 0);
    unsigned docColumn[2] = {0x00ABCDEF, 0xFF123456};
    pic_put_column_obey_frisket(doc, 20, 30, 2, docColumn, nullptr);
    EXPECT_EQ(At(doc, 20, 30), 0xFFABCDEFu);
    EXPECT_EQ(At(doc, 21, 30), 0x00123456u);
}

TEST_F(PixelWriteTest, LayerPutsReadTheDocumentMaskAtTheLayerPosition) {
    doc->frisket_obey = 1;
    Select(50, 100, 255);  // layer (0, 0): not selected
    Select(50, 101, 0);    // layer (0, 1): selected
    Select(50, 102, 128);
    unsigned old[3] = {0x10AABBCC, 0x20AABBCC, 0x30000000};
    lay->pd->pb_put(0, 0, 3, old);
    unsigned row[3] = {0x00112233, 0x00112233, 0x00FFFFFF};
    pic_put_obey_frisket(lay, 0, 0, 3, row, nullptr);
    EXPECT_EQ(At(lay, 0, 0), 0x10AABBCCu);  // the old pixel
    EXPECT_EQ(At(lay, 0, 1), 0x20112233u);  // the new colour, the old transparency
    EXPECT_EQ(At(lay, 0, 2), (mix_colors(0x00FFFFFF, 0, 257 * 128) & 0xFFFFFFu) | 0x30000000u);

    // Columns read the mask down the document's column.
    Select(60, 110, 255);
    Select(61, 110, 0);
    unsigned oldc[2] = {0x00010203, 0x00010203};
    lay->pd->pb_put_column(10, 10, 2, oldc);
    unsigned column[2] = {0x00FFFFFF, 0x00FFFFFF};
    pic_put_column_obey_frisket(lay, 10, 10, 2, column, nullptr);
    EXPECT_EQ(At(lay, 10, 10), 0x00010203u);
    EXPECT_EQ(At(lay, 11, 10), 0x00FFFFFFu);
}

TEST_F(PixelWriteTest, DocumentPutsUseTheirOwnSelectionByte) {
    doc->frisket_obey = 1;
    Select(5, 5, 255);
    Select(5, 6, 0);
    unsigned row[2] = {0x00000000, 0x00000000};
    pic_put_obey_frisket(doc, 5, 5, 2, row, nullptr);
    EXPECT_EQ(At(doc, 5, 5), 0xFFFFFFFFu);  // unselected: unchanged, selection byte kept
    EXPECT_EQ(At(doc, 5, 6), 0x00000000u);
    // Given old pixels are used in place of the current ones.
    unsigned given[2] = {0x00000000, 0xFF000000};
    unsigned fresh[2] = {0x00123456, 0x00123456};
    pic_put_obey_frisket(doc, 7, 0, 2, fresh, given);
    EXPECT_EQ(At(doc, 7, 0), 0x00123456u);
    EXPECT_EQ(At(doc, 7, 1), 0xFF000000u);
}

TEST_F(PixelWriteTest, EffectTargetsWriteLikeTheirPicture) {
    doc->frisket_obey = 1;
    Select(50, 100, 255);
    Select(50, 101, 0);
    IEffectArguments args;
    args.init(lay);
    EXPECT_EQ(args.offset_h, 100);
    EXPECT_EQ(args.offset_v, 50);
    EXPECT_EQ(args.target_is_document, 0);
    IEffectArguments docArgs;
    docArgs.init(doc);
    EXPECT_EQ(docArgs.target_is_document, 1);

    unsigned old[2] = {0x00AAAAAA, 0x00AAAAAA};
    lay->pd->pb_put(0, 0, 2, old);
    unsigned row[2] = {0x00555555, 0x00555555};
    pic_put_obey_frisket(args, 0, 0, 2, row, nullptr);
    EXPECT_EQ(At(lay, 0, 0), 0x00AAAAAAu);
    EXPECT_EQ(At(lay, 0, 1), 0x00555555u);

    IEffectArguments none;  // no colour database: nothing written
    unsigned other[2] = {1, 2};
    pic_put_obey_frisket(none, 0, 0, 2, other, nullptr);
    pic_put_column_obey_frisket(none, 0, 0, 2, other, nullptr);
    pic_put_obey_frisket(static_cast<picture*>(nullptr), 0, 0, 2, other, nullptr);
    EXPECT_EQ(At(lay, 0, 0), 0x00AAAAAAu);
}

TEST_F(PixelWriteTest, RestoreUsesTheSelectionOnlyWhenOneIsShown) {
    Select(50, 100, 255);
    Select(50, 101, 0);
    const unsigned old[2] = {0x00AAAAAA, 0xFFAAAAAA};  // opaque, then fully transparent
    struct Case {
        uint8_t shown;
        FrisketBlendMode mode;
        unsigned result[2];
    } cases[] = {
        // No selection shown: the layer's own transparency is the mask.
        {0, kFrisketRestoreColor, {0x00555555, 0xFFAAAAAA}},
        {0, kFrisketRestoreAll, {0x80555555, 0xFFAAAAAA}},
        {0, kFrisketRestoreAlphaOnly, {0x80555555, 0xFF555555}},
        // A shown selection: the document's mask at the layer's position.
        {1, kFrisketRestoreColor, {0x00AAAAAA, 0xFF555555}},
        {1, kFrisketRestoreAll, {0x00AAAAAA, 0x80555555}},
        {1, kFrisketRestoreAlphaOnly, {0xFF555555, 0x80555555}},
    };
    for (const Case& c : cases) {
        doc->selection_display = c.shown;
        unsigned px[2] = {0x80555555, 0x80555555}, o[2] = {old[0], old[1]};
        restore_frisket_mask(lay, 0, 0, 2, px, o, c.mode);
        EXPECT_EQ(px[0], c.result[0]) << int(c.shown) << " mode " << int(c.mode);
        EXPECT_EQ(px[1], c.result[1]) << int(c.shown) << " mode " << int(c.mode);
        // The offset and effect forms agree with the picture form.
        unsigned px2[2] = {0x80555555, 0x80555555};
        restore_frisket_mask(100, 50, false, 0, 0, 2, px2, o, c.mode);
        EXPECT_EQ(px2[0], px[0]);
        EXPECT_EQ(px2[1], px[1]);
        IEffectArguments args;
        args.init(lay);
        unsigned px3[2] = {0x80555555, 0x80555555};
        restore_frisket_mask(args, 0, 0, 2, px3, o, c.mode);
        EXPECT_EQ(px3[0], px[0]);
        EXPECT_EQ(px3[1], px[1]);
    }
    // The document as target always uses the old pixels themselves.
    doc->selection_display = 1;
    unsigned px[2] = {0x00555555, 0x00555555}, o[2] = {0x00AAAAAA, 0xFFAAAAAA};
    restore_frisket_mask(doc, 50, 100, 2, px, o, kFrisketRestoreColor);
    EXPECT_EQ(px[0], 0x00555555u);
    EXPECT_EQ(px[1], 0xFFAAAAAAu);
}

TEST_F(PixelWriteTest, WithoutRowBuffersNothingIsWritten) {
    doc->frisket_obey = 1;
    Select(50, 100, 0);
    unsigned old = 0x00AAAAAA;
    lay->pd->pb_put(0, 0, 1, &old);
    deinitializeDisplayCode();  // no per-thread buffers can be made now
    unsigned row = 0x00555555;
    pic_put_obey_frisket(lay, 0, 0, 1, &row, nullptr);
    pic_put_column_obey_frisket(lay, 0, 0, 1, &row, nullptr);
    EXPECT_EQ(At(lay, 0, 0), 0x00AAAAAAu);
    EXPECT_EQ(row, 0x00555555u);
    doc->selection_display = 1;
    unsigned o = 0xFFAAAAAA;
    restore_frisket_mask(lay, 0, 0, 1, &row, &o, kFrisketRestoreColor);
    EXPECT_EQ(row, 0x00555555u);
}

TEST_F(PixelWriteTest, RowsWithoutAnOpenEntryAreTheCurrentOnes) {
    std::vector<unsigned> now = Pattern(300, 1, 4);
    doc->pd->pb_put(3, 50, 300, now.data());
    std::vector<unsigned> out(300, 0);
    pb_get_xundo(doc, 3, 50, 300, out.data());
    EXPECT_EQ(out, now);
}

TEST_F(PixelWriteTest, RowsBeforeTheOpenEntryComeFromItsSavedTiles) {
    max_undo_vector = 32;
    std::vector<unsigned> before = Pattern(400, 1, 9);
    doc->pd->pb_put(10, 0, 400, before.data());
    ASSERT_TRUE(init_undo(doc, false, 1, nullptr));
    // Only the first tile is saved before the change; the second changes without a copy.
    ASSERT_EQ(touch_tile(doc->pd.get(), 0, 0, true, nullptr), 0);
    std::vector<unsigned> after(400, 0x00123456);
    doc->pd->pb_put(10, 0, 400, after.data());
    std::vector<unsigned> out(400, 0);
    pb_get_xundo(doc, 10, 0, 400, out.data());
    for (int x = 0; x < 400; ++x) ASSERT_EQ(out[x], x < 240 ? before[x] : after[x]) << x;
}

TEST_F(PixelWriteTest, WatercolourLayersAreReadFromTheirWetRaster) {
    max_undo_vector = 32;
    lay->kind = kItemWatercolor;
    picture_database::new_database(lay->wd, lay, lay->width, lay->height, lay->pd);
    ASSERT_TRUE(lay->wd.valid());
    std::vector<unsigned> wet(60, 0x00ABCDEF), dry(60, 0x00111111);
    lay->wd->pb_put(2, 0, 60, wet.data());
    lay->pd->pb_put(2, 0, 60, dry.data());
    ASSERT_TRUE(init_floating_undo(doc, lay, false, 1, nullptr, true));
    std::vector<unsigned> out(60, 0);
    pb_get_xundo(doc, 2, 0, 60, out.data());
    EXPECT_EQ(out, wet);
}

}  // namespace
