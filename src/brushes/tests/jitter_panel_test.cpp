// The jitter panel's model: the brush shown on the panel, panel changes written into the brush
// and recorded, and the engine's use-jitter switch.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "brush_controls_fixture.h"
#include "brush_test_support.h"
#include "binding/data_source_registry.h"
#include "brushes/jitter_panel.h"

namespace {

using Vimbo::Tessary::JitterUI;
using Vimbo::Tessary::DataBinding::IDataListener;
using Vimbo::Tessary::DataBinding::IDataSource;

struct CountingListener : IDataListener {
  int calls = 0;
  void onSourceChanged(const IDataSource*) override { ++calls; }
};

class JitterPanelTest : public BrushControlsFixture {
 protected:
  void SetUp() override {
    BrushControlsFixture::SetUp();
    expressions_to_none();
  }
};

TEST_F(JitterPanelTest, UpdateShowsTheBrushWithoutRecordingOrWritingBack) {
  bdef.min_opacity_fraction = 0.25f;
  JitterUI::instance()->Update();
  EXPECT_TRUE(JitterUI::UseJitter());

  bdef.min_opacity_fraction = 0.0f;
  bdef.angle_jitter_scale = 3.0f;  // scales do not count
  bdef.radius_jitter = std::numeric_limits<float>::quiet_NaN();  // nor does a NaN
  const BrushDefinition shown = bdef;
  RecordingChannel recording;
  JitterUI::instance()->Update();
  EXPECT_FALSE(JitterUI::UseJitter());
  EXPECT_TRUE(recording.bytes().empty());
  EXPECT_EQ(std::memcmp(&bdef, &shown, sizeof shown), 0);
  EXPECT_FALSE(controls().saw("variant preview"));

  bdef.radius_jitter = 0.0f;
  JitterUI::instance()->Update();
  CountingListener listener;
  auto* source = Vimbo::Tessary::DataBinding::DataSourceRegistry::instance()->find("Angle-Jitter", false);
  ASSERT_NE(source, nullptr);
  source->registerForChangeNotifications(&listener, false);
  JitterUI::instance()->Update();  // the same brush again: nobody hears of it
  EXPECT_EQ(listener.calls, 0);
  bdef.angle_jitter = 0.75f;
  JitterUI::instance()->Update();  // a changed value is shown, once
  EXPECT_EQ(listener.calls, 1);
  source->unregisterForChangeNotifications(&listener);
  bdef.angle_jitter = 0.0f;
  JitterUI::instance()->Update();
}

TEST_F(JitterPanelTest, APanelChangeIsWrittenAndRecordedAlone) {
  JitterUI::instance()->Update();
  RecordingChannel recording;
  JitterUI::SetAngleJitter(0.5f);
  EXPECT_EQ(bdef.angle_jitter, 0.5f);
  EXPECT_TRUE(JitterUI::UseJitter());
  EXPECT_TRUE(controls().saw("variant preview"));
  EXPECT_EQ(recording.bytes(), long_token(219, 32768));
  JitterUI::SetAngleJitter(0.5f);  // no change
  EXPECT_EQ(recording.bytes(), long_token(219, 32768));
  JitterUI::SetMinDepthFraction(0.125f);
  EXPECT_EQ(recording.bytes(), concat({long_token(219, 32768), long_token(240, 8192)}));
  JitterUI::SetAngleJitter(0.0f);
  JitterUI::SetMinDepthFraction(0.0f);
  EXPECT_FALSE(JitterUI::UseJitter());
}

}  // namespace
