// The paint bucket's options: the setters and what they push, the dialog model, the named legacy
// functions, and the three option tokens through text, bytes and playback.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "binding/data_source_registry.h"
#include "edit/paint_bucket_dialog.h"
#include "edit/paint_bucket_options.h"
#include "platform/kv_string.h"
#include "scripting/playback.h"
#include "scripting/registry.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"
#include "edit_test_support.h"

namespace {

using edit_test::Export;
using edit_test::Import;

std::vector<std::string> gPushed;
int gDialogResult = -1;
void (*gWhileOpen)() = nullptr;

class BucketOptions : public ::testing::Test {
protected:
    void SetUp() override {
        reset_bucket_options();
        gPushed.clear();
        gDialogResult = -1;
        gWhileOpen = nullptr;
        BucketHost host;
        host.update_long = [](short c, int32_t v, bool) { gPushed.push_back(std::to_string(c) + "=" + std::to_string(v)); };
        host.update_void = [](short c, bool) { gPushed.push_back(std::to_string(c) + " refresh"); };
        host.bar_show_fill_with = [](short v) { gPushed.push_back("bar " + std::to_string(v)); };
        host.set_tool = [](short t) { gPushed.push_back("tool " + std::to_string(t)); };
        host.set_gradient_angle = [](int32_t a) { gPushed.push_back("angle " + std::to_string(a)); };
        host.current_colour = [] { return 0x00123456u; };
        host.run_dialog = [](const char*) {
            if (gWhileOpen) gWhileOpen();
            return gDialogResult;
        };
        SetBucketHost(host);
        InstallPaintBucketScriptHandlers();
        ASSERT_TRUE(initialize_scripts());
    }
    void TearDown() override {
        kill_all_sessions();
        SetBucketHost(BucketHost{});
        reset_bucket_options();
    }

    static void Play(const std::string& text) {
        auto bytes = Import(text);
        TKVStringUTF8 name("options");
        EXPECT_TRUE(playback_session(bytes.data(), bytes.size(), name, false));
        EXPECT_EQ(last_playback_end(), PlaybackEnd::kScriptEnd);
    }
};

TEST_F(BucketOptions, SettersRoundAndPush) {
    set_bucket_tolerance(2129920);  // 32.5
    EXPECT_EQ(fill_tolerance, 33);
    set_bucket_color_feather(10 * kFixedOne);
    EXPECT_EQ(fill_total_tolerance, 43);
    EXPECT_EQ(gPushed, (std::vector<std::string>{"92=2129920", "91=655360"}));

    gPushed.clear();
    FillWith::external_set_fill_with(1);
    FillWith::external_set_fill_with(2);  // a gradient is never taken: the current colour
    EXPECT_EQ(FillWith::gValue, 0);
    FillWith::external_set_fill_with(0);  // the current value: nothing at all
    external_set_what_to_fill(0);         // likewise
    external_set_what_to_fill(1);
    EXPECT_EQ(gPushed, (std::vector<std::string>{"bar 1", "bar 0", "179=1"}));

    // Reset keeps the lock-out colour, its switch and the cel threshold.
    lockout_pix = 0x00FF0000u, do_lockout = true, mask_threshold = 1000;
    toggle_bucket_antialias(false);
    EXPECT_TRUE(call_bucket_function(686, 0));
    EXPECT_EQ(fill_tolerance, 32);
    EXPECT_EQ(fill_feather, 0);
    EXPECT_EQ(fill_antialias, 1);
    EXPECT_EQ(layer_to_fill, 0);
    EXPECT_EQ(lockout_pix, 0x00FF0000u);
    EXPECT_TRUE(do_lockout);
    EXPECT_EQ(mask_threshold, 1000);
    EXPECT_FALSE(call_bucket_function(999, 0));
    EXPECT_STREQ(bucket_function_name(342), "Set Bucket Tolerance");

    // The legacy slider writes its value straight, then the change procedure follows it.
    *bucket_tolerance_stuffer() = 40 * kFixedOne;
    bucket_tolerance_changeproc();
    EXPECT_EQ(fill_tolerance, 40);
    EXPECT_EQ(fill_total_tolerance, 40);
}

TEST_F(BucketOptions, DialogSetButtonOkAndCancel) {
    // Set copies the current colour and ticks the switch; Cancel keeps the old values.
    lockout_pix = 0x00ABCDEFu;
    gDialogResult = 2;
    gWhileOpen = [] {
        auto* registry = Vimbo::Tessary::DataBinding::DataSourceRegistry::instance();
        EXPECT_NE(registry->find(std::string("Paint-Bucket-Options-Color")), nullptr);
    };
    {
        Vimbo::Tessary::PaintBucketOption model;
        unsigned int colour = lockout_pix;
        bool lockout = false;
        int threshold = 0;
        gWhileOpen = nullptr;
        model.onSetClicked(reinterpret_cast<const Vimbo::Tessary::DataBinding::IEventSender*>(&model), nullptr);
        EXPECT_EQ(model.colour().getValue(), 0u);  // no dialog open: nothing
        EXPECT_FALSE(model.execute(colour, lockout, threshold));
        EXPECT_EQ(colour, 0x00ABCDEFu);
    }
    paint_bucket_options();
    EXPECT_EQ(lockout_pix, 0x00ABCDEFu);
    EXPECT_FALSE(do_lockout);

    // OK with the threshold at one half.
    gDialogResult = 1;
    gWhileOpen = [] {
        auto* registry = Vimbo::Tessary::DataBinding::DataSourceRegistry::instance();
        auto* threshold = dynamic_cast<Vimbo::Tessary::DataBinding::TypedDataSource<float>*>(
            registry->find(std::string("Paint-Bucket-Options-MskThr")));
        ASSERT_NE(threshold, nullptr);
        threshold->setValue(0.5f, nullptr);
    };
    paint_bucket_options();
    EXPECT_EQ(mask_threshold, 32768);
    EXPECT_EQ(match_luminance_min, 127);
    // The model's sources leave the registry with it.
    EXPECT_EQ(Vimbo::Tessary::DataBinding::DataSourceRegistry::instance()->find(std::string("Paint-Bucket-Options-MskThr")),
              nullptr);
    // No dialog at all: nothing changes.
    gDialogResult = -1;
    gWhileOpen = nullptr;
    mask_threshold = 5;
    paint_bucket_options();
    EXPECT_EQ(mask_threshold, 5);
}

TEST_F(BucketOptions, TokensThroughTextBytesAndPlayback) {
    // Text to bytes and back, numbers out of range clamped.
    const std::string text =
        "paint_bucket_options what 4 with 3 direction 6\n"
        "paint_bucket_options_3 layer 1 with 1\n"
        "paint_bucket_options_5 layer 0 with 0 tolerance 300 feather 10 antialias 1\n";
    auto bytes = Import(text);
    ASSERT_EQ(bytes.size(), size_t(14 + 12 + 18));
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 51);
    EXPECT_EQ(bytes[15], 116);
    EXPECT_EQ(bytes[26], 266 >> 8);
    EXPECT_EQ(bytes[27], 266 & 0xFF);
    std::string back = Export(bytes);
    EXPECT_NE(back.find("paint_bucket_options_5 layer 0 with 0 tolerance 255 feather 10 antialias 1"), std::string::npos)
        << back;

    const struct {
        std::string line;
        int16_t layer, state, source, tolerance, feather, antialias;
        std::vector<std::string> pushed;
    } cases[] = {
        {"paint_bucket_options what 4 with 3 direction 6\n", 1, 3, 1, 32, 0, 1,
         {"179=3", "tool 30", "bar 1", "180=1", "137 refresh", "179=1", "tool 30", "angle 0"}},
        // The state starts at 2 (the colour region); an unknown "what" gives the whole picture.
        {"paint_bucket_options what 9 with 1 direction 9\n", 0, 0, 0, 32, 0, 1, {"179=0", "tool 30"}},
        {"paint_bucket_options_3 layer 1 with 1\n", 1, 2, 0, 0, 0, 0, {"bar 1", "bar 0"}},
        {"paint_bucket_options_5 layer 1 with 0 tolerance 20 feather 5 antialias 0\n", 1, 2, 0, 20, 5, 0,
         {"91=327680", "92=1310720"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        reset_bucket_options();
        gPushed.clear();
        Play(c.line);
        EXPECT_EQ(layer_to_fill, c.layer);
        EXPECT_EQ(what_to_fill, c.state);
        EXPECT_EQ(FillWith::gValue, c.source);
        EXPECT_EQ(fill_tolerance, c.tolerance);
        EXPECT_EQ(fill_feather, c.feather);
        EXPECT_EQ(fill_antialias, c.antialias);
        EXPECT_EQ(gPushed, c.pushed);
    }
    EXPECT_EQ(fill_total_tolerance, 25);
}

}  // namespace
