// The session header tokens in their modes, and the script list rows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/random.h"
#include "scripting/header_tokens.h"
#include "scripting/playback.h"
#include "scripting/recording.h"
#include "scripting/script_list.h"
#include "scripting/text_reader.h"
#include "scripting_fixture.h"

namespace {

using Bytes = std::vector<unsigned char>;

class HeaderTokenTest : public ScriptingTest {
protected:
    void SetUp() override {
        ScriptingTest::SetUp();
        ASSERT_TRUE(initialize_scripts());
        ch_ = token_start(kChannelMemory, 0);
    }
    Bytes parse(const std::string& text) {
        ch_ = token_start(kChannelMemory, 0);
        EXPECT_TRUE(text_to_session(ch_, text)) << text;
        return written(ch_);
    }
    session_channel* ch_ = nullptr;
};

TEST_F(HeaderTokenTest, ParsedPayloads) {
    const struct {
        const char* text;
        Bytes bytes;
    } cases[] = {
        {"artist_name \"ab\"\n", {0, 13, 0, 0, 0, 0, 0, 12, 2, 'a', 'b', 0}},
        {"artist_name \"abc\"\n", {0, 13, 0, 0, 0, 0, 0, 12, 3, 'a', 'b', 'c'}},
        {"artist_name \"\"\n", {0, 13, 0, 0, 0, 0, 0, 10, 0, 0}},
        {"script_version_number version 0\n", {1, 7, 0, 0, 0, 0, 0, 10, 0, 1}},
        {"script_version_number version 99\n", {1, 7, 0, 0, 0, 0, 0, 10, 0, 12}},
        {"is_tessary_3 and more words\n", {0, 132, 0, 0, 0, 0, 0, 8}},
        {"playback_reference_rectangle top 1 left -2 bottom 30 right 40000\n",
         {0, 54, 0, 0, 0, 0, 0, 16, 0, 1, 0xFF, 0xFE, 0, 30, 0x9C, 0x40}},
        {"view_rot_angle 65536\n", {0, 80, 0, 0, 0, 0, 0, 12, 0, 1, 0, 0}},
        {"view_rot_angle \"1.000000\"\n", {0, 80, 0, 0, 0, 0, 0, 12, 0, 1, 0, 0}},
        // Past the 16.16 range (found by fuzzing): saturated, not wrapped or undefined.
        {"view_rot_angle \"50000\"\n", {0, 80, 0, 0, 0, 0, 0, 12, 0x7F, 0xFF, 0xFF, 0xFF}},
        {"view_rot_angle \"-50000\"\n", {0, 80, 0, 0, 0, 0, 0, 12, 0x80, 0, 0, 0}},
        {"view_rot_angle \"-99999999999.5\"\n", {0, 80, 0, 0, 0, 0, 0, 12, 0x80, 0, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse(c.text), c.bytes) << c.text;
    // 40000 is read as a short: it wraps to -25536, inside the range.
}

TEST_F(HeaderTokenTest, StartRandomSeedsAndRecords) {
    static int32_t brush = 0;
    ScriptingHost host = scripting_host();
    host.get_new_brush_seed = [] { return brush; };
    host.set_new_brush_seed = [](int32_t s) { brush = s; };
    SetScriptingHost(host);
    brush = 99;
    EXPECT_EQ(parse("start_random 5\n"), (Bytes{0, 105, 0, 0, 0, 0, 0, 16, 0, 0, 0, 5, 0, 0, 0, 99}));
    EXPECT_EQ(seed, 5);
    EXPECT_EQ(brush, 99);
    EXPECT_EQ(parse("start_random 5 7\n"), (Bytes{0, 105, 0, 0, 0, 0, 0, 16, 0, 0, 0, 5, 0, 0, 0, 7}));
    EXPECT_EQ(brush, 7);
    // Play: the short form re-seeds the core only, and a recording gets the 16-byte form.
    session_channel* recorder = token_start(kChannelMemory, 0);
    recorder->flags |= SC_RECORDING;
    Bytes short_form{0, 0, 0, 11};
    session_channel* in = reader_over(short_form);
    token_header h{105, 0, 12};
    playback_state state{};
    ASSERT_TRUE(proc_start_rnd(kScriptPlay, in, &h, reinterpret_cast<char**>(&state), false));
    EXPECT_EQ(seed, 11);
    EXPECT_EQ(brush, 7);
    EXPECT_EQ(written(recorder), (Bytes{0, 105, 0, 0, 0, 0, 0, 16, 0, 0, 0, 11, 0, 0, 0, 7}));
}

TEST_F(HeaderTokenTest, VersionAndFormatMarksOfThePlayingSession) {
    static int brush_file = 0;
    ScriptingHost host = scripting_host();
    host.assure_brush_file = [] { ++brush_file; };
    SetScriptingHost(host);
    playback_state state{};
    Bytes five{0, 5};
    token_header h{263, 0, 10};
    ASSERT_TRUE(proc_script_version_number(kScriptPlay, reader_over(five), &h, reinterpret_cast<char**>(&state), false));
    EXPECT_EQ(state.script_version, 5);
    EXPECT_EQ(state.newer_script, 1);
    EXPECT_EQ(brush_file, 0);
    Bytes six{0, 6};
    ASSERT_TRUE(proc_script_version_number(kScriptPlay, reader_over(six), &h, reinterpret_cast<char**>(&state), false));
    EXPECT_EQ(brush_file, 1);
    playback_state other{};
    token_header mark{132, 0, 8};
    ASSERT_TRUE(proc_is_tessary_3(kScriptPlay, reader_over({}), &mark, reinterpret_cast<char**>(&other), false));
    EXPECT_EQ(other.newer_script, 1);
}

std::vector<script_list_element> g_rows;
int16_t keep_row(script_list_element* row, int16_t index) {
    EXPECT_EQ(index, static_cast<int16_t>(g_rows.size()));
    g_rows.push_back(*row);
    return 0;
}

class ScriptListTest : public ScriptingTest {
protected:
    void SetUp() override {
        ScriptingTest::SetUp();
        g_rows.clear();
        sl_elt_proc = keep_row;
        sl_index = 0;
        script_group_level = 0;
        display_element[0] = 1;
    }
    void TearDown() override {
        sl_elt_proc = nullptr;
        display_element[0] = 0;
        ScriptingTest::TearDown();
    }
};

TEST_F(ScriptListTest, BuildersFillTheirRows) {
    add_sl_parameter(7, 100, true, true, false);
    add_sl_parameter(7, 100, false, false, true);
    add_sl_slider_float(3, 8, 0.0f, 1.0f, 0.01f, 2);
    add_sl_slider_short(3, 8, -5, 5, 1);
    add_sl_slider_double(3, 8, -3.0, 1.0, 0.00390625, 0);
    add_sl_slider_ushort(3, 8, 0, 65535, 16, 1);
    add_sl_short(std::string("plain caption"), 8, 64, 2048);
    add_sl_command(999, 0, 8, true, false, false);
    ASSERT_EQ(g_rows.size(), 8u);
    EXPECT_EQ(g_rows[0].kind, SL_PARAMETER);
    EXPECT_EQ(g_rows[0].size, 12);
    EXPECT_EQ(g_rows[0].flags, ROW_EXPANDED);
    EXPECT_EQ(g_rows[1].size, 10);
    EXPECT_EQ(g_rows[1].flags, ROW_SELECTED);
    EXPECT_EQ(g_rows[2].min_fixed, 0);
    EXPECT_EQ(g_rows[2].max_fixed, 65536);
    EXPECT_EQ(g_rows[2].max_real, 1.0);
    EXPECT_EQ(g_rows[2].extra, 2);
    EXPECT_EQ(g_rows[2].key, 3);
    EXPECT_EQ(g_rows[3].min_fixed, -327680);
    EXPECT_EQ(g_rows[3].max_fixed, 327680);
    EXPECT_EQ(g_rows[4].min_fixed, -196607);
    EXPECT_EQ(g_rows[4].max_fixed, 65536);
    EXPECT_EQ(g_rows[4].min_real, -3.0);
    EXPECT_EQ(g_rows[5].kind, SL_SLIDER_SHORT);
    EXPECT_EQ(g_rows[5].max_fixed, 65535);
    EXPECT_EQ(g_rows[5].extra, 1);
    EXPECT_EQ(g_rows[6].key, 64);
    EXPECT_EQ(g_rows[6].extra, 2048);
    EXPECT_EQ(g_rows[6].min_fixed, 0);
    EXPECT_STREQ(g_rows[6].label.GetUTF8(), "plain caption");
    EXPECT_TRUE(g_rows[7].label.IsEmpty());
}

TEST_F(ScriptListTest, HiddenLevelsAreNotCountedAndCountingNeedsNoProcedure) {
    display_element[0] = 0;
    add_sl_short(1, 0, 0, 1);
    EXPECT_EQ(sl_index, 0);
    EXPECT_TRUE(g_rows.empty());
    display_element[0] = 1;
    sl_elt_proc = nullptr;
    add_sl_short(1, 0, 0, 1);
    EXPECT_EQ(sl_index, 1);
}

TEST_F(ScriptListTest, HeaderTokensListTheirValues) {
    ASSERT_TRUE(initialize_scripts());
    Bytes date(14, 0);
    token_header h{11, 0, 22};
    ASSERT_TRUE(proc_start_time(kScriptList, reader_over(date), &h, nullptr, false));
    ASSERT_EQ(g_rows.size(), 7u);
    EXPECT_EQ(g_rows[0].key, 1904);
    EXPECT_EQ(g_rows[6].offset, 12);
    g_rows.clear();
    sl_index = 0;
    Bytes artist{2, 'a', 'b', 0};
    token_header a{13, 0, 12};
    ASSERT_TRUE(proc_artist_name(kScriptList, reader_over(artist), &a, nullptr, false));
    ASSERT_EQ(g_rows.size(), 1u);
    EXPECT_EQ(g_rows[0].kind, SL_PASCAL_STRING);
    EXPECT_EQ(g_rows[0].size, 4);
    Bytes cut{0, 1};  // a date cut short: the list stops
    EXPECT_FALSE(proc_end_time(kScriptList, reader_over(cut), &h, nullptr, false));
}

}  // namespace
