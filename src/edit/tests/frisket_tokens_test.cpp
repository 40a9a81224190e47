// Selection path tokens: the text form of a path block (parse results, read-back of every field),
// the whole path selection (runs of tokens, inverted paths of older scripts, recording afresh,
// undo) and one path combined with the selection.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "document/display_state.h"
#include "document/document_host.h"
#include "document/draw_mode.h"
#include "document/frisket_widen.h"
#include "document/undo_entry.h"
#include "edit/path_palette.h"
#include "edit/path_library_tokens.h"
#include "edit/paste.h"
#include "platform/file_types.h"
#include "document/frisket.h"
#include "document/frisket_pick.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/undo_host.h"
#include "edit/document_scripts.h"
#include "document/picture_factory.h"
#include "document/selection.h"
#include "document/undo.h"
#include "edit/frisket_text.h"
#include "edit/frisket_tokens.h"
#include "host/memory.h"
#include "platform/kv_string.h"
#include "raster/rip.h"
#include "raster/swap_file.h"
#include "raster/tile_manager.h"
#include "scripting/playback.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/scripting_host.h"
#include "edit_test_support.h"
#include "edit_engine_reset.h"

namespace frisket_tokens_test {

using edit_test::Export;
using edit_test::Import;
using Bytes = std::vector<unsigned char>;

// A closed square path block from (x0, y0) to (x1, y1), with extra head-line words.
std::string SquareBlock(int x0, int y0, int x1, int y1, const std::string& extra = "") {
    char text[512];
    std::snprintf(text, sizeof text,
                  "frisket points 5 holes 0%s\nfrisket_start_points\n  fpnt x %7.2f y %7.2f\n  fpnt x %7.2f y %7.2f\n"
                  "  fpnt x %7.2f y %7.2f\n  fpnt x %7.2f y %7.2f\n  fpnt x %7.2f y %7.2f\nfrisket_end_points\n"
                  "end_frisket\n",
                  extra.c_str(), double(x0), double(y0), double(x1), double(y0), double(x1), double(y1), double(x0),
                  double(y1), double(x0), double(y0));
    return text;
}

std::string Selection(const std::vector<std::string>& blocks, bool create_undo = false) {
    std::string s = std::string("frisket_selection") + (create_undo ? " create_undo" : "") +
                    " top 0 left 0 bottom 60 right 80 count " + std::to_string(blocks.size()) + " feather    0.00\n";
    for (const std::string& b : blocks) s += b;
    return s + "frisket_selection_end\n";
}

std::string Incremental(int op, const std::string& block) {
    return "incremental_frisket_selection op " + std::to_string(op) + " antialias 1\n" + block +
           "frisket_selection_end\n";
}


std::vector<short> gAlerts;

const uint32_t kStartMaskColour = frisket_color;

// Runs `action` while a recording runs; answers the recording as text.
template <typename F>
std::string Recorded(F action) {
    session_channel* recording = token_start(kChannelMemory, 0);
    recording->flags |= SC_RECORDING;
    action();
    const Bytes bytes(reinterpret_cast<unsigned char*>(*recording->buffer),
                      reinterpret_cast<unsigned char*>(recording->cursor));
    token_end(recording);
    session_term(recording);
    session_free(recording);
    return Export(bytes);
}

class FrisketTokens : public ::testing::Test {
protected:
    static long long fixed_memory() { return 256; }

    void SetUp() override {
        char templ[] = "/tmp/tessary-fkt-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        folder = templ;
        ResetEngine();
        SetInstalledMemoryQuery(&FrisketTokens::fixed_memory);
        RIP_instance()->init();
        RIP_instance()->SetSystemPreferences(folder.c_str());
        RIP_instance()->SetPhysicalMemoryUsage(75);
        ScriptingHost s;
        s.current_document = [] { return static_cast<void*>(canvas::main_buffer); };
        SetScriptingHost(s);
        gAlerts.clear();
        DocumentHost dh = GetDocumentHost();
        dh.stop_alert = [](short id) { gAlerts.push_back(id); };
        SetDocumentHost(dh);
        saved_undo = GetUndoHost();
        saved_layers = GetLayerHost();
        InstallDocumentScriptHandlers();
        ASSERT_TRUE(initialize_scripts());
        doc = make_picture(60, 80, "d", kPaper, false, false);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
        update_undo_levels(32);
    }
    void TearDown() override {
        kill_all_sessions();
        canvas::main_buffer = nullptr;
        if (doc) dispose_picture(doc);
        SetFrisketPickHost(FrisketPickHost{});
        SetFrisketDoor(FrisketDoor{});
        SetDocumentHost(DocumentHost{});
        SetUndoHost(saved_undo);
        SetLayerHost(saved_layers);
        SetWidenHost(WidenHost{});
        SetPathLibraryHost(PathLibraryHost{});
        aborted = 0;
        SetClearHost(ClearHost{});
        feather_radius = 0;
        frisket_color = kStartMaskColour;
        SetScriptingHost(ScriptingHost{});
        deinitializeDisplayCode();
        RIP_terminate();
        ResetEngine();
        SetInstalledMemoryQuery(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    static void ResetEngine() { reset_edit_test_engine(); }
    unsigned Sel(int y, int x) { return doc->pd->GetPixel(static_cast<short>(y), static_cast<short>(x)) >> 24; }
    static bool Play(const std::string& text) {
        const Bytes bytes = Import(text);
        TKVStringUTF8 name("paths");
        return playback_session(bytes.data(), bytes.size(), name, false) && last_playback_end() == PlaybackEnd::kScriptEnd;
    }
    // Plays while a recording runs; answers the recording as text.
    static std::string PlayRecorded(const std::string& text) {
        session_channel* recording = token_start(kChannelMemory, 0);
        recording->flags |= SC_RECORDING;
        EXPECT_TRUE(Play(text));
        const Bytes bytes(reinterpret_cast<unsigned char*>(*recording->buffer),
                          reinterpret_cast<unsigned char*>(recording->cursor));
        token_end(recording);
        session_term(recording);
        session_free(recording);
        return Export(bytes);
    }
    std::vector<frisket*> Paths() {
        std::vector<frisket*> out;
        for (queue* e = doc->friskets.next; e != &doc->friskets; e = e->next) out.push_back(frisket::FromQueue(e));
        return out;
    }

    std::string folder;
    canvas* doc = nullptr;
    UndoHost saved_undo;
    LayerHost saved_layers;
};

TEST_F(FrisketTokens, EveryFieldOfAPathBlockReadsBack) {
    const std::string hole = SquareBlock(15, 15, 25, 25, " inverted");
    const std::string outer = "frisket points 5 holes 1 grouplevel 2 opacity 30000 feather_radius 98304 name \"outer\" "
                              "winding\nfrisket_start_points\n  fpnt x   10.00 y   10.00\n  fpnt x   30.25 y   10.00\n"
                              "  fpnt x   30.25 y   30.00\n  fpnt x   10.00 y   30.00\n  fpnt x   10.00 y   10.00\n"
                              "frisket_end_points\nfrisket_hole 0\n" +
                              hole + "frisket_end_hole 0\nend_frisket\n";
    const std::string curve =
        "frisket cpoints 2 holes 0 open bezier_closed control_points\nfrisket_start_points\n"
        "cpt fl 1 x   40.000 y   40.000 c1x   40.000 c1y   40.000 c2x   45.500 c2y   40.000\n"
        "cpt fl 2 x   50.000 y   50.000 c1x   50.000 c1y   45.000 c2x   50.000 c2y   50.000\n"
        "frisket_end_points\nend_frisket\n";
    const std::string text = "frisket_selection create_undo top 10 left 10 bottom 50 right 50 count 2 feather    1.50\n" +
                             outer + curve + "frisket_selection_end\n";
    const Bytes bytes = Import(text);
    ASSERT_GE(bytes.size(), 28u);
    EXPECT_EQ(bytes[0] << 8 | bytes[1], 26);
    EXPECT_EQ(bytes[2] << 8 | bytes[3], 0x100);
    const uint32_t length = uint32_t(bytes[4]) << 24 | bytes[5] << 16 | bytes[6] << 8 | bytes[7];
    // Header 8, rectangle 8, feather 4; block head 16; records 80 (with its named, one-hole
    // head), 68 (the hole) and 84 (two control points, no points).
    EXPECT_EQ(length, 268u);
    EXPECT_EQ(Export(bytes), text);

    const std::string one = Incremental(2, SquareBlock(1, 2, 3, 4, " name \"a b\""));
    EXPECT_EQ(Export(Import(one)), one);
}

TEST_F(FrisketTokens, PathBlockParseResults) {
    const std::string square = SquareBlock(0, 0, 4, 4);
    const std::string hole_head = "frisket points 0 holes 2\nfrisket_start_points\nfrisket_end_points\n";
    auto hole = [&](int n) { return "frisket_hole " + std::to_string(n) + "\n" + square + "frisket_end_hole " + std::to_string(n) + "\n"; };
    struct Case {
        std::string text;
        int result;
        int opacity;
    } cases[] = {
        {square, kFrisketTextOk, 65535},
        {SquareBlock(0, 0, 4, 4, " opacity 65536"), kFrisketTextOk, 65535},
        {SquareBlock(0, 0, 4, 4, " opacity 7 grouplevel 100"), kFrisketTextSyntax, 0},  // out of order
        {SquareBlock(0, 0, 4, 4, " grouplevel 101"), kFrisketTextSyntax, 0},
        {SquareBlock(0, 0, 4, 4, " winding inverted"), kFrisketTextSyntax, 0},  // flags out of order
        {hole_head + hole(0) + hole(1) + "end_frisket\n", kFrisketTextOk, 65535},
        {hole_head + hole(0) + hole(2) + "end_frisket\n", kFrisketTextWrongHole, 0},
        {hole_head + hole(0) + "frisket_hole 1\n" + square + "frisket_end_hole 0\nend_frisket\n", kFrisketTextWrongHole, 0},
        {"frisket points 2 holes 0\nfrisket_start_points\n  fpnt x 1 y 1\nfrisket_end_points\nend_frisket\n",
         kFrisketTextSyntax, 0},
        {"frisket points 1 holes 0\nfrisket_start_points\n  fpnt x 1 y 1\nfrisket_end_points\n", kFrisketTextSyntax, 0},
        {"frisket lines 1 holes 0\n", kFrisketTextSyntax, 0},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text.substr(c.text.find('\n') + 1));
        init_scriptin_stream(in);
        char head[kScriptLineBuffer], buffer[kScriptLineBuffer];
        std::snprintf(head, sizeof head, "%s", c.text.substr(8, c.text.find('\n') - 8).c_str());
        char* line = head;
        frisket f;
        EXPECT_EQ(parse_a_frisket(&line, buffer, &f), c.result) << c.text;
        if (c.result == kFrisketTextOk) EXPECT_EQ(f.opacity, c.opacity) << c.text;
        term_scriptin_stream();
        err_code = 0;
    }
}

TEST_F(FrisketTokens, ARunOfSelectionsPlaysOnlyItsLastWithOneUndoStep) {
    const std::string run = Selection({SquareBlock(2, 2, 10, 10)}, true) + Selection({SquareBlock(20, 2, 30, 10)}, true) +
                            Selection({SquareBlock(40, 2, 50, 10)}, true);
    ASSERT_TRUE(Play(run));
    EXPECT_EQ(Paths().size(), 1u);
    EXPECT_EQ(Sel(5, 5), 255u);
    EXPECT_EQ(Sel(5, 25), 255u);
    EXPECT_EQ(Sel(5, 45), 0u);
    EXPECT_EQ(Sel(5, 60), 255u);
    EXPECT_TRUE(paths_rendered(doc));
    undo(true);
    EXPECT_TRUE(Paths().empty()) << "one step back is the state before the run, not the second selection";
    EXPECT_FALSE(selection_active(doc));
}

TEST_F(FrisketTokens, OlderScriptsPutInvertedPathsLastAndAreRecordedAfresh) {
    const std::string hole = SquareBlock(15, 15, 25, 25, " inverted");
    const std::string outer = SquareBlock(10, 10, 30, 30);
    const std::string recorded = PlayRecorded(Selection({hole, outer}, true));
    std::vector<frisket*> paths = Paths();
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_FALSE(paths[0]->flags & kFrisketInverted);
    EXPECT_TRUE(paths[1]->flags & kFrisketInverted);
    EXPECT_EQ(Sel(12, 12), 0u);
    EXPECT_EQ(Sel(20, 20), 255u) << "the hole is cut from the outer square";
    std::string expected = Selection({outer, hole}, false);
    expected.replace(expected.find("top 0 left 0 bottom 60 right 80"), 31, "top 10 left 10 bottom 30 right 30");
    EXPECT_EQ(recorded, expected) << "afresh: no undo argument, the list's order, the rendered bounds";

    // A versioned script keeps the order and is recorded again as it stands.
    const std::string versioned = "script_version_number version 6\n" + Selection({hole, outer}, true);
    const std::string again = PlayRecorded(versioned);
    paths = Paths();
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_TRUE(paths[0]->flags & kFrisketInverted);
    EXPECT_NE(again.find(Selection({hole, outer}, true)), std::string::npos) << again;
}

TEST_F(FrisketTokens, PathOperationsRecordTheSelectionThroughTheirDoor) {
    ASSERT_TRUE(Play(Selection({SquareBlock(10, 10, 30, 30, " name \"kept\"")})));
    session_channel* recording = token_start(kChannelMemory, 0);
    recording->flags |= SC_RECORDING;
    doc->selection_feather_on = 1;
    doc->selection_feather = 3 << 16;
    GetFrisketPickHost().rec_frisket_selection(true);
    const Bytes bytes(reinterpret_cast<unsigned char*>(*recording->buffer),
                      reinterpret_cast<unsigned char*>(recording->cursor));
    token_end(recording);
    session_term(recording);
    session_free(recording);
    EXPECT_EQ(Export(bytes), "frisket_selection create_undo top 10 left 10 bottom 30 right 30 count 1 feather    3.00\n" +
                                 SquareBlock(10, 10, 30, 30, " name \"kept\"") + "frisket_selection_end\n");
}

TEST_F(FrisketTokens, OnePathReplacesSubtractsOrAddsToTheSelection) {
    ASSERT_TRUE(Play(Selection({SquareBlock(10, 10, 30, 30)})));
    ASSERT_TRUE(Play(Incremental(2, SquareBlock(15, 15, 25, 25))));
    std::vector<frisket*> paths = Paths();
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_TRUE(paths[1]->flags & kFrisketInverted);
    EXPECT_EQ(Sel(12, 12), 0u);
    EXPECT_EQ(Sel(20, 20), 255u);

    ASSERT_TRUE(Play(Incremental(0, SquareBlock(40, 40, 50, 50))));
    ASSERT_EQ(Paths().size(), 1u);
    EXPECT_EQ(Sel(12, 12), 255u);
    EXPECT_EQ(Sel(45, 45), 0u);

    ASSERT_TRUE(Play(Incremental(1, SquareBlock(60, 40, 70, 50))));
    EXPECT_EQ(Paths().size(), 2u);
    EXPECT_EQ(Sel(45, 45), 0u);
    EXPECT_EQ(Sel(45, 65), 0u);

    // A traced mask has no paths: the path goes into the mask and the list stays empty.
    free_frisket_queue(&doc->friskets);
    initqueue(&doc->friskets);
    paths_rendered(doc) = 0;
    mask_selection(doc) = 1;
    ASSERT_TRUE(Play(Incremental(1, SquareBlock(2, 2, 8, 8))));
    EXPECT_TRUE(Paths().empty());
    EXPECT_EQ(Sel(5, 5), 0u);
    EXPECT_EQ(Sel(45, 45), 0u) << "the traced selection stays";
}

TEST_F(FrisketTokens, TheClearButtonClearsATracedMaskOrTheSelectedPaths) {
    ASSERT_TRUE(Play(Selection({SquareBlock(10, 10, 30, 30)})));
    // The paths' rendering kept as a traced mask.
    free_frisket_queue(&doc->friskets);
    initqueue(&doc->friskets);
    paths_rendered(doc) = 0;
    mask_selection(doc) = 1;
    draw_mode_masked(doc) = 1;
    const std::string text = Recorded([] { frisket_clear_btn_proc(); });
    EXPECT_EQ(Sel(20, 20), 255u);
    EXPECT_FALSE(mask_selection(doc));
    EXPECT_FALSE(draw_mode_masked(doc));
    EXPECT_EQ(text, "clear_friskets\nfrisket_draw_mode 0\n");
    ASSERT_NE(newest_undo_entry(doc), nullptr);
    EXPECT_EQ(newest_undo_entry(doc)->op_code, 142);

    // With paths: the selected ones go, with a paths-only undo step.
    ASSERT_TRUE(Play(Selection({SquareBlock(10, 10, 30, 30), SquareBlock(40, 10, 50, 30)})));
    frisket::FromQueue(doc->friskets.next)->flags &= static_cast<uint16_t>(~kFrisketSelected);
    const std::string paths_text = Recorded([] { GetClearHost().clear_out_frisket(nullptr); });
    EXPECT_EQ(Paths().size(), 1u);
    EXPECT_EQ(Sel(20, 45), 255u);
    EXPECT_EQ(Sel(20, 20), 0u);
    EXPECT_EQ(newest_undo_entry(doc)->op_code, 251);
    EXPECT_EQ(paths_text.find("clear_friskets"), std::string::npos);
}

TEST_F(FrisketTokens, TheFeatherFieldSetsSelectedPathsAndRefusesATracedMask) {
    ASSERT_TRUE(Play(Selection({SquareBlock(10, 10, 30, 30), SquareBlock(40, 10, 50, 30)})));
    frisket::FromQueue(doc->friskets.next)->flags &= static_cast<uint16_t>(~kFrisketSelected);
    feather_radius = 2 << 16;
    feather_sel_respond_proc();
    EXPECT_EQ(Paths()[0]->feather, 0);
    EXPECT_EQ(Paths()[1]->feather, 2 << 16);
    EXPECT_TRUE(gAlerts.empty());

    mask_selection(doc) = 1;
    feather_radius = 5 << 16;
    feather_sel_respond_proc();
    EXPECT_EQ(gAlerts, std::vector<short>{355});
    EXPECT_EQ(feather_radius, 0);
    EXPECT_EQ(Paths()[1]->feather, 2 << 16);
}

TEST_F(FrisketTokens, TheWidenButtonsRenderAndRecordOnlyWithSelectedPaths) {
    WidenHost host;
    host.run_dialog = [](const char*, const char*, float* pixels) -> short {
        *pixels = 4;
        return 1;
    };
    SetWidenHost(host);
    EXPECT_EQ(Recorded([] { frisket_widen_btn_proc(kWidenBorder); }), "") << "no paths: nothing";
    ASSERT_TRUE(Play(Selection({SquareBlock(20, 20, 40, 40)})));
    const std::string text = Recorded([] { frisket_widen_btn_proc(kWidenBorder); });
    EXPECT_EQ(text.rfind("frisket_selection create_undo", 0), 0u) << text;
    EXPECT_EQ(Paths().size(), 2u);
    EXPECT_EQ(Sel(30, 30), 255u) << "inside the old outline: out of the band";
    EXPECT_EQ(Sel(30, 18), 0u) << "in the band";
    EXPECT_EQ(Sel(30, 14), 255u) << "outside the band";
    EXPECT_TRUE(paths_rendered(doc));
}

TEST_F(FrisketTokens, MaskColourAndTransparentMaskLinesReadPrintAndPlay) {
    for (const char* line : {"mask_color red 255 green 128 blue 0\n", "transparent_mask checked\n", "clear_friskets\n"})
        EXPECT_EQ(Export(Import(line)), line);
    ASSERT_TRUE(Play("mask_color red 255 green 128 blue 0\ntransparent_mask unchecked\n"));
    EXPECT_EQ(frisket_color, 0xFF8000u);
    apply_mask_color(0x123456);
    Handle block = NewHandle(0);
    Rect r{1, 2, 3, 5};
    EXPECT_EQ(compute_mask_color(block, &r, 2, nullptr), 2);
    ASSERT_EQ(GetHandleSize(block), 8 + 4 * 2 * 3);
    uint32_t last = 0;
    std::memcpy(&last, *block + 8 + 4 * 5, 4);
    EXPECT_EQ(last, 0x123456u);
    DisposeHandle(block);
}

TEST_F(FrisketTokens, OlderPathBodiesReadPrintInLinesOf64AndPlayWithoutChange) {
    std::string hex;
    for (int i = 0; i < 130; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%2.2X", (i * 7) & 0xFF);
        hex += pair;
    }
    const std::string text = "path_body \"lib\" \"item\" size 130\n  hex_data  " + hex.substr(0, 128) +
                             "\n  hex_data  " + hex.substr(128, 128) + "\n  hex_data  " + hex.substr(256) + "\n";
    const Bytes bytes = Import(text);
    EXPECT_EQ(Export(bytes), text);
    // Pairs may also stand apart, over lines of any length.
    EXPECT_EQ(Export(Import("path_body \"lib\" \"item\" size 4\nhex_data 0A 0b\nhex_data FF 01\n")),
              "path_body \"lib\" \"item\" size 4\n  hex_data  0A0BFF01\n");
    bool parsed = true;
    Import("path_body \"lib\" \"item\" size 2\nhex_data 0G 00\n", &parsed);
    EXPECT_FALSE(parsed) << "not a hexadecimal pair";
    for (const char* size : {"1000001", "3"}) {  // too large; not whole words of the packed form
        Import(std::string("path_body \"lib\" \"item\" size ") + size + "\nhex_data 00 00 00\n", &parsed);
        EXPECT_FALSE(parsed) << size;
    }
    ASSERT_TRUE(Play(Selection({SquareBlock(10, 10, 30, 30)}) + text));
    EXPECT_EQ(Paths().size(), 1u);
}

struct LibraryLog {
    std::string current = "Paths", made_current;
    std::vector<std::string> installed;
    int32_t offset[2] = {0, 0};
    bool replace = false;
};
LibraryLog gLibrary;
int gItem = 0;

PathLibraryHost LoggingLibrary() {
    gLibrary = LibraryLog{};
    PathLibraryHost h;
    h.current_key = [] { return gLibrary.current; };
    h.make_current = [](const std::string& key) {
        if (key != "Default Here" && key != "Other") return false;
        gLibrary.made_current = gLibrary.current = key;
        return true;
    };
    h.default_name = [](int platform) { return std::string(platform == 0 ? "Default Here" : "Default Script"); };
    h.find_item = [](const std::string& name) -> void* { return name == "star" ? &gItem : nullptr; };
    h.selected_item = []() -> void* { return nullptr; };
    h.item_name = [](void*) { return std::string("star"); };
    h.install = [](void*, const int32_t* offset) {
        gLibrary.installed.push_back("star");
        gLibrary.offset[0] = offset[0], gLibrary.offset[1] = offset[1];
    };
    h.handle_lost_item = [](short, const std::string&) { return gLibrary.replace; };
    return h;
}

TEST_F(FrisketTokens, LibraryChangesAndPlacedItemsPlayAndRecordAgain) {
    SetPathLibraryHost(LoggingLibrary());
    EXPECT_EQ(Export(Import("path_library_change \"Default Here\"\n")), "path_library_change \"Default Script\"\n")
        << "the default library travels in the scripts' form";
    EXPECT_EQ(PlayRecorded("path_library_change \"default script\"\n"), "path_library_change \"Default Script\"\n");
    EXPECT_EQ(gLibrary.made_current, "Default Here");
    gLibrary.made_current.clear();
    EXPECT_EQ(PlayRecorded("path_library_change \"DEFAULT HERE\"\n"), "") << "already current";
    EXPECT_EQ(PlayRecorded("path_library_change \"Nowhere\"\n"), "");
    EXPECT_TRUE(gLibrary.made_current.empty());

    const std::string place = "place_path \"star\" x    1.500 y    2.000\n";
    EXPECT_EQ(Export(Import(place)), place);
    const std::string recorded = PlayRecorded(place);
    EXPECT_EQ(gLibrary.installed, std::vector<std::string>{"star"});
    EXPECT_EQ(gLibrary.offset[0], 3 << 15);
    EXPECT_EQ(gLibrary.offset[1], 2 << 16);
    EXPECT_EQ(recorded, "frisket_draw_mode 2\n" + place);
    EXPECT_TRUE(selection_active(doc));

    // A missing item whose replacement is declined ends the playback.
    const Bytes missing = Import("place_path \"moon\" x 0 y 0\n");
    TKVStringUTF8 name("paths");
    playback_session(missing.data(), missing.size(), name, false);
    EXPECT_EQ(last_playback_end(), PlaybackEnd::kAborted);
    EXPECT_EQ(gLibrary.installed.size(), 1u);
}

struct SaveLog {
    std::string asked_default, saved_name;
    short overwrite_answer = 1;
    int alerts = 0, saves = 0;
    long data_size = 0;
    int16_t width = 0, height = 0;
    unsigned long icon_bytes = 0;
} gSave;
int gExisting = 0, gNew = 0;

TEST_F(FrisketTokens, SelectedPathsAreSavedIntoTheLibraryWithSizeAndIcon) {
    ASSERT_TRUE(Play(Selection({SquareBlock(10, 10, 30, 20, " name \"old\""), SquareBlock(40, 10, 50, 50)})));
    Paths()[1]->flags &= static_cast<uint16_t>(~kFrisketSelected);
    gSave = SaveLog{};
    PathLibraryHost h;
    h.ask_name = [](const char*, const char*, const std::string& d) {
        gSave.asked_default = d;
        return std::string("kept");
    };
    h.caution_alert = [](short, short, short) {
        ++gSave.alerts;
        return gSave.overwrite_answer;
    };
    h.current_item = [](const std::string& name) -> void* { return name == "kept" && gSave.saves ? &gExisting : nullptr; };
    h.add_new_item = [](const std::string& name) -> void* {
        gSave.saved_name = name;
        return &gNew;
    };
    h.set_data = [](void*, const char*, long size) { gSave.data_size = size; };
    h.set_size = [](void*, int16_t w, int16_t hh) { gSave.width = w, gSave.height = hh; };
    h.set_icon = [](void*, const unsigned char*, unsigned long n) { gSave.icon_bytes = n; };
    h.save_item = [](void*) { ++gSave.saves; };
    SetPathLibraryHost(h);
    save_frisket();
    EXPECT_EQ(gSave.asked_default, "old");
    EXPECT_EQ(Paths()[0]->name, "kept");
    EXPECT_EQ(gSave.saved_name, "kept");
    EXPECT_EQ(gSave.saves, 1);
    EXPECT_EQ(gSave.data_size, 8 + 4 + 28 + 8 + 5 * 8) << "only the selected path, named";
    EXPECT_EQ(gSave.width, 40) << "all paths measured";
    EXPECT_EQ(gSave.height, 40);
    EXPECT_GT(gSave.icon_bytes, 0u);

    // The name is taken: answering 2 to the question saves nothing.
    gSave.overwrite_answer = 2;
    save_frisket();
    EXPECT_EQ(gSave.alerts, 1);
    EXPECT_EQ(gSave.saves, 1);
}

}  // namespace frisket_tokens_test
