#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/bitmap_brush.h"
#include "engine/brush_definition.h"
#include "engine/deformable_media.h"
#include "engine_test_host.h"

namespace {

constexpr int32_t kOne = 65536;

// A bitmap brush that records the points it is shown.
class RecordingBitmapBrush : public CBitmapBrush {
 public:
  std::vector<std::string> calls;
  std::vector<BrushSavePnt> computed, painted;
  int setups = 0;

  RecordingBitmapBrush() : CBitmapBrush(5, nullptr) {}
  void DoSetUp() override { ++setups; }
  void SetUpStroke(picture*, canvas*, mask_entry*) override {}
  CPixel GetColor() override { return 0; }
  void SetColor(CPixel) override {}
  void ComputeBristles(BrushTrackingState*, BrushTrackingState* current, bool) override {
    computed.push_back(*current->point);
  }
  void PaintFirstPoint(BrushTrackingState*, BrushTrackingState* current) override {
    calls.push_back("first");
    painted.push_back(*current->point);
  }
  void PaintNextPoint(BrushTrackingState*, BrushTrackingState* current, BlendMode, CRect& changed) override {
    calls.push_back("next");
    painted.push_back(*current->point);
    changed = CRect{0, 0, 4, 4};
  }
};

class BitmapBrushTest : public engine_test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    host.bdef.radius = 10;
    host.bdef.dm_length = 3;
    host.bdef.dm_height_min = 0.5f;
    host.bdef.dm_roundness = host.bdef.dm_profile = 1;
    host.bdef.oil_profile = 1;
  }
  void deformable(bool on) {
    if (on)
      host.bdef.behavior_flags |= kBehaviorDeformableBrush;
    else
      host.bdef.behavior_flags &= ~kBehaviorDeformableBrush;
  }
  // A pressed stroke of n points along x.
  static void stroke(CBitmapBrush& b, int n) {
    std::vector<BrushSavePnt> points(n);
    std::vector<BrushTrackingState> states(n);
    for (int i = 0; i < n; ++i) {
      points[i] = {static_cast<int32_t>((40 + 3 * i) * kOne), 40 * kOne, 0, kOne};
      states[i].point = &points[i];
    }
    for (int i = 0; i < n; ++i) b.PaintVector(i ? &states[i - 1] : nullptr, &states[i], i == 0, kBlendMix, false);
    CRect changed{};
    b.EndStroke(changed);
  }
};

TEST_F(BitmapBrushTest, PlainWithoutTheDeformableOption) {
  RecordingBitmapBrush b;
  b.SetUp();
  EXPECT_EQ(b.setups, 1);
  EXPECT_EQ(b.media, nullptr);
  stroke(b, 3);
  EXPECT_EQ(b.calls, (std::vector<std::string>{"first", "next", "next"}));
  for (size_t i = 0; i < b.painted.size(); ++i) {
    EXPECT_EQ(b.painted[i].x, b.computed[i].x);
    EXPECT_EQ(b.painted[i].y, b.computed[i].y);
  }
}

TEST_F(BitmapBrushTest, PaintsAtTheBentTipOfTheHead) {
  deformable(true);
  RecordingBitmapBrush b;
  b.SetUp();
  ASSERT_NE(b.media, nullptr);
  EXPECT_EQ(b.media->spineCount, 1);
  stroke(b, 8);
  EXPECT_EQ(b.calls.size(), 8u);
  // The bristles were computed on the point the stroke gave; the paint went to the tip the head
  // reported, and the head ends lifted.
  bool moved = false;
  for (size_t i = 0; i < b.painted.size(); ++i) {
    EXPECT_EQ(b.computed[i].x, static_cast<int32_t>((40 + 3 * i) * kOne));
    moved |= b.painted[i].x != b.computed[i].x || b.painted[i].y != b.computed[i].y;
  }
  EXPECT_TRUE(moved);
  EXPECT_EQ(b.painted.back().x, static_cast<int32_t>(b.tipBuffer[0] * kOne + 0.5));
  EXPECT_NEAR(b.media->headJoint.position[2], 1.1 * b.media->bristleLength, 1e-9);

  // Setting up again with the same settings keeps the head; switching the option off leaves it
  // idle.
  CDeformableMedia* head = b.media;
  b.SetUp();
  EXPECT_EQ(b.media, head);
  deformable(false);
  b.SetUp();
  EXPECT_EQ(b.media, head);
  b.painted.clear();
  b.computed.clear();
  stroke(b, 2);
  EXPECT_EQ(b.painted[1].x, b.computed[1].x);
}

}  // namespace
