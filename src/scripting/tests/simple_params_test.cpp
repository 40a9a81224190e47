// Simple parameters: settings carried by keyword through text, export and playback without a
// handler of their own, and refused plainly when their owner is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "fake_handlers.h"
#include "platform/kv_string.h"
#include "scripting/playback.h"
#include "scripting/registry.h"
#include "scripting/simple_params.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting_fixture.h"

namespace {

using Bytes = std::vector<unsigned char>;

struct Seen {
    std::vector<std::string> calls;
} g_seen;

const SimpleParamRow kRows[] = {
    {207, "use_stroke_attributes", SimpleParamKind::Bool, 0, 0, nullptr, nullptr,
     [](bool v) { g_seen.calls.push_back(std::string("attributes ") + (v ? "on" : "off")); }},
    {208, "merge_mode", SimpleParamKind::Short, 0, 26, nullptr,
     [](short v) { g_seen.calls.push_back("merge " + std::to_string(v)); }, nullptr},
    {213, "flowmap_scale", SimpleParamKind::Float, 0.25f, 4.0f, nullptr, nullptr, nullptr},  // owner missing
    {243, "particle_count", SimpleParamKind::Float, 0, 1,
     [](float v) { g_seen.calls.push_back("count " + std::to_string(v)); }, nullptr, nullptr},
};

class SimpleParamsTest : public ScriptingTest {
protected:
    void SetUp() override {
        ScriptingTest::SetUp();
        g_seen = {};
        InstallSimpleParams(kRows, std::size(kRows));
        install_fake_handlers();  // initialize_scripts creates the parameters
        session_storage_type = kChannelMemory;
    }
    void TearDown() override {
        TerminateSimpleParams();
        SetSimpleParameterDoor({});
        remove_fake_handlers();
        session_storage_type = 0;
        ScriptingTest::TearDown();
    }
    static Bytes import_text(const std::string& text) {
        session_channel* ch = token_start(kChannelMemory, 0);
        EXPECT_TRUE(text_to_session(ch, text)) << text;
        token_end(ch);
        Bytes out(*ch->buffer, *ch->buffer + GetHandleSize(ch->buffer));
        session_term(ch);
        session_free(ch);
        return out;
    }
    static std::string export_text(const Bytes& bytes) {
        char* buffer = nullptr;
        size_t size = 0;
        FILE* out = open_memstream(&buffer, &size);
        session_to_text_file(bytes.data(), bytes.size(), out, false);
        std::fclose(out);
        std::string text(buffer, size);
        std::free(buffer);
        return text;
    }
    static void play(const Bytes& bytes) {
        TKVStringUTF8 name("simple");
        playback_session(bytes.data(), bytes.size(), name, false);
    }
};

// Each kind reads its own token and value width: a float as 16.16 in token 5, a short and a
// check box in token 6; the printed lines read back into the same tokens.
TEST_F(SimpleParamsTest, KeywordsRoundTripThroughTextAndPlayBack) {
    const Bytes bytes = import_text("particle_count 0.5\rmerge_mode 12\ruse_stroke_attributes unchecked\r"
                                    "use_stroke_attributes checked\r");
    const std::string text = export_text(bytes);
    EXPECT_NE(text.find("particle_count    0.50000\nmerge_mode 12\nuse_stroke_attributes unchecked\n"
                        "use_stroke_attributes checked\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(import_text(text), bytes);
    play(bytes);
    EXPECT_EQ(last_playback_end(), PlaybackEnd::kScriptEnd);
    EXPECT_EQ(g_seen.calls, (std::vector<std::string>{"count 0.500000", "merge 12", "attributes off", "attributes on"}));
}

// A setting whose owner is not built stops the playback with a message; the values before it
// were set, the ones after it were not.
TEST_F(SimpleParamsTest, MissingOwnerStopsPlaybackWithAMessage) {
    const Bytes bytes = import_text("merge_mode 3\rflowmap_scale 2.5\rmerge_mode 4\r");
    // 2.5 in 16.16, the value of the second token.
    const Bytes scale{0x00, 0x05, 0x00, 0xD5, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x02, 0x80, 0x00};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), scale.begin(), scale.end()), bytes.end());
    play(bytes);
    EXPECT_EQ(last_playback_end(), PlaybackEnd::kTokenFailed);
    EXPECT_EQ(g_seen.calls, std::vector<std::string>{"merge 3"});
    ASSERT_EQ(fake().messages.size(), 1u);
    EXPECT_NE(fake().messages[0].find("flowmap_scale"), std::string::npos);
}

TEST_F(SimpleParamsTest, TerminatedParametersAreGoneUntilRegisteredAgain) {
    EXPECT_TRUE(IsSimpleParam(243));
    EXPECT_FALSE(IsSimpleParam(142));
    TerminateSimpleParams();
    EXPECT_FALSE(IsSimpleParam(243));
    EXPECT_FALSE(IsSimpleParamByKeyword("particle_count"));
    initialize_scripts();
    EXPECT_TRUE(IsSimpleParamByKeyword("particle_count"));
}

}  // namespace
