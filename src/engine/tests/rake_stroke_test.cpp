#include "engine/rake_stroke.h"

#include <set>

#include "stroke_test_fixture.h"

namespace {

// A rake of eight bristles a quarter turn wide (the contact angle, pi / 4, takes the bristles
// at 0 and at one eighth of a turn either side) with a unit of 20 pixels, laying dabs of
// radius 2.
class RakeStrokeTest : public StrokeTest {
 protected:
  void SetUp() override {
    StrokeTest::SetUp();
    ASSERT_TRUE(init_bristles());
    BrushDefinition& d = host.bdef;
    d.stroke_type = 2;
    d.radius = 2.0f;
    d.njitter = 8;
    d.bristle_scale = 10.0f;
    d.contact_angle = static_cast<float>(M_PI / 4);
    d.turn = 0.0f;
    d.pressure_radius = 1;
    update_transform();
    set_pen_type();
    ASSERT_EQ(build_brush(nullptr, nullptr), 0);
  }

  static std::set<int> touching() {
    std::set<int> out;
    for (int i = 0; i < kMaxRakeBristles; ++i)
      if (GetBristles()[i].cur.contact) out.insert(i);
    return out;
  }
  static double bristle_y(int i) { return GetBristles()[i].cur.pnt.y / 65536.0; }
  void first(double x, double y, int32_t pressure = 0x10000) {
    BrushSavePnt p;
    p.x = fix(x), p.y = fix(y), p.pressure = pressure;
    BrushEngine_brush_first_point(&p, params, nozzle, false, 0, nullptr, 0.0, nullptr);
  }
  void next(double x, double y, int32_t pressure = 0x10000) {
    BrushSavePnt p;
    p.x = fix(x), p.y = fix(y), p.pressure = pressure;
    BrushEngine_brush_next_point(&p, params, nozzle, false, 0, nullptr, 0.0, nullptr);
  }
};

std::vector<int>& rake_dab_rows() {
  static std::vector<int> rows;
  return rows;
}
void rake_counting_store(void*, Point at, int*, void*, BrushStateRec*) { rake_dab_rows().push_back(at.v); }

}  // namespace

// The bristles are spread evenly around the rake; a count above what the rake holds is limited.
TEST_F(RakeStrokeTest, BristlesAreSpreadEvenlyAndLimitedInNumber) {
  first(100, 100);
  const float expected8[] = {0, 51472, 102944, 154416, 205888, 257360, 308832, 360304};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(GetBristles()[i].angle, expected8[i]) << i;
  EXPECT_EQ(countqueue(&rake_copies.bristle_ring[0]), 8);
  host.bdef.njitter = 45;
  make_bristles(0);
  EXPECT_EQ(countqueue(&rake_copies.bristle_ring[0]), kMaxRakeBristles);
  EXPECT_EQ(GetBristles()[29].angle, 398050.0f);  // 29/30 of a turn
  EXPECT_EQ(GetCurrentDirection(), 0);
}

// Without turning, the same bristles touch whatever the stroke does; with "turn" 1 the rake
// follows the stroke round a corner. The bristles at the edge of contact touch, and the soften
// flag makes them lay nothing there.
TEST_F(RakeStrokeTest, ContactWindowTurnsOnlyWithTheRake) {
  first(100, 100);
  next(200, 100);
  EXPECT_EQ(touching(), (std::set<int>{0, 1, 7}));
  EXPECT_NEAR(bristle_y(0), 100.0, 1e-4);
  EXPECT_NEAR(bristle_y(1), 100 + 31.416, 1e-3);  // pi / 2 times the unit across the stroke
  EXPECT_NEAR(bristle_y(7), 100 - 31.416, 1e-3);
  next(200, 200);  // down the page: the rake stays put
  EXPECT_EQ(touching(), (std::set<int>{0, 1, 7}));
  EXPECT_EQ(GetCurrentDirection(), 0);
  EXPECT_EQ(GetBristles()[1].cur.opacity, 0x10000);

  host.bdef.turn = 1.0f;
  host.bdef.behavior_flags = 1u << 5;
  first(100, 100);
  next(200, 100);
  next(200, 200);
  EXPECT_EQ(GetCurrentDirection(), kRakeQuarterTurn);
  EXPECT_EQ(touching(), (std::set<int>{1, 2, 3}));
  EXPECT_EQ(GetBristles()[2].cur.opacity, 0x10000);
  EXPECT_EQ(GetBristles()[2].cur.grain, 0x10000);
  EXPECT_EQ(GetBristles()[1].cur.opacity, 0);
  EXPECT_EQ(GetBristles()[3].cur.grain, 0);
  BrushEngine_brush_draw_end(0);
}

// "pressure-radius" on: pressure narrows the rake; off: it narrows the contact angle and the
// bristles stand at their plain angle times the unit.
TEST_F(RakeStrokeTest, PressureWidensTheRakeOrTheContactAngle) {
  struct Case {
    bool pressure_radius;
    int32_t pressure;
    bool edge_touches;
    double edge_offset;
  } cases[] = {
      {true, 0x10000, true, 31.416},
      {true, 0x8000, true, 15.708},
      {false, 0x10000, true, 15.708},
      {false, 0x8000, false, 15.708},
  };
  for (const Case& c : cases) {
    host.bdef.pressure_radius = c.pressure_radius;
    first(100, 100, c.pressure);
    next(140, 100, c.pressure);
    EXPECT_EQ(touching().count(1) == 1, c.edge_touches) << c.pressure_radius << " " << c.pressure;
    EXPECT_NEAR(bristle_y(1) - 100, c.edge_offset, 1e-3) << c.pressure_radius << " " << c.pressure;
    EXPECT_EQ(touching().count(0), 1u);
  }
  // No contact angle at all: no bristle touches and nothing is laid.
  host.bdef.contact_angle = 0.0f;
  first(100, 100);
  next(140, 100);
  EXPECT_TRUE(touching().empty());
}

// Trails are laid beside the path at each touching bristle's offset; a bristle that would
// jump more than twice the stroke step is lifted; a step of no length lays nothing.
TEST_F(RakeStrokeTest, TrailsLieBesideThePathAndJumpsLift) {
  install_store_proc(rake_counting_store);
  rake_dab_rows().clear();
  first(100, 100);
  EXPECT_TRUE(rake_dab_rows().empty());  // no dab at the first point
  next(110, 100);
  // The outer bristles move from the stroke point to 31 pixels aside: more than twice the
  // step of 10, so they are lifted; the middle one touches and lays its trail.
  EXPECT_EQ(touching(), (std::set<int>{0}));
  ASSERT_FALSE(rake_dab_rows().empty());
  EXPECT_EQ(std::set<int>(rake_dab_rows().begin(), rake_dab_rows().end()), (std::set<int>{100}));
  next(200, 100);
  EXPECT_EQ(touching(), (std::set<int>{0, 1, 7}));
  const std::set<int> rows(rake_dab_rows().begin(), rake_dab_rows().end());
  EXPECT_TRUE(rows.count(131) && rows.count(68) && rows.count(100));
  rake_dab_rows().clear();
  BrushSavePnt same;
  same.x = fix(200), same.y = fix(100), same.pressure = 0x10000;
  new_brush_next_point(0, &same, params);
  EXPECT_TRUE(rake_dab_rows().empty());
  next(195, 100);  // back: the outer bristles would swap sides
  EXPECT_EQ(touching(), (std::set<int>{0}));
  install_store_proc(nullptr);
}

// On the document the trails show the paint: full where the bristle has touched for a step,
// nothing between the bristles.
TEST_F(RakeStrokeTest, RakeStrokePaintsItsBristleTrails) {
  stroke({{100, 100}, {200, 100}, {300, 100}, {400, 100}});
  // The bristle under row 100 runs through pixel centres; the outer ones 0.42 pixel off them.
  EXPECT_EQ(pixel(100, 350), 0x00204080u);
  auto near_paint = [](uint32_t p) {
    for (int shift : {16, 8, 0})
      if (std::abs(static_cast<int>((p >> shift) & 255) - static_cast<int>((0x00204080u >> shift) & 255)) > 16)
        return false;
    return true;
  };
  for (int row : {131, 69}) EXPECT_TRUE(near_paint(pixel(row, 350))) << row << " " << std::hex << pixel(row, 350);
  for (int row : {115, 85, 140, 60}) EXPECT_EQ(pixel(row, 350), 0x00FFFFFFu) << row;
  EXPECT_EQ(pixel(100, 450), 0x00FFFFFFu);
  // The outer bristles land at the first step: their trails run out from the stroke point to
  // their places, fading in, a tenth of the way along at a tenth of the opacity.
  const uint32_t faint = pixel(103, 110);
  EXPECT_GT((faint >> 8) & 255, 0xD0u) << std::hex << faint;
  EXPECT_NE(faint, 0x00FFFFFFu);
}

// Where the bristles' paint comes from: the current colour at full resaturation, the canvas
// under the first point without resaturation; a clone brush without a clone source lays nothing.
TEST_F(RakeStrokeTest, BristlePaintFromColourCanvasOrCloneSource) {
  uint32_t red = 0x00FF0000;
  doc->pd->pb_put(100, 100, 1, reinterpret_cast<unsigned*>(&red));
  first(100, 100);
  EXPECT_EQ(GetBristles()[3].color, 0x00204080u);
  host.bdef.resat = 0.0f;
  first(100, 100);
  EXPECT_EQ(GetBristles()[3].color, red);
  EXPECT_EQ(GetBristles()[3].cur.well, red);

  host.bdef.resat = 1.0f;
  host.bdef.clone_sample = 1;
  const std::vector<uint32_t> before = all_pixels();
  stroke({{100, 100}, {200, 100}, {300, 100}});
  EXPECT_EQ(all_pixels(), before);
}
