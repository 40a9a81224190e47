#include "binding/platform_doors.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "binding/data_source.h"
#include "binding/data_source_registry.h"
#include "binding/event.h"
#include "binding/mouse_event_arguments.h"
#include "platform/kv_string.h"
#include "platform/mouse_tracker.h"
#include "platform/preset_list.h"
#include "platform/presets_serializer.h"
#include "test_support.h"

namespace Vimbo::Tessary::DataBinding {
namespace {

using Framework::MouseEventArguments;
using Framework::PresetObjectList;
using Framework::PresetsSerializer;
using Framework::PresetSourceServices;
using Utility::EventSinkServices;
using Utility::MouseTracker;
using Utility::Point;

// Installs the doors for one test and puts back whatever was installed before.
class PlatformDoors : public testing::Test {
protected:
    void SetUp() override {
        previousEvents = Utility::SetEventSinkServices(EventSinkServices{});
        previousPresets = Framework::SetPresetSourceServices(PresetSourceServices{});
        InstallPlatformDoors();
    }
    void TearDown() override {
        Utility::SetEventSinkServices(previousEvents);
        Framework::SetPresetSourceServices(previousPresets);
        Testing::ResetBinding();
    }
    EventSinkServices previousEvents;
    PresetSourceServices previousPresets;
};

// Records what the tracker reports, one line per call.
class Listener : public MouseTracker::IListener {
public:
    void onMouseDown(const Point& p, MouseTracker::RegionRef* r) override { record("down", p, r); }
    void onMouseDrag(const Point& p, MouseTracker::RegionRef* r) override { record("drag", p, r); }
    void onMouseUp(const Point& p, MouseTracker::RegionRef* r) override { record("up", p, r); }
    std::vector<std::string> calls;

private:
    void record(const char* what, const Point& p, MouseTracker::RegionRef* r) {
        std::string line = std::string(what) + " " + std::to_string(p.x) + "," + std::to_string(p.y);
        if (r) line += " region " + std::to_string(r->index) + " offset " + std::to_string(r->offset.x) + "," +
                       std::to_string(r->offset.y);
        calls.push_back(line);
    }
};

class OtherArguments : public IEventArguments {};

TEST_F(PlatformDoors, MouseTrackerAnswersNamedEventsThroughRegisteredResponders) {
    EventResponderRegistry* registry = EventResponderRegistry::instance();
    Listener listener;
    Event down, drag, up;  // plain events: the responders pass on every class of event
    EventDrag classicDrag;
    {
        MouseTracker tracker("curve", listener);
        tracker.addRegion(Utility::Rect{10, 10, 20, 20});
        for (const char* name : {"curve-mouse-down", "curve-mouse-drag", "curve-mouse-up"}) {
            IEventResponder* responder = registry->find(ByteString(name));
            ASSERT_NE(responder, nullptr) << name;
            EXPECT_EQ(responder->getName(), name);
        }
        ASSERT_TRUE(registry->bind("event-responder:curve-mouse-down", &down));
        ASSERT_TRUE(registry->bind("curve-mouse-drag", &drag));
        ASSERT_TRUE(registry->bind("curve-mouse-drag", &classicDrag));
        ASSERT_TRUE(registry->bind("curve-mouse-up", &up));

        MouseEventArguments press(15, 12), move(40, -3), release(41, 0);
        OtherArguments other;
        down.fireEvent(nullptr, &press);
        drag.fireEvent(nullptr, &move);
        classicDrag.fireEvent(nullptr, &move);
        drag.fireEvent(nullptr, &other);  // not mouse arguments: ignored
        drag.fireEvent(nullptr);          // no arguments: ignored
        up.fireEvent(nullptr, &release);
        down.fireEvent(nullptr, &release);  // outside every region
        EXPECT_EQ(listener.calls, (std::vector<std::string>{
                                      "down 15,12 region 0 offset 5,2",
                                      "drag 40,-3 region 0 offset 5,2",
                                      "drag 40,-3 region 0 offset 5,2",
                                      "up 41,0 region 0 offset 5,2",
                                      "down 41,0",
                                  }));
    }
    // The tracker is gone: its responders left the registry and every event.
    EXPECT_EQ(registry->find(ByteString("curve-mouse-down")), nullptr);
    EXPECT_EQ(registry->find(ByteString("curve-mouse-up")), nullptr);
    EXPECT_EQ(down.responderCount(), 0u);
    EXPECT_EQ(drag.responderCount(), 0u);
    EXPECT_EQ(classicDrag.responderCount(), 0u);
    MouseEventArguments late(15, 12);
    down.fireEvent(nullptr, &late);
    EXPECT_EQ(listener.calls.size(), 5u);
}

TEST_F(PlatformDoors, EventsMayGoBeforeTheTracker) {
    Listener listener;
    MouseTracker tracker("swatch", listener);
    {
        Event down;
        ASSERT_TRUE(EventResponderRegistry::instance()->bind("swatch-mouse-down", &down));
        MouseEventArguments press(1, 2);
        down.fireEvent(nullptr, &press);
    }
    EXPECT_EQ(listener.calls, std::vector<std::string>{"down 1,2"});
    EXPECT_NE(EventResponderRegistry::instance()->find(ByteString("swatch-mouse-down")), nullptr);
}

TEST_F(PlatformDoors, MousePositionComesOnlyFromMouseArguments) {
    Point p{7, 7};
    MouseEventArguments mouse(-1000, 2147483647);
    OtherArguments other;
    EXPECT_TRUE(Utility::GetMousePosition(&mouse, &p));
    EXPECT_EQ(p, (Point{-1000, 2147483647}));
    p = Point{7, 7};
    EXPECT_FALSE(Utility::GetMousePosition(&other, &p));
    EXPECT_FALSE(Utility::GetMousePosition(nullptr, &p));
    EXPECT_EQ(p, (Point{7, 7}));
}

// ---- Presets ----

// Points XDG_DATA_HOME at a scratch folder for one test.
class ScopedDataHome {
public:
    explicit ScopedDataHome(const std::string& folder) {
        if (const char* old = ::getenv("XDG_DATA_HOME")) previous = old;
        ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    ~ScopedDataHome() {
        if (previous) ::setenv("XDG_DATA_HOME", previous->c_str(), 1);
        else ::unsetenv("XDG_DATA_HOME");
    }

private:
    std::optional<std::string> previous;
};

TEST_F(PlatformDoors, PresetsRoundTripThroughRegisteredDataSources) {
    const std::string home = Testing::FreshFolder("data-home");
    ScopedDataHome scoped(home.substr(0, home.size() - 1));
    EXPECT_EQ(Framework::GetPresetSourceServices().getUserPresetsPath(), utf8_to_w(home + "Tessary/Presets"));

    const std::string folder = home + "Tessary/Presets/";
    std::filesystem::create_directories(folder);
    Testing::WriteFile(folder + "doors-test.xml",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<presets ID=\"doors-test\">\n"
                       "  <preset-format>\n"
                       "    <datasource name=\"doors.label\"/>\n"
                       "    <datasource name=\"doors.radius\"/>\n"
                       "    <datasource name=\"doors.pointer\"/>\n"
                       "    <datasource name=\"doors.nobody\"/>\n"
                       "  </preset-format>\n"
                       "  <preset-list protected=\"true\">\n"
                       "    <preset name=\"Factory\"><datasource name=\"doors.label\">wide</datasource>"
                       "<datasource name=\"doors.radius\">7</datasource></preset>\n"
                       "    <preset name=\"Broken\"><datasource name=\"doors.label\">changed</datasource>"
                       "<datasource name=\"doors.radius\">seven</datasource></preset>\n"
                       "  </preset-list>\n"
                       "  <preset-list/>\n"
                       "</presets>\n");

    DataSource<WideString> label("doors.label", L"narrow");
    DataSource<int> radius("doors.radius", 3);
    DataSource<int*> pointer("doors.pointer", nullptr);  // has no text form, but is a serialisable kind

    // Each listed name is looked up in the registry; a name nobody has gives null.
    std::vector<IDataSourceSerializable*> sources = PresetObjectList::instance("doors-test")->getPresetSources();
    ASSERT_EQ(sources.size(), 4u);
    EXPECT_EQ(sources[0], static_cast<IDataSourceSerializable*>(&label));
    EXPECT_EQ(sources[1], static_cast<IDataSourceSerializable*>(&radius));
    EXPECT_EQ(sources[2], static_cast<IDataSourceSerializable*>(&pointer));
    EXPECT_EQ(sources[3], nullptr);

    PresetsSerializer* presets = PresetsSerializer::Instance("doors-test");
    EXPECT_EQ(presets->fileName(), utf8_to_w(folder + "doors-test.xml"));
    ASSERT_TRUE(presets->SelectNamedPreset(L"Factory"));
    EXPECT_EQ(label.getValue(), L"wide");
    EXPECT_EQ(radius.getValue(), 7);

    // Storing takes each source's text under its name; selecting gives the values back.
    label = L"mine";
    radius = 12;
    presets->AddNamedPreset(L"Mine");
    label = L"other";
    radius = 0;
    ASSERT_TRUE(presets->SelectNamedPreset(L"Mine"));
    EXPECT_EQ(label.getValue(), L"mine");
    EXPECT_EQ(radius.getValue(), 12);
    const std::string written = Testing::ReadFile(folder + "doors-test.xml");
    EXPECT_NE(written.find("<datasource name=\"doors.radius\">12</datasource>"), std::string::npos) << written;
    EXPECT_NE(written.find("<datasource name=\"doors.label\">mine</datasource>"), std::string::npos) << written;

    // A value the source rejects comes through as the source's own error, and the sources
    // already set get their values back.
    EXPECT_ANY_THROW(presets->SelectNamedPreset(L"Broken"));
    EXPECT_EQ(label.getValue(), L"mine");
    EXPECT_EQ(radius.getValue(), 12);
    EXPECT_EQ(presets->currentPreset(), L"Mine");

    PresetsSerializer::FinalizeInstances();
    PresetObjectList::finalizeInstances();
}

TEST_F(PlatformDoors, InstallingTwiceKeepsOneResponderPerSink) {
    InstallPlatformDoors();
    Listener listener;
    {
        MouseTracker tracker("twice", listener);
        Event down;
        ASSERT_TRUE(EventResponderRegistry::instance()->bind("twice-mouse-down", &down));
        MouseEventArguments press(3, 4);
        down.fireEvent(nullptr, &press);
        EXPECT_EQ(down.responderCount(), 1u);
    }
    EXPECT_EQ(listener.calls, std::vector<std::string>{"down 3,4"});
    EXPECT_EQ(EventResponderRegistry::instance()->find(ByteString("twice-mouse-down")), nullptr);
}

}  // namespace
}  // namespace Vimbo::Tessary::DataBinding
