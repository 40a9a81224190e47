// Shift Pattern: the run rotation, plain and brick patterns, the halving of the shift, token 144
// and its playback.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document/display_state.h"
#include "document/items.h"
#include "document/picture_factory.h"
#include "document/undo.h"
#include "edit/shift_pattern.h"
#include "platform/kv_string.h"
#include "raster/rip.h"
#include "raster/swap_file.h"
#include "raster/tile_manager.h"
#include "scripting/playback.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/scripting_host.h"
#include "scripting/tokens.h"
#include "edit_test_support.h"
#include "edit_engine_reset.h"

namespace {

TEST(ShiftPatternRun, RotationMovesTowardsTheEnd) {
    struct Case {
        int t;
        std::vector<unsigned> want;
    } cases[] = {
        {3, {2, 3, 4, 0, 1}},
        {-1, {1, 2, 3, 4, 0}},
        {0, {0, 1, 2, 3, 4}},
        {5, {0, 1, 2, 3, 4}},
        {-11, {1, 2, 3, 4, 0}},
    };
    for (const Case& c : cases) {
        std::vector<unsigned> run = {0, 1, 2, 3, 4};
        rotate_run(run, c.t);
        EXPECT_EQ(run, c.want) << c.t;
    }
}

class ShiftPattern : public ::testing::Test {
protected:
    static long long fixed_memory() { return 256; }
    void SetUp() override {
        char templ[] = "/tmp/tessary-shift-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        folder = templ;
        ResetEngine();
        SetInstalledMemoryQuery(&ShiftPattern::fixed_memory);
        RIP_instance()->init();
        RIP_instance()->SetSystemPreferences(folder.c_str());
        RIP_instance()->SetPhysicalMemoryUsage(75);
        ScriptingHost s;
        s.current_document = [] { return static_cast<void*>(canvas::main_buffer); };
        SetScriptingHost(s);
        InstallShiftPatternScriptHandlers();
        ASSERT_TRUE(initialize_scripts());
    }
    void TearDown() override {
        kill_all_sessions();
        canvas::main_buffer = nullptr;
        if (doc) dispose_picture(doc);
        SetScriptingHost(ScriptingHost{});
        deinitializeDisplayCode();
        RIP_terminate();
        ResetEngine();
        SetInstalledMemoryQuery(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    static void ResetEngine() { reset_edit_test_engine(); }
    // Each pixel holds its row in the second byte and its column in the low byte.
    void Open(int16_t h, int16_t w, int16_t type, int16_t offset) {
        if (doc) dispose_picture(doc);
        doc = make_picture(h, w, "p", 0, false, false);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
        update_undo_levels(8);
        doc->pattern_type = type;
        doc->pattern_offset = offset;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t v = Cell(y, x);
                doc->pd->pb_put(int16_t(y), int16_t(x), 1, &v);
            }
    }
    static uint32_t Cell(int y, int x) { return 0xFF000000u | uint32_t(y) << 8 | uint32_t(x); }
    uint32_t At(int y, int x) const { return doc->pd->GetPixel(int16_t(y), int16_t(x)); }
    // Every pixel holds the old pixel `from(y, x)`.
    template <class From>
    void ExpectEverywhere(From from, const char* what) {
        for (int y = 0; y < doc->height; ++y)
            for (int x = 0; x < doc->width; ++x) {
                const auto [oy, ox] = from(y, x);
                ASSERT_EQ(At(y, x), Cell(oy, ox)) << what << " at " << y << "," << x;
            }
    }

    std::string folder;
    canvas* doc = nullptr;
};

TEST_F(ShiftPattern, PlainPatternsByType) {
    const int h = 8, w = 10;
    auto mod = [](int a, int n) { return ((a % n) + n) % n; };
    struct Case {
        int16_t type, dx, dy;
        int move_x, move_y;  // what the content really moves by
        const char* what;
    } cases[] = {
        {kPatternGrid, 3, 2, 3, 2, "grid (3, 2)"},
        {kPatternGrid, -1, 0, -1, 0, "grid (-1, 0)"},
        {kPatternGrid, 0, 6, 0, 2, "a shift beyond half the height is its remainder"},
        {kPatternRowsOffset, 3, 2, 3, 0, "rows type ignores dy"},
        {kPatternColumnsOffset, 3, 2, 0, 2, "columns type ignores dx"},
        {kPatternNone, 3, 2, 0, 0, "no pattern"},
    };
    for (const Case& c : cases) {
        Open(h, w, c.type, 0);
        shift_pattern(doc, 0, c.dx, c.dy);
        ExpectEverywhere([&](int y, int x) { return std::pair<int, int>{mod(y - c.move_y, h), mod(x - c.move_x, w)}; }, c.what);
    }
    // Too small to be a pattern: left as it is.
    Open(1, 6, kPatternGrid, 0);
    shift_pattern(doc, 0, 1, 0);
    ExpectEverywhere([](int y, int x) { return std::pair<int, int>{y, x}; }, "one row");
}

TEST_F(ShiftPattern, BrickRowsThatWrapMoveByTheOffset) {
    Open(10, 10, kPatternRowsOffset, 4);
    shift_pattern(doc, 0, 0, 2);
    // Rows 8 and 9 moved 4 left and wrapped to the top; every column moved down 2.
    ExpectEverywhere([](int y, int x) {
        return y < 2 ? std::pair<int, int>{y + 8, (x + 4) % 10} : std::pair<int, int>{y - 2, x};
    }, "rows brick (0, 2)");
    // Columns brick: the wrapping columns move by the offset.
    Open(10, 10, kPatternColumnsOffset, 4);
    shift_pattern(doc, 0, 2, 0);
    ExpectEverywhere([](int y, int x) {
        return x < 2 ? std::pair<int, int>{(y + 4) % 10, x + 8} : std::pair<int, int>{y, x - 2};
    }, "columns brick (2, 0)");
}

TEST_F(ShiftPattern, TokenTextAndPlayback) {
    EXPECT_EQ(edit_test::Export(edit_test::Import("shift_pattern dx -30 dy 5\n")), "shift_pattern dx -30 dy 5\n");
    EXPECT_EQ(edit_test::Export(edit_test::Import("shift_pattern dx 40000 dy 0\n")), "shift_pattern dx 32767 dy 0\n");
    bool parsed = true;
    edit_test::Import("shift_pattern dy 5\n", &parsed);
    EXPECT_FALSE(parsed);

    Open(4, 100, kPatternGrid, 0);
    session_channel* rec = start_recording_session(false);
    ASSERT_NE(rec, nullptr);
    const int start = get_session_offset(rec);
    const auto bytes = edit_test::Import("shift_pattern dx -30 dy 0\n");
    TKVStringUTF8 name("shift");
    EXPECT_TRUE(playback_session(bytes.data(), bytes.size(), name, false));
    const int end = get_session_offset(rec);
    const auto* out = reinterpret_cast<const unsigned char*>(*rec->buffer);
    ASSERT_EQ(end - start, 12);
    EXPECT_EQ(out[start + 8] << 8 | out[start + 9], 70);  // normalised into the document
    token_end(rec);
    session_term(rec);
    session_free(rec);
    // 70 is then taken as its remainder by half the width: 20.
    EXPECT_EQ(At(0, 20), Cell(0, 0));
    EXPECT_EQ(countqueue(&doc->undo_queue), 1);
    undo(true);
    EXPECT_EQ(At(0, 20), Cell(0, 20));
}

}  // namespace
