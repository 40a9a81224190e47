// Rulers and guides: the scale sequence and tick sub-increments, guides kept sorted with their
// stored form, the ruler record, snapping to ticks and to guides, and the menu switches.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "document/items.h"
#include "document/layer_host.h"
#include "platform/kv_string.h"
#include "platform/string_table.h"
#include "platform/units.h"
#include "view/doc_window.h"
#include "view/edit_area.h"
#include "view/qn_drawing.h"
#include "view/qn_resources.h"
#include "view/rulers.h"
#include "view/view_host.h"
#include "view/view_modes.h"

namespace {

namespace Doc = Vimbo::Tessary::Document;
using RulerWindowRect = Vimbo::Tessary::Utility::Rect;

constexpr int kOne = 65536;
std::vector<std::pair<short, bool>> gRulerPushes;

class RulersTest : public ::testing::Test {
protected:
    canvas doc{false};
    Doc::DocWindow window{RulerWindowRect{0, 0, 400, 300}};
    Doc::EditArea* area = nullptr;
    LayerHost savedLayers;

    void SetUp() override {
        gRulerPushes.clear();
        doc.width = 400;
        doc.height = 300;
        doc.ruler_settings = make_ruler_settings();
        doc.guides = make_guide_settings();
        area = new Doc::EditArea(RulerWindowRect{0, 0, 400, 300}, doc, &window);
        window.addChild(area);
        window.SetEditArea(area);
        Doc::EditArea::SetCurrent(area);
        canvas::main_buffer = &doc;
        // The document finds its edit area through its window.
        savedLayers = GetLayerHost();
        Doc::InstallViewIntoDocument();
        doc.window = &window;
        Doc::ViewModesHost modes;
        modes.update_bool_dispatcher = [](short category, bool value, bool) {
            gRulerPushes.emplace_back(category, value);
        };
        Doc::SetViewModesHost(modes);
        drawing_increment_no_zoom = 0.0;
        ruler_spacing = 1.0;
    }
    void TearDown() override {
        Doc::SetViewModesHost(Doc::ViewModesHost{});
        Doc::EditArea::SetCurrent(nullptr);
        canvas::main_buffer = nullptr;
        doc.window = nullptr;
        SetLayerHost(savedLayers);
        free_ruler_or_guide_settings(doc.ruler_settings);
        free_ruler_or_guide_settings(doc.guides);
        doc.ruler_settings = doc.guides = nullptr;
    }
    std::vector<int> Positions(bool vertical) {
        std::vector<int> out;
        for (one_guide_rec* g : guides_in_order(&doc, vertical))
            out.push_back(g->position / kOne);
        return out;
    }
    ruler_settings_rec& Ruler() { return *ruler_settings_of(&doc); }
    guide_settings_rec& Guides() { return *guide_settings_of(&doc); }
};

} // namespace

TEST(RulerSteps, ScaleSequenceAndSubIncrements) {
    const std::pair<double, double> sequence[] = {{7, 10},  {0.3, 1}, {1, 1},    {2, 2},
                                                  {2.1, 5}, {5, 5},   {51, 100}, {120, 200}};
    for (const auto& [x, v] : sequence)
        EXPECT_DOUBLE_EQ(ceilToScaleSequence(x), v) << x;

    // A labelled inch of 72 pixels: sixteenths at 100 %, eighths when those come closer than 3
    // window pixels, quarters below that.
    EXPECT_DOUBLE_EQ(compute_sub_increment(kRulerInches, 72, 1.0), 4.5);
    EXPECT_DOUBLE_EQ(compute_sub_increment(kRulerInches, 72, 0.5), 9.0);
    EXPECT_DOUBLE_EQ(compute_sub_increment(kRulerInches, 72, 0.25), 18.0);
    EXPECT_DOUBLE_EQ(compute_sub_increment(kRulerPixels, 50, 0.1), 5.0);
    EXPECT_DOUBLE_EQ(compute_sub_increment(kRulerCentimetres, 10, 1.0), 2.0);
    EXPECT_DOUBLE_EQ(compute_sub_increment(kRulerPoints, 36, 1.0), 3.0);
    EXPECT_DOUBLE_EQ(compute_sub_increment(99, 36, 1.0), 0.1);
    EXPECT_DOUBLE_EQ(units2pixels(2, kRulerCentimetres, 254, 0), 200);
}

TEST_F(RulersTest, GuidesStaySortedAndSurviveTheirStoredForm) {
    one_guide_rec* ten = add_guide_direct(&doc, 10 * kOne, true);
    add_guide_direct(&doc, 30 * kOne, true);
    one_guide_rec* first20 = add_guide_direct(&doc, 20 * kOne, true);
    one_guide_rec* second20 = add_guide_direct(&doc, 20 * kOne, true);
    EXPECT_EQ(Positions(true), (std::vector<int>{10, 20, 20, 30}));
    EXPECT_EQ(guides_in_order(&doc, true)[1], first20);
    EXPECT_EQ(guides_in_order(&doc, true)[2], second20);

    // Moved past the others, a guide is put back in its place; the only guide of a list stays.
    ten->position = 25 * kOne;
    readd_guide(ten, true);
    EXPECT_EQ(Positions(true), (std::vector<int>{20, 20, 25, 30}));
    one_guide_rec* lone = add_guide_direct(&doc, 7 * kOne, false);
    readd_guide(lone, false);
    EXPECT_EQ(Positions(false), (std::vector<int>{7}));

    first20->color = 0xFF0000;
    second20->locked = true;
    const std::vector<unsigned char> stored = pack_guides(&doc);
    ASSERT_EQ(stored.size(), 5 * kGuideRecordBytes);
    EXPECT_EQ(stored[0], 1);                     // vertical guides first, the last one first
    EXPECT_EQ(stored[4 * kGuideRecordBytes], 0); // then the horizontal one

    canvas copy(false);
    copy.guides = make_guide_settings();
    unpack_guides(&copy, stored.data(), stored.size());
    std::vector<one_guide_rec*> back = guides_in_order(&copy, true);
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(back[0]->color, 0xFF0000u);
    EXPECT_FALSE(back[0]->locked);
    EXPECT_TRUE(back[1]->locked);
    EXPECT_EQ(back[3]->position, 30 * kOne);
    EXPECT_EQ(guides_in_order(&copy, false).size(), 1u);
    free_ruler_or_guide_settings(copy.guides);
    copy.guides = nullptr;

    delete_guide(first20);
    EXPECT_EQ(Positions(true), (std::vector<int>{20, 25, 30}));
}

TEST_F(RulersTest, RulerRecordCarriesTheGuideFlags) {
    Ruler().shown = true;
    Ruler().units = kRulerCentimetres;
    Ruler().originX = -3 * kOne;
    Ruler().originY = 70000;
    Ruler().snapToTicks = true;
    Guides().snapToGuides = true;
    const std::vector<unsigned char> stored = pack_ruler_guide_prefs(&doc);
    ASSERT_EQ(stored.size(), kRulerRecordBytes);

    canvas copy(false);
    copy.ruler_settings = make_ruler_settings();
    copy.guides = make_guide_settings();
    unpack_ruler_guide_prefs(&copy, stored.data(), stored.size());
    const ruler_settings_rec& r = *ruler_settings_of(&copy);
    EXPECT_TRUE(r.shown);
    EXPECT_TRUE(r.snapToTicks);
    EXPECT_EQ(r.units, kRulerCentimetres);
    EXPECT_EQ(r.originX, -3 * kOne);
    EXPECT_EQ(r.originY, 70000);
    EXPECT_FALSE(guide_settings_of(&copy)->guidesShown);
    EXPECT_TRUE(guide_settings_of(&copy)->snapToGuides);
    // A short record changes nothing.
    ruler_settings_of(&copy)->units = kRulerPixels;
    unpack_ruler_guide_prefs(&copy, stored.data(), kRulerRecordBytes - 1);
    EXPECT_EQ(ruler_settings_of(&copy)->units, kRulerPixels);
    free_ruler_or_guide_settings(copy.ruler_settings);
    free_ruler_or_guide_settings(copy.guides);
    copy.ruler_settings = copy.guides = nullptr;
}

TEST_F(RulersTest, PointsSnapToTicksAndGuides) {
    // Pixels, a labelled step of 50 and ticks 5 apart, at 100 %.
    Ruler().shown = true;
    Ruler().snapToTicks = true;
    drawing_increment_no_zoom = 50.0;
    ruler_spacing = 5.0;
    int point[2] = {static_cast<int>(23.4 * kOne), static_cast<int>(23.4 * kOne)};
    snap_to_ruler_ticks(*area, point);
    EXPECT_EQ(point[0], 20 * kOne); // toward the origin
    EXPECT_EQ(point[1], 25 * kOne); // to the nearest tick
    Ruler().snapToTicks = false;
    int untouched[2] = {7 * kOne, 7 * kOne};
    snap_to_ruler_ticks(*area, untouched);
    EXPECT_EQ(untouched[0], 7 * kOne);

    // Guides pull a window point closer than 6 pixels, both coordinates at once.
    add_guide_direct(&doc, 100 * kOne, true);
    add_guide_direct(&doc, 80 * kOne, false);
    Point probe{0, 0};
    int at[2] = {100 * kOne, 80 * kOne};
    area->picture_fixed_to_window_point(at, &probe);
    const struct {
        int dx, dy;
        bool snapsX, snapsY;
    } cases[] = {{5, -5, true, true}, {6, 3, false, true}, {-5, -6, true, false}, {9, 9, false, false}};
    for (const auto& c : cases) {
        Point p{static_cast<int16_t>(probe.v + c.dy), static_cast<int16_t>(probe.h + c.dx)};
        snap_to_guides(&doc, &p);
        EXPECT_EQ(p.h, c.snapsX ? probe.h : probe.h + c.dx) << c.dx << "," << c.dy;
        EXPECT_EQ(p.v, c.snapsY ? probe.v : probe.v + c.dy) << c.dx << "," << c.dy;
    }
}

TEST_F(RulersTest, SwitchesFlipMarkTheDocumentAndName) {
    Vimbo::Tessary::Utility::String::SetResourceFolder(TKVStringUTF8(TESSARY_RESOURCE_DIR));
    Vimbo::Tessary::Utility::String::Table::finalize();
    std::wstring caption;
    reset_show_hide_guides(caption);
    EXPECT_EQ(caption, L"Show Guides");
    toggle_guides(&doc);
    EXPECT_TRUE(Guides().guidesShown);
    EXPECT_TRUE(doc.changed.value);
    reset_show_hide_guides(caption);
    EXPECT_EQ(caption, L"Hide Guides");
    toggle_snap_to_guides(&doc);
    toggle_rulers();
    EXPECT_TRUE(Ruler().shown);
    reset_show_hide_rulers(caption);
    EXPECT_EQ(caption, L"Hide Rulers");
    toggle_snap_to_rulers();
    EXPECT_TRUE(Ruler().snapToTicks);
    EXPECT_EQ(gRulerPushes, (std::vector<std::pair<short, bool>>{{kGuidesShownCategory, true},
                                                                 {kSnapToGuidesCategory, true},
                                                                 {kRulersShownCategory, true}}));
    // The origin follows a window point.
    set_new_ruler_origin(*area, Point{0, 0});
    int origin[2];
    Point zero{0, 0};
    area->window_point_to_picture_fixed(&zero, origin);
    EXPECT_EQ(Ruler().originX, origin[0]);
    EXPECT_EQ(Ruler().originY, origin[1]);
    Vimbo::Tessary::Utility::String::SetResourceFolder(TKVStringUTF8(""));
    Vimbo::Tessary::Utility::String::Table::finalize();
}

namespace {

// Notes the labels and polygons drawn.
struct RulerRecordingContext : Vimbo::Neutral::QNDrawingContext {
    std::vector<std::pair<std::wstring, float>> texts;  // text, x
    std::vector<std::vector<Vimbo::Neutral::QNPoint>> polys;
    int lines = 0;
    RulerRecordingContext() : QNDrawingContext(nullptr) { updateRect = Vimbo::Neutral::QNRect(0, 0, 400, 300); }
    void SetRenderingModeHighQuality() override {}
    void SetRenderingModeHighSpeed() override {}
    void SetPen(const Vimbo::Neutral::QNPen*) override {}
    void SetBrush(const Vimbo::Neutral::QNBrush*) override {}
    void DrawImage(Vimbo::Neutral::QNImage*, const Vimbo::Neutral::QNPoint&, bool) override {}
    void DrawLine(const Vimbo::Neutral::QNPoint&, const Vimbo::Neutral::QNPoint&) override { ++lines; }
    void DrawRect(const Vimbo::Neutral::QNRect&) override {}
    void DrawOval(const Vimbo::Neutral::QNRect&) override {}
    void FillRect(const Vimbo::Neutral::QNRect&) override {}
    void FillOval(const Vimbo::Neutral::QNRect&) override {}
    void DrawPoly(const Vimbo::Neutral::QNPoint* p, int n, bool, bool, bool) override { polys.emplace_back(p, p + n); }
    void DrawCurve(const Vimbo::Neutral::QNCurve&) override {}
    void DrawText(const wchar_t* t, const Vimbo::Neutral::QNPoint& p, float) override { texts.emplace_back(t, p.x); }
    Vimbo::Neutral::QNFont* CreateFont(const wchar_t*, float, bool, bool) override { return nullptr; }
    Vimbo::Neutral::QNImage* CreateImage(bool) override { return nullptr; }
    void SetFont(Vimbo::Neutral::QNFont*) override {}
    Vimbo::Neutral::QNRect MeasureText(const wchar_t*) override { return Vimbo::Neutral::QNRect(0, 0, 6, 8); }
};

}  // namespace

TEST_F(RulersTest, RulersLabelTheirStepsAndMarkTheGuides) {
    Ruler().shown = true;
    Guides().guidesShown = true;
    add_guide_direct(&doc, 120 * kOne, true);
    int origin[2] = {0, 0};
    Point o{0, 0};
    area->picture_fixed_to_window_point(origin, &o);

    RulerRecordingContext ctx;
    draw_rulers(*area, ctx);
    // Pixels at 100 %: labels every 50 pixels two pixels past their tick, five ticks between.
    EXPECT_DOUBLE_EQ(drawing_increment_no_zoom, 50.0);
    EXPECT_EQ(num_sub_ticks, 5);
    EXPECT_DOUBLE_EQ(ruler_spacing, 10.0);
    bool fifty = false;
    for (const auto& [text, x] : ctx.texts)
        if (text == L"50" && x == o.h + 50 + 2) fifty = true;
    EXPECT_TRUE(fifty);
    // The guide's marker in the top ruler: a triangle pointing down at its window x.
    int at[2] = {120 * kOne, 0};
    Point g{0, 0};
    area->picture_fixed_to_window_point(at, &g);
    ASSERT_EQ(ctx.polys.size(), 1u);
    EXPECT_FLOAT_EQ(ctx.polys[0][2].x, g.h);
    EXPECT_FLOAT_EQ(ctx.polys[0][2].y, kRulerBand - 3);

    // Inches at 72 per inch, zoomed out to 25 %: a labelled step of 2 inches and no fractions.
    doc.resolution = 72.0f;
    Ruler().units = kRulerInches;
    *area->view_scale = kOne / 4;
    RulerRecordingContext far;
    draw_rulers(*area, far);
    EXPECT_DOUBLE_EQ(drawing_increment_no_zoom, 144.0);
    for (const auto& [text, x] : far.texts) EXPECT_EQ(text.find(L'/'), std::wstring::npos);
}
