#include <cmath>
#include <numeric>
#include <vector>

#include "core/mask8.h"
#include "document/items.h"
#include "document/picture_factory.h"
#include "document/undo.h"
#include "engine/aa_line.h"
#include "engine/tile_walker.h"
#include "engine_test_host.h"

using engine_test::EngineTest;
using engine_test::RasterEngineTest;

namespace {

// A line drawing into an 8-bit view of its own: painting value 255 over 0 leaves each byte at
// the coverage the compositor gave it (capped at 255).
class LineCoverageTest : public EngineTest {
 protected:
  static constexpr int kSide = 64;
  std::vector<unsigned char> bytes = std::vector<unsigned char>(kSide * kSide, 0);
  TKVPixelBucket bucket{};
  CMask8 view;
  CAntiAliasedLine line;

  void SetUp() override {
    EngineTest::SetUp();
    bucket.baseAddress = reinterpret_cast<char*>(bytes.data());
    bucket.rowBytes = bucket.width = bucket.height = kSide;
    bucket.depth = bucket.storedDepth = 8;
    bucket.bytesPerPixel = 1;
    bucket.topDown = 1;
    bucket.valid = 1;
    view = CMask8(&bucket);
    line.fMask8 = &view;
    line.fTileClip = CRect(0, 0, kSide, kSide);
  }
  void draw(float x1, float y1, float x2, float y2, float opacity = 1.0f) {
    CRect changed;
    line.LineTo(x1, y1, opacity, 255, x2, y2, opacity, 255, changed, kBlendMix, 0, 0, nullptr, false);
  }
  int at(int x, int y) const { return bytes[static_cast<size_t>(y) * kSide + x]; }
  double coverage() const { return std::accumulate(bytes.begin(), bytes.end(), 0.0) / 255.0; }
};

}  // namespace

TEST_F(LineCoverageTest, HorizontalLinesAreHalfAPixelEachSideOfTheCentre) {
  draw(5.0f, 10.5f, 30.0f, 10.5f);
  for (int x = 6; x < 29; ++x) {
    EXPECT_EQ(at(x, 10), 255) << x;
    EXPECT_EQ(at(x, 9), 0) << x;
    EXPECT_EQ(at(x, 11), 0) << x;
  }
  std::fill(bytes.begin(), bytes.end(), 0);
  draw(5.0f, 20.0f, 30.0f, 20.0f);  // on a row boundary: two rows at half coverage
  for (int x = 6; x < 29; ++x) {
    EXPECT_EQ(at(x, 19), 128) << x;
    EXPECT_EQ(at(x, 20), 128) << x;
  }
}

// Per row of a vertical-major segment the band covers 2h pixels: two pixels share it, or three
// where the outer two count half.
TEST_F(LineCoverageTest, DiagonalLinesAreAboutPointSevenPixelEachSide) {
  struct Case {
    float x1, y1, x2, y2;
  } cases[] = {{4.0f, 4.0f, 44.0f, 44.0f}, {4.3f, 4.0f, 30.0f, 44.0f}};
  for (const Case& c : cases) {
    std::fill(bytes.begin(), bytes.end(), 0);
    draw(c.x1, c.y1, c.x2, c.y2);
    const double h = 0.5 * std::hypot(c.x2 - c.x1, c.y2 - c.y1) / (c.y2 - c.y1);
    int rows_of[4] = {};
    for (int y = 8; y < 40; ++y) {
      int covered = 0, sum = 0;
      for (int x = 0; x < kSide; ++x) covered += at(x, y) > 0, sum += at(x, y);
      ASSERT_GE(covered, 2) << y;
      ASSERT_LE(covered, 3) << y;
      ++rows_of[covered];
      if (covered == 2) EXPECT_NEAR(sum, 2 * h * 256, 4) << y;
      else EXPECT_NEAR(sum, 255 + (2 * h - 1) * 128, 4) << y;
    }
    if (c.x1 == 4.0f) {
      EXPECT_NEAR(h, 46341 / 65536.0, 1e-5);
      EXPECT_EQ(rows_of[3], 0);  // centred on pixel corners: always two pixels
    } else {
      EXPECT_GT(rows_of[2], 0);
      EXPECT_GT(rows_of[3], 0);
    }
  }
}

TEST_F(LineCoverageTest, CoverageAlongALongSegmentIsItsLength) {
  struct Case {
    float x1, y1, x2, y2;
  } cases[] = {{2.3f, 20.25f, 50.8f, 20.25f}, {2.3f, 10.2f, 52.1f, 17.6f}, {30.4f, 3.1f, 24.0f, 60.7f}};
  for (const Case& c : cases) {
    std::fill(bytes.begin(), bytes.end(), 0);
    draw(c.x1, c.y1, c.x2, c.y2);
    const double length = std::hypot(c.x2 - c.x1, c.y2 - c.y1);
    EXPECT_NEAR(coverage(), length, 0.01 * length) << c.x1 << "," << c.y1;
  }
}

TEST_F(LineCoverageTest, AJointIsNotCoveredTwice) {
  draw(2.5f, 10.5f, 20.3f, 10.5f, 0.5f);
  draw(20.3f, 10.5f, 40.0f, 10.5f, 0.5f);
  const int inner = at(10, 10);
  EXPECT_NEAR(inner, 128, 1);
  EXPECT_NEAR(at(20, 10), inner, 2);  // the shared column
  for (int x = 4; x < 39; ++x) EXPECT_NEAR(at(x, 10), inner, 2) << x;
}

TEST_F(LineCoverageTest, OpacityLimitsAndZeroOpacityPaintsNothing) {
  draw(5.0f, 10.5f, 30.0f, 10.5f, 3.0f);  // above 1 acts as 1
  EXPECT_EQ(at(15, 10), 255);
  const double painted = coverage();
  draw(5.0f, 30.5f, 30.0f, 30.5f, 0.0f);
  draw(5.0f, 40.5f, 30.0f, 40.5f, -1.0f);
  EXPECT_EQ(coverage(), painted);
}

TEST_F(LineCoverageTest, ClippingInterpolatesChannelsAndDepthSeparately) {
  line.fTileClip = CRect(0, 0, 10, 10);
  float x1 = -20, y1 = 5, o1 = 0, t1 = 0, x2 = 20, y2 = 5, o2 = 1, t2 = 1;
  CPixel c1 = 0x00FF00FFu, c2 = 0x0000FF00u;
  ASSERT_TRUE(line.Clip(x1, y1, o1, t1, c1, x2, y2, o2, t2, c2, false));
  EXPECT_FLOAT_EQ(x1, -2.0f);
  EXPECT_NEAR(t1, 0.45f, 1e-6);
  EXPECT_NEAR(o1, 0.45f, 1e-6);
  EXPECT_EQ(c1 >> 24, 0u);
  EXPECT_NEAR(static_cast<int>((c1 >> 16) & 255), 140, 1);  // 255 towards 0
  EXPECT_NEAR(static_cast<int>((c1 >> 8) & 255), 115, 1);   // 0 towards 255, no carry
  EXPECT_NEAR(static_cast<int>(c1 & 255), 140, 1);
  float dx1 = -20, dy1 = 5, dx2 = 20, dy2 = 5;
  o1 = t1 = 0, o2 = t2 = 1;
  CPixel d1 = 0x00010000u, d2 = 0x00030000u;  // depth words change as whole numbers
  ASSERT_TRUE(line.Clip(dx1, dy1, o1, t1, d1, dx2, dy2, o2, t2, d2, true));
  EXPECT_NEAR(static_cast<double>(d1), 0x10000 + 0.45 * 0x20000, 0x20000 / 256.0);
  float rx1 = -20, ry1 = -20, rx2 = -5, ry2 = 30;  // wholly left of the tile
  EXPECT_FALSE(line.Clip(rx1, ry1, o1, t1, c1, rx2, ry2, o2, t2, c2, false));
}

namespace {

// Lines drawn through the tile walker into a document of 600 x 300 pixels (three tiles across).
class PictureLineTest : public RasterEngineTest {
 protected:
  static constexpr int W = 600, H = 300;
  canvas* doc = nullptr;
  CAntiAliasedLine line;

  void SetUp() override {
    RasterEngineTest::SetUp();
    doc = make_picture(H, W, "/tmp/aa_line.tsy", 0x00FFFFFF, false, false);
    ASSERT_NE(doc, nullptr);
    canvas::main_buffer = doc;
    host.main_drawing_picture = doc;
    host.main_drawing_buffer = doc;
    ASSERT_TRUE(allocate_store_contexts());
    line.fPicture = doc;
    line.fCanvas = doc;
    line.fBounds = CRect(0, 0, H, W);
  }
  void TearDown() override {
    dispose_store_contexts();
    host.main_drawing_undo = false;
    host.main_drawing_picture = nullptr;
    host.main_drawing_buffer = nullptr;
    dispose_picture(doc);
    RasterEngineTest::TearDown();
  }
  std::vector<uint32_t> row(int y) {
    std::vector<uint32_t> out(W);
    doc->pd->pb_get(static_cast<short>(y), 0, W, reinterpret_cast<unsigned*>(out.data()));
    return out;
  }
};

}  // namespace

TEST_F(PictureLineTest, PaintsAcrossTilesWithUndoAndSamplesBack) {
  const std::vector<uint32_t> before = row(100);
  ASSERT_TRUE(init_undo(doc, false, 1, nullptr));
  host.main_drawing_undo = true;
  CRect changed;
  ASSERT_TRUE(line.PictureLineTo(200.0f, 100.5f, 1.0f, 0x00203040u, 300.0f, 100.5f, 1.0f, 0x00203040u, changed,
                                 kBlendMix, false, false, false));
  done_with_undo();
  EXPECT_EQ(changed.left, 200);
  EXPECT_EQ(changed.right, 300);
  const std::vector<uint32_t> after = row(100);
  for (int x = 201; x < 299; ++x) ASSERT_EQ(after[x] & 0x00FFFFFFu, 0x00203040u) << x;  // through the tile edge at 240
  EXPECT_EQ(row(99), before);
  EXPECT_EQ(row(101), before);

  CPixel sample = 0xDEADBEEFu;
  line.fSampleOut = &sample;
  ASSERT_TRUE(line.PictureLineTo(210.0f, 100.5f, 1.0f, 0, 280.0f, 100.5f, 1.0f, 0, changed, kBlendNone, false, false,
                                 false));
  EXPECT_EQ(sample, 0x00203040u) << std::hex << sample << " " << row(100)[250];
  sample = 0xDEADBEEFu;
  EXPECT_FALSE(line.PictureLineTo(700.0f, 10.0f, 1.0f, 0, 800.0f, 20.0f, 1.0f, 0, changed, kBlendNone, false, false,
                                  false));
  EXPECT_EQ(sample, 0xDEADBEEFu);
  EXPECT_FALSE(line.PictureLineTo(10.0f, 10.0f, 1.0f, 0, 10.0f, 10.0f, 1.0f, 0, changed, kBlendNone, false, false,
                                  false));  // a point covers nothing

  undo(false);
  EXPECT_EQ(row(100), before);
}

TEST_F(PictureLineTest, RectangleEstimates) {
  CRect r;
  line.LineToRect(10.2f, 50.5f, 10.9f, 50.7f, r);  // both ends in one column
  EXPECT_EQ(r.right - r.left, 1);
  line.LineToRect(10.0f, 50.0f, 10.0f, 50.0f, r);  // no extent along the major axis
  EXPECT_GT(r.left, r.right);
  line.LineToRect(10.0f, 50.0f, 40000.0f, 50.0f, r);  // past the 16-bit range
  EXPECT_GT(r.left, r.right);
  line.LineToRect(-50.0f, -50.0f, 50.0f, 30.0f, r);  // clipped to the picture
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 50);
}

TEST_F(PictureLineTest, BandsWriteOnlyTheirRowsAndTogetherEqualTheWholeLine) {
  CRect changed;
  auto paint = [&] {
    line.PictureLineTo(20.0f, 20.0f, 0.8f, 0x00FF0000u, 70.0f, 180.0f, 0.6f, 0x000000FFu, changed, kBlendMix, false,
                       false, false);
    line.PictureLineTo(30.0f, 150.3f, 0.7f, 0x0000FF00u, 400.0f, 190.8f, 0.9f, 0x00FF00FFu, changed, kBlendMix,
                       false, false, false);
  };
  paint();
  std::vector<std::vector<uint32_t>> whole;
  for (int y = 0; y < 200; ++y) whole.push_back(row(y));
  // Paint it again band by band on a fresh picture.
  dispose_picture(doc);
  doc = make_picture(H, W, "/tmp/aa_line2.tsy", 0x00FFFFFF, false, false);
  canvas::main_buffer = doc;
  host.main_drawing_picture = doc;
  host.main_drawing_buffer = doc;
  line.fPicture = doc;
  line.fCanvas = doc;
  for (int top = 0; top < 200; top += 7) {
    line.fBandTop = top;
    line.fBandBottom = top + 7;
    paint();
  }
  for (int y = 0; y < 200; ++y) ASSERT_EQ(row(y), whole[y]) << y;
}
