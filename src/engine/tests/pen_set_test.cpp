#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/brush_variant_xml.h"
#include "engine/pen_set.h"
#include "engine_test_host.h"
#include "platform/string_table.h"
#include "raster/rip.h"
#include "raster/tile_manager.h"

using engine_test::EngineTest;

namespace {

std::vector<short>& alerts() {
  static std::vector<short> a;
  return a;
}
void record_alert(short n) { alerts().push_back(n); }

int cancel_after = -1;
bool cancelling_progress(float, bool) { return cancel_after >= 0 && --cancel_after < 0; }

class PenSetTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    rip = nullptr;
    alerts().clear();
    cancel_after = -1;
    saved_alert = glbFunc.stop_alert;
    saved_fraction = glbFunc.wk_fraction;
    glbFunc.stop_alert = record_alert;
    glbFunc.wk_fraction = cancelling_progress;
    reset_definition();
  }
  void reset_definition() {
    host.bdef = BrushDefinition{};
    alerts().clear();
    BrushDefinition& d = host.bdef;
    d.radius = 10.0f;
    d.min_radius_fraction = 1.0f;
    d.radius_log = 1.1f;
    d.thinness = 1.0f;
    d.min_x_squeeze = d.max_x_squeeze = d.min_y_squeeze = d.max_y_squeeze = 1.0f;
    d.squeeze_log = 1.1f;
    d.profile = kProfileLinear;
    d.dab_opacity = 1.0f;
    d.hardness = 1.0f;
    d.factor = 1.0f;
    d.speckle_scale = 1.0f;
    d.scale_size = 1.0f;
  }
  void TearDown() override {
    dispose_brush();
    glbFunc.stop_alert = saved_alert;
    glbFunc.wk_fraction = saved_fraction;
  }
  short build() { return build_brush(nullptr, nullptr); }
  aa_pen* only_pen() { return pen_at(0, 0, 0); }
  static pen_header header(Handle dab) { return *dab_header(dab); }
  static unsigned char at(Handle dab, int row, int col) { return dab_bytes(dab)[row * header(dab).width + col]; }

  decltype(glbFunc.stop_alert) saved_alert = nullptr;
  decltype(glbFunc.wk_fraction) saved_fraction = nullptr;
};

int fixed16(double v) { return static_cast<int>(v * 65536.0 + 0.5); }

}  // namespace

TEST_F(PenSetTest, LinearProfileDabHasItsCentreAndHalfwayValue) {
  ASSERT_EQ(build(), 0);
  EXPECT_EQ(host.nvector, 1);
  aa_pen* pen = only_pen();
  ASSERT_NE(pen, nullptr);
  EXPECT_EQ(pen->subsamples, 2);  // below 30 pixels: 2 x 2 shifts
  Handle dab = pen->dabs[0];
  EXPECT_EQ(header(dab).height, 24);
  EXPECT_EQ(header(dab).width, 24);
  EXPECT_EQ(header(dab).org_v, 12);
  EXPECT_EQ(header(dab).org_h, 12);
  EXPECT_EQ(at(dab, 12, 12), 255);
  EXPECT_NEAR(at(dab, 12, 17), 128, 2);
  EXPECT_EQ(at(dab, 12, 23), 0);
  // The measuring pass counts what the build allocated.
  short n_rad = 0, n_ang = 0, n_sq = 0, w = 0, h = 0;
  Rect bounds{0, 0, 0, 0};
  EXPECT_EQ(compute_brush_size(n_rad, n_ang, n_sq, w, h, bounds), 8 + sizeof(aa_pen) + 4 * (576 + 8));
  EXPECT_EQ(w, 24);
  EXPECT_EQ(bounds.top, -12);
  EXPECT_EQ(bounds.right, 12);
  EXPECT_EQ(host.clone_buf_width, 24);
}

TEST_F(PenSetTest, ThinnessHalvesTheHeight) {
  host.bdef.thinness = 0.5f;
  ASSERT_EQ(build(), 0);
  Handle dab = only_pen()->dabs[0];
  int wide = 0, tall = 0;
  for (int i = 0; i < header(dab).width; ++i) {
    wide += at(dab, 12, i) > 0;
    tall += at(dab, i, 12) > 0;
  }
  EXPECT_NEAR(wide, 2 * tall, 2);
}

TEST_F(PenSetTest, TrapezoidIsFlatInsideAndWaterColourMarksItsRim) {
  host.bdef.profile = kProfileTrapezoid;
  host.bdef.radius = 20.0f;
  ASSERT_EQ(build(), 0);
  Handle dab = only_pen()->dabs[0];
  const int c = header(dab).org_h;
  for (int i = 0; i < header(dab).height; ++i)
    for (int j = 0; j < header(dab).width; ++j)
      if (std::hypot(i - c, j - c) < 19.0) EXPECT_EQ(at(dab, i, j), 255) << i << "," << j;
  dispose_brush();

  host.bdef.profile = kProfileWaterColor;
  ASSERT_EQ(build(), 0);
  dab = only_pen()->dabs[0];
  for (int j = c; j < header(dab).width; ++j) {
    const double inside = 20.0 - (j - c);  // pixels from the edge along the centre row
    const unsigned char v = at(dab, c, j);
    if (inside > 0.1 && inside < 1.2) EXPECT_EQ(v & 1, 0) << j;
    if (inside > 1.4 && inside < 3.9) EXPECT_EQ(v & 1, 1) << j;
    if (inside > 4.2) EXPECT_EQ(v, 65) << j;
  }
  // A small radius shrinks the table: for 3 pixels the flat zone ends and the body starts at 2.
  unsigned char table[kWaterTableSize];
  small_radius_water_table(3.0, table);
  EXPECT_EQ(table[int(1.5 * 16)], 255);
  EXPECT_EQ(table[2 * 16], 65);
  EXPECT_EQ(table[10] & 1, 0);
  unsigned char full[kWaterTableSize];
  small_radius_water_table(6.0, full);
  for (int i = 0; i < kWaterTableSize; ++i) ASSERT_EQ(full[i], water_profile(i / 16.0)) << i;
}

TEST_F(PenSetTest, ComputedEllipticHardDiscAndMinimumWidth) {
  host.bdef.dab_type = kDabComputedElliptic;
  host.bdef.dab_opacity = 0.6f;
  host.bdef.radius = 8.0f;
  ASSERT_EQ(build(), 0);
  aa_pen* pen = only_pen();
  EXPECT_EQ(pen->subsamples, 1);
  Handle dab = pen->dabs[0];
  const pen_header h = header(dab);
  const int value = int(0.6f * 255 + 0.5);
  for (int i = 0; i < h.height; ++i)
    for (int j = 0; j < h.width; ++j) {
      const double d = std::hypot(h.org_v - i, h.org_h - j);
      if (d < 7.9) EXPECT_EQ(at(dab, i, j), value);
      if (d > 8.1) EXPECT_EQ(at(dab, i, j), 0);
    }
  dispose_brush();
  // A tiny dab is never thinner than 1.42 pixels.
  host.bdef.radius = 0.3f;
  host.bdef.thinness = 0.1f;
  host.bdef.hardness = 0.5f;
  ASSERT_EQ(build(), 0);
  dab = only_pen()->dabs[0];
  int rows_with_paint = 0;
  for (int i = 0; i < header(dab).height; ++i) {
    bool any = false;
    for (int j = 0; j < header(dab).width; ++j) any |= at(dab, i, j) > 0;
    rows_with_paint += any;
  }
  EXPECT_GE(rows_with_paint, 1);
  // Radius 2, hardness 1: side 4, centre 2.
  int size = 0;
  host.bdef.hardness = 1.0f;
  aa_pen* small = allocate_aa_pen(2 * 65536, 65536, 65536, 1, size);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(header(small->dabs[0]).width, 4);
  EXPECT_EQ(header(small->dabs[0]).org_h, 2);
  dispose_aa_pen(small);
}

TEST_F(PenSetTest, CapturedImageFillsTheCircumscribedSquare) {
  host.bdef.dab_type = kDabCaptured;
  host.bdef.radius = 8.0f;
  std::vector<unsigned char> image(16 * 16, 200);
  unsigned char* body = image.data();
  host.penpic_nrows = host.penpic_ncols = 16;
  ASSERT_EQ(build_brush(&body, nullptr), 0);
  Handle dab = only_pen()->dabs[0];
  const pen_header h = header(dab);
  EXPECT_EQ(at(dab, h.org_v - 7, h.org_h - 7), 200);  // inside the square, outside the circle
  EXPECT_EQ(at(dab, h.org_v + 7, h.org_h + 7), 200);
  EXPECT_EQ(at(dab, 0, 0), 0);                        // beyond the square
  EXPECT_EQ(at(dab, h.height - 1, h.width - 1), 0);
  dispose_brush();
  // Without an image: alert 292, then a circular dab.
  ASSERT_EQ(build(), 0);
  EXPECT_EQ(alerts(), std::vector<short>{kAlertNoCapturedDab});
  EXPECT_EQ(host.bdef.dab_type, kDabCircular);
}

TEST_F(PenSetTest, StaticBristleIsRepeatableAndFlatForDigitalWet) {
  Vimbo::Tessary::Utility::String::SetResourceFolder(TKVStringUTF8(TESSARY_RESOURCE_DIR));
  ASSERT_TRUE(install_speckle_fpu());
  EXPECT_GT(npoints, 100);
  EXPECT_NEAR(s_scale * s_scale, npoints, 1e-9);
  EXPECT_GT(avgmindist, 0.3 / s_scale);  // a Poisson-disc set: neighbours keep their distance
  host.bdef.dab_type = kDabStaticBristle;
  host.bdef.radius = 12.0f;
  host.bdef.speckle_scale = 0.15f;
  ASSERT_EQ(build(), 0);
  aa_pen* pen = only_pen();
  EXPECT_EQ(pen->subsamples, 4);
  std::vector<std::vector<unsigned char>> first;
  int painted = 0;
  for (int i = 0; i < 16; ++i) {
    const pen_header h = header(pen->dabs[i]);
    first.emplace_back(dab_bytes(pen->dabs[i]), dab_bytes(pen->dabs[i]) + h.height * h.width);
    for (unsigned char b : first.back()) painted += b > 0;
  }
  EXPECT_GT(painted, 0);
  dispose_brush();
  ASSERT_EQ(build(), 0);
  for (int i = 0; i < 16; ++i) {
    const pen_header h = header(only_pen()->dabs[i]);
    EXPECT_EQ(std::vector<unsigned char>(dab_bytes(only_pen()->dabs[i]),
                                         dab_bytes(only_pen()->dabs[i]) + h.height * h.width),
              first[i]);
  }
  dispose_brush();
  host.bdef.pen_type = 41;
  ASSERT_EQ(build(), 0);
  const pen_header h = header(only_pen()->dabs[0]);
  for (int i = 0; i < h.height * h.width; ++i) {
    const unsigned char b = dab_bytes(only_pen()->dabs[0])[i];
    ASSERT_TRUE(b == 0 || b == 65) << int(b);
  }
  // Radius 3, no shift: columns -4 to 3.
  int size = 0;
  aa_pen* small = allocate_aa_pen(3 * 65536, 65536, 65536, 4, size);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(header(small->dabs[0]).width, 8);
  EXPECT_EQ(header(small->dabs[0]).org_h, 4);
  dispose_aa_pen(small);
  // A damaged or empty point set loads nothing.
  const unsigned char short_set[] = {0, 2, 1, 2, 3};
  EXPECT_FALSE(load_speckle_points(short_set, sizeof short_set));
  EXPECT_EQ(npoints, 0);
  EXPECT_EQ(pointbuf, nullptr);
  ASSERT_TRUE(install_speckle_fpu());
}

// Circular dabs against a direct evaluation of the same shape: square root and profile function.
TEST_F(PenSetTest, CircularDabsAgreeWithDirectEvaluation) {
  struct Case {
    double radius, angle, thinness, squeeze_x;
  };
  const Case cases[] = {{1, 0, 1, 1}, {5, 0, 1, 1}, {20, 0, 1, 1}, {60, 0, 1, 1}, {20, 0.7, 0.5, 1},
                        {20, 2.0, 0.3, 1}, {5, 1.2, 0.6, 1}, {20, 0, 1, 0.5}, {20, 0.5, 1, 0.7}};
  for (const Case& cs : cases) {
    host.bdef.thinness = static_cast<float>(cs.thinness);
    host.bdef.base_angle = static_cast<float>(cs.angle);
    const bool squeezed = cs.squeeze_x != 1;
    const int r = fixed16(cs.radius), sx = fixed16(cs.squeeze_x), sy = 65536;
    int angle = 0, inverse[4], forward[4];
    do_angular_step(0, fixed16(cs.thinness), 0, squeezed, sx, sy, angle, inverse, forward);
    int size = 0;
    aa_pen* pen = allocate_aa_pen(r, sx, sy, 1, size);
    ASSERT_NE(pen, nullptr);
    Handle dab = pen->dabs[0];
    unsigned char* bytes = dab_bytes(dab);
    compute_circular_pen_dab(&bytes, nullptr, r, angle, sx, sy, 0, 0, nullptr, 0, inverse, forward, squeezed);
    const pen_header h = header(dab);
    const double c = std::cos(angle / 65536.0), s = std::sin(angle / 65536.0);
    int worst = 0;
    for (int i = 0; i < h.height; ++i) {
      for (int j = 0; j < h.width; ++j) {
        const double x = (j - h.org_h) / cs.radius, y = (i - h.org_v) / cs.radius;
        double u, v;
        if (squeezed) {
          u = (c * x - s * y) / cs.squeeze_x;
          v = s * x + c * y;
        } else {
          u = c * x - s * y;
          v = (s * x + c * y) / cs.thinness;
        }
        const double d = std::sqrt(u * u + v * v);
        // Near the rim one table step of distance decides between inside and outside.
        if (std::fabs(d - 1) < 1.5 / 128) continue;
        const int expected = d < 1 ? int(std::lround(255 * (1 - d))) : 0;
        worst = std::max(worst, std::abs(expected - at(dab, i, j)));
      }
    }
    EXPECT_LE(worst, 3) << "radius " << cs.radius << " angle " << cs.angle << " thinness " << cs.thinness
                        << " squeeze " << cs.squeeze_x;
    dispose_aa_pen(pen);
  }
}

TEST_F(PenSetTest, SubpixelCountsFollowRadiusAndDabType) {
  struct Case {
    int32_t dab_type;
    float radius;
    int subsamples;
  };
  const Case cases[] = {{kDabCircular, 1.0f, 8},          {kDabCircular, 5.0f, 4},
                        {kDabCircular, 40.0f, 1},         {kDabComputedElliptic, 1.0f, 1},
                        {kDabStaticBristle, 40.0f, 4},    {kDabSinglePixel, 3.0f, 4}};
  for (const Case& c : cases) {
    host.bdef.dab_type = c.dab_type;
    host.bdef.radius = c.radius;
    ASSERT_EQ(build(), 0);
    EXPECT_EQ(only_pen()->subsamples, c.subsamples) << c.dab_type << " radius " << c.radius;
    for (int i = 0; i < c.subsamples * c.subsamples; ++i) EXPECT_NE(only_pen()->dabs[i], nullptr);
    dispose_brush();
  }
  // Radius steps from 1 pixel when the smallest radius is below one pixel.
  host.bdef.dab_type = kDabCircular;
  host.bdef.radius = 1.5f;
  host.bdef.min_radius_fraction = 0.5f;
  const PenSetSteps st = pen_set_steps(host.bdef);
  EXPECT_TRUE(st.below_one);
  EXPECT_EQ(pen_step_radius(st, 0), 65536);
  EXPECT_NEAR(pen_step_radius(st, st.n_rad - 1), 1.5 * 65536, 655);
  // A minimum angle below 2 degrees counts as 2 degrees.
  host.bdef.delta_angle = 0.349f;  // 20 degrees
  host.bdef.min_angle = 0.001f;
  EXPECT_EQ(pen_set_steps(host.bdef).n_ang, 11);
}

TEST_F(PenSetTest, PickingFollowsTheSubpixelPosition) {
  host.bdef.radius = 5.0f;  // 4 x 4 shifts
  ASSERT_EQ(build(), 0);
  const aa_pen* pen = only_pen();
  // x = 10.3: P = floor(41.2 + 0.5) = 41, shift 1, column 10.
  PickedDab p = pick_dab(pen, fixed16(10.3), fixed16(7.0));
  EXPECT_EQ(p.dab, pen->dabs[1]);
  EXPECT_EQ(p.column, 10);
  EXPECT_EQ(p.row, 7);
  p = pick_dab(pen, -fixed16(0.3), 0);  // P = -1: shift 3 of column -1
  EXPECT_EQ(p.dab, pen->dabs[3]);
  EXPECT_EQ(p.column, -1);
}

TEST_F(PenSetTest, RefusalsKeepOrDropThePreviousSetAsDocumented) {
  ASSERT_EQ(build(), 0);
  aa_pen** previous = host.pen_vector;
  // 128 radius steps times 256 angle steps, 32,768 pens: refused before the old set is dropped.
  host.bdef.min_radius_fraction = 0.5f;
  host.bdef.radius = 100.0f;
  host.bdef.radius_log = 1.005477f;
  host.bdef.delta_angle = 10.2f;
  host.bdef.min_angle = 0.04f;
  const PenSetSteps st = pen_set_steps(host.bdef);
  EXPECT_EQ(st.n_rad, 128);
  EXPECT_EQ(st.n_ang, 256);
  EXPECT_EQ(build(), kAlertNoMemory);
  EXPECT_EQ(host.pen_vector, previous);
  EXPECT_EQ(alerts(), std::vector<short>{kAlertNoMemory});

  // Radius or thinness 0: alert 11, no set, the built definition marked unbuilt.
  for (float* field : {&host.bdef.radius, &host.bdef.thinness}) {
    reset_definition();
    *field = 0.0f;
    host.built_bdef.radius = 3.0f;
    EXPECT_EQ(build(), kAlertNoMemory);
    EXPECT_EQ(host.pen_vector, nullptr);
    EXPECT_EQ(host.built_bdef.radius, 0.0f);
    EXPECT_EQ(alerts(), std::vector<short>{kAlertNoMemory});
  }
  // Nothing to build for a rendered dab: the definition counts as built.
  reset_definition();
  host.bdef.dab_type = kDabRendered;
  EXPECT_EQ(build(), 0);
  EXPECT_EQ(host.built_bdef.dab_type, kDabRendered);
}

TEST_F(PenSetTest, CancelledBuildLeavesNoSet) {
  // Two radius and two angle steps: a tie, so the calling thread, which reports, fills them all.
  host.bdef.min_radius_fraction = 0.5f;
  host.bdef.radius_log = 2.0f;
  host.bdef.delta_angle = 0.1f;
  host.bdef.min_angle = 0.1f;
  cancel_after = 0;  // the first report cancels
  EXPECT_EQ(build_brush(nullptr, L"Building"), 1);
  EXPECT_EQ(host.pen_vector, nullptr);
  EXPECT_EQ(host.built_bdef.radius, 0.0f);
  EXPECT_TRUE(alerts().empty());
  dispose_brush();  // nothing left to free
}

// A tile budget too small for the set: alert 11, previous set kept.
TEST_F(PenSetTest, SmallTileBudgetRefusesTheBuild) {
  ASSERT_EQ(build(), 0);
  aa_pen** previous = host.pen_vector;
  char templ[] = "/tmp/tessary-pens-XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  SetInstalledMemoryQuery([]() -> long long { return 64; });
  RIP_instance()->init();
  RIP_instance()->SetSystemPreferences(templ);
  RIP_instance()->SetPhysicalMemoryUsage(75);
  rip = RIP_instance();
  host.bdef.radius = 300.0f;
  host.bdef.delta_angle = 6.28f;
  host.bdef.min_angle = 0.035f;
  EXPECT_EQ(build(), kAlertNoMemory);
  EXPECT_EQ(host.pen_vector, previous);
  EXPECT_EQ(alerts(), std::vector<short>{kAlertNoMemory});
  rip = nullptr;
  RIP_terminate();
  ITileManager::instance()->close_temp_file();
  ITileManager::finalize();
  SetInstalledMemoryQuery(nullptr);
  std::error_code ec;
  std::filesystem::remove_all(templ, ec);
}

// The starting round variant as shipped: one radius, one squeeze, and an angle range of 180
// degrees counted in 2-degree steps, so 91 pens whatever the size. What grows with the size is
// the bitmap side (2 * whole radius + 4) while the sub-pixel family shrinks; the set of an
// 8-pixel brush stays well under a megabyte. Only a brush held at the largest configured radius
// reaches gigabytes, which is what a size control asking for e^8 pixels gets.
TEST_F(PenSetTest, StartingVariantSetSizeByRadius) {
  BrushDefinition variant;
  ASSERT_TRUE(read_brush_variant_file(std::string(TESSARY_RESOURCE_DIR) + "/StartingVariant.xml", variant,
                                      BrushVariantAccept::CleanOnly)
                  .used);
  const uint64_t record = sizeof(aa_pen);
  struct Row {
    float radius;
    int subsamples, side;
    bool build;
  };
  for (const Row& row : {Row{4, 4, 12, true}, Row{8, 4, 20, true}, Row{12, 2, 28, true}, Row{30, 1, 64, true},
                         Row{2500, 1, 5004, false}}) {
    SCOPED_TRACE(row.radius);
    host.bdef = variant;
    host.bdef.radius = row.radius;
    short n_rad = 0, n_ang = 0, n_sq = 0, w = 0, h = 0;
    Rect bounds{0, 0, 0, 0};
    const uint64_t bytes = compute_brush_size(n_rad, n_ang, n_sq, w, h, bounds);
    EXPECT_EQ(n_rad, 1);
    EXPECT_EQ(n_ang, 91);
    EXPECT_EQ(n_sq, 1);
    const uint64_t side = static_cast<uint64_t>(row.side), B = static_cast<uint64_t>(row.subsamples);
    EXPECT_EQ(bytes, 91 * (8 + record + B * B * (side * side + 8)));
    EXPECT_EQ(w, row.side);
    if (row.radius <= 30) EXPECT_LT(bytes, 1u << 20);
    if (!row.build) continue;
    ASSERT_EQ(build(), 0);
    EXPECT_EQ(host.nvector, 91);
    ASSERT_NE(pen_at(0, 90, 0), nullptr);
    EXPECT_EQ(pen_at(0, 90, 0)->subsamples, row.subsamples);
    EXPECT_EQ(header(pen_at(0, 90, 0)->dabs[0]).width, row.side);
  }
}
