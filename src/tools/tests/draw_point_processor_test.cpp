// The draw point processor as one table: each row queues a stroke (first point, then the rest)
// with a boost and radius, and lists what reached the stroke functions, in order, before and
// after DrawRemaining.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brushes/current_brush.h"
#include "tools/draw_point_processor.h"

using namespace Vimbo::Tessary::Tools;

namespace {

std::string gSent;

void note(char kind, const BrushSavePnt* p) {
    if (!gSent.empty()) gSent += ' ';
    gSent += kind;
    gSent += std::to_string(p->time);
}

struct Pt {
    double x, y;
    int pressure = 65536;
};

BrushSavePnt point(const Pt& p, int index) {
    BrushSavePnt out;
    out.x = static_cast<int32_t>(p.x * 65536.0);
    out.y = static_cast<int32_t>(p.y * 65536.0);
    out.time = static_cast<uint32_t>(index);
    out.pressure = p.pressure;
    out.tilt = 1000;
    out.bearing = 2000;
    out.wheel = 65536;
    out.rotation = 3000;
    return out;
}

class DrawPointProcessorTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = bdef;
        gSent.clear();
        SetDrawPointSink(DrawPointSink{[](BrushSavePnt* p) { note('F', p); }, [](BrushSavePnt* p) { note('N', p); }});
        DrawPointProcessor::Instance().Clear();
    }
    void TearDown() override {
        SetDrawPointSink(DrawPointSink{});
        DrawPointProcessor::Instance().Clear();
        bdef = saved;
    }
    // Queues the stroke; returns what was sent before DrawRemaining, and leaves the rest in gSent.
    std::string run(float boost, float radius, const std::vector<Pt>& stroke) {
        bdef.boost = boost;
        bdef.radius = radius;
        DrawPointProcessor& dpp = DrawPointProcessor::Instance();
        for (size_t i = 0; i < stroke.size(); ++i) {
            BrushSavePnt p = point(stroke[i], static_cast<int>(i));
            if (i == 0) dpp.QueueFirst(&p);
            else dpp.QueueNext(&p);
        }
        const std::string before = gSent;
        dpp.DrawRemaining();
        return before;
    }
    BrushDefinition saved;
};

std::vector<Pt> line(int n, double step, double slope = 0.0) {
    std::vector<Pt> out;
    for (int i = 0; i < n; ++i) out.push_back({10.0 + i * step, 10.0 + i * step * slope});
    return out;
}

TEST_F(DrawPointProcessorTest, MergesAndSendsAsTheRulesSay) {
    struct Case {
        const char* what;
        float boost, radius;
        std::vector<Pt> stroke;
        const char* before;  // sent before DrawRemaining
        const char* all;     // sent in all
    };
    const std::vector<Case> cases = {
        {"boost 0 sends every point one late", 0.0f, 20.0f, line(5, 5.0), "F0 N1 N2 N3", "F0 N1 N2 N3 N4"},
        {"negative boost merges nothing", -1.0f, 20.0f, line(3, 5.0), "F0 N1", "F0 N1 N2"},
        {"a steady straight run is one segment", 1.0f, 20.0f, line(5, 5.0), "F0", "F0 N4"},
        {"a 2% pressure change ends the run",
         1.0f, 20.0f, {{10, 10}, {15, 10}, {20, 10, 67200}}, "F0 N1", "F0 N1 N2"},
        {"1.5% stays in the run", 1.0f, 20.0f, {{10, 10}, {15, 10}, {20, 10, 66520}}, "F0", "F0 N2"},
        {"a turn of 0.05 rad ends the run", 1.0f, 20.0f, {{0, 0}, {10, 0}, {20, 0.5}}, "F0 N1", "F0 N1 N2"},
        {"a turn of 0.03 rad does not", 1.0f, 20.0f, {{0, 0}, {10, 0}, {20, 0.3}}, "F0", "F0 N2"},
        {"radius 10 counts as 25: 24 px merge", 1.0f, 10.0f, line(3, 24.0), "F0", "F0 N2"},
        {"radius 10 counts as 25: 26 px do not", 1.0f, 10.0f, line(3, 26.0), "F0 N1", "F0 N1 N2"},
        {"radius 50 counts as itself", 1.0f, 50.0f, line(3, 49.0), "F0", "F0 N2"},
        {"radius 50: 51 px do not merge", 1.0f, 50.0f, line(3, 51.0), "F0 N1", "F0 N1 N2"},
        {"radius 300 counts as 100: 99 px merge", 1.0f, 300.0f, line(3, 99.0), "F0", "F0 N2"},
        {"radius 300 counts as 100: 101 px do not", 1.0f, 300.0f, line(3, 101.0), "F0 N1", "F0 N1 N2"},
        {"boost scales the limit", 4.0f, 10.0f, line(3, 49.0), "F0", "F0 N2"},
        {"a run longer than the limit from its start breaks", 1.0f, 10.0f, line(5, 10.0), "F0 N3", "F0 N3 N4"},
    };
    for (const Case& c : cases) {
        gSent.clear();
        DrawPointProcessor::Instance().Clear();
        EXPECT_EQ(run(c.boost, c.radius, c.stroke), c.before) << c.what;
        EXPECT_EQ(gSent, c.all) << c.what;
    }
}

TEST_F(DrawPointProcessorTest, ClearDropsTheHeldRunAndAnUnfinishedRunEndsBeforeTheNextStroke) {
    bdef.boost = 1.0f;
    bdef.radius = 20.0f;
    DrawPointProcessor& dpp = DrawPointProcessor::Instance();
    auto queue = [&](int first, int n) {
        for (int i = 0; i < n; ++i) {
            BrushSavePnt p = point({10.0 + 5 * i, 10.0}, first + i);
            if (i == 0) dpp.QueueFirst(&p);
            else dpp.QueueNext(&p);
        }
    };
    queue(0, 4);
    EXPECT_TRUE(dpp.Holding());
    dpp.Clear();
    queue(10, 1);
    EXPECT_EQ(gSent, "F0 F10") << "nothing of the dropped run";

    gSent.clear();
    queue(20, 3);  // held 21..22 when the next stroke starts
    queue(30, 1);
    EXPECT_EQ(gSent, "F20 N22 F30") << "the tail goes out before the new first point";
}

TEST_F(DrawPointProcessorTest, TabletValuesCompareAsFractionsOfTheLastSentPoint) {
    DrawPointProcessor& dpp = DrawPointProcessor::Instance();
    BrushSavePnt a = point({0, 0}, 0), b = a;
    EXPECT_TRUE(dpp.CheckTabletParams(a, b));
    for (int32_t BrushSavePnt::*field :
         {&BrushSavePnt::pressure, &BrushSavePnt::tilt, &BrushSavePnt::bearing, &BrushSavePnt::wheel,
          &BrushSavePnt::rotation}) {
        b = a;
        b.*field = static_cast<int32_t>(a.*field * 1.03);
        EXPECT_FALSE(dpp.CheckTabletParams(a, b));
        b.*field = static_cast<int32_t>(a.*field * 0.99);
        EXPECT_TRUE(dpp.CheckTabletParams(a, b));
    }
    a.tilt = 0;
    b = a;
    b.tilt = 1;
    EXPECT_FALSE(dpp.CheckTabletParams(a, b)) << "0 matches only 0";
}

}  // namespace
