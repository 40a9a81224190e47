#include <cstring>

#include "document/items.h"
#include "engine/brush_records.h"
#include "engine/brush_suite.h"
#include "engine_test_host.h"

using engine_test::EngineTest;

namespace {

void marker_proc(VectorBrushMessage*, BrushStateRec*) {}
void other_proc(VectorBrushMessage*, BrushStateRec*) {}

uint32_t le32(const BrushParams& p, size_t at) {
  return p.bytes[at] | p.bytes[at + 1] << 8 | p.bytes[at + 2] << 16 | static_cast<uint32_t>(p.bytes[at + 3]) << 24;
}
uint16_t le16(const BrushParams& p, size_t at) { return static_cast<uint16_t>(p.bytes[at] | p.bytes[at + 1] << 8); }

}  // namespace

TEST_F(EngineTest, SuiteInitFillsEveryEngineSlot) {
  AIBrushSuite suite;
  std::memset(&suite, 0, sizeof suite);
  BrushEngine_zubBrushInit(&suite);
  void* slots[34];
  std::memcpy(slots, &suite, sizeof slots);
  for (int k = 0; k < 34; ++k) {
    const bool host_slot = k == 0 || k == 29 || k == 31;
    EXPECT_EQ(slots[k] == nullptr, host_slot) << "slot " << k;
  }
  // The slots reach the engine's own state.
  suite.set_general_procs(nullptr, nullptr, [] {});
  FirstPointProc f;
  NextPointProc n;
  EndStrokeProc e;
  suite.get_general_procs(&f, &n, &e);
  EXPECT_EQ(f, nullptr);
  EXPECT_NE(e, nullptr);
  suite.set_general_procs(nullptr, nullptr, nullptr);
  VectorProc v = nullptr;
  vectorproc = marker_proc;
  suite.get_vector_proc(&v);
  EXPECT_EQ(v, marker_proc);
  vectorproc = nullptr;
}

// The procedures installed by type; unknown types and a null procedure answer 'PARM'.
TEST_F(EngineTest, SetVectorProcInstallsTheStoreAndTileOfItsType) {
  struct Case {
    VectorProc proc;
    int type;
    int32_t result;
    DabStoreProc store;
    DabTileProc tile;
    VectorProc vector;
  };
  const Case cases[] = {
      {other_proc, 9, kSuiteBadParameter, pen_store, regular_tile, marker_proc},
      {other_proc, 0, kSuiteBadParameter, pen_store, regular_tile, marker_proc},
      {nullptr, 3, kSuiteBadParameter, clone_store, regular_clone_tile, marker_proc},
      {other_proc, 2, 0, pen_store, grain_tile, other_proc},
      {other_proc, 4, 0, clone_store, grain_clone_tile, other_proc},
      {other_proc, 5, 0, wet_store, grain_wet_tile, other_proc},
      {other_proc, 7, 0, pen_mask_store, grain_mask_tile, other_proc},
      {other_proc, 8, 0, pen_store, regular_tile, other_proc},  // vector procedure only
  };
  for (const Case& c : cases) {
    install_store_proc(pen_store);
    tileproc = regular_tile;
    vectorproc = marker_proc;
    EXPECT_EQ(brush_suite::set_vector_proc(c.proc, c.type), c.result) << c.type;
    EXPECT_EQ(current_store_proc(), c.store) << c.type;
    EXPECT_EQ(tileproc, c.tile) << c.type;
    EXPECT_EQ(vectorproc, c.vector) << c.type;
  }
  install_store_proc(nullptr);
  tileproc = nullptr;
  vectorproc = nullptr;
}

TEST_F(EngineTest, BrushParamsSitAtTheirByteOffsets) {
  host.BSR.cur_color = 0x00112233;
  host.BSR.bkg_color = 0x00445566;
  host.BSR.paper_color = 0x00FFEEDD;
  host.BSR.grain = 0x8000;
  host.BSR.drawing_mode = 3;
  host.BSR.opacity = 0x12345;
  host.BSR.wet_mode = 2;
  host.BSR.random_clone_lookup = 1;
  BrushDefinition& d = host.bdef;
  d.clone_sample = 1;
  d.radius_log = 1.5f;
  d.base_angle = -0.25f;
  d.profile = 0x12345;
  d.clone_type = 7;
  d.clone_flags = 3;
  d.behavior_flags = 0xABCD1234;
  d.advance = 0.5f;
  d.v_jitter = 2.0f;
  d.radius_animator = 4;
  d.rank3_animator = 9;
  d.clone_jitter_amount = 20;
  d.njitter = -3;
  d.resat = 0.25f;
  d.bleed = 0.5f;
  d.pressure_radius = 1;
  d.wet = 1;
  d.wet_fringe = 0.75f;
  d.post_diffuse = 6;
  d.tapering_resat = 1;
  d.turn = 1.0f;
  d.stroke_type = 5;
  BrushParams p;
  ASSERT_EQ(brush_suite::zubGetBrushParams(&p), 0);
  EXPECT_EQ(le32(p, 0), 0x00112233u);
  EXPECT_EQ(le32(p, 4), 0x00445566u);
  EXPECT_EQ(le32(p, 8), 0x00FFEEDDu);
  EXPECT_EQ(le32(p, 12), 0x8000u);
  EXPECT_EQ(le16(p, 16), 3);
  EXPECT_EQ(le32(p, 18), 0x12345u);
  EXPECT_EQ(p.bytes[22], 2);
  EXPECT_EQ(p.bytes[23], 1);
  EXPECT_EQ(p.bytes[24], 1);
  EXPECT_EQ(le32(p, 26), 0x18000u);
  EXPECT_EQ(le32(p, 30), static_cast<uint32_t>(-0x3FFF));  // trunc(-16384 + 0.5)
  EXPECT_EQ(le16(p, 38), 0x2345);
  EXPECT_EQ(p.bytes[40], 7);
  EXPECT_EQ(p.bytes[41], 3);
  EXPECT_EQ(le16(p, 66), 0x1234);
  EXPECT_EQ(le32(p, 68), 0x8000u);
  EXPECT_EQ(le32(p, 88), 0x20000u);
  EXPECT_EQ(p.bytes[92], 4);
  EXPECT_EQ(p.bytes[102], 9);
  EXPECT_EQ(le16(p, 104), 20);
  EXPECT_EQ(le16(p, 108), 0xFFFD);
  EXPECT_EQ(le16(p, 110), 49152);  // (1 - 0.25) x 65,536
  EXPECT_EQ(le16(p, 112), 32768);
  EXPECT_EQ(p.bytes[114], 1);
  EXPECT_EQ(p.bytes[115], 1);
  EXPECT_EQ(le32(p, 116), 0xC000u);
  EXPECT_EQ(le16(p, 120), 6);
  EXPECT_EQ(le16(p, 122), 1);
  EXPECT_EQ(le32(p, 132), 0x10000u);
  EXPECT_EQ(le16(p, 136), 5);
  // No resaturation and full bleed both read -1.
  d.resat = 0.0f;
  d.bleed = 1.0f;
  brush_suite::zubGetBrushParams(&p);
  EXPECT_EQ(le16(p, 110), 0xFFFF);
  EXPECT_EQ(le16(p, 112), 0xFFFF);
}

TEST_F(EngineTest, CloneInfoBuffersAndTheFixedAliasWalk) {
  canvas source;
  source.is_pattern = 1;
  host.clone_source = &source;
  host.clone_delta_h = -7;
  host.clone_delta_v = 4;
  picture* s = nullptr;
  short dh = 0, dv = 0;
  bool pattern = false;
  brush_suite::get_clone_info(&s, &dh, &dv, &pattern);
  EXPECT_EQ(s, &source);
  EXPECT_EQ(dh, -7);
  EXPECT_EQ(dv, 4);
  EXPECT_TRUE(pattern);
  host.clone_source = nullptr;
  brush_suite::get_clone_info(&s, &dh, &dv, &pattern);
  EXPECT_EQ(s, nullptr);
  EXPECT_FALSE(pattern);
  // A thread beyond the buffers gets none and 'PARM'.
  uint32_t* clone = reinterpret_cast<uint32_t*>(1);
  unsigned char* composite = reinterpret_cast<unsigned char*>(1);
  short h = 0, w = 0, cw = 0;
  EXPECT_EQ(brush_suite::get_brush_buffers(&clone, &h, &w, &composite, &cw, 30000), kSuiteBadParameter);
  EXPECT_EQ(clone, nullptr);
  EXPECT_EQ(composite, nullptr);
  // The fixed walk moves the 16.16 position through the eight aliases of a plain pattern.
  canvas doc;
  doc.width = 100;
  doc.height = 50;
  doc.is_pattern = 1;
  doc.pattern_type = 1;
  static std::vector<std::pair<int, int>> seen;
  seen.clear();
  int position[2] = {10 << 16, 10 << 16};
  enumerate_pattern_symmetries_fixed(&doc, position, nullptr,
                                     [](picture*, int* pos, void*) { seen.emplace_back(pos[1] >> 16, pos[0] >> 16); });
  const std::vector<std::pair<int, int>> expected = {{10, 10},  {10, 110},  {60, 110}, {60, 10},  {60, -90},
                                                     {10, -90}, {-40, -90}, {-40, 10}, {-40, 110}};
  EXPECT_EQ(seen, expected);
}
