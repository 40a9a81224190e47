// The layer-mask and magic-wand tokens through text, bytes and playback.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "document/layer_masks.h"
#include "document/magic_wand.h"
#include "edit/mask_tokens.h"
#include "platform/kv_string.h"
#include "scripting/playback.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/scripting_host.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"
#include "edit_test_support.h"

namespace {

using edit_test::Export;
using edit_test::Import;

int gDocument = 0;

class MaskTokens : public ::testing::Test {
protected:
    void SetUp() override {
        ScriptingHost h = scripting_host();
        h.current_document = [] { return static_cast<void*>(&gDocument); };
        SetScriptingHost(h);
        InstallMaskScriptHandlers();
        ASSERT_TRUE(initialize_scripts());
    }
    void TearDown() override {
        kill_all_sessions();
        SetScriptingHost(ScriptingHost{});
        play_magic_wand_options(32 << 16, 0, 3, 0);
    }
    static bool Play(const std::vector<unsigned char>& bytes) {
        TKVStringUTF8 name("mask");
        return playback_session(bytes.data(), bytes.size(), name, false) && last_playback_end() == PlaybackEnd::kScriptEnd;
    }
    static int TokenAt(const std::vector<unsigned char>& b, size_t at) { return b[at] << 8 | b[at + 1]; }
};

TEST_F(MaskTokens, TextFormsRoundTrip) {
    const std::string text =
        "new_layer_mask\n"
        "delete_layer_mask\n"
        "apply_layer_mask\n"
        "new_layer_mask_from_trans\n"
        "magic_wand_options tolerance 40 feather 3 antialias 2 sel_style 1\n"
        "magic_wand_down h 12 v 7\n";
    const auto bytes = Import(text);
    ASSERT_GE(bytes.size(), size_t(4 * 8 + 20 + 16));
    EXPECT_EQ(TokenAt(bytes, 0), kTokenNewLayerMask);
    EXPECT_EQ(TokenAt(bytes, 24), kTokenNewLayerMaskFromTrans);
    EXPECT_EQ(TokenAt(bytes, 32), kTokenMagicWandOptions);
    EXPECT_EQ(bytes[32 + 7], 20);
    EXPECT_EQ(TokenAt(bytes, 52), kTokenMagicWandDown);
    // The tolerance is stored in 16.16: 40.0 is 0x00280000, big-endian.
    EXPECT_EQ(bytes[40], 0x00);
    EXPECT_EQ(bytes[41], 0x28);
    EXPECT_EQ(Export(bytes), text);
}

TEST_F(MaskTokens, MalformedTextIsRefusedAndNumbersAreClamped) {
    for (const char* bad : {"magic_wand_options tolerance 40\n", "magic_wand_options feather 3 tolerance 40 antialias 1 sel_style 0\n",
                            "new_layer_mask extra\n", "magic_wand_down h 3\n"}) {
        session_storage_type = kChannelMemory;
        session_channel* ch = token_start(kChannelMemory, 0);
        EXPECT_FALSE(text_to_session(ch, bad)) << bad;
        token_end(ch);
        session_term(ch);
        session_free(ch);
        session_storage_type = 0;
    }
    EXPECT_EQ(Export(Import("magic_wand_options tolerance 300 feather 3 antialias 4 sel_style 3\n"
                            "magic_wand_down h -1 v 3\n")),
              "magic_wand_options tolerance 255 feather 3 antialias 3 sel_style 2\n"
              "magic_wand_down h 0 v 3\n");
}

TEST_F(MaskTokens, OptionsPlayIntoTheWandAndHostileValuesAreRefused) {
    ASSERT_TRUE(Play(Import("magic_wand_options tolerance 100 feather 255 antialias 1 sel_style 2\n")));
    EXPECT_EQ(wand_tolerance, 100 << 16);
    EXPECT_EQ(hue_bleed, 25);
    EXPECT_EQ(val_decay, 0);
    EXPECT_EQ(wand_antialias, 1);
    EXPECT_EQ(wand_contiguous, 0);
    EXPECT_EQ(wand_sel_style, 2);
    // A stored token whose tolerance lies beyond 255.0 changes nothing.
    auto bytes = Import("magic_wand_options tolerance 1 feather 0 antialias 0 sel_style 0\n");
    bytes[8] = 0x01;  // tolerance 0x01010000
    EXPECT_FALSE(Play(bytes));
    EXPECT_EQ(wand_tolerance, 100 << 16);
    EXPECT_EQ(wand_sel_style, 2);
}

}  // namespace
