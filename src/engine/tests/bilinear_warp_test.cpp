#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "document/items.h"
#include "document/masks.h"
#include "document/picture_factory.h"
#include "document/undo.h"
#include "engine/bilinear_warp.h"
#include "engine/tile_walker.h"
#include "engine_test_host.h"

using engine_test::RasterEngineTest;

namespace {

// What the renderer handed the client, pixel by pixel.
struct WarpLog {
  CBilinearWarpRenderer* renderer = nullptr;
  std::map<std::pair<int, int>, int> writes;  // (x, y) -> times written
  std::map<std::pair<int, int>, std::pair<float, float>> uv;
  int deepest = 0;
  int bytes = 0;
  short ox = 0, oy = 0;
  picture* document = nullptr;
  uint32_t colour = 0x00102030;
};

void warp_log_pixel(void* client, uint32_t* pixel, float u, float v, short x, short y, short ox, short oy,
                    picture* document, bool) {
  auto& log = *static_cast<WarpLog*>(client);
  ++log.writes[{x, y}];
  log.uv[{x, y}] = {u, v};
  log.deepest = std::max<int>(log.deepest, log.renderer->depth_level);
  log.ox = ox, log.oy = oy, log.document = document;
  *pixel = log.colour;
}

void warp_log_byte(void* client, uint8_t* byte, float, float, short x, short y, short, short, picture* document,
                   bool) {
  auto& log = *static_cast<WarpLog*>(client);
  log.document = document;
  ++log.writes[{x, y}];
  ++log.bytes;
  *byte = 0x5A;
}

class BilinearWarpTest : public RasterEngineTest {
 protected:
  static constexpr int W = 600, H = 300;
  canvas* doc = nullptr;
  CBilinearWarpRenderer renderer;
  WarpLog log;

  void SetUp() override {
    RasterEngineTest::SetUp();
    doc = make_picture(H, W, "/tmp/bilinear_warp.tsy", 0x00FFFFFF, false, false);
    ASSERT_NE(doc, nullptr);
    canvas::main_buffer = doc;
    host.main_drawing_picture = doc;
    host.main_drawing_buffer = doc;
    ASSERT_TRUE(allocate_store_contexts());
    log.renderer = &renderer;
    renderer.SetContext(doc, doc, nullptr, 0.1f);
    renderer.SetPixelProc(&log, warp_log_pixel, warp_log_byte);
  }
  void TearDown() override {
    dispose_store_contexts();
    host.main_drawing_undo = false;
    host.main_drawing_mask = nullptr;
    host.main_drawing_picture = nullptr;
    host.main_drawing_buffer = nullptr;
    dispose_picture(doc);
    RasterEngineTest::TearDown();
  }
  CRect render(std::vector<CPoint2D> quad, std::vector<CPoint2D> texture = {{0, 0}, {1, 0}, {1, 1}, {0, 1}}) {
    CRect changed;
    renderer.Render(quad.data(), texture.data(), changed, false);
    return changed;
  }
  uint32_t pixel(int x, int y) { return doc->pd->GetPixel(static_cast<short>(y), static_cast<short>(x)); }
  bool each_written_once() const {
    for (const auto& [at, n] : log.writes)
      if (n != 1) return false;
    return true;
  }
};

std::array<int, 4> warp_edges(const CRect& r) { return {r.top, r.left, r.bottom, r.right}; }

CPoint2D bilinear_point(const std::vector<CPoint2D>& q, float s, float t) {
  auto f = [&](float CPoint2D::*c) {
    return q[0].*c + s * (q[1].*c - q[0].*c) + t * (q[3].*c - q[0].*c) +
           s * t * (q[0].*c - q[1].*c + q[2].*c - q[3].*c);
  };
  return {f(&CPoint2D::x), f(&CPoint2D::y)};
}

}  // namespace

// A parallelogram is two affine triangles at any tolerance; a twisted quadrilateral is cut (to
// the sixth level at tolerance 0), and every pixel is written once, with texture coordinates
// that the quadrilateral's own map takes back to the pixel.
TEST_F(BilinearWarpTest, CutsOnlyTwistedQuadrilateralsAndCoversEachPixelOnce) {
  const std::vector<CPoint2D> square = {{10, 10}, {50, 10}, {50, 50}, {10, 50}};
  CRect changed = render(square);
  EXPECT_EQ(warp_edges(changed), (std::array<int, 4>{10, 10, 50, 50}));
  EXPECT_EQ(log.writes.size(), 40u * 40u);
  EXPECT_TRUE(each_written_once());
  EXPECT_EQ(log.deepest, 1);
  const auto [u, v] = log.uv[{30, 20}];
  EXPECT_NEAR(u, 0.5f, 1e-5f);
  EXPECT_NEAR(v, 0.25f, 1e-5f);
  EXPECT_EQ(pixel(30, 20), log.colour);
  EXPECT_EQ(pixel(50, 20), 0x00FFFFFFu);

  const std::vector<CPoint2D> sheared = {{100.3f, 20}, {160.3f, 30}, {140.3f, 90}, {80.3f, 80}};
  for (float tolerance : {0.0f, 1000.0f}) {
    log = WarpLog{&renderer};
    renderer.tolerance = tolerance;
    render(sheared);
    EXPECT_EQ(log.deepest, tolerance == 0.0f ? kBilinearMaxLevels + 1 : 1);
    EXPECT_TRUE(each_written_once()) << tolerance;
  }

  const std::vector<CPoint2D> twisted = {{200, 40}, {280, 60}, {300, 200}, {210, 150}};
  for (float tolerance : {0.0f, 0.1f, 5.0f}) {
    log = WarpLog{&renderer};
    renderer.tolerance = tolerance;
    render(twisted);
    EXPECT_GT(log.deepest, 1);
    EXPECT_TRUE(each_written_once()) << tolerance;
    double worst = 0;
    for (const auto& [at, st] : log.uv) {
      const CPoint2D p = bilinear_point(twisted, st.first, st.second);
      worst = std::max<double>(worst, std::hypot(p.x - at.first, p.y - at.second));
    }
    EXPECT_LT(worst, tolerance > 1 ? 2.5 : 0.75) << tolerance;
  }
  EXPECT_EQ(renderer.depth_level, 0);
}

// Triangles off the picture draw nothing; a flat one draws nothing; tiles are copied for undo.
TEST_F(BilinearWarpTest, TrianglesAcrossTilesWithUndoAndOffThePicture) {
  ASSERT_TRUE(init_undo(doc, false, 1, nullptr));
  host.main_drawing_undo = true;
  CRect changed;
  renderer.RenderTriangle({220, 100}, {260, 100}, {220, 140}, {0, 0}, {1, 0}, {0, 1}, changed, false);
  done_with_undo();
  EXPECT_EQ(warp_edges(changed), (std::array<int, 4>{100, 220, 140, 260}));
  EXPECT_EQ(pixel(239, 101), log.colour);
  EXPECT_EQ(pixel(240, 101), log.colour);  // the next tile
  EXPECT_EQ(pixel(258, 139), 0x00FFFFFFu);  // outside the hypotenuse
  undo(false);
  EXPECT_EQ(pixel(240, 101), 0x00FFFFFFu);
  host.main_drawing_undo = false;

  log = WarpLog{&renderer};
  renderer.RenderTriangle({-40, 10}, {-5, 10}, {-20, 30}, {0, 0}, {1, 0}, {0, 1}, changed, false);
  EXPECT_TRUE(log.writes.empty());
  EXPECT_GT(changed.left, changed.right);  // nothing reached the picture
  renderer.RenderTriangle({10, 10}, {20, 20}, {30, 30}, {0, 0}, {1, 0}, {0, 1}, changed, false);
  EXPECT_TRUE(log.writes.empty());
  // Partly off: only the picture's pixels, the rectangle unclipped.
  renderer.RenderTriangle({590, 290}, {620, 290}, {590, 320}, {0, 0}, {1, 0}, {0, 1}, changed, false);
  EXPECT_EQ(warp_edges(changed), (std::array<int, 4>{290, 590, 320, 620}));
  for (const auto& [at, n] : log.writes) ASSERT_TRUE(at.first < W && at.second < H);
  EXPECT_FALSE(log.writes.empty());
}

// On a seamless document a shape across the right edge is drawn again at the left edge.
TEST_F(BilinearWarpTest, WrapAroundDocumentsRepeatTheShape) {
  doc->is_pattern = 1;
  doc->pattern_type = 1;
  render({{590, 100}, {610, 100}, {610, 120}, {590, 120}});
  EXPECT_EQ(pixel(595, 110), log.colour);
  EXPECT_EQ(pixel(5, 110), log.colour);
  EXPECT_EQ(pixel(15, 110), 0x00FFFFFFu);
  EXPECT_TRUE(each_written_once());
  doc->is_pattern = 0;
}

// Under a selection only the pixels' top bytes are written, through the byte procedure; a
// channel gets its mask bytes; a layer hands the client its origin and the document.
TEST_F(BilinearWarpTest, MasksChannelsAndLayers) {
  mask_entry selection;
  selection.type = 1;
  host.main_drawing_mask = &selection;
  render({{10, 10}, {20, 10}, {20, 20}, {10, 20}});
  EXPECT_EQ(log.bytes, 100);
  EXPECT_EQ(pixel(15, 15), 0x5AFFFFFFu);

  user_mask channel;
  picture_database::new_database(channel.db, doc, static_cast<short>((W + 3) / 4), H, 0, tile_data_pixels, false, 0.0,
                                 0.0);
  ASSERT_TRUE(channel.db.valid());
  mask_entry entry;
  entry.type = 2;
  entry.mask = &channel;
  host.main_drawing_mask = &entry;
  log = WarpLog{&renderer};
  render({{30, 10}, {40, 10}, {40, 20}, {30, 20}});
  EXPECT_EQ(log.bytes, 100);
  EXPECT_EQ(channel.db->GetMaskPixel(15, 35) >> 24, 0x5Au);
  EXPECT_EQ(pixel(35, 15), 0x00FFFFFFu);
  EXPECT_EQ(log.document, doc);
  host.main_drawing_mask = nullptr;
  channel.db.release();

  layer* item = make_picture_scrap(50, 50, 0xFF000000u, false);
  ASSERT_NE(item, nullptr);
  item->origin_h = 100;
  item->origin_v = 40;
  renderer.SetContext(item, doc, nullptr, 0.1f);
  log = WarpLog{&renderer};
  render({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  EXPECT_EQ(log.writes.size(), 100u);
  EXPECT_EQ(log.ox, 100);
  EXPECT_EQ(log.oy, 40);
  EXPECT_EQ(log.document, doc);
  EXPECT_EQ(item->pd->GetPixel(5, 5), log.colour);
  dispose_picture_scrap(item);
}
