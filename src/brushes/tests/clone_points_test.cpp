// Clone control points: type changes and the points they keep or reset, source and destination
// clicks and their counters, corner resets for document and pattern sources, moving a point, the
// tracing paper test, and the clone tokens in text, recording and playback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brush_test_support.h"
#include "brushes/clone_points.h"
#include "brushes/current_brush.h"
#include "document/items.h"
#include "fake_controls.h"
#include "scripting/scripting_host.h"

namespace {

// Token numbers of a stored stream; a short parameter change as "6:number=value", token 76 as
// "76:name".
std::vector<std::string> clone_token_runs(const Bytes& bytes) {
    std::vector<std::string> out;
    for (size_t at = 0; at + 8 <= bytes.size();) {
        const int token = bytes[at] << 8 | bytes[at + 1];
        const int arg = static_cast<int16_t>(bytes[at + 2] << 8 | bytes[at + 3]);
        const size_t length =
            size_t{bytes[at + 4]} << 24 | bytes[at + 5] << 16 | bytes[at + 6] << 8 | bytes[at + 7];
        std::string run = std::to_string(token);
        if (token == 6 && length >= 10)
            run += ":" + std::to_string(arg) + "=" +
                   std::to_string(static_cast<int16_t>(bytes[at + 8] << 8 | bytes[at + 9]));
        if (token == 76 && length > 8)
            run += ":" + std::string(reinterpret_cast<const char*>(&bytes[at + 9]), bytes[at + 8]);
        out.push_back(run);
        if (length < 8) break;
        at += length;
    }
    return out;
}

using Runs = std::vector<std::string>;

class ClonePointsTest : public ::testing::Test {
protected:
    canvas source_doc, painted_doc;
    picture pattern;

    void SetUp() override {
        ASSERT_TRUE(brush_scripts_ready());
        FakeControls::instance().install();
        bdef = BrushDefinition();
        clone_source = nullptr;
        clone_max = clone_cnt = clone_awaiting = 0;
        clone_movie = false;
        source_doc.width = 200;
        source_doc.height = 100;
        source_doc.is_document = 1;
        source_doc.name = "source.tsy";
        painted_doc.width = 300;
        painted_doc.height = 300;
        painted_doc.is_document = 1;
        pattern.width = 100;
        pattern.height = 60;
        canvas::main_buffer = &painted_doc;
        saved_host_ = scripting_host();
        ScriptingHost host = saved_host_;
        host.current_document = [] { return static_cast<void*>(canvas::main_buffer); };
        SetScriptingHost(host);
        static picture* s_pattern;
        s_pattern = &pattern;
        CloneControlDoor door;
        door.current_pattern = [] { return s_pattern; };
        SetCloneControlDoor(door);
    }
    void TearDown() override {
        SetCloneControlDoor(CloneControlDoor{});
        SetScriptingHost(saved_host_);
        SetBrushControlsDoor(BrushControlsDoor{});
        clone_source = nullptr;
        canvas::main_buffer = nullptr;
        bdef = BrushDefinition();
    }

    static void place_points(int n) {
        for (int i = 0; i < n; ++i) {
            add_clone_src_cp(Point{static_cast<int16_t>(10 + i), static_cast<int16_t>(20 + i)});
            add_clone_dest_cp(Point{static_cast<int16_t>(30 + i), static_cast<int16_t>(40 + i)});
        }
    }

private:
    ScriptingHost saved_host_;
};

TEST_F(ClonePointsTest, TypeChangesKeepPointsOnlyWhenThePairCountStays) {
    struct Case {
        int from, to;
        bool with_source;
        bool keeps;
    } cases[] = {
        {2, 4, false, true},
        {7, 8, true, true}, // same number of pairs: only the offsets go
        {2, 7, true, false},
        {2, 7, false, false}, // four pairs now: corners with a source, else clicks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to) +
                     (c.with_source ? " with source" : ""));
        clone_source = nullptr;
        set_clone_type(c.from, false, true);
        place_points(clone_pairs_of_type(c.from));
        clone_source = c.with_source ? &source_doc : nullptr;
        clone_delta_h = master_clone_delta_v = 7;
        const int16_t cnt = clone_cnt, awaiting = clone_awaiting, src1 = clone_org_h[1],
                      dest1 = clone_dest_v[1];
        RecordingChannel recording;
        set_clone_type(c.to, false, true);
        EXPECT_EQ(bdef.clone_type, c.to);
        EXPECT_EQ(clone_max, clone_pairs_of_type(c.to));
        EXPECT_EQ(clone_delta_h, 0);
        EXPECT_EQ(master_clone_delta_v, 0);
        EXPECT_EQ(clone_token_runs(recording.bytes()), Runs{"6:78=" + std::to_string(c.to)});
        if (c.keeps) {
            EXPECT_EQ(clone_cnt, cnt);
            EXPECT_EQ(clone_awaiting, awaiting);
            EXPECT_EQ(clone_org_h[1], src1);
            EXPECT_EQ(clone_dest_v[1], dest1);
        } else if (c.with_source) {
            EXPECT_EQ(clone_cnt, 4);
            EXPECT_EQ(clone_awaiting, 0);
            const int16_t corners_h[4] = {0, 199, 199, 0}, corners_v[4] = {0, 0, 99, 99};
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(clone_org_h[i], corners_h[i]);
                EXPECT_EQ(clone_org_v[i], corners_v[i]);
                EXPECT_EQ(clone_dest_h[i], corners_h[i]);
                EXPECT_EQ(clone_dest[2 * i + 1], corners_v[i]);
            }
        } else {
            EXPECT_EQ(clone_cnt, 0);
            EXPECT_EQ(clone_awaiting, 4);
        }
    }
    // The same type again without force changes nothing and, quietly, records nothing.
    RecordingChannel recording;
    set_clone_type(7, true, false);
    EXPECT_TRUE(recording.bytes().empty());
    EXPECT_EQ(clone_token_runs(recording.bytes()), Runs{});
}

TEST_F(ClonePointsTest, SourceAndDestinationClicksCycleThroughThePoints) {
    clone_source = &source_doc;
    // The first source click with type 0 turns on the one-point type first.
    {
        RecordingChannel recording;
        clone_src_down(&source_doc, Point{20, 10});
        EXPECT_EQ(clone_token_runs(recording.bytes()), (Runs{"6:78=1", "76:source.tsy", "277"}));
    }
    EXPECT_EQ(bdef.clone_type, 1);
    EXPECT_EQ(clone_cnt, 1);
    EXPECT_EQ(clone_source, &source_doc);
    EXPECT_EQ(clone_org_h[0], 10);
    EXPECT_EQ(clone_org_v[0], 20);
    // The next stroke sets the destination (the engine calls back), then a second source click
    // replaces point 0 and asks for a new destination.
    add_clone_dest_cp(Point{50, 40});
    EXPECT_EQ(clone_awaiting, 0);
    EXPECT_EQ(clone_dest_h[0], 40);
    clone_src_down(&source_doc, Point{25, 15});
    EXPECT_EQ(clone_cnt, 1);
    EXPECT_EQ(clone_awaiting, 1);
    EXPECT_EQ(clone_org_h[0], 15);

    // A fifth source click of a four-point type starts again at point 0.
    set_clone_type(7, false, true); // corners from the source document
    for (int i = 0; i < 4; ++i)
        add_clone_src_cp(Point{static_cast<int16_t>(i), static_cast<int16_t>(100 + i)});
    EXPECT_EQ(clone_org_h[3], 103);
    add_clone_src_cp(Point{9, 109});
    EXPECT_EQ(clone_cnt, 1);
    EXPECT_EQ(clone_org_h[0], 109);
    EXPECT_EQ(clone_org_h[1], 101);
    // Destination clicks start again at 0 once all are placed.
    add_clone_dest_cp(Point{1, 2});
    EXPECT_EQ(clone_dest_h[0], 2);
    EXPECT_EQ(clone_awaiting, 3);

    // A destination click with type 0 forgets the source points.
    set_clone_type(0, false, true);
    clone_cnt = 1;
    {
        RecordingChannel recording;
        clone_dest_down(&painted_doc, Point{5, 5});
        EXPECT_EQ(clone_token_runs(recording.bytes()), Runs{"278"});
    }
    EXPECT_EQ(clone_cnt, 0);
    EXPECT_EQ(clone_awaiting, 0);
}

TEST_F(ClonePointsTest, CornerResetOfDocumentAndPatternSources) {
    set_clone_type(2, false, true);
    struct Case {
        picture* from;
        int16_t right, bottom;
    } cases[] = {{&source_doc, 199, 99}, {&pattern, 98, 58}}; // a pattern at scale 1.0 stops one short
    for (const Case& c : cases) {
        clone_source = c.from;
        clone_awaiting = 2;
        set_clone_src_cp_to_corners();
        EXPECT_EQ(clone_cnt, 2);
        EXPECT_EQ(clone_org_h[2], c.right);
        EXPECT_EQ(clone_org_v[2], c.bottom);
        EXPECT_DOUBLE_EQ(clone_src[4], c.right);
        EXPECT_EQ(clone_dest_h[1], c.right);
        EXPECT_EQ(clone_awaiting, 0);
    }
    // Placed destination points stay; without a source everything is to be clicked again.
    clone_dest_h[1] = 77;
    set_clone_src_cp_to_corners();
    EXPECT_EQ(clone_dest_h[1], 77);
    clone_source = nullptr;
    set_clone_src_cp_to_corners();
    EXPECT_EQ(clone_cnt, 0);
    EXPECT_EQ(clone_awaiting, 2);
}

TEST_F(ClonePointsTest, TracingPaperNeedsAnEmbeddedSourceImageOrAMovie) {
    EXPECT_FALSE(can_use_tracing_paper(nullptr)); // no clone source
    clone_source = &source_doc;
    EXPECT_FALSE(can_use_tracing_paper(nullptr));
    picture embedded;
    painted_doc.source_picture = &embedded;
    EXPECT_TRUE(can_use_tracing_paper(nullptr));
    clone_source = &pattern;
    EXPECT_FALSE(can_use_tracing_paper(&painted_doc));
    painted_doc.frame_stack = reinterpret_cast<multiframe_file*>(&embedded); // only tested for null
    EXPECT_TRUE(can_use_tracing_paper(&painted_doc));
    painted_doc.frame_stack = nullptr;
    painted_doc.source_picture = nullptr;
    canvas::main_buffer = nullptr;
    EXPECT_FALSE(can_use_tracing_paper(nullptr));
}

TEST_F(ClonePointsTest, CloneTokensParsePrintAndPlay) {
    // The older click with a three-point type and a pattern source: type 0, then 1, then the point.
    clone_source = &pattern;
    set_clone_type(6, false, true);
    Bytes recorded;
    {
        RecordingChannel recording;
        play_script(parse_script("clone_click X 10 Y 20\n"));
        recorded = recording.bytes();
    }
    EXPECT_EQ(clone_token_runs(recorded), (Runs{"6:78=0", "6:78=1", "277"}));
    EXPECT_EQ(clone_source, &painted_doc);
    EXPECT_EQ(clone_org_h[0], 10);
    // With a document as the source, its name is recorded before the point.
    clone_source = &source_doc;
    set_clone_type(6, false, true);
    {
        RecordingChannel recording;
        play_script(parse_script("clone_click X 1 Y 2\n"));
        EXPECT_EQ(clone_token_runs(recording.bytes()), (Runs{"6:78=0", "6:78=1", "76:source.tsy", "277"}));
    }

    // Text forms print back as they were written; values outside their ranges are clamped.
    const std::string text =
        "clone_src_add X -5 Y 70000\nclone_dest_add X 3 Y 4\nclone_move is_source 1 index 9 dx 1.500000 dy "
        "-99999\n"
        "clone_type 12\nobey_source_selection 1\ncopy_source_selection 0\ndo_4_pt_tiling 1\n";
    const std::string printed = print_script(parse_script(text));
    EXPECT_NE(printed.find("clone_src_add X -5 Y 4464\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("clone_dest_add X 3 Y 4\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("clone_move is_source 1 index 3 dx 1.500000 dy -64000.000000\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("clone_type 12\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("do_4_pt_tiling 1\n"), std::string::npos) << printed;

    // Played: a move shifts the integer form by the truncated values and the double form exactly;
    // a type above the last is type 0; the flags follow and record again.
    set_clone_type(2, false, true);
    clone_org_h[1] = 100;
    clone_src[2] = 100.0;
    clone_org_v[1] = 50;
    clone_src[3] = 50.0;
    {
        RecordingChannel recording;
        play_script(parse_script("clone_move is_source 1 index 1 dx 2.75 dy -1.5\nobey_source_selection 1\n"
                                 "do_4_pt_tiling 1\n"));
        EXPECT_EQ(clone_token_runs(recording.bytes()), (Runs{"286", "6:79=1", "6:81=1"}));
    }
    EXPECT_EQ(clone_org_h[1], 102);
    EXPECT_EQ(clone_org_v[1], 49);
    EXPECT_DOUBLE_EQ(clone_src[2], 102.75);
    EXPECT_DOUBLE_EQ(clone_src[3], 48.5);
    EXPECT_EQ(bdef.clone_flags, kCloneObeySourceSelection | kClone4PtTiling);
    EXPECT_TRUE(FakeControls::instance().saw("push bool 0 1"));
    play_script(parse_script("clone_type 12\n"));
    EXPECT_EQ(bdef.clone_type, 0);
    EXPECT_EQ(clone_max, 0);
    EXPECT_FALSE(move_clone_point(0, 4, 1.0, 1.0)); // an index no text can give
}

// The "4-Point Tiling" box is enabled only for a cloning brush with a four-point type.
TEST_F(ClonePointsTest, TilingBoxFollowsTheTypeAndTheCloningMethod) {
    FakeControls& controls = FakeControls::instance();
    controls.methods_category = 5;
    set_clone_type(8, false, true);
    EXPECT_EQ(controls.state_of(0), 1);
    EXPECT_TRUE(controls.saw("push short 101 8"));
    set_clone_type(2, false, true);
    EXPECT_EQ(controls.state_of(0), 0);
    controls.methods_category = 0;
    set_clone_type(7, false, true);
    EXPECT_EQ(controls.state_of(0), 0);
    bdef.clone_sample = true;
    set_clone_type(7, false, false);
    EXPECT_EQ(controls.state_of(0), 1);
}

} // namespace
