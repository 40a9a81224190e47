#include "scripting/playback.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/qd_point.h"
#include "core/rect.h"
#include "fake_handlers.h"
#include "platform/file_types.h"
#include "platform/kv_string.h"
#include "scripting/header_tokens.h"
#include "scripting/recording.h"
#include "scripting_fixture.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Log = std::vector<std::string>;

// A stored stream built with the record writers.
class StreamBuilder {
public:
    StreamBuilder() : ch_(token_start(kChannelMemory, 0)) {}
    ~StreamBuilder() {
        if (ch_) {
            token_end(ch_);
            session_term(ch_);
            session_free(ch_);
        }
    }
    StreamBuilder& token(short t) { return rec_token_direct(ch_, t), *this; }
    StreamBuilder& move(short x, short y) {
        token_header h{kFakeMove, 0, 12};
        token_put_inner(ch_, reinterpret_cast<char*>(&h), 8, kPayloadHeader);
        int16_t v[2] = {x, y};
        token_put_inner(ch_, reinterpret_cast<char*>(v), 4, kPayloadShorts);
        return *this;
    }
    StreamBuilder& raw(const Bytes& b) {
        channel_write_stored(ch_, b.data(), static_cast<int>(b.size()));
        return *this;
    }
    session_channel* channel() { return ch_; }
    Bytes bytes() const {
        auto* start = reinterpret_cast<unsigned char*>(*ch_->buffer);
        return Bytes(start, reinterpret_cast<unsigned char*>(ch_->cursor));
    }

private:
    session_channel* ch_;
};

class PlaybackTest : public ScriptingTest {
protected:
    void SetUp() override {
        ScriptingTest::SetUp();
        install_fake_handlers();
        session_storage_type = kChannelMemory;
    }
    void TearDown() override {
        playback_stop(true);
        remove_fake_handlers();
        session_storage_type = 0;
        ScriptingTest::TearDown();
    }
    bool start(const Bytes& bytes) {
        script_ = bytes;
        TKVStringUTF8 name("test");
        return playback_init(script_.data(), script_.size(), name);
    }
    Bytes script_;
};

TEST_F(PlaybackTest, OneTokenPerIdleStepThenTheControlsReset) {
    fake().document = this;
    fake().floating = true;
    ASSERT_TRUE(start(StreamBuilder().move(1, 2).token(kFakeFloating).move(3, 4).bytes()));
    EXPECT_TRUE(isFullPlayback());
    EXPECT_EQ(script_idle_entry(), 0);
    EXPECT_EQ(fake_log(), (Log{"fake_move x 1 y 2"}));
    EXPECT_TRUE(handleScriptStepEvent());
    EXPECT_TRUE(handleScriptStepEvent());
    EXPECT_EQ(fake_log(), (Log{"fake_move x 1 y 2", "fake_floating", "fake_move x 3 y 4"}));
    EXPECT_EQ(fake().finished, 0);
    EXPECT_TRUE(handleScriptStepEvent());  // the end: the session is popped, controls reset
    EXPECT_EQ(fake().finished, 1);
    EXPECT_EQ(global_pbs, nullptr);
    EXPECT_FALSE(isFullPlayback());
    EXPECT_EQ(script_idle_entry(), -1);
}

TEST_F(PlaybackTest, UnmetPreconditionSkipsTheToken) {
    ASSERT_TRUE(start(StreamBuilder().token(kFakeFloating).move(5, 6).bytes()));
    while (handleScriptStepEvent() && global_pbs) {
    }
    EXPECT_EQ(fake_log(), (Log{"fake_move x 5 y 6"}));
}

TEST_F(PlaybackTest, NestedScriptReturnsToItsCaller) {
    fake_nested_script() = StreamBuilder().move(7, 7).move(8, 8).bytes();
    ASSERT_TRUE(start(StreamBuilder().move(1, 1).token(kFakeNest).move(2, 2).bytes()));
    for (int i = 0; i < 3; ++i) handleScriptStepEvent();
    EXPECT_EQ(playback_depth(), 2);
    EXPECT_TRUE(isFullPlayback());
    while (global_pbs) handleScriptStepEvent();
    EXPECT_EQ(fake_log(), (Log{"fake_move x 1 y 1", "fake_nest", "fake_move x 7 y 7", "fake_move x 8 y 8",
                               "fake_move x 2 y 2"}));
}

TEST_F(PlaybackTest, FailureInsideANestedScriptPopsEveryLevel) {
    fake_nested_script() = StreamBuilder().move(7, 7).token(kFakeDocument).move(8, 8).bytes();
    ASSERT_TRUE(start(StreamBuilder().token(kFakeNest).move(2, 2).bytes()));
    for (int i = 0; i < 10 && global_pbs; ++i) handleScriptStepEvent();
    EXPECT_EQ(global_pbs, nullptr);
    EXPECT_EQ(fake().alerts, std::vector<int>{kAlertNeedsDocument});
    EXPECT_FALSE(isFullPlayback());
    EXPECT_EQ(aborted, 0);
    EXPECT_EQ(fake_log(), (Log{"fake_nest", "fake_move x 7 y 7"}));
}

TEST_F(PlaybackTest, SynchronousPlaybackTellsItsEnding) {
    TKVStringUTF8 name("sync");
    Bytes whole = StreamBuilder().move(1, 1).move(2, 2).bytes();
    EXPECT_TRUE(playback_session(whole.data(), whole.size(), name, false));
    EXPECT_EQ(last_playback_end(), PlaybackEnd::kScriptEnd);
    Bytes failing = StreamBuilder().move(1, 1).token(kFakeFail).move(2, 2).bytes();
    EXPECT_TRUE(playback_session(failing.data(), failing.size(), name, false));
    EXPECT_EQ(last_playback_end(), PlaybackEnd::kTokenFailed);
    Bytes unknown = StreamBuilder().token(300).bytes();  // reserved: no handler
    EXPECT_TRUE(playback_session(unknown.data(), unknown.size(), name, false));
    EXPECT_EQ(last_playback_end(), PlaybackEnd::kTokenFailed);
    Bytes needs = StreamBuilder().token(kFakeDocument).bytes();
    EXPECT_FALSE(playback_session(needs.data(), needs.size(), name, false));
    EXPECT_EQ(last_playback_end(), PlaybackEnd::kAborted);
    EXPECT_EQ(global_pbs, nullptr);
    EXPECT_EQ(fake_log(), (Log{"fake_move x 1 y 1", "fake_move x 2 y 2", "fake_move x 1 y 1", "fake_fail"}));
}

TEST_F(PlaybackTest, ParameterChangesCarryingEditorMarksFindTheirHandler) {
    StreamBuilder b;
    rec_long_parameter_change_direct(b.channel(), static_cast<short>(0xC000 | kFakeLongParam), 0x8000);
    rec_short_parameter_change_direct(b.channel(), static_cast<short>(0x4000 | kFakeShortParam), 1);
    rec_short_parameter_change_direct(b.channel(), kFakeLongParam, 1);  // long parameter in a short token
    TKVStringUTF8 name("params");
    Bytes bytes = b.bytes();
    EXPECT_TRUE(playback_session(bytes.data(), bytes.size(), name, false));
    EXPECT_EQ(last_playback_end(), PlaybackEnd::kTokenFailed);
    EXPECT_EQ(fake_log(), (Log{"opacity 32768", "check 1"}));
}

TEST_F(PlaybackTest, ReferenceRectangleMapsIntoTheMarquee) {
    fake().document = this;
    fake().selection = fake().marquee = true;
    fake().sel_left = 10;
    fake().sel_right = 210;  // twice the recorded width
    fake().sel_top = 0;
    fake().sel_bottom = 100;
    ASSERT_TRUE(start(Bytes{}));
    playback_state* state = global_pbs;
    session_channel* recorder = token_start(kChannelMemory, 0);
    recorder->flags |= SC_RECORDING;
    Bytes rect{0, 0, 0, 0, 0, 100, 0, 100};  // top 0, left 0, bottom 100, right 100
    session_channel* ch = reader_over(rect);
    token_header h{54, 0, 16};
    ASSERT_TRUE(proc_playback_reference(kScriptPlay, ch, &h, reinterpret_cast<char**>(state), false));
    EXPECT_EQ(state->mapped, 1);
    EXPECT_EQ(state->scale_x, 0x20000);
    EXPECT_EQ(state->scale_y, 0x10000);
    EXPECT_EQ(state->target_origin_x, 10 << 16);
    EXPECT_EQ(written(recorder), (Bytes{0, 54, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 100, 0, 100}));
    Point p{5, 20};
    xform_pnt(state, &p);
    EXPECT_EQ(p.h, 50);
    EXPECT_EQ(p.v, 5);
    fake().marquee = false;
    session_address(ch, 0);
    ASSERT_TRUE(proc_playback_reference(kScriptPlay, ch, &h, reinterpret_cast<char**>(state), false));
    EXPECT_EQ(state->mapped, 0);
}

TEST(PlaybackMapping, Operations) {
    playback_state s{};
    s.scale_x = 0x20000;
    s.scale_y = 0x10000;
    short dx = -5;
    xform_delta_x(&s, &dx);
    EXPECT_EQ(dx, -10);
    s.scale_x = 0x10000;
    double p[2] = {10.25, 3.5};
    xform_double_pnt(&s, p);
    EXPECT_EQ(p[0], 10.25);
    EXPECT_EQ(p[1], 3.5);
    s.ref_origin_x = 50 << 16;  // left of the target's origin comes out negative: 0
    Point q{0, 10};
    xform_pnt(&s, &q);
    EXPECT_EQ(q.h, 0);
    Rect r{0, 60, 10, 70};
    xform_Rect(&s, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right, 20);
    int fixed[2] = {60 << 16, 0};
    xform_fixed_pnt(&s, fixed);
    EXPECT_EQ(fixed[0], 10 << 16);
}

TEST(PlaybackPaths, EncodingRoundTrips) {
    const struct {
        const char* path;
        const char* stored;
    } cases[] = {{"/Users/a/b.rif", ":Users:a:b.rif"}, {"/home/x/a:b.rif", ":home:x:a/b.rif"}, {"/", ":"}};
    for (const auto& c : cases) {
        TKVStringUTF8 stored = pathname_to_script_encoded_path(TKVStringUTF8(c.path));
        EXPECT_STREQ(stored.GetUTF8(), c.stored);
        EXPECT_STREQ(script_encoded_path_to_pathname(stored).GetUTF8(), c.path);
    }
}

TEST(PlaybackOptions, IntervalInTenthsOfASecond) {
    session_options_set_data(15, false, false);
    EXPECT_EQ(frame_time_delta, 90);
    EXPECT_EQ(session_options_get_SecData(), 15);
    EXPECT_FALSE(session_options_get_RecordInitialState());
    session_options_set_data(10, true, false);
    EXPECT_EQ(frame_time_delta, 60);
}

// Layer list A (first), B, C (last); C is a group holding D (first) and E.
struct Item {
    const char* name;
    std::vector<Item>* children;
    bool selected;
};
std::vector<Item> g_inner{{"D", nullptr, false}, {"E", nullptr, false}};
std::vector<Item> g_top{{"A", nullptr, false}, {"B", nullptr, false}, {"C", &g_inner, false}};
std::vector<std::string> g_selected;

TEST_F(PlaybackTest, LayerPathsSelectLayers) {
    LayerPathDoor door;
    door.count = [](void* g) { return static_cast<int>((g ? static_cast<Item*>(g)->children : &g_top)->size()); };
    door.item = [](void* g, int i) -> void* { return &(*(g ? static_cast<Item*>(g)->children : &g_top))[i]; };
    door.is_group = [](void* i) { return static_cast<Item*>(i)->children != nullptr; };
    door.clear_selection = [] { g_selected.clear(); };
    door.select = [](void* i) { g_selected.push_back(static_cast<Item*>(i)->name); };
    SetLayerPathDoor(door);
    const struct {
        const char* path;
        bool result;
        std::vector<std::string> selected;
        std::vector<int> alerts;
    } cases[] = {
        {"", true, {}, {}},
        {"/0", true, {"A"}, {}},
        {"/2,1", true, {"B", "C"}, {}},
        {"/1/1", true, {"E"}, {}},
        {"/2/1", false, {}, {243}},
        {"/7", false, {}, {245}},
        {"/1x", false, {"C"}, {244}},
        {"/1,", false, {"C"}, {}},
        {"3", false, {}, {}},
    };
    for (const auto& c : cases) {
        fake().alerts.clear();
        std::string text = c.path;
        EXPECT_EQ(set_float_path(text.data()), c.result) << c.path;
        EXPECT_EQ(g_selected, c.selected) << c.path;
        EXPECT_EQ(fake().alerts, c.alerts) << c.path;
    }
    SetLayerPathDoor(LayerPathDoor{});
}

}  // namespace

namespace {

TEST_F(PlaybackTest, StopRequestEndsEveryLevel) {
    fake_nested_script() = StreamBuilder().move(7, 7).move(8, 8).bytes();
    ASSERT_TRUE(start(StreamBuilder().token(kFakeNest).move(2, 2).bytes()));
    handleScriptStepEvent();
    EXPECT_EQ(playback_depth(), 2);
    handleScriptStopEvent();
    EXPECT_EQ(global_pbs, nullptr);
    EXPECT_FALSE(isFullPlayback());
    EXPECT_EQ(fake().finished, 1);
    EXPECT_TRUE(playback_stop(false));  // nothing plays: still a clean stop
}

}  // namespace

// A selection path as the document keeps it, for the mapping door.
struct frisket {
    queue link;
    uint16_t flags;
    int count;
    std::vector<int> points;
    queue subpaths;
};

namespace {

TEST(PlaybackMapping, SelectionPathsAndTheirSubpaths) {
    FrisketDoor door;
    door.flags = [](frisket* f) { return f->flags; };
    door.point_count = [](frisket* f) { return f->count; };
    door.points = [](frisket* f) { return f->points.data(); };
    door.subpaths = [](frisket* f) { return &f->subpaths; };
    SetFrisketDoor(door);
    frisket outer{{}, kFrisketMappedFlag, 1, {1 << 16, 2 << 16, 3 << 16, 4 << 16}, {}};
    frisket inner{{}, 0, 0, {5 << 16, 6 << 16}, {}};
    frisket unselected{{}, 0, 0, {7 << 16, 8 << 16}, {}};
    initqueue(&outer.subpaths);
    initqueue(&inner.subpaths);
    initqueue(&unselected.subpaths);
    insqueue(outer.subpaths.prev, &inner.link);
    queue paths;
    initqueue(&paths);
    insqueue(paths.prev, &outer.link);
    insqueue(paths.prev, &unselected.link);
    playback_state s{};
    s.scale_x = 0x20000;
    s.scale_y = 0x10000;
    s.target_origin_y = 10 << 16;
    xform_frisket_queue(&s, &paths);
    EXPECT_EQ(outer.points, (std::vector<int>{2 << 16, 12 << 16, 6 << 16, 14 << 16}));
    EXPECT_EQ(inner.points, (std::vector<int>{10 << 16, 16 << 16}));
    EXPECT_EQ(unselected.points, (std::vector<int>{7 << 16, 8 << 16}));
    SetFrisketDoor(FrisketDoor{});
}

}  // namespace

namespace {

TEST_F(PlaybackTest, TwelveOpenScriptsRefuseAThirteenth) {
    std::vector<Bytes> scripts(kMaxNestedScripts, StreamBuilder().move(1, 1).bytes());
    TKVStringUTF8 name("level");
    for (auto& s : scripts) ASSERT_TRUE(playback_init(s.data(), s.size(), name));
    EXPECT_EQ(playback_depth(), kMaxNestedScripts);
    Bytes nested{5, 'i', 'n', 'n', 'e', 'r'};
    token_header h{47, 0, 14};
    EXPECT_FALSE(proc_playback(kScriptPlay, reader_over(nested), &h, reinterpret_cast<char**>(global_pbs), false));
    EXPECT_EQ(fake().alerts, std::vector<int>{kAlertTooDeep});
    // Below the limit, a memory script's nested script is passed over.
    playback_stop(false);
    fake().alerts.clear();
    EXPECT_TRUE(proc_playback(kScriptPlay, reader_over(nested), &h, reinterpret_cast<char**>(global_pbs), false));
    EXPECT_TRUE(fake().alerts.empty());
    EXPECT_EQ(playback_depth(), kMaxNestedScripts - 1);
}

}  // namespace
