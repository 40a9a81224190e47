#include <vector>

#include "core/queue.h"
#include "document/combine_setup.h"
#include "document/flatten.h"
#include "document/items.h"
#include "document/picture_factory.h"
#include "engine/bristle_blend_brush.h"
#include "engine/particle_brush.h"
#include "engine/bristle_brush.h"
#include "engine/digital_oil.h"
#include "engine/brush_object.h"
#include "engine/pen_set.h"
#include "engine/pure_airbrush.h"
#include "engine/rendered_brush.h"
#include "engine/spatter_brush.h"
#include "platform/string_table.h"
#include "engine_test_host.h"
#include "raster/rip.h"

using engine_test::EngineTest;

TEST_F(EngineTest, BEInitPublishesTheStateRecordOfSlot62) {
  EXPECT_EQ(state, &host.BSR);
  EXPECT_EQ(pBSR, &host.BSR);
  EXPECT_EQ(glbTessary.BSR, &host.BSR);
  // The slots the host leaves unset keep whatever it put there; the engine never reads them.
  EXPECT_EQ(glbTessary.unset_0, engine_test::poison());
  EXPECT_EQ(glbTessary.unset_39, engine_test::poison());
}

TEST_F(EngineTest, TablesHaveTheSlotOrderOfTheInterface) {
  EXPECT_EQ(sizeof(TessaryGlobalContext), 552u);
  EXPECT_EQ(sizeof(TessaryGlobalFunctions), 712u);
  EXPECT_EQ(offsetof(TessaryGlobalContext, BSR), 62 * sizeof(void*));
  EXPECT_EQ(offsetof(TessaryGlobalContext, gMulticoreEnabled), 68 * sizeof(void*));
  EXPECT_EQ(offsetof(TessaryGlobalFunctions, touch_tile), 62 * sizeof(void*));
  EXPECT_EQ(offsetof(TessaryGlobalFunctions, UseJitter), 88 * sizeof(void*));
  // Every function slot is filled.
  auto slots = reinterpret_cast<void* const*>(&glbFunc);
  for (int i = 0; i < 89; ++i) EXPECT_NE(slots[i], nullptr) << "slot " << i;
}

TEST_F(EngineTest, StartUpLeavesTheNeutralVariantAndTheBrushRegistry) {
  host.bdef.dab_type = 13;
  host.bdef.pen_type = 5;
  host.bdef.radius = 30.0f;
  host.bdef.set_variant_name("Leftover");
  Vimbo::Tessary::Utility::String::SetResourceFolder(TKVStringUTF8(TESSARY_RESOURCE_DIR));
  ASSERT_TRUE(BrushEngine_brush_init(*RIP_instance()));
  EXPECT_EQ(rip, RIP_instance());
  EXPECT_GT(npoints, 0);  // the bristle point set came with the program's resources
  const BrushDefinition& d = host.bdef;
  EXPECT_EQ(d.dab_type, 0);
  EXPECT_EQ(d.pen_type, 0);
  EXPECT_EQ(d.variant_name.bytes[0], 0);
  EXPECT_FLOAT_EQ(d.radius, 4.0f);
  EXPECT_FLOAT_EQ(d.min_radius_fraction, 1.0f);
  EXPECT_FLOAT_EQ(d.radius_log, 1.01f);
  EXPECT_FLOAT_EQ(d.thinness, 1.0f);
  ASSERT_NE(host.fBrushGlobals, nullptr);
  EXPECT_TRUE(host.fBrushGlobals->first);
  EXPECT_NE(host.fBrushGlobals->random, nullptr);
  ASSERT_NE(host.fBrushes, nullptr);
  // Every copy has an object of each registered media class; the other slots stay null and
  // callers test for them.
  for (int copy = 0; copy < kStrokeCopies; ++copy)
    for (int type = 0; type < kBrushTypeCount; ++type) {
      CBrush* b = host.fBrushes[copy].brushes[type];
      const bool bristles = type == 0 || type == 1 || type == 9 || type == 10 || type == 14 || type == 15;
      const bool particles = type == 2 || type == 3 || type == 8 || type == 13 || type == 18;
      if (type == kPureAirbrushType)
        EXPECT_NE(dynamic_cast<CPureAirbrush*>(b), nullptr);
      else if (type == kRenderedBrushType)
        EXPECT_NE(dynamic_cast<CRenderedBrush*>(b), nullptr);
      else if (type == kDigitalOilBrushType)
        EXPECT_NE(dynamic_cast<CDigitalOilTool*>(b), nullptr);
      else if (bristles)
        EXPECT_NE(dynamic_cast<CBristleBrush*>(b), nullptr) << type;
      else if (type == 19 || type == 20)
        EXPECT_NE(dynamic_cast<CBristleBlendBrush*>(b), nullptr) << type;
      else if (particles)
        EXPECT_NE(dynamic_cast<CSpatterBrush*>(b), nullptr) << type;
      else if (type >= kOrbitParticlesType && type <= kSpringParticlesType)
        EXPECT_NE(dynamic_cast<ParticlesBrush*>(b), nullptr) << type;
      else
        EXPECT_EQ(b, nullptr) << type;
    }
  BrushEngine_brush_terminate();
  rip = nullptr;  // later tests run without a tile budget unless they set one up
  // The registry lives as long as the program; later tests put their own in its place.
  for (int copy = 0; copy < kStrokeCopies; ++copy)
    for (CBrush* b : host.fBrushes[copy].brushes) delete b;
  delete[] host.fBrushes;
  host.fBrushes = nullptr;
  delete host.fBrushGlobals->random;
  delete host.fBrushGlobals;
  host.fBrushGlobals = nullptr;
}

TEST_F(EngineTest, DefaultFunctionSlotsDoTheLeastTheirCallerNeeds) {
  EXPECT_FALSE(glbFunc.wk_fraction(0.5f, true));  // never cancelled
  EXPECT_FALSE(glbFunc.IsDoingStrokePreview());
  EXPECT_EQ(glbFunc.load_pixel(nullptr, 3, 4), 0u);
  EXPECT_EQ(glbFunc.get_latest_undo(nullptr), nullptr);
  EXPECT_GT(glbFunc.ValueForMaxBrushRadius(), 0.0f);
  glbFunc.stop_alert(11);
  glbFunc.output_point_update(nullptr, 1, true);
}

// The compositing slots reach the document's flattening compositor and combine set-up: a row read
// through the table shows the layer over the document, and the combine opacity follows the layer.
class HostCompositingTest : public engine_test::RasterEngineTest {
 protected:
  canvas* doc = nullptr;

  void SetUp() override {
    RasterEngineTest::SetUp();
    doc = make_picture(4, 6, "/tmp/host.tsy", 0x00FFFFFF, false, false);
    ASSERT_NE(doc, nullptr);
  }
  void TearDown() override {
    if (doc) dispose_picture(doc);
    RasterEngineTest::TearDown();
  }
  // An opaque layer of `fill` over columns 2 to 5 of every row, on top of the stack.
  layer* AddLayer(uint32_t fill) {
    layer* l = make_picture_scrap(4, 4, fill, false);
    l->bounds = Rect{0, 2, 4, 6};
    l->origin_h = 2;
    l->origin_v = 0;
    insqueue(doc->children.prev, l);
    return l;
  }
};

TEST_F(HostCompositingTest, CompositingSlotsReachTheDocumentsCompositor) {
  layer* l = AddLayer(0x00102030);
  constexpr uint32_t kUnwritten = 0xABABABAB;
  std::vector<uint32_t> through_table(6, kUnwritten), direct(6, kUnwritten);
  glbFunc.composite_start();
  glbFunc.pb_get_composited(doc, 1, 0, 6, through_table.data());
  ASSERT_TRUE(pb_get_composited(doc, 1, 0, 6, direct.data()));
  EXPECT_EQ(through_table, direct);
  EXPECT_EQ(through_table[0] & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_EQ(through_table[3] & 0xFFFFFFu, 0x102030u);

  std::vector<uint32_t> below(6, kUnwritten);
  glbFunc.pb_get_composited_below_floater(doc, l, 1, 0, 6, below.data());
  for (uint32_t p : below) EXPECT_EQ(p & 0xFFFFFFu, 0xFFFFFFu);

  // A refused span (past the document) leaves the caller's buffer alone.
  std::vector<uint32_t> refused(6, kUnwritten);
  glbFunc.pb_get_composited(doc, 9, 0, 6, refused.data());
  EXPECT_EQ(refused, std::vector<uint32_t>(6, kUnwritten));

  for (uint16_t opacity : {uint16_t{0x4000}, uint16_t{0xC000}}) {
    l->opacity = opacity;
    float_combine_setup(l, false, false);
    const unsigned short expected = IRIP::GetFloatCombineOpacity();
    l->opacity = 0xFFFF;
    float_combine_setup(l, false, false);
    ASSERT_NE(IRIP::GetFloatCombineOpacity(), expected);
    l->opacity = opacity;
    glbFunc.float_combine_setup(l);
    EXPECT_EQ(IRIP::GetFloatCombineOpacity(), expected) << opacity;
  }
}
