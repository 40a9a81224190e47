// The view tree, the edit area's transform, registry and click rules, and the document event.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "document/items.h"
#include "host/event_record.h"
#include "host/ticks.h"
#include "view/doc_event.h"
#include "view/doc_window.h"
#include "view/edit_area.h"
#include "view/view_host.h"

using namespace Vimbo::Tessary::Document;
using URect = Vimbo::Tessary::Utility::Rect;

namespace {

// A view that notes what happens to it.
struct NoteView : View {
    std::vector<std::string>* log;
    NoteView(const URect& f, std::vector<std::string>* l) : View(f), log(l) {}
    void invalidate() const override { log->push_back("inval"); }
    void boundsChanged() override { log->push_back("bounds"); }
};

// An edit area that notes scrolls and invalidations, as the window-system one would act on them.
struct FakeArea : EditArea {
    std::vector<std::string> calls;
    FakeArea(const URect& frame, canvas& doc, DocWindow* w) : EditArea(frame, doc, w) {}
    void invalidate(const URect& r) const override {
        const_cast<FakeArea*>(this)->calls.push_back("inval " + std::to_string(r.width) + "x" + std::to_string(r.height));
    }
    void move_window_real(::Rect, int dh, int dv) override {
        calls.push_back("move " + std::to_string(dh) + "," + std::to_string(dv));
    }
};

struct Picture {
    canvas doc{false};
    DocWindow window;
    FakeArea* area;
    Picture(int16_t width, int16_t height, int viewWidth, int viewHeight)
        : window(URect{0, 0, viewWidth, viewHeight}) {
        doc.width = width;
        doc.height = height;
        area = new FakeArea(URect{0, 0, viewWidth, viewHeight}, doc, &window);
        window.addChild(area);
        window.SetEditArea(area);
    }
    void zoom(int32_t scale, double angle = 0) {
        *area->view_scale = scale;
        RotationFromAngle(angle, area->view_angle, area->view_rotation);
        area->set_view_transform_canvas();
    }
};

TEST(ViewTree, MoveAndResizeFollowTheBindings) {
    std::vector<std::string> log;
    NoteView parent(URect{100, 0, 200, 100}, &log);
    auto* still = new NoteView(URect{10, 10, 20, 20}, &log);
    auto* stretched = new NoteView(URect{10, 10, 20, 20}, &log);
    auto* mover = new NoteView(URect{10, 10, 20, 20}, &log);
    stretched->getBindings() = {true, true, true, true};
    mover->getBindings() = {false, true, true, true};
    parent.addChild(still);
    parent.addChild(stretched);
    parent.addChild(mover);

    EXPECT_FALSE(parent.resize(0, 0, false, false));
    parent.move(0, 0);
    EXPECT_TRUE(log.empty());

    EXPECT_TRUE(parent.resize(10, 0, false, true));
    EXPECT_EQ(parent.getFrame().x, 90);
    EXPECT_EQ(parent.getFrame().width, 210);
    EXPECT_EQ(still->getFrame().x, 10);
    EXPECT_EQ(still->getFrame().width, 20);
    EXPECT_EQ(stretched->getFrame().width, 30);
    EXPECT_EQ(mover->getFrame().x, 20);
    EXPECT_EQ(mover->getFrame().width, 20);

    parent.resize(0, 5, true, true);
    EXPECT_EQ(stretched->getFrame().height, 25);
    EXPECT_EQ(mover->getFrame().height, 25);  // grows in height, as it follows and stretches vertically
    EXPECT_EQ(still->getFrame().height, 20);
    EXPECT_EQ(still->getToolTipString(), L"");
    EXPECT_EQ(parent.findChildView({5, 5}), still);
    EXPECT_EQ(parent.findChildView({40, 40}), nullptr);
}

TEST(EditAreaTransform, PinnedCases) {
    Picture p(640, 480, 640, 480);
    EXPECT_EQ(p.doc.picture_centre.x, 20971520);
    EXPECT_EQ(p.doc.picture_centre.y, 15728640);
    // At 100 % in a view of even size, window and picture points differ by the centres.
    for (Point w : {Point{0, 0}, Point{17, 33}, Point{479, 639}}) {
        Point pic, back;
        p.area->window_point_to_picture_point(&w, &pic);
        EXPECT_EQ(pic.h, w.h);
        EXPECT_EQ(pic.v, w.v);
        p.area->picture_point_to_window_point(&pic, &back);
        EXPECT_EQ(back.h, w.h);
    }
    // (v + 15) >> 16.
    for (auto [fixed, pixel] : {std::pair{-1, 0}, {65520, 0}, {65521, 1}}) {
        int in[2] = {fixed, 0};
        Point out;
        p.area->picture_fixed_to_window_point(in, &out);
        EXPECT_EQ(out.h, pixel) << fixed;
    }
    struct Step {
        int32_t from;
        bool up;
        int32_t to;
    } steps[] = {{65536, true, 98304}, {1048576, true, 1048576}, {3277, false, 3277},
                 {3000, false, 3000},  {65400, true, 65536},     {65500, true, 98304}};
    for (const Step& s : steps) {
        *p.area->view_scale = s.from;
        EXPECT_EQ(p.area->GetNewScaleFactor(s.up), s.to) << s.from;
    }
    p.area->PanZoomRotate(320, 240, 0, 0, 100.0, 0);
    EXPECT_EQ(*p.area->view_scale, 1048576);
    p.area->PanZoomRotate(320, 240, 0, 0, 0.001, 0);
    EXPECT_EQ(*p.area->view_scale, 655);
    EXPECT_TRUE(p.area->pivotOffsetsActive());
    p.area->ResetCenterOffset();
    EXPECT_FALSE(p.area->pivotOffsetsActive());
    EXPECT_EQ(p.doc.window_centre_offset.x, 0);
}

TEST(EditAreaTransform, ScrollUnitFollowsTheExtent) {
    // A view without size has no margins: the extent is the picture.
    for (auto [width, unit] : {std::pair<int16_t, int16_t>{32766, 1}, {32767, 2}}) {
        Picture p(width, 10, 0, 0);
        EXPECT_EQ(p.doc.raster_rect.right, width);
        EXPECT_EQ(*p.area->scroll_unit, unit) << width;
    }
}

TEST(EditAreaTransform, ScrollingMovesPixelsOrRedrawsTheView) {
    Picture p(2000, 2000, 400, 300);
    p.area->calls.clear();
    p.area->move_window(0, 299, true);
    EXPECT_EQ(p.area->calls, (std::vector<std::string>{"move 0,299"}));
    p.area->calls.clear();
    p.area->move_window(0, 300, true);  // exactly the view height
    EXPECT_EQ(p.area->calls, (std::vector<std::string>{"inval 400x300"}));
    // Already at the right end: nothing moves, nothing is redrawn.
    p.area->move_window(100000, 0, true);
    p.area->calls.clear();
    const CFixedPoint2 before = p.doc.picture_centre;
    p.area->move_window(50, 0, true);
    EXPECT_TRUE(p.area->calls.empty());
    EXPECT_EQ(p.doc.picture_centre.x, before.x);
}

TEST(EditAreaTransform, RoundTripsStayWithinAPixel) {
    Picture p(3000, 2000, 800, 600);
    for (int32_t scale : {3277, 21845, 65536, 262144, 1048576}) {
        for (int turn = 0; turn < 8; ++turn) {
            p.zoom(scale, turn * M_PI / 4 + 0.1);
            // Within one pixel of the coarser grid: a picture pixel spans up to its diagonal in
            // window pixels when zoomed in.
            const int windowSlack = 1 + static_cast<int>(std::ceil(M_SQRT2 * scale / 65536.0));
            for (Point w : {Point{0, 0}, Point{299, 399}, Point{599, 799}, Point{123, 456}}) {
                Point pic, back;
                p.area->window_point_to_picture_point(&w, &pic);
                p.area->picture_point_to_window_point(&pic, &back);
                EXPECT_LE(std::abs(back.h - w.h), windowSlack) << scale << " " << turn;
                EXPECT_LE(std::abs(back.v - w.v), windowSlack) << scale << " " << turn;
            }
            if (scale < 65536) continue;
            for (Point pic : {Point{1000, 1500}, Point{1003, 1497}}) {
                Point w, back;
                p.area->picture_point_to_window_point(&pic, &w);
                if (w.h < 0 || w.v < 0 || w.h >= 800 || w.v >= 600) continue;
                p.area->window_point_to_picture_point(&w, &back);
                EXPECT_LE(std::abs(back.h - pic.h), 1) << scale << " " << turn;
                EXPECT_LE(std::abs(back.v - pic.v), 1) << scale << " " << turn;
            }
        }
    }
}

// The one conversion the document event makes gives the same 16.16 position and pixel as the
// two separate conversions, for ordinary views (zooms, turns, scrolls) and for matrices and
// points where the 32-bit form wraps or saturates.
TEST(EditAreaTransform, OneConversionGivesBothPositions) {
    Picture p(3000, 2000, 800, 600);
    const auto agrees = [&p](const char* what) {
        for (int16_t y : {-32768, -20000, -1, 0, 1, 299, 599, 20000, 32767})
            for (int16_t x : {-32768, -16384, -1, 0, 7, 399, 799, 16384, 32767}) {
                Point w{y, x}, pixel, both;
                int fixed[2], bothFixed[2];
                p.area->window_point_to_picture_fixed(&w, fixed);
                p.area->window_point_to_picture_point(&w, &pixel);
                p.area->window_point_to_picture_both(w, bothFixed, &both);
                EXPECT_EQ(bothFixed[0], fixed[0]) << what << " " << x << "," << y;
                EXPECT_EQ(bothFixed[1], fixed[1]) << what << " " << x << "," << y;
                EXPECT_EQ(both.h, pixel.h) << what << " " << x << "," << y;
                EXPECT_EQ(both.v, pixel.v) << what << " " << x << "," << y;
            }
    };
    for (int32_t scale : {655, 3277, 21845, 65536, 65537, 262144, 1048576}) {
        for (int turn = 0; turn < 8; ++turn) {
            p.zoom(scale, turn * M_PI / 4 + (turn & 1) * 0.1);
            agrees("zoom");
            p.area->move_window(1234, -567, false);
            agrees("scrolled");
            p.area->move_window(-1234, 567, false);
        }
    }
    // Raw matrices: entries and offsets up to the 32-bit limits, from a fixed sequence.
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int32_t>(seed);
    };
    const int32_t kEntries[] = {0, 1, -1, 65536, -65536, 0x40000000, INT32_MIN, INT32_MAX};
    for (int round = 0; round < 200; ++round) {
        int32_t m[8];
        for (int32_t& v : m) v = (round & 1) ? next() : kEntries[static_cast<uint32_t>(next()) % 8] >> (static_cast<uint32_t>(next()) % 20);
        p.doc.transforms.to_picture.Init(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7]);
        agrees("matrix");
    }
    // What the conversion keeps of one transform never serves another: from an ordinary view,
    // each entry alone moves to where the 32-bit form wraps or saturates, and back.
    p.zoom(65536, 0.3);
    agrees("view");
    for (int entry = 0; entry < 8; ++entry) {
        int32_t m[8];
        p.doc.transforms.to_picture.Fetch(&m[0], &m[1], &m[2], &m[3], &m[4], &m[5], &m[6], &m[7]);
        const int32_t kept = m[entry];
        m[entry] = entry < 4 ? 0x40000000 : INT32_MIN + 0x10000;
        p.doc.transforms.to_picture.Init(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7]);
        agrees("one entry");
        m[entry] = kept;
        p.doc.transforms.to_picture.Init(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7]);
        agrees("back");
    }
}

TEST(EditAreaTransform, HostileSizesGiveEmptyResults) {
    for (auto [w, h, vw, vh] : {std::tuple{1, 1, 0, 0}, {32767, 1, 400, 300}, {1, 1, 32767, 32767}, {32767, 32767, 1, 1}}) {
        Picture p(static_cast<int16_t>(w), static_cast<int16_t>(h), vw, vh);
        for (int32_t scale : {655, 65536, 1048576}) p.zoom(scale, 0.5);
        ::Rect inverted{10, 10, 0, 0}, out;
        p.area->screen_bounding_rect(&inverted, &out);
        if (vw == 0) {
            EXPECT_FALSE(p.area->screen_bounding_rect(nullptr, &out));
        }
        p.area->move_window(40000, -40000, false);
        p.area->move_window(32766, 32766, true);
    }
}

class EditAreaRules : public ::testing::Test {
protected:
    static inline int tool = kNoTool;
    static inline std::vector<std::string> log;
    void SetUp() override {
        log.clear();
        tool = kNoTool;
        ViewHost host;
        host.current_tool_id = [] { return tool; };
        host.dropper_pick = [](const DocEvent&, bool multi) { log.push_back(multi ? "pick multi" : "pick"); };
        host.navigator_frame_moved = [] { log.push_back("navigator"); };
        host.show_tool_context_menu = [](int id, const DocEvent&) { log.push_back("menu " + std::to_string(id)); };
        host.feature = [](const char* name) { return std::string(name) == "NoContextMenus" && tool == 30; };
        SetViewHost(host);
    }
    void TearDown() override {
        EditArea::SetCurrent(nullptr);
        SetViewHost(ViewHost{});
    }
};

TEST_F(EditAreaRules, RegistryAndCurrentArea) {
    EXPECT_EQ(EditArea::GetFromWindow(nullptr), nullptr);
    DocWindow bare(URect{0, 0, 10, 10});
    EXPECT_EQ(EditArea::GetFromWindow(&bare), nullptr);
    {
        Picture p(100, 100, 200, 200);
        EXPECT_EQ(EditArea::GetFromWindow(&p.window), p.area);
        EXPECT_EQ(EditArea::GetFromPoint(Point{60, 50}), p.area);
        EXPECT_EQ(EditArea::GetFromPoint(Point{10, 200}), nullptr);  // right edge excluded
        EditArea::SetCurrent(p.area);
        EXPECT_TRUE(p.area->IsCurrent());
        EditArea::SetCurrent(nullptr);
        EXPECT_EQ(EditArea::GetCurrent(), nullptr);
        EXPECT_EQ(log, (std::vector<std::string>{"navigator", "navigator"}));
        EditArea::SetCurrent(p.area);
    }
    // A destroyed area leaves the registry and is no longer current.
    EXPECT_EQ(EditArea::GetCurrent(), nullptr);
}

TEST_F(EditAreaRules, ClicksOnAnInactiveWindow) {
    Picture p(100, 100, 200, 200);
    struct Case {
        int tool;
        uint32_t modifiers;
        int x;
        bool onlyActivates;
    } cases[] = {
        {30, kDocCommand, 20, false}, {30, kDocOption, 20, false}, {30, kDocShift, 20, true},
        {30, kDocCommand, 190, true},  // the scroll-bar strip never picks
        {29, 0, 20, false},           {2, kDocOption | kDocShift, 20, false}, {2, kDocOption, 20, true},
        {9, kDocOption, 20, false},   {1, kDocOption, 20, false},             {kNoTool, kDocOption, 20, true},
    };
    for (const Case& c : cases) {
        tool = c.tool;
        log.clear();
        DocEvent event(&p.window, DocPoint{c.x, 20}, true, c.modifiers);
        EXPECT_EQ(p.area->ClickActivate(event), c.onlyActivates) << c.tool << " " << c.modifiers;
        EXPECT_EQ(log.empty(), c.onlyActivates) << c.tool;
    }
    tool = 1;
    log.clear();
    p.area->ContextClick(DocEvent(&p.window, DocPoint{20, 20}, true, kDocControl));
    EXPECT_EQ(log, (std::vector<std::string>{"menu 1"}));
    tool = 30;  // with the feature, no menu
    log.clear();
    p.area->ContextClick(DocEvent(&p.window, DocPoint{20, 20}, true, kDocControl));
    EXPECT_TRUE(log.empty());
}

TEST(DocEventTest, ConstructionPositionsAndExport) {
    EditArea::SetCurrent(nullptr);
    DocEvent none(static_cast<DocWindow*>(nullptr));
    EXPECT_EQ(none.window, nullptr);
    EXPECT_EQ(none.window_point.x, 0);
    EXPECT_EQ(none.modifiers, 0u);
    EXPECT_FALSE(none.IsValid());

    Picture p(640, 480, 640, 480);
    p.window.SetContentOrigin(Point{200, 100});
    DocEvent cut(&p.window, DocPoint{70000, 5}, true, kDocOption);
    EXPECT_EQ(cut.window_point.x, 4464);
    EXPECT_EQ(cut.picture_point.x, 4464);
    EXPECT_FALSE(cut.IsValid());  // no window-system reference yet
    int ref = 0;
    p.window.SetWindowRef(&ref);
    EXPECT_TRUE(cut.IsValid());
    EXPECT_EQ(cut.GetCanvas(), &p.doc);

    DocEvent global(&p.window, DocPoint{110, 220}, false, 0);
    EXPECT_EQ(global.window_point.x, 10);
    EXPECT_EQ(global.window_point.y, 20);
    EventRecord record;
    global.Export(record, false);
    EXPECT_EQ(record.where.h, 110);
    EXPECT_EQ(record.where.v, 220);
    global.Export(record, true);
    EXPECT_EQ(record.where.h, 10);

    EXPECT_TRUE(DocEvent(&p.window, DocPoint{}, true, 0x1000).IsContextClick());
    EXPECT_FALSE(DocEvent(&p.window, DocPoint{}, true, 0x1800).IsContextClick());
    const DocEvent copy = global;
    EXPECT_EQ(copy.when, global.when);

    // A given stamp stands in for the clock; 0 reads the clock.
    SetTickCountSource([] { return int32_t{4242}; });
    const DocEvent stamped(p.area, DocPoint{110, 220}, false, kDocShift, 600);
    EXPECT_EQ(stamped.when, 600u);
    EXPECT_EQ(stamped.window, &p.window);
    EXPECT_EQ(stamped.window_point.x, 10);
    EXPECT_EQ(stamped.picture_point.y, global.picture_point.y);
    EXPECT_EQ(stamped.modifiers, kDocShift);
    EXPECT_EQ(DocEvent(p.area, DocPoint{}, true, 0, 0).when, 4242u);
    SetTickCountSource(nullptr);

    // The 16.16 picture position found with the picture point; a moved event converts anew.
    p.zoom(98304, 0.3);
    DocEvent turned(&p.window, DocPoint{321, 123}, true, 0);
    int fixed[2], expected[2];
    Point w{123, 321};
    p.area->window_point_to_picture_fixed(&w, expected);
    turned.PictureFixed(fixed);
    EXPECT_EQ(fixed[0], expected[0]);
    EXPECT_EQ(fixed[1], expected[1]);
    turned.window_point = DocPoint{10, 20};
    Point moved{20, 10};
    p.area->window_point_to_picture_fixed(&moved, expected);
    turned.PictureFixed(fixed);
    EXPECT_EQ(fixed[0], expected[0]);
    EXPECT_EQ(fixed[1], expected[1]);
    none.PictureFixed(fixed);
    EXPECT_EQ(fixed[0], 0);
}

}  // namespace
