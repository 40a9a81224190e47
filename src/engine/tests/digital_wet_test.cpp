// Digital wet paint of a picture: its databases and wet rectangle, diffusion through the
// five-row window, locks, stroke-end effects, drying and row access.
#include "engine/digital_wet.h"

#include <array>
#include <cstdint>
#include <vector>

#include "document/picture_factory.h"
#include "document/undo.h"
#include "engine_test_host.h"
#include "morvane/mixing_tables.h"

using engine_test::RasterEngineTest;

namespace {

constexpr uint32_t kPaint = 0x01603020;  // a dark wet word, coverage bit 0 set


class DigitalWetTest : public RasterEngineTest {
protected:
    canvas* doc = nullptr;
    TessaryGlobalFunctions saved;

    void SetUp() override {
        RasterEngineTest::SetUp();
        saved = glbFunc;
        InstallDigitalWet();
        update_undo_levels(4);
        doc = make_picture(300, 500, "d", 0xFFFFFFFF, false, false);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
        host.bdef.pen_type = 41;
        doc->digital_wet = new DigitalWet(doc, kDigitalWetUndoCode, false);
    }
    void TearDown() override {
        glbFunc = saved;
        canvas::main_buffer = nullptr;
        dispose_picture(doc);
        RasterEngineTest::TearDown();
    }
    DigitalWet& wet() { return *doc->digital_wet; }
    uint32_t at(int x, int y) { return doc->fd->GetPixel(static_cast<short>(y), static_cast<short>(x)); }
    void put(int x, int y, uint32_t v) { doc->fd->pb_put(static_cast<short>(y), static_cast<short>(x), 1, &v); }
    void square(int x0, int y0, int side, uint32_t v) {
        for (int y = y0; y < y0 + side; ++y)
            for (int x = x0; x < x0 + side; ++x) put(x, y, v);
    }
    // The paint of the whole wet database, as summed absorption.
    long paint() {
        const short* abs = Morvane::getAbsorptionTable();
        long sum = 0;
        std::vector<unsigned> row(static_cast<size_t>(doc->width));
        for (short y = 0; y < doc->height; ++y) {
            doc->fd->pb_get(y, 0, doc->width, row.data());
            for (unsigned w : row)
                if (w)
                    for (int shift = 0; shift <= 16; shift += 8) sum += abs[w >> shift & 0xFF];
        }
        return sum;
    }
};

// A new object makes an empty wet database of the picture's size; the rectangle follows what
// is painted (inclusive indices) and drops to all dry when nothing is.
TEST_F(DigitalWetTest, DatabasesAndWetRectangle) {
    ASSERT_TRUE(doc->fd.valid());
    EXPECT_TRUE(wet().AllDry());
    EXPECT_EQ(wet().undo_code, kDigitalWetUndoCode);
    put(7, 250, kPaint);
    put(300, 9, kPaint);
    wet().SetWetRect(doc);
    EXPECT_FALSE(wet().AllDry());
    EXPECT_EQ(edges(wet().wet_rect), edges(Rect{9, 7, 250, 300}));
    wet().Translate(5, -2);
    EXPECT_EQ(edges(wet().wet_rect), edges(Rect{7, 12, 248, 305}));
    // An object made over existing paint finds its rectangle.
    DigitalWet again(doc, kDigitalWetUndoCode, false);
    EXPECT_EQ(edges(again.wet_rect), edges(Rect{9, 7, 250, 300}));
    wet().CreateWetDB(doc, true);
    EXPECT_EQ(at(7, 250), 0u);
    wet().SetWetRect(doc);
    EXPECT_TRUE(wet().AllDry());
    EXPECT_EQ(edges(wet().wet_rect), edges(Rect{0, 0, 0, 0}));
    // A marker brush gets a marker database over the whole tile grid, the wet one untouched.
    host.bdef.pen_type = 44;
    put(3, 3, kPaint);
    DigitalWet marker(doc, kDigitalWetUndoCode, false);
    ASSERT_TRUE(doc->td.valid());
    EXPECT_EQ(doc->td->tiles_across * kTileSide, 720);
    EXPECT_EQ(at(3, 3), kPaint);
}

// Diffusion: nothing happens without paint; paint spreads from a blob well inside the picture,
// its sum kept (to the rounding of the density tables) and only within two pixels a pass of
// the rectangle; diffused words carry the top byte 65.
TEST_F(DigitalWetTest, DiffusionSpreadsAndKeepsThePaint) {
    Rect r{100, 100, 140, 140};
    wet().wet_diffuse(doc, doc, &r, 3, true, false);
    EXPECT_EQ(edges(r), edges(Rect{94, 94, 146, 146}));
    EXPECT_EQ(paint(), 0);
    wet().CreateWetDB(doc, true);
    square(118, 118, 4, kPaint);
    const long before = paint();
    r = Rect{118, 118, 122, 122};
    wet().wet_diffuse(doc, doc, &r, 2, true, false);
    EXPECT_EQ(edges(r), edges(Rect{114, 114, 126, 126}));
    const long after = paint();
    EXPECT_NEAR(static_cast<double>(after), static_cast<double>(before), before * 0.02);
    int moved = 0;
    for (int y = 110; y < 130; ++y)
        for (int x = 110; x < 130; ++x) {
            const uint32_t w = at(x, y);
            const bool inside = x >= 118 && x < 122 && y >= 118 && y < 122;
            if (w && !inside) {
                ++moved;
                EXPECT_EQ(w >> 24, kDiffusedTopByte) << x << "," << y;
                EXPECT_TRUE(x >= 114 && x < 126 && y >= 114 && y < 126) << x << "," << y;
            }
        }
    EXPECT_GT(moved, 0);
    // At the picture's edge, paint that flows out is lost and never written outside.
    wet().CreateWetDB(doc, true);
    square(0, 0, 3, kPaint);
    r = Rect{0, 0, 3, 3};
    wet().wet_diffuse(doc, doc, &r, 1, true, false);
    EXPECT_EQ(edges(r), edges(Rect{0, 0, 5, 5}));
}

// A locked pixel moves no paint as a centre; diffusion towards it unlocks it (top byte 65).
// Mark and Restore clear and set the lock of every painted word in the touched tiles.
TEST_F(DigitalWetTest, LocksStopDiffusionFromAPixel) {
    put(200, 150, kPaint | kWetLockBit);
    Rect r{150, 200, 151, 201};
    wet().wet_diffuse(doc, doc, &r, 1, true, false);
    EXPECT_EQ(paint(), [&] {
        const short* abs = Morvane::getAbsorptionTable();
        return static_cast<long>(abs[0x60] + abs[0x30] + abs[0x20]);
    }());
    EXPECT_EQ(at(200, 150), kPaint | kWetLockBit);
    // A lighter locked pixel two to the right of a free one, whose other candidates hold its own
    // paint, takes paint from it and loses its lock.
    const uint32_t free_paint = 0x01101010;
    for (int dy = -2; dy <= 2; dy += 2)
        for (int dx = -2; dx <= 2; dx += 2)
            if (dx != 2 || dy != 0) put(198 + dx, 150 + dy, free_paint);
    put(200, 150, 0x02F0F0F0 | kWetLockBit);
    r = Rect{150, 198, 151, 199};
    wet().wet_diffuse(doc, doc, &r, 1, true, false);
    EXPECT_EQ(at(200, 150) >> 24, kDiffusedTopByte);
    EXPECT_LT(at(200, 150) & 0xFF, 0xF0u);
    DigitalWet::RestoreWetMask(doc, Rect{0, 0, 300, 500});
    EXPECT_TRUE(at(200, 150) & kWetLockBit);
    EXPECT_EQ(at(10, 10), 0u);  // no paint, no lock
    DigitalWet::MarkWetMask(doc, Rect{140, 190, 160, 210});
    EXPECT_FALSE(at(198, 150) & kWetLockBit);
}

// Stroke end: with "post-diffuse" 0 only the rectangle and the flags change; with passes the
// paint diffuses, is locked afterwards and the pending flag clears.
TEST_F(DigitalWetTest, ApplyEffectsDiffusesByThePostDiffuseCount) {
    static std::vector<Rect> updates;
    updates.clear();
    glbFunc.output_point_update = [](Rect* r, short, bool) { updates.push_back(*r); };
    square(50, 50, 3, kPaint);
    wet().pending = 1;
    host.bdef.post_diffuse = 0;
    Rect stroke{50, 50, 53, 53};
    wet().ApplyEffects(doc, doc, &stroke, true, true, false);
    EXPECT_EQ(at(54, 50), 0u);
    EXPECT_EQ(wet().pending, 1);
    EXPECT_FALSE(wet().AllDry());
    EXPECT_EQ(edges(wet().wet_rect), edges(stroke));
    ASSERT_EQ(updates.size(), 1u);
    host.bdef.post_diffuse = 2;
    digital_wet_stroke_end(doc, stroke);
    EXPECT_EQ(wet().pending, 0);
    EXPECT_EQ(edges(updates.back()), edges(Rect{46, 46, 57, 57}));
    EXPECT_EQ(edges(wet().wet_rect), edges(Rect{46, 46, 57, 57}));
    EXPECT_TRUE(at(51, 51) & kWetLockBit);
    // The pending flag clear: the next stroke end does nothing.
    const size_t calls = updates.size();
    digital_wet_stroke_end(doc, stroke);
    EXPECT_EQ(updates.size(), calls);
}

// Drying changes pixels only where there is wet paint, empties the wet database, and an undo
// entry opened over the wet rectangle brings the pixels back.
TEST_F(DigitalWetTest, DryAllChangesOnlyWetPixelsAndUndoRestoresThem) {
    static int dries = 0;
    dries = 0;
    glbFunc.rec_dry = [] { ++dries; };
    square(20, 30, 5, kPaint);
    wet().SetWetRect(doc);
    Rect r = wet().wet_rect;
    r.bottom = static_cast<int16_t>(r.bottom + 1);
    r.right = static_cast<int16_t>(r.right + 1);
    ASSERT_TRUE(save_for_undo(doc, &r, kDigitalWetUndoCode));
    wet().DryAll(doc, global_wet_fringe);
    done_with_undo();
    EXPECT_EQ(dries, 1);
    EXPECT_TRUE(wet().AllDry());
    EXPECT_EQ(at(22, 32), 0u);
    for (int y = 25; y < 40; ++y)
        for (int x = 15; x < 30; ++x) {
            const uint32_t px = doc->pd->GetPixel(static_cast<short>(y), static_cast<short>(x)) & 0xFFFFFF;
            const bool inside = x >= 20 && x < 25 && y >= 30 && y < 35;
            if (inside)
                EXPECT_NE(px, 0xFFFFFFu) << x << "," << y;
            else
                EXPECT_EQ(px, 0xFFFFFFu) << x << "," << y;
        }
    undo(false);
    EXPECT_EQ(doc->pd->GetPixel(32, 22) & 0xFFFFFF, 0xFFFFFFu);
}

// Marker paint dries at amount 0 into the pixels and leaves an empty marker database; the wet
// paint and the object's own state are untouched, and the stroke-end effects leave marker
// strokes to the engine.
TEST_F(DigitalWetTest, MarkerDriesIntoThePixels) {
    host.bdef.pen_type = 45;
    DigitalWet marker(doc, kDigitalWetUndoCode, false);
    const uint32_t v = 0x00808080;
    doc->td->pb_put(10, 10, 1, const_cast<uint32_t*>(&v));
    put(40, 40, kPaint);
    wet().pending = 1;
    digital_wet_stroke_end(doc, Rect{10, 10, 11, 11});
    EXPECT_EQ(doc->pd->GetPixel(10, 10) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(wet().pending, 1);
    DigitalWet::DryMarker(doc);
    EXPECT_EQ(doc->pd->GetPixel(10, 10) & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(doc->td->GetPixel(10, 10), 0u);
    EXPECT_EQ(at(40, 40), kPaint);  // wet paint is not marker paint
    EXPECT_EQ(wet().pending, 1);
}

// Row access clamps the row and fills the columns outside with the edge words; writing clips.
TEST_F(DigitalWetTest, RowAccessClampsAndClips) {
    put(0, 0, 5);
    put(1, 0, 6);
    put(499, 299, 9);
    uint32_t row[6];
    DigitalWet::xpb_get_wet(doc, -4, -3, 5, row);
    EXPECT_EQ(std::vector<uint32_t>(row, row + 5), (std::vector<uint32_t>{5, 5, 5, 5, 6}));
    DigitalWet::xpb_get_wet(doc, 400, 498, 4, row);
    EXPECT_EQ(std::vector<uint32_t>(row, row + 4), (std::vector<uint32_t>{0, 9, 9, 9}));
    DigitalWet::xpb_get_wet(doc, 299, 600, 2, row);  // wholly outside: the edge word
    EXPECT_EQ(row[0], 9u);
    uint32_t out[4] = {1, 2, 3, 4};
    DigitalWet::xpb_put(doc, 5, -2, 4, out);
    EXPECT_EQ(at(0, 5), 3u);
    EXPECT_EQ(at(1, 5), 4u);
    DigitalWet::xpb_put(doc, 300, 0, 4, out);  // below the picture: ignored
    DigitalWet::normalize_outside_data(row, 2);
    uint32_t z[3] = {0, 7, 0};
    DigitalWet::normalize_outside_data(z, 3);
    EXPECT_EQ(z[0], 0xFFFFFFFFu);
    EXPECT_EQ(z[1], 7u);
    // Transparency: every empty word of the database becomes opaque white.
    DigitalWet::ActivateTransparency(doc, doc->fd.get());
    EXPECT_EQ(at(100, 100), 0x00FFFFFFu);
    EXPECT_EQ(at(499, 299), 9u);
}

// The diffuse command: with "post-diffuse" 0 it only unlocks the paint in the canvas's tiles and
// redraws; with passes it diffuses the whole picture and locks the paint again.
TEST_F(DigitalWetTest, PostDiffuseUnlocksAndDiffusesThePicture) {
    static int redraws = 0;
    redraws = 0;
    glbFunc.inval_picture_rect = [](canvas*, Rect*) { ++redraws; };
    doc->bounds = Rect{0, 0, 300, 500};
    square(100, 100, 3, kPaint | kWetLockBit);
    host.bdef.post_diffuse = 0;
    wet().PostDiffuse(doc, doc, false);
    EXPECT_EQ(at(101, 101), kPaint);
    EXPECT_EQ(at(104, 101), 0u);
    EXPECT_EQ(redraws, 1);
    EXPECT_FALSE(wet().AllDry());
    host.bdef.post_diffuse = 1;
    wet().pending = 1;
    wet().PostDiffuse(doc, doc, false);
    EXPECT_EQ(wet().pending, 0);
    EXPECT_EQ(redraws, 2);
    EXPECT_NE(at(103, 101) | at(98, 101) | at(101, 98) | at(101, 103), 0u);  // paint moved out
    EXPECT_TRUE(at(101, 101) & kWetLockBit);
}

}  // namespace
