// The stroke input spooler over the tablet layer's ring buffer.
#include <gtest/gtest.h>

#include <vector>

#include "brushes/current_brush.h"
#include "brushes/spooler.h"
#include "core/fixed_point.h"
#include "platform/tablet.h"

namespace {

using Vimbo::Tessary::Utility::KV::THostKVTablet;
using Vimbo::Tessary::Utility::KV::TSpoolerPoint;

TSpoolerPoint sample(int x, int y, uint32_t ticks, uint16_t flags, uint16_t pressure = 0, uint8_t transition = 0) {
  TSpoolerPoint p;
  p.x = x;
  p.y = y;
  p.eventTicks = ticks;
  p.flags = flags;
  p.pressure = pressure;
  p.transition = transition;
  return p;
}

constexpr uint16_t kDown = TSpoolerPoint::kButtonDown;
constexpr uint16_t kPen = TSpoolerPoint::kTabletData | TSpoolerPoint::kButtonDown | TSpoolerPoint::kPressureValid;

struct Sample {
  int x, y, pressure, time, tilt, bearing, wheel, rotation;
};

class SpoolerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device = new THostKVTablet();
    tablet = device;
    pscale = 65536;
    ppower = 146145;
    CSpooler::dispose();
    spooler = CSpooler::getInstance();
    saved = bdef;
  }
  void TearDown() override {
    CSpooler::dispose();
    tablet = nullptr;
    delete device;
    bdef = saved;
  }
  bool drag(Sample& s) {
    return spooler->dragEvent(&s.x, &s.y, &s.pressure, &s.time, &s.tilt, &s.bearing, &s.wheel, &s.rotation);
  }
  THostKVTablet* device = nullptr;
  CSpooler* spooler = nullptr;
  BrushDefinition saved;
};

TEST_F(SpoolerTest, SamplesComeOutInOrderThroughThePressureTable) {
  ASSERT_TRUE(device->Push(sample(5, 6, 100, kPen, 0, 1)));
  for (int i = 1; i <= 5; ++i) ASSERT_TRUE(device->Push(sample(5 + i, 6, 100 + i, kPen, static_cast<uint16_t>(i * 800))));
  ASSERT_TRUE(device->Push(sample(11, 6, 106, TSpoolerPoint::kTabletData | TSpoolerPoint::kPressureValid, 0, 2)));
  spooler->mouseDown(Point{6, 5}, 100);
  ASSERT_TRUE(spooler->notDoneStroke());
  EXPECT_EQ(spooler->table_max(), 4095);
  Sample s{};
  std::vector<int> xs, pressures;
  while (drag(s)) {
    xs.push_back(s.x >> 16);
    pressures.push_back(s.pressure);
  }
  EXPECT_EQ(xs, (std::vector<int>{5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(pressures[0], 0);
  for (size_t i = 1; i < pressures.size(); ++i) {
    EXPECT_EQ(pressures[i], spooler->pressure_of_level(static_cast<int>(i) * 800));
    EXPECT_GT(pressures[i], pressures[i - 1]);
  }
  // The release packet is converted but answered false; later calls read nothing.
  EXPECT_EQ(s.x >> 16, 11);
  EXPECT_FALSE(spooler->notDoneStroke());
  s.x = -1;
  EXPECT_FALSE(drag(s));
  EXPECT_EQ(s.x, -1);
  // With the defaults half pressure gives about 0.21.
  EXPECT_NEAR(spooler->pressure_of_level(2048) / 65536.0, 0.21, 0.01);
}

TEST_F(SpoolerTest, MouseSamplesTakeTheBrushEmulationValues) {
  bdef.mouse_tilt = 0.25f;
  bdef.mouse_bearing = 0.5f;
  bdef.mouse_rotation = 0.75f;
  global_mouse_pressure = 40000;
  global_mouse_wheel = 30000;
  device->Push(sample(1, 2, 50, kDown, 0, 1));
  device->Push(sample(2, 2, 51, kDown));
  spooler->mouseDown(Point{2, 1}, 50);
  Sample s{};
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(drag(s));
    EXPECT_EQ(s.pressure, 40000);
    EXPECT_EQ(s.wheel, 30000);
    EXPECT_EQ(s.tilt, 16384);
    EXPECT_EQ(s.bearing, 32768);
    EXPECT_EQ(s.rotation, 49152);
  }
  EXPECT_EQ(s.time, 51);
  global_mouse_pressure = global_mouse_wheel = 65536;
}

TEST_F(SpoolerTest, PressureTableRules) {
  spooler->init();
  const int32_t half = spooler->pressure_of_level(2048);
  spooler->tableCalc(false, 32768, 65536);  // same level count: unchanged
  EXPECT_EQ(spooler->pressure_of_level(2048), half);
  spooler->tableCalc(true, 32768, 65536);  // scale 0.5, linear: full pressure from half way
  EXPECT_EQ(spooler->pressure_of_level(0), 0);
  EXPECT_EQ(spooler->pressure_of_level(2048), 65536);
  EXPECT_EQ(spooler->pressure_of_level(4095), 65536);
  EXPECT_NEAR(spooler->pressure_of_level(1024), 32768, 64);
}

TEST_F(SpoolerTest, GetPointSucceedsEveryThirdCall) {
  device->Push(sample(3, 4, 10, kDown, 0, 1));
  for (int i = 0; i < 9; ++i) device->Push(sample(3 + i, 4, 11 + i, kDown));
  device->Push(sample(20, 4, 30, 0, 0, 2));
  // Stand-ins for the event and the edit area, which the view's door reads (never this test).
  alignas(16) static unsigned char event_storage[64], area_storage[64];
  const DocEvent& event = *reinterpret_cast<const DocEvent*>(event_storage);
  SpoolerViewDoor door;
  door.event_global_point = [](const DocEvent&, Point& global, int& when) {
    global = Point{4, 3};
    when = 10;
    return true;
  };
  SetSpoolerViewDoor(door);
  Point unused{0, 0};
  CSpooler::Prepare(event, unused);
  EXPECT_TRUE(CSpooler::StillDown());
  std::vector<int> hits;
  EditArea& area = *reinterpret_cast<EditArea*>(area_storage);
  for (int call = 1; call <= 9; ++call) {
    Point pt{0, 0};
    if (CSpooler::GetPoint(area, pt, 3)) hits.push_back(call);
  }
  EXPECT_EQ(hits, (std::vector<int>{1, 4, 7}));
  Point pt{0, 0};
  EXPECT_FALSE(CSpooler::GetPoint(area, pt, 0));  // the release
  EXPECT_FALSE(CSpooler::StillDown());
  SetSpoolerViewDoor({});
}

TEST(SpoolerWithoutTablet, ReadsNothing) {
  tablet = nullptr;
  CSpooler::dispose();
  CSpooler* s = CSpooler::getInstance();
  s->mouseDown(Point{0, 0}, 0);
  int v[8] = {};
  EXPECT_FALSE(s->dragEvent(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]));
  EXPECT_FALSE(s->notDoneStroke());
  CSpooler::dispose();
}

}  // namespace
