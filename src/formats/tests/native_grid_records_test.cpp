#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "formats/native_grid_records.h"
#include "host/memory.h"
#include "native_test_support.h"

namespace {

constexpr uint32_t kGolden = RiffType("GGIO"), kLayout = RiffType("LGIO"), kPerspective = RiffType("3PPG"),
                   kSymmetry = RiffType("SPIO"), kClonePrefs = RiffType("CSPR"), kCloneName = RiffType("CSCN");

// A perspective record in host order, as a writer that holds `held` sets but claims `claimed`.
NativeBytes ShortPerspective(int32_t claimed, int held) {
    NativeBytes r(std::size_t(58 + 30 * held), 0);
    r[0] = 1;
    r[4] = 7;  // any non-zero byte is a set flag
    const int32_t active = 2;
    std::memcpy(&r[6], &active, 4);
    const double value = 0.75;
    std::memcpy(&r[14], &value, 8);
    std::memcpy(&r[54], &claimed, 4);
    for (int i = 0; i < held; ++i) {
        r[std::size_t(58 + 30 * i)] = 5;
        for (int k = 0; k < 7; ++k) {
            const int32_t v = 1000 * (i + 1) + k;
            std::memcpy(&r[std::size_t(58 + 30 * i + 2 + 4 * k)], &v, 4);
        }
    }
    return r;
}

}  // namespace

class GridRecords : public NativeFileTest {
protected:
    // The records travel through the native file with the document's own packers.
    static inline NativeBytes sPerspectiveOverride;
    void SetUp() override {
        NativeFileTest::SetUp();
        sPerspectiveOverride.clear();
        NativeFileHost host = GetNativeFileHost();
        host.pack_setting = [](canvas* doc, uint32_t type, NativeBytes& out) {
            if (type == kPerspective && !sPerspectiveOverride.empty()) {
                out = sPerspectiveOverride;
                return true;
            }
            return is_canvas_setting(type) && pack_canvas_setting(doc, type, out);
        };
        host.unpack_setting = [](canvas* doc, uint32_t type, const NativeBytes& record) {
            if (is_canvas_setting(type)) unpack_canvas_setting(doc, type, record);
        };
        SetNativeFileHost(host);
    }

    canvas* NewDocument() { return Keep(make_picture(30, 40, folder + "/grids.rif", 0xFFFFFFFFu, false, false)); }

    FileBytes Write(canvas* doc) {
        CMemoryDataStream file;
        EXPECT_EQ(write_RIFF(&file, doc, true, false), 0);
        return FileBytes(file.bytes().begin(), file.bytes().end());
    }
    canvas* Read(const FileBytes& bytes) {
        CMemoryDataStream in(bytes.data(), bytes.size());
        return Keep(open_RIFF(&in, folder + "/grids.rif", OpenRiffOptions{}));
    }
    // Which settings records the document block of a file holds.
    static bool Has(const FileBytes& bytes, uint32_t type) {
        CMemoryDataStream in(bytes.data(), bytes.size());
        RIFF_IO_Block* block = ri_open(&in, 256, 0);
        Handle h = block ? ri_GetResource(block, type, 0) : nullptr;
        if (h) DisposeHandle(h);
        if (block) ri_close(block);
        return h != nullptr;
    }
    // The payload of a record in the file as stored (no name), found by its type.
    static const unsigned char* Payload(const FileBytes& bytes, const char (&type)[5]) {
        const FileBytes tag(reinterpret_cast<const unsigned char*>(type), 4);
        const std::size_t at = bytes.find(tag);
        return at == FileBytes::npos ? nullptr : bytes.data() + at - 4 + 18;
    }
};

TEST_F(GridRecords, EveryGroupComesBackThroughTheFile) {
    canvas* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    golden_grid_settings& g = doc->golden_grid;
    g = golden_grid_settings{-3, 62.5, 0.25, 0, 0x123456, 1, 0xABCDEF, 0, 0x010203, -0.125, 0.375, 40, 9, 1};
    layout_grid_settings& l = doc->layout_grid;
    l = layout_grid_settings{1, 5, 4, 1, 80.0, 60.0, 0.1, -0.2, 7.0, 0, 0x445566, 1, 0x778899, 55, 1};
    PerspectiveGuidesData& p = doc->perspective_guides;
    p.stored = 1;
    p.flags[0] = 1, p.flags[4] = 0;
    p.active_set = 2;
    p.colour_2 = 0x102030;
    p.value_3 = 0.625f;
    p.sets[2].on = 1;
    p.sets[2].word = -7;
    p.sets[2].points[1][0] = 0x00120000;
    p.sets[2].points[2][1] = -0x00050000;
    CSymmetryData& s = doc->symmetry;
    s.mode = 1, s.symmetrical_painting = 1, s.plane_angle_offset = 0.5, s.planes_visible = 1;
    s.planes_colour = 0xFF8040, s.plane_flags[1] = 1, s.segments = 6, s.centre[0] = 12.5, s.centre[1] = 7.25;
    doc->clone_prefs = CloneSourcePrefs{1, 1, 0.3f, "portrait"};

    const FileBytes bytes = Write(doc);
    // Bytes 12 to 55 of the layout record stay little-endian; the rest is big-endian.
    const unsigned char* lgio = Payload(bytes, "LGIO");
    ASSERT_NE(lgio, nullptr);
    EXPECT_EQ(Get32(FileBytes(lgio, 4), 0), 1);
    EXPECT_EQ(lgio[4], 0);
    EXPECT_EQ(lgio[5], 5);  // columns, big-endian
    EXPECT_EQ(lgio[12], 1);  // size sync, little-endian
    double sizeV = 0, angle = 0;
    std::memcpy(&sizeV, lgio + 16, 8);
    std::memcpy(&angle, lgio + 48, 8);
    EXPECT_EQ(sizeV, 80.0);
    EXPECT_EQ(angle, 7.0);
    EXPECT_EQ(Get32(FileBytes(lgio + 60, 4), 0), 0x445566);

    canvas* back = Read(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(alerts.empty());
    const golden_grid_settings& g2 = back->golden_grid;
    EXPECT_EQ(g2.orientation, -3);
    EXPECT_EQ(g2.size, 62.5);
    EXPECT_EQ(g2.angle, 0.25);
    EXPECT_EQ(g2.grid_shown, 0);
    EXPECT_EQ(g2.grid_colour, 0x123456u);
    EXPECT_EQ(g2.spiral_colour, 0xABCDEFu);
    EXPECT_EQ(g2.axis_colour, 0x010203u);
    EXPECT_EQ(g2.centre_x, -0.125);
    EXPECT_EQ(g2.centre_y, 0.375);
    EXPECT_EQ(g2.opacity, 40);
    EXPECT_EQ(g2.levels, 9);
    EXPECT_EQ(g2.enabled, 1);

    const layout_grid_settings& l2 = back->layout_grid;
    EXPECT_EQ(l2.sync, 1);
    EXPECT_EQ(l2.columns, 5);
    EXPECT_EQ(l2.rows, 4);
    EXPECT_EQ(l2.size_sync, 1);
    EXPECT_EQ(l2.size_v, 80.0);
    EXPECT_EQ(l2.size_h, 60.0);
    EXPECT_EQ(l2.centre_x, 0.1);
    EXPECT_EQ(l2.centre_y, -0.2);
    EXPECT_EQ(l2.angle, 7.0 - 2 * M_PI);
    EXPECT_EQ(l2.vertical_shown, 0);
    EXPECT_EQ(l2.vertical_colour, 0x445566u);
    EXPECT_EQ(l2.horizontal_colour, 0x778899u);
    EXPECT_EQ(l2.opacity, 55);
    EXPECT_EQ(l2.enabled, 1);

    const PerspectiveGuidesData& p2 = back->perspective_guides;
    EXPECT_EQ(p2.stored, 1);
    EXPECT_EQ(p2.flags[0], 1);
    EXPECT_EQ(p2.flags[4], 0);
    EXPECT_EQ(p2.active_set, 2);
    EXPECT_EQ(p2.colour_2, 0x102030u);
    EXPECT_EQ(p2.value_1, 0.5f);
    EXPECT_EQ(p2.value_3, 0.625f);
    EXPECT_EQ(p2.value_4, 0.25f);
    EXPECT_EQ(p2.sets[2].on, 1);
    EXPECT_EQ(p2.sets[2].word, -7);
    EXPECT_EQ(p2.sets[2].points[1][0], 0x00120000);
    EXPECT_EQ(p2.sets[2].points[2][1], -0x00050000);

    const CSymmetryData& s2 = back->symmetry;
    EXPECT_EQ(s2.mode, 1);
    EXPECT_EQ(s2.symmetrical_painting, 1);
    EXPECT_EQ(s2.plane_angle_offset, 0.5);
    EXPECT_EQ(s2.planes_visible, 1);
    EXPECT_EQ(s2.planes_colour, 0xFF8040u);
    EXPECT_EQ(s2.plane_flags[0], 0);
    EXPECT_EQ(s2.plane_flags[1], 1);
    EXPECT_EQ(s2.segments, 6);
    EXPECT_EQ(s2.centre[0], 12.5);
    EXPECT_EQ(s2.centre[1], 7.25);

    EXPECT_EQ(back->clone_prefs.use_source_image, 1);
    EXPECT_EQ(back->clone_prefs.tracing_paper_on, 1);
    EXPECT_EQ(back->clone_prefs.tracing_amount, 0.3f);
}

TEST_F(GridRecords, OnlyTheAidsInUseAreWritten) {
    canvas* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    // A new document: grids off, no perspective settings, symmetry off; the clone preferences
    // are always kept.
    FileBytes plain = Write(doc);
    for (uint32_t type : {kGolden, kLayout, kPerspective, kSymmetry}) EXPECT_FALSE(Has(plain, type)) << std::hex << type;
    EXPECT_TRUE(Has(plain, kClonePrefs));
    EXPECT_FALSE(Has(plain, kCloneName));  // no clone-source images

    // A symmetry mode alone does not make a record: painting must be on.
    doc->symmetry.mode = 1;
    doc->layout_grid.enabled = 1;
    const FileBytes some = Write(doc);
    EXPECT_TRUE(Has(some, kLayout));
    EXPECT_FALSE(Has(some, kSymmetry));
    EXPECT_FALSE(Has(some, kGolden));
}

TEST_F(GridRecords, RecordsOfTheWrongSizeChangeNothing) {
    canvas* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    struct Case {
        uint32_t type;
        long size;
    } cases[] = {{kGolden, 67}, {kGolden, 69}, {kLayout, 73}, {kLayout, 75}, {kSymmetry, 41},
                 {kSymmetry, 44}, {kClonePrefs, 5}, {kClonePrefs, 8}, {kPerspective, 87}, {kPerspective, 0}};
    for (const Case& c : cases) {
        // Every byte 1: a record of the right size would switch everything on.
        unpack_canvas_setting(doc, c.type, NativeBytes(std::size_t(c.size), 1));
        EXPECT_EQ(doc->golden_grid.enabled, 0) << std::hex << c.type << std::dec << " " << c.size;
        EXPECT_EQ(doc->layout_grid.enabled, 0);
        EXPECT_EQ(doc->symmetry.symmetrical_painting, 0);
        EXPECT_EQ(doc->clone_prefs.use_source_image, 0);
        EXPECT_EQ(doc->perspective_guides.stored, 0);
    }
}

TEST_F(GridRecords, PerspectiveClaimingMoreSetsThanItHoldsTakesOnlyThoseThatFit) {
    canvas* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    sPerspectiveOverride = ShortPerspective(7, 2);
    const FileBytes bytes = Write(doc);
    sPerspectiveOverride.clear();
    canvas* back = Read(bytes);
    ASSERT_NE(back, nullptr);
    const PerspectiveGuidesData& p = back->perspective_guides;
    EXPECT_EQ(p.stored, 1);
    EXPECT_EQ(p.flags[0], 1);
    EXPECT_EQ(p.flags[4], 1);
    EXPECT_EQ(p.value_1, 0.75f);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(p.sets[i].on, 1) << i;  // normalised
        EXPECT_EQ(p.sets[i].word, 1000 * (i + 1));
        EXPECT_EQ(p.sets[i].points[2][1], 1000 * (i + 1) + 6);
    }
    // The third set is not in the record: it keeps its default.
    EXPECT_EQ(p.sets[2].on, 0);
    EXPECT_EQ(p.sets[2].word, 0);
    EXPECT_EQ(p.active_set, 2);

    // The active set never points past the sets read.
    canvas* other = NewDocument();
    NativeBytes one = ShortPerspective(1, 3);
    const int32_t active = 3;
    std::memcpy(&one[6], &active, 4);
    unpack_canvas_setting(other, kPerspective, one);
    EXPECT_EQ(other->perspective_guides.active_set, 1);
    EXPECT_EQ(other->perspective_guides.sets[1].word, 0);
}

TEST_F(GridRecords, RestoreNormalisesSwitchesAndKeepsAnUnknownSymmetryMode) {
    canvas* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    doc->symmetry.mode = 1;
    RIFF_Symmetry_Data s;
    s.mode = 5;
    s.painting = 2;
    s.planes_visible = -1;
    s.segments = 100000;
    RestoreSymmetryPaintingSettings(*doc, s);
    EXPECT_EQ(doc->symmetry.mode, 1);
    EXPECT_EQ(doc->symmetry.symmetrical_painting, 1);
    EXPECT_EQ(doc->symmetry.planes_visible, 1);
    EXPECT_EQ(doc->symmetry.segments, 32767);

    RIFF_Golden_Grid g;
    g.enabled = 0x100;  // non-zero though its low byte is 0
    g.orientation = 0x105;
    g.grid_shown = 0x102;
    RestoreGoldenGridSettings(*doc, g);
    EXPECT_EQ(doc->golden_grid.enabled, 1);
    EXPECT_EQ(doc->golden_grid.orientation, 5);
    EXPECT_EQ(doc->golden_grid.grid_shown, 2);

    struct Turn {
        double stored, restored;
    } turns[] = {{-0.5, 2 * M_PI - 0.5}, {4 * M_PI + 1.0, 4 * M_PI + 1.0 - 2 * M_PI - 2 * M_PI}, {1.0, 1.0}, {NAN, 0.0}};
    for (const Turn& t : turns) {
        RIFF_Layout_Grid l;
        l.angle = t.stored;
        RestoreLayoutGridSettings(*doc, l);
        EXPECT_DOUBLE_EQ(doc->layout_grid.angle, t.restored) << t.stored;
        EXPECT_GE(doc->layout_grid.angle, 0.0);
        EXPECT_LE(doc->layout_grid.angle, 2 * M_PI);
    }
}
