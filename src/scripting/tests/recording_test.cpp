#include "scripting/recording.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "scripting/registry.h"
#include "scripting_fixture.h"

namespace {

using Bytes = std::vector<unsigned char>;

class RecordingTest : public ScriptingTest {
protected:
    void SetUp() override {
        ScriptingTest::SetUp();
        ASSERT_TRUE(initialize_scripts());
    }
    static session_channel* recording_channel() {
        session_channel* ch = token_start(kChannelMemory, 0);
        ch->flags |= SC_RECORDING;
        return ch;
    }
    // Token numbers of a stored stream, in order.
    static std::vector<int> token_numbers(const Bytes& bytes) {
        std::vector<int> out;
        size_t at = 0;
        while (at + 8 <= bytes.size()) {
            out.push_back((bytes[at] << 8) | bytes[at + 1]);
            const size_t length = (size_t(bytes[at + 4]) << 24) | (bytes[at + 5] << 16) | (bytes[at + 6] << 8) | bytes[at + 7];
            if (length < 8) break;
            at += length;
        }
        return out;
    }
};

TEST_F(RecordingTest, ParameterChangeReachesEveryRecordingChannel) {
    session_channel* a = recording_channel();
    session_channel* b = recording_channel();
    session_channel* quiet = token_start(kChannelMemory, 0);  // open, not recording
    rec_short_parameter_change(7, 3);
    const Bytes expected{0x00, 0x06, 0x00, 0x07, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x03};
    EXPECT_EQ(written(a), expected);
    EXPECT_EQ(written(b), expected);
    EXPECT_TRUE(written(quiet).empty());
    // The caller's buffer comes back in host order after a broadcast to two channels.
    int16_t values[3] = {1, -2, 0x1234};
    token_put(reinterpret_cast<char*>(values), 6, kPayloadShorts);
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[1], -2);
    EXPECT_EQ(values[2], 0x1234);
    const bool before = temp_suspend_broadcasting();
    EXPECT_FALSE(before);
    const size_t size = written(a).size();
    rec_short_parameter_change(7, 3);
    EXPECT_TRUE(temp_suspend_broadcasting());  // nested pairs restore what they found
    temp_resume_broadcasting(true);
    temp_resume_broadcasting(before);
    EXPECT_EQ(written(a).size(), size);
    token_put_inner(quiet, reinterpret_cast<char*>(values), 2, kPayloadShorts);
    EXPECT_EQ(written(quiet), (Bytes{0x00, 0x01}));
}

TEST_F(RecordingTest, StringLayouts) {
    struct Case {
        const char* name;
        void (*write)();
        Bytes bytes;
    } cases[] = {
        {"rec_string abc", [] { rec_string(12, "abc"); }, {0x01, 0x5D, 0, 12, 0, 0, 0, 12, 'a', 'b', 'c', 0}},
        {"rec_string ab", [] { rec_string(12, "ab"); }, {0x01, 0x5D, 0, 12, 0, 0, 0, 12, 'a', 'b', 0, 0}},
        {"rec_c_string empty", [] { rec_c_string(40, ""); }, {0, 40, 0, 0, 0, 0, 0, 10, 0, 0}},
        {"pascal abcd",
         [] {
             unsigned char text[256] = {4, 'a', 'b', 'c', 'd', 0x77};
             rec_pascal_string(81, text);
             EXPECT_EQ(text[5], 0);  // the pad byte is written into the caller's buffer
         },
         {0, 81, 0, 0, 0, 0, 0, 14, 4, 'a', 'b', 'c', 'd', 0}},
        {"pascal abc",
         [] {
             unsigned char text[256] = {3, 'a', 'b', 'c'};
             rec_pascal_string(81, text);
         },
         {0, 81, 0, 0, 0, 0, 0, 12, 3, 'a', 'b', 'c'}},
        {"long change", [] { rec_long_parameter_change(30, 0x10000); }, {0, 5, 0, 30, 0, 0, 0, 12, 0, 1, 0, 0}},
        {"token and flags", [] { rec_token_and_flags(99, -1); }, {0, 99, 0xFF, 0xFF, 0, 0, 0, 8}},
    };
    for (const auto& c : cases) {
        session_channel* ch = recording_channel();
        c.write();
        EXPECT_EQ(written(ch), c.bytes) << c.name;
        token_end(ch);
        session_term(ch);
        session_free(ch);
    }
}

TEST_F(RecordingTest, NewRecordingStartsWithItsHeaderTokens) {
    session_channel* plain = start_recording_session(false);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->kind, kChannelMemory);  // no script library yet
    EXPECT_EQ(token_numbers(written(plain)), (std::vector<int>{263, 13, 11}));
    // The empty artist name is stored as 00 00 with length 10.
    const Bytes bytes = written(plain);
    EXPECT_EQ(Bytes(bytes.begin() + 10, bytes.begin() + 20), (Bytes{0, 13, 0, 0, 0, 0, 0, 10, 0, 0}));

    static int state_calls = 0;
    ScriptingHost host = scripting_host();
    host.record_state = [](session_channel* ch) {
        ++state_calls;
        rec_token_direct(ch, 120);
    };
    host.get_new_brush_seed = [] { return int32_t{77}; };
    SetScriptingHost(host);
    fake().document = &state_calls;
    fake().selection = fake().marquee = true;
    fake().sel_top = 1;
    fake().sel_left = 2;
    fake().sel_bottom = 30;
    fake().sel_right = 40;
    session_channel* full = start_recording_session(true);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(token_numbers(written(full)), (std::vector<int>{263, 13, 11, 54, 105, 120}));
    EXPECT_EQ(state_calls, 1);
    const Bytes f = written(full);
    // 54 holds the selection rectangle; 105 the two seeds, the brush seed last.
    EXPECT_EQ(Bytes(f.begin() + 42, f.begin() + 58), (Bytes{0, 54, 0, 0, 0, 0, 0, 16, 0, 1, 0, 2, 0, 30, 0, 40}));
    EXPECT_EQ(Bytes(f.begin() + 70, f.begin() + 74), (Bytes{0, 0, 0, 77}));

    end_recording_session(plain, false);
    end_recording_session(full, false);
    EXPECT_TRUE(emptyqueue(&session_channels));
}

TEST_F(RecordingTest, MemoryChannelStopsWhenItCannotGrow) {
    session_channel* a = recording_channel();
    session_channel* b = recording_channel();
    std::vector<char> big(32000, 1);
    token_put(big.data(), 32000, kPayloadRaw);
    token_put(big.data(), 32000, kPayloadRaw);
    FailNextAllocations(2);  // the growth and its retry for the first channel
    token_put(big.data(), 32000, kPayloadRaw);
    FailNextAllocations(0);
    EXPECT_EQ(a->flags & (SC_STOPPED | SC_OUT_OF_MEMORY), SC_STOPPED | SC_OUT_OF_MEMORY);
    EXPECT_EQ(written(a).size(), 65536u);
    EXPECT_EQ(written(b).size(), 96000u);
    rec_token(3);
    EXPECT_EQ(written(a).size(), 65536u);
}

TEST_F(RecordingTest, NameQuestion) {
    std::wstring name;
    EXPECT_TRUE(ask_script_name(name, false));
    EXPECT_FALSE(name.empty());
    EXPECT_FALSE(ask_script_name(name, true));  // no dialog can be created
    static std::vector<std::wstring> answers;
    static int warnings = 0;
    answers = {L"", std::wstring(32, L'x'), std::wstring(31, L'y')};
    ScriptingHost host = scripting_host();
    host.run_name_dialog = [](std::wstring& n) {
        n = answers.front();
        answers.erase(answers.begin());
        return 1;
    };
    host.name_warning = [] { ++warnings; };
    SetScriptingHost(host);
    EXPECT_TRUE(ask_script_name(name, true));
    EXPECT_EQ(name, std::wstring(31, L'y'));
    EXPECT_EQ(warnings, 1);
}

// A, B, C in list order: C is item 1, B item 2, A item 0.
struct FakeLayer {
    bool selected = false;
    std::vector<FakeLayer>* children = nullptr;
};
std::vector<FakeLayer> g_top_layers(3);
std::vector<FakeLayer> g_inner_layers(2);

void install_fake_layers() {
    LayerPathDoor door;
    door.count = [](void* group) {
        auto* list = group ? static_cast<FakeLayer*>(group)->children : &g_top_layers;
        return list ? static_cast<int>(list->size()) : 0;
    };
    door.item = [](void* group, int i) -> void* {
        auto* list = group ? static_cast<FakeLayer*>(group)->children : &g_top_layers;
        return &(*list)[i];
    };
    door.is_selected = [](void* item) { return static_cast<FakeLayer*>(item)->selected; };
    door.is_group = [](void* item) { return static_cast<FakeLayer*>(item)->children != nullptr; };
    door.clear_selection = [] {
        for (auto& l : g_top_layers) l.selected = false;
        for (auto& l : g_inner_layers) l.selected = false;
    };
    door.select = [](void* item) { static_cast<FakeLayer*>(item)->selected = true; };
    SetLayerPathDoor(door);
}

TEST_F(RecordingTest, LayerPathsOfTheSelection) {
    install_fake_layers();
    g_top_layers = std::vector<FakeLayer>(3);
    g_inner_layers = std::vector<FakeLayer>(2);
    char text[64];
    g_top_layers[1].selected = true;
    EXPECT_TRUE(get_float_path(nullptr, text, sizeof text));
    EXPECT_STREQ(text, "/2");
    g_top_layers[1].selected = false;
    g_top_layers[0].selected = g_top_layers[2].selected = true;
    EXPECT_TRUE(get_float_path(nullptr, text, sizeof text));
    EXPECT_STREQ(text, "/1,0");
    g_top_layers[0].selected = g_top_layers[2].selected = false;
    g_top_layers[2].children = &g_inner_layers;
    g_inner_layers[0].selected = true;
    EXPECT_TRUE(get_float_path(nullptr, text, sizeof text));
    EXPECT_STREQ(text, "/1/0");
    g_inner_layers[0].selected = false;
    EXPECT_FALSE(get_float_path(nullptr, text, sizeof text));
    SetLayerPathDoor(LayerPathDoor{});
    g_top_layers[2].children = nullptr;
}

}  // namespace

namespace {

TEST_F(RecordingTest, AlwaysOnRecordingNeedsTheScriptLibrary) {
    set_always_recording_option(true);  // no library: the listener does nothing
    EXPECT_EQ(always_chan, nullptr);
    start_always_recording();  // memory only: alert 11, the channel stays listed and recording
    ASSERT_NE(always_chan, nullptr);
    EXPECT_EQ(fake().alerts, std::vector<int>{11});
    EXPECT_EQ(always_chan->flags & SC_RECORDING, SC_RECORDING);
    terminate_scripts();
    EXPECT_EQ(always_chan, nullptr);
    EXPECT_TRUE(emptyqueue(&session_channels));
    set_always_recording_option(false);
    EXPECT_FALSE(always_recording_option());
}

}  // namespace
