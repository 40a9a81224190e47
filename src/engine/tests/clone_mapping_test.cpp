#include <cmath>
#include <vector>

#include "document/items.h"
#include "engine/clone_mapping.h"
#include "engine/warp_lib.h"
#include "engine_test_host.h"

using engine_test::EngineTest;

namespace {

class CloneMappingTest : public EngineTest {
 protected:
  TessaryGlobalFunctions saved;
  void SetUp() override {
    EngineTest::SetUp();
    saved = glbFunc;
    host.clone_awaiting = 0;
    host.clone_cnt = host.clone_max = 0;
    host.clone_delta_h = host.clone_delta_v = 0;
  }
  void TearDown() override {
    glbFunc = saved;
    host.clone_max = 0;
  }
  void points(int type, short max, std::initializer_list<Point> dest, std::initializer_list<Point> src) {
    host.bdef.clone_type = static_cast<uint8_t>(type);
    host.clone_max = host.clone_cnt = max;
    int k = 0;
    for (Point p : dest) host.clone_dest_h[k] = p.h, host.clone_dest_v[k] = p.v, ++k;
    k = 0;
    for (Point p : src) host.clone_org_h[k] = p.h, host.clone_org_v[k] = p.v, ++k;
    refigure_clone_mapping();
  }
  Point map(short h, short v) {
    Point out;
    map_clone_short(h, v, &out);
    return out;
  }
};

// (v, h) order of the classic point record.
Point at(short h, short v) { return Point{v, h}; }

}  // namespace

TEST_F(CloneMappingTest, PinnedMappingsPerCloneType) {
  points(0, 0, {}, {});
  EXPECT_EQ(map(7, 9).h, 7);
  int in[2] = {3 << 16, 5 << 16}, out[2];
  map_clone_fixed(in, out);
  EXPECT_EQ(out[0], 3 << 16);

  points(1, 1, {at(20, 10)}, {at(120, 40)});
  EXPECT_EQ(host.clone_delta_h, 100);
  EXPECT_EQ(host.master_clone_delta_v, 30);
  Point p = map(1, 2);
  EXPECT_EQ(p.h, 101);
  EXPECT_EQ(p.v, 32);
  map_clone_fixed(in, out);
  EXPECT_EQ(out[0], (3 + 100) << 16);
  EXPECT_EQ(out[1], (5 + 30) << 16);

  struct Case {
    int type;
    Point dest0, dest1, src0, src1, probe, expected;
  } cases[] = {
      {2, at(0, 0), at(10, 0), at(5, 5), at(5, 25), at(10, 0), at(5, 25)},
      {3, at(0, 0), at(10, 0), at(5, 5), at(5, 25), at(10, 0), at(25, 5)},
      {4, at(0, 0), at(10, 0), at(5, 5), at(5, 25), at(10, 0), at(5, 15)},
      {5, at(0, 0), at(1, 0), at(0, 0), at(1, 0), at(0, 1), at(0, -1)},
  };
  for (const Case& c : cases) {
    points(c.type, 2, {c.dest0, c.dest1}, {c.src0, c.src1});
    Point q = map(c.probe.h, c.probe.v);
    EXPECT_EQ(q.h, c.expected.h) << "type " << c.type;
    EXPECT_EQ(q.v, c.expected.v) << "type " << c.type;
  }
  points(6, 3, {at(0, 0), at(10, 0), at(0, 10)}, {at(0, 0), at(20, 0), at(0, 30)});
  p = map(5, 5);
  EXPECT_EQ(p.h, 10);
  EXPECT_EQ(p.v, 15);
}

TEST_F(CloneMappingTest, IncompletePointsUseTheIdentityOrKeepTheQuadrilaterals) {
  points(3, 2, {at(0, 0), at(10, 0)}, {at(5, 5), at(5, 25)});
  host.clone_awaiting = 1;
  refigure_clone_mapping();
  EXPECT_EQ(map(10, 0).h, 10);

  host.clone_awaiting = 0;
  const double dest[8] = {0, 0, 10, 0, 10, 10, 0, 10}, src[8] = {100, 100, 120, 100, 120, 120, 100, 120};
  std::memcpy(host.clone_dest, dest, sizeof(dest));
  std::memcpy(host.clone_src, src, sizeof(src));
  points(7, 4, {}, {});
  double before[9];
  std::memcpy(before, coef2, sizeof(before));
  host.clone_awaiting = 2;
  host.clone_src[0] = 50;
  refigure_clone_mapping();
  EXPECT_EQ(std::memcmp(before, coef2, sizeof(before)), 0);
  host.clone_awaiting = 0;
  host.clone_src[0] = 100;
}

TEST_F(CloneMappingTest, QuadrilateralTypesAndTiling) {
  const double dest[8] = {0, 0, 10, 0, 10, 10, 0, 10}, src[8] = {100, 100, 120, 100, 120, 120, 100, 120};
  std::memcpy(host.clone_dest, dest, sizeof(dest));
  std::memcpy(host.clone_src, src, sizeof(src));
  for (int type : {7, 8}) {
    host.bdef.clone_flags = 0;
    points(type, 4, {}, {});
    Point p = map(5, 5);
    EXPECT_EQ(p.h, 110);
    EXPECT_EQ(p.v, 110);
    p = map(15, 5);  // extrapolates without tiling
    EXPECT_EQ(p.h, 130);
    host.bdef.clone_flags = kClone4PtTiling;
    p = map(15, 5);  // repeats the source quadrilateral
    EXPECT_EQ(p.h, 110);
    int in[2] = {15 << 16, 5 << 16}, out[2];
    map_clone_fixed(in, out);
    EXPECT_EQ(out[0], 110 << 16);
  }
  host.bdef.clone_flags = 0;
}

TEST_F(CloneMappingTest, PixelFormsClampTheShortRange) {
  points(3, 2, {at(0, 0), at(1, 0)}, {at(0, 0), at(0, 1000)});  // scale 1000
  EXPECT_EQ(map(100, 0).h, 32767);
  EXPECT_EQ(map(-100, 0).h, -32768);
}

TEST_F(CloneMappingTest, DegeneratePointsKeepTheIdentity) {
  points(6, 3, {at(5, 5), at(5, 5), at(5, 5)}, {at(0, 0), at(20, 0), at(0, 30)});
  EXPECT_EQ(map(7, 8).h, 7);
  points(2, 2, {at(5, 5), at(5, 5)}, {at(0, 0), at(20, 0)});
  EXPECT_EQ(map(7, 8).v, 8);
  const double line[8] = {0, 0, 5, 0, 10, 0, 15, 0};
  std::memcpy(host.clone_dest, line, sizeof(line));
  std::memcpy(host.clone_src, line, sizeof(line));
  for (int type : {7, 8}) {
    points(type, 4, {}, {});
    int in[2] = {3 << 16, 4 << 16}, out[2];
    map_clone_fixed(in, out);
    Point p = map(3, 4);
    (void)p;
    SUCCEED();
  }
}

namespace {
uint32_t g_sampled = 0;
}  // namespace

TEST_F(CloneMappingTest, SpansAndWarpsSampleInsideTheSourceOnly) {
  layer source;
  source.width = 50;
  source.height = 50;
  host.clone_source = &source;
  glbFunc.pb_get_tmap_neighborhood = [](picture*, int, int32_t x, int32_t y, uint32_t* top, uint32_t*, uint16_t*,
                                        uint16_t*, FixRect*, int) { top[0] = static_cast<uint32_t>((x >> 16) | (y >> 16) << 8); };
  glbFunc.interpolate_neighborhood = [](uint32_t* top, uint32_t*, uint16_t, uint16_t) {
    ++g_sampled;
    return top[0];
  };
  points(2, 2, {at(0, 0), at(10, 0)}, {at(-3, 4), at(7, 4)});  // offset (-3, +4)
  std::vector<unsigned> out(6, 0x00112233u);
  g_sampled = 0;
  get_affine_clone_span(0, 0, 6, out.data());
  EXPECT_EQ(out[0], 0xFF112233u);  // columns -3 to -1 lie left of the source
  EXPECT_EQ(out[2], 0xFF112233u);
  EXPECT_EQ(out[3], 0u | 4u << 8);
  EXPECT_EQ(out[5], 2u | 4u << 8);
  EXPECT_EQ(g_sampled, 3u);
  get_affine_clone_span(0, 0, 0, out.data());
  EXPECT_EQ(g_sampled, 3u);

  std::vector<uint32_t> dst(4, 0x00ABCDEFu), clone(4, 0);
  VectorBrushMessage m;
  m.count = 4;
  m.dst = dst.data();
  m.clone = clone.data();
  m.x = 0;
  m.y = 0;
  affine_warpproc(&m, state);
  EXPECT_EQ(clone[0], 0xFFABCDEFu);  // the destination's colour made transparent
  host.clone_source = nullptr;
  clone.assign(4, 0);
  affine_warpproc(&m, state);
  EXPECT_EQ(clone[1], 0x00ABCDEFu);
  EXPECT_EQ(warpproc, nullptr);
}
