#include "platform/mouse_tracker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <optional>
#include <string>
#include <vector>

namespace DB = Vimbo::Tessary::DataBinding;

namespace {

using Vimbo::Tessary::Utility::EventSinkServices;
using Vimbo::Tessary::Utility::IEventSink;
using Vimbo::Tessary::Utility::MouseTracker;
using Vimbo::Tessary::Utility::SetEventSinkServices;
using Point = Vimbo::Tessary::Utility::Point;
using Rect = Vimbo::Tessary::Utility::Rect;

// Stand-in for the framework's mouse event arguments; handed through the door as the opaque
// argument pointer and read back by the fake position reader.
struct FakeMouseArguments {
    bool isMouse = true;
    int32_t x = 0;
    int32_t y = 0;
};

std::map<std::string, IEventSink*> gSinks;
std::vector<std::string> gUnregistered;

void fakeRegister(IEventSink* sink) { gSinks[sink->getName()] = sink; }
void fakeUnregister(IEventSink* sink) {
    gUnregistered.push_back(sink->getName());
    auto it = gSinks.find(sink->getName());
    if (it != gSinks.end() && it->second == sink) gSinks.erase(it);
}
bool fakePosition(const DB::IEventArguments* arguments, Point* position) {
    auto* a = reinterpret_cast<const FakeMouseArguments*>(arguments);
    if (!a->isMouse) return false;
    *position = Point{a->x, a->y};
    return true;
}

struct Report {
    char kind;  // 'd', 'g' (drag), 'u'
    Point position;
    std::optional<unsigned> index;
    Rect region;
    Point offset;
};

class RecordingListener : public MouseTracker::IListener {
public:
    void onMouseDown(const Point& p, MouseTracker::RegionRef* r) override { record('d', p, r); }
    void onMouseDrag(const Point& p, MouseTracker::RegionRef* r) override { record('g', p, r); }
    void onMouseUp(const Point& p, MouseTracker::RegionRef* r) override { record('u', p, r); }
    std::vector<Report> reports;

private:
    void record(char kind, const Point& p, MouseTracker::RegionRef* r) {
        Report rep{kind, p, std::nullopt, {}, {}};
        if (r) {
            rep.index = r->index;
            rep.region = *r->region;
            rep.offset = r->offset;
        }
        reports.push_back(rep);
    }
};

class MouseTrackerTest : public ::testing::Test {
protected:
    void SetUp() override {
        gSinks.clear();
        gUnregistered.clear();
        previous = SetEventSinkServices({fakeRegister, fakeUnregister, fakePosition});
    }
    void TearDown() override { SetEventSinkServices(previous); }

    // Raises the named event as the framework would.
    static bool raise(const std::string& name, int32_t x, int32_t y, bool isMouse = true) {
        auto it = gSinks.find(name);
        if (it == gSinks.end()) return false;
        FakeMouseArguments a{isMouse, x, y};
        it->second->onEvent(nullptr, reinterpret_cast<const DB::IEventArguments*>(&a));
        return true;
    }

    EventSinkServices previous;
};

TEST_F(MouseTrackerTest, RegistersThreeNamedHandlersAndUnregistersThemOnDestruction) {
    RecordingListener listener;
    {
        MouseTracker tracker("histogram", listener);
        EXPECT_EQ(gSinks.size(), 3u);
        EXPECT_TRUE(gSinks.count("histogram-mouse-down"));
        EXPECT_TRUE(gSinks.count("histogram-mouse-drag"));
        EXPECT_TRUE(gSinks.count("histogram-mouse-up"));
    }
    EXPECT_TRUE(gSinks.empty());
    EXPECT_EQ(gUnregistered.size(), 3u);
}

TEST_F(MouseTrackerTest, WithoutEventServicesNothingIsRegisteredOrUnregistered) {
    SetEventSinkServices({});
    RecordingListener listener;
    { MouseTracker tracker("c", listener); }
    EXPECT_TRUE(gSinks.empty());
    EXPECT_TRUE(gUnregistered.empty());
}

TEST_F(MouseTrackerTest, HandlerUnregistersWithTheServicesThatRegisteredIt) {
    RecordingListener listener;
    auto tracker = std::make_unique<MouseTracker>("c", listener);
    SetEventSinkServices({});  // services replaced while the tracker lives
    tracker.reset();
    EXPECT_EQ(gUnregistered.size(), 3u);
}

TEST_F(MouseTrackerTest, HitTestIncludesBothEdges) {
    const Rect r{10, 20, 10, 10};
    struct Case {
        int32_t x, y;
        bool hit;
    } cases[] = {
        {10, 20, true},  {20, 30, true},  {20, 20, true},  {10, 30, true},  {15, 25, true},
        {9, 25, false},  {21, 25, false}, {15, 19, false}, {15, 31, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MouseTracker::Hits(r, Point{c.x, c.y}), c.hit) << c.x << "," << c.y;
    // A 10 x 10 region takes 11 x 11 positions.
    int count = 0;
    for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 50; ++x) count += MouseTracker::Hits(r, Point{x, y});
    EXPECT_EQ(count, 121);
    // Edges near the end of the range do not wrap; a negative size takes nothing.
    EXPECT_TRUE(MouseTracker::Hits(Rect{INT32_MAX - 1, 0, 10, 0}, Point{INT32_MAX, 0}));
    EXPECT_FALSE(MouseTracker::Hits(Rect{INT32_MAX - 1, 0, 10, 0}, Point{INT32_MIN, 0}));
    EXPECT_FALSE(MouseTracker::Hits(Rect{10, 10, -5, 5}, Point{10, 10}));
}

TEST_F(MouseTrackerTest, PressDragReleaseReportTheRegionAndAFixedOffset) {
    RecordingListener listener;
    MouseTracker tracker("eq", listener);
    EXPECT_EQ(tracker.addRegion(Rect{0, 0, 10, 10}), 0u);
    EXPECT_EQ(tracker.addRegion(Rect{100, 50, 10, 10}), 1u);

    ASSERT_TRUE(raise("eq-mouse-down", 103, 58));
    EXPECT_EQ(tracker.currentRegion(), 1u);
    ASSERT_TRUE(raise("eq-mouse-drag", 200, 0));
    ASSERT_TRUE(raise("eq-mouse-up", 210, 5));
    EXPECT_EQ(tracker.currentRegion(), MouseTracker::kNoRegion);

    ASSERT_EQ(listener.reports.size(), 3u);
    const char kinds[] = {'d', 'g', 'u'};
    const Point positions[] = {{103, 58}, {200, 0}, {210, 5}};
    for (int i = 0; i < 3; ++i) {
        const Report& r = listener.reports[i];
        EXPECT_EQ(r.kind, kinds[i]);
        EXPECT_EQ(r.position, positions[i]);
        ASSERT_TRUE(r.index.has_value());
        EXPECT_EQ(*r.index, 1u);
        EXPECT_EQ(r.region.x, 100);
        EXPECT_EQ(r.offset, (Point{3, 8}));
    }
}

TEST_F(MouseTrackerTest, OverlappingRegionsTheFirstAddedWins) {
    RecordingListener listener;
    MouseTracker tracker("c", listener);
    tracker.addRegion(Rect{0, 0, 10, 10});
    tracker.addRegion(Rect{5, 5, 10, 10});
    raise("c-mouse-down", 7, 7);
    ASSERT_TRUE(listener.reports.at(0).index.has_value());
    EXPECT_EQ(*listener.reports[0].index, 0u);
    raise("c-mouse-up", 7, 7);
    raise("c-mouse-down", 12, 12);
    EXPECT_EQ(*listener.reports.at(2).index, 1u);
    EXPECT_EQ(listener.reports[2].offset, (Point{7, 7}));
}

TEST_F(MouseTrackerTest, PressOutsideEveryRegionReportsNoRegionForTheWholeGesture) {
    RecordingListener listener;
    MouseTracker tracker("c", listener);
    tracker.addRegion(Rect{0, 0, 10, 10});
    raise("c-mouse-down", 50, 50);
    raise("c-mouse-drag", 5, 5);  // drags across the region
    raise("c-mouse-up", 5, 5);
    ASSERT_EQ(listener.reports.size(), 3u);
    for (const Report& r : listener.reports) EXPECT_FALSE(r.index.has_value());
}

TEST_F(MouseTrackerTest, WithNoRegionsEveryReportIsWithoutRegion) {
    RecordingListener listener;
    MouseTracker tracker("c", listener);
    raise("c-mouse-drag", 1, 1);  // a drag with no press at all
    raise("c-mouse-down", 0, 0);
    raise("c-mouse-up", 0, 0);
    ASSERT_EQ(listener.reports.size(), 3u);
    for (const Report& r : listener.reports) EXPECT_FALSE(r.index.has_value());
}

TEST_F(MouseTrackerTest, EveryPressHitTestsAfreshAndRecomputesTheOffset) {
    RecordingListener listener;
    MouseTracker tracker("c", listener);
    tracker.addRegion(Rect{0, 0, 10, 10});
    raise("c-mouse-down", 2, 3);
    raise("c-mouse-up", 2, 3);
    raise("c-mouse-down", 9, 1);
    raise("c-mouse-drag", 40, 40);
    ASSERT_EQ(listener.reports.size(), 4u);
    EXPECT_EQ(listener.reports[1].offset, (Point{2, 3}));
    EXPECT_EQ(listener.reports[3].offset, (Point{9, 1}));
    // A release outside, then a press outside: idle again.
    raise("c-mouse-up", 40, 40);
    raise("c-mouse-down", 40, 40);
    EXPECT_FALSE(listener.reports.back().index.has_value());
}

TEST_F(MouseTrackerTest, ArgumentsThatAreNotMouseArgumentsAreIgnored) {
    RecordingListener listener;
    MouseTracker tracker("c", listener);
    tracker.addRegion(Rect{0, 0, 10, 10});
    raise("c-mouse-down", 1, 1);
    raise("c-mouse-up", 1, 1, /*isMouse=*/false);
    raise("c-mouse-drag", 1, 1, false);
    EXPECT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(tracker.currentRegion(), 0u);  // the ignored release did not end the gesture
    gSinks["c-mouse-down"]->onEvent(nullptr, nullptr);
    EXPECT_EQ(listener.reports.size(), 1u);
}

// A listener that drags the region along: it places the region at position - offset, and adds a
// region in the middle of the gesture (the reference it holds must stay valid).
class DraggingListener : public MouseTracker::IListener {
public:
    explicit DraggingListener(MouseTracker*& t) : tracker(t) {}
    void onMouseDown(const Point&, MouseTracker::RegionRef*) override {}
    void onMouseDrag(const Point& p, MouseTracker::RegionRef* r) override {
        if (!r) return;
        for (int i = 0; i < 100; ++i) tracker->addRegion(Rect{1000, 1000, 1, 1});
        r->region->x = p.x - r->offset.x;
        r->region->y = p.y - r->offset.y;
    }
    void onMouseUp(const Point&, MouseTracker::RegionRef*) override {}
    MouseTracker*& tracker;
};

TEST_F(MouseTrackerTest, ListenerMovesTheRegionThroughTheReference) {
    MouseTracker* t = nullptr;
    DraggingListener listener(t);
    MouseTracker tracker("c", listener);
    t = &tracker;
    tracker.addRegion(Rect{10, 10, 10, 10});
    raise("c-mouse-down", 14, 16);
    raise("c-mouse-drag", 50, 60);
    raise("c-mouse-up", 50, 60);
    EXPECT_EQ(tracker.region(0).x, 46);
    EXPECT_EQ(tracker.region(0).y, 54);
    EXPECT_EQ(tracker.regionCount(), 101u);
    EXPECT_THROW(tracker.region(101), std::out_of_range);
}

}  // namespace
