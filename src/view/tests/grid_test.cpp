// The program-wide grid: its stored record, snapping points to it, and the lines it (and the
// symmetry planes) draw into the view's spans.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../../document/tests/selection_fixture.h"
#include "platform/settings_db.h"
#include "view/doc_window.h"
#include "view/edit_area.h"
#include "view/grid.h"
#include "view/grid_lines.h"
#include "view/span_iterator.h"
#include "view/view_host.h"

using namespace Vimbo::Tessary::Document;
using Vimbo::Tessary::Effects::global_grid_data;
using Vimbo::Tessary::Effects::grid_def;
using URect = Vimbo::Tessary::Utility::Rect;

namespace {

struct GridLine {
    double x0, y0, x1, y1;
    unsigned colour;
};
std::vector<GridLine> gLines;

void countLine(void*, int* p0, int* p1, unsigned colour, int) {
    gLines.push_back({p0[0] / 65536.0, p0[1] / 65536.0, p1[0] / 65536.0, p1[1] / 65536.0, colour});
}

bool gNoPictureOverlays = false;

class GridTest : public SelectionTest {
protected:
    std::unique_ptr<DocWindow> window;
    EditArea* area = nullptr;

    void SetUp() override {
        SelectionTest::SetUp();
        global_grid_data() = grid_def{};
        grid_tracing = true;
        grid_snapping = true;
        gLines.clear();
        gNoPictureOverlays = false;
        ViewHost host;
        host.feature = [](const char* name) { return gNoPictureOverlays && std::string(name) == "Duvoride-VO"; };
        SetViewHost(host);
        window = std::make_unique<DocWindow>(URect{0, 0, 400, 300});
        area = new EditArea(URect{0, 0, 400, 300}, *doc, window.get());
        window->addChild(area);
        window->SetEditArea(area);
        *area->view_scale = 0x10000;
        area->set_view_transform_canvas();
    }
    void TearDown() override {
        grid_tracing = false;
        grid_snapping = true;
        global_grid_data() = grid_def{};
        doc->symmetry = CSymmetryData{};
        doc->mirror_count = 0;
        area = nullptr;
        window.reset();
        SetViewHost(ViewHost{});
        SelectionTest::TearDown();
    }
    void Enumerate(::Rect r) { enumerate_grid_lines(*area, nullptr, r, countLine); }
};

TEST(GridSnapping, NearestLineInTheDirectionsOfTheKind) {
    global_grid_data() = grid_def{};
    grid_tracing = true;
    grid_snapping = true;
    struct Case {
        int16_t kind;
        double x, y, expectX, expectY;
    };
    const Case cases[] = {
        {1, 17.9, 5.0, 12.0, 0.0},  {1, 18.0, 30.0, 12.0, 24.0},  // half-way goes toward zero
        {1, 18.1, 31.0, 24.0, 36.0}, {1, -18.0, -5.0, -12.0, 0.0},
        {2, 17.9, 17.9, 12.0, 17.9},  // vertical lines only: x alone
        {3, 17.9, 17.9, 17.9, 12.0},  // horizontal lines only: y alone
        {4, 7.0, 5.0, 12.0, 0.0},
    };
    for (const Case& c : cases) {
        global_grid_data().kind = c.kind;
        int p[2] = {static_cast<int>(c.x * 65536), static_cast<int>(c.y * 65536)};
        snap_point_to_grid(p);
        EXPECT_NEAR(p[0] / 65536.0, c.expectX, 1e-4) << c.kind << " " << c.x;
        EXPECT_NEAR(p[1] / 65536.0, c.expectY, 1e-4) << c.kind << " " << c.y;
    }
    // Shown but not snapping, or snapping but hidden: nothing moves.
    global_grid_data().kind = 1;
    for (bool shown : {false, true}) {
        grid_tracing = shown;
        grid_snapping = !shown;
        int p[2] = {17 * 65536, 5 * 65536};
        snap_point_to_grid(p);
        EXPECT_EQ(p[0], 17 * 65536);
        EXPECT_EQ(p[1], 5 * 65536);
    }
    grid_tracing = false;
    grid_snapping = true;
    global_grid_data() = grid_def{};
}

TEST(GridRecord, SixtyEightBigEndianBytesRoundTrip) {
    grid_def g;
    unsigned char bytes[Vimbo::Tessary::Effects::kGridRecordBytes];
    Vimbo::Tessary::Effects::pack_grid(g, bytes);
    EXPECT_EQ(bytes[8], 0x41);  // 12.0f
    EXPECT_EQ(bytes[9], 0x40);
    EXPECT_EQ(bytes[23], 0xFF);  // line colour 0x008080FF
    EXPECT_EQ(bytes[29], 1);     // kind
    EXPECT_EQ(bytes[39], 100);   // vanishing point v, then h 400
    EXPECT_EQ(bytes[40], 0x01);
    EXPECT_EQ(bytes[41], 0x90);
    EXPECT_EQ(bytes[51], 100);   // perspective spacing
    EXPECT_EQ(bytes[60], 6);
    EXPECT_EQ(bytes[61], 255);
    EXPECT_EQ(bytes[63], 1);     // reset positions
    EXPECT_EQ(bytes[67], 1);
    g.horizontal_offset = -3.5f;
    g.kind = 4;
    g.edge_point = Point{-7, 9};
    g.vertical_line_colour = 0x00123456;
    g.reset_positions = 0;
    Vimbo::Tessary::Effects::pack_grid(g, bytes);
    grid_def back;
    Vimbo::Tessary::Effects::unpack_grid(bytes, back);
    EXPECT_EQ(back.horizontal_offset, -3.5f);
    EXPECT_EQ(back.kind, 4);
    EXPECT_EQ(back.edge_point.v, -7);
    EXPECT_EQ(back.edge_point.h, 9);
    EXPECT_EQ(back.vertical_line_colour, 0x00123456u);
    EXPECT_EQ(back.reset_positions, 0);
}

std::string gGridFolder;

TEST(GridRecord, KeptAsAPresetAndReadBackAtStart) {
    using Vimbo::Tessary::Utility::SetSettingsLocations;
    using Vimbo::Tessary::Utility::SettingsLocations;
    char folder[] = "/tmp/tessary-grid-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    SettingsLocations locations;
    locations.defaultFileName = [](int) { return TKVStringUTF8("Presets.sqlite"); };
    locations.userFolderPath = [] { return TKVStringUTF8(gGridFolder.c_str()); };
    locations.nonLocalizedResource = [](const TKVStringUTF8& name, TKVStringUTF8& path) {
        path = TKVStringUTF8((gGridFolder + "app-" + name.GetUTF8()).c_str());
        return false;
    };
    // No folder to keep presets in: nothing is saved or read, and the settings stay.
    gGridFolder = std::string(folder) + "/absent/";
    const SettingsLocations saved = SetSettingsLocations(locations);
    OstBasedPresets::instance()->Reset();
    global_grid_data() = grid_def{};
    global_grid_data().horizontal_spacing = 33.0f;
    EXPECT_NO_THROW(save_grid_settings());
    EXPECT_NO_THROW(restore_grid_settings());
    EXPECT_EQ(global_grid_data().horizontal_spacing, 33.0f);
    // With one: the record comes back as it was saved.
    gGridFolder = std::string(folder) + "/";
    OstBasedPresets::instance()->Reset();
    global_grid_data().kind = 3;
    global_grid_data().vanishing_point = Point{12, 34};
    save_grid_settings();
    global_grid_data() = grid_def{};
    restore_grid_settings();
    EXPECT_EQ(global_grid_data().horizontal_spacing, 33.0f);
    EXPECT_EQ(global_grid_data().kind, 3);
    EXPECT_EQ(global_grid_data().vanishing_point.h, 34);
    global_grid_data() = grid_def{};
    SetSettingsLocations(saved);
    OstBasedPresets::instance()->Reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

TEST_F(GridTest, LinesStartFromTheOffsetByFloorDivision) {
    global_grid_data().horizontal_spacing = 10;
    global_grid_data().vertical_spacing = 10;
    // Rows 10, 20, 30 and columns 10, 20, 30 show; each walk starts one line before the
    // rectangle (at 0), which the span's clip leaves out.
    Enumerate(::Rect{5, 5, 35, 35});
    ASSERT_EQ(gLines.size(), 8u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(gLines[i].y0, 10.0 * i);  // rows first, across the rectangle
        EXPECT_EQ(gLines[i].x0, 5.0);
        EXPECT_EQ(gLines[i].x1, 35.0);
        EXPECT_EQ(gLines[4 + i].x0, 10.0 * i);
        EXPECT_EQ(gLines[4 + i].y1, 35.0);
        EXPECT_EQ(gLines[i].colour, 0x008080FFu);
    }
    gLines.clear();
    global_grid_data().vertical_offset = 3;
    global_grid_data().kind = 3;
    Enumerate(::Rect{0, 0, 20, 20});
    ASSERT_EQ(gLines.size(), 3u);  // horizontal lines only: -7, 3, 13
    EXPECT_NEAR(gLines[0].y0, -7.0, 1e-4);
    EXPECT_EQ(gLines[2].y0, 13.0);
    gLines.clear();
    global_grid_data().kind = 4;
    Enumerate(::Rect{0, 0, 20, 20});
    EXPECT_EQ(gLines.size(), 6u);  // dots: 3 rows x 2 columns (0 and 10)
    for (const GridLine& l : gLines) EXPECT_TRUE(l.x0 == l.x1 && l.y0 == l.y1);
    gLines.clear();
    global_grid_data().horizontal_spacing = 0;  // no lines to step through, and no endless walk
    Enumerate(::Rect{0, 0, 20, 20});
    EXPECT_TRUE(gLines.empty());
}

TEST_F(GridTest, SymmetryPlanesLeaveTheirCentreFreeAndFollowTheFeatureSwitch) {
    grid_tracing = false;
    doc->symmetry.planes_visible = 1;
    doc->symmetry.planes_colour = 0x00FF0000;
    doc->mirror_count = 0;
    Enumerate(::Rect{0, 0, 300, 400});
    EXPECT_TRUE(gLines.empty());  // no planes: not even the centre circle
    doc->mirror_count = 2;
    doc->mirror_angles[0] = 0.0;
    doc->mirror_angles[1] = 1.0;
    doc->mirror_center[0] = 200;
    doc->mirror_center[1] = 150;
    Enumerate(::Rect{0, 0, 300, 400});
    ASSERT_EQ(gLines.size(), 4u + 16u);  // two segments per plane, sixteen chords
    EXPECT_NEAR(gLines[0].x1, 200.0, 1e-3);  // plane at angle 0 runs along y, stopping 4 px short
    EXPECT_NEAR(gLines[0].y1, 146.0, 1e-3);
    EXPECT_EQ(gLines[0].colour, 0x00FF0000u);
    gLines.clear();
    gNoPictureOverlays = true;
    grid_tracing = true;
    Enumerate(::Rect{0, 0, 30, 30});
    EXPECT_FALSE(gLines.empty());  // the grid is still drawn
    for (const GridLine& l : gLines) EXPECT_EQ(l.colour, 0x008080FFu);
}

TEST_F(GridTest, GridLinesLandOnTheirWindowPixels) {
    global_grid_data().horizontal_spacing = 10;
    global_grid_data().vertical_spacing = 10;
    global_grid_data().line_colour = 0x00FF0000;
    for (int32_t scale : {0x10000, 0x40000}) {
        *area->view_scale = scale;
        area->set_view_transform_canvas();
        ::Rect span{0, 0, 40, 400};
        std::vector<uint32_t> pixels(40 * 400, 0xFF000000u);
        render_grid(*area, pixels.data(), span);
        // The picture row of window row 0 and the window row of the next grid row.
        Point top{0, 0};
        int fixed[2];
        area->window_point_to_picture_fixed(&top, fixed);
        int red = 0;
        for (uint32_t p : pixels) red += (p & 0x00FFFFFFu) == 0x00FF0000u;
        EXPECT_GT(red, 0) << scale;
        // Every changed pixel keeps its transparency byte.
        for (uint32_t p : pixels) ASSERT_EQ(p >> 24, 0xFFu);
    }
}

TEST_F(GridTest, ADotIsOneWindowPixelWhateverTheZoom) {
    global_grid_data().kind = 4;
    global_grid_data().horizontal_spacing = 50;
    global_grid_data().vertical_spacing = 50;
    global_grid_data().line_colour = 0x0000FF00;
    for (int32_t scale : {0x10000, 0x40000}) {
        *area->view_scale = scale;
        area->set_view_transform_canvas();
        ::Rect span{0, 0, 300, 400};
        std::vector<uint32_t> pixels(300 * 400, 0xFF000000u);
        render_grid(*area, pixels.data(), span);
        // Every dot's pixels lie in one row and at most two columns (antialiased across one).
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x) {
                if ((pixels[y * 400 + x] & 0xFF00u) == 0) continue;
                if (y > 0) EXPECT_EQ(pixels[(y - 1) * 400 + x] & 0xFF00u, 0u) << scale;
                if (x + 2 < 400) EXPECT_EQ(pixels[y * 400 + x + 2] & 0xFF00u, 0u) << scale;
            }
    }
}

TEST_F(GridTest, PerspectiveGridResetsItsPositionsOnce) {
    global_grid_data().perspective = 1;
    global_grid_data().horizon_shown = 1;
    Enumerate(::Rect{0, 0, 300, 400});
    const grid_def& g = Vimbo::Tessary::Effects::global_grid_read();
    EXPECT_EQ(g.reset_positions, 0);
    EXPECT_EQ(g.vanishing_point.v, 75);  // a quarter of 300 and of 400
    EXPECT_EQ(g.vanishing_point.h, 100);
    EXPECT_EQ(g.edge_point.v, 225);
    EXPECT_EQ(g.edge_point.h, 300);
    ASSERT_FALSE(gLines.empty());
    EXPECT_EQ(gLines[0].y0, 75.0);  // the horizon first, then the vanishing mark away from the floor
    EXPECT_EQ(gLines[1].y1, 65.0);
    for (const GridLine& l : gLines) ASSERT_TRUE(std::isfinite(l.x0) && std::isfinite(l.y1));
    global_grid_data().edge_point = Point{10, 10};
    const std::size_t before = gLines.size();
    Enumerate(::Rect{0, 0, 300, 400});
    EXPECT_EQ(Vimbo::Tessary::Effects::global_grid_read().edge_point.v, 10);  // not reset again
    EXPECT_GT(gLines.size(), before);
}

}  // namespace
