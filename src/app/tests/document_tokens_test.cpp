// The document commands' script tokens: payloads, text lines, playback; Save, iterative save and
// Revert through the commands; and New, Save As, Revert and Open run by their menu keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../document/tests/document_fixture.h"
#include "script_session_helpers.h"
#include "app/alerts.h"
#include "app/command_line.h"
#include "app/command_registry.h"
#include "app/document_commands.h"
#include "binding/data_source.h"
#include "document/document_host.h"
#include "document/picture_factory.h"
#include "formats/file_dialog.h"
#include "formats/foreign_contract.h"
#include "formats/native_document.h"
#include "formats/native_file_types.h"
#include "formats/native_host.h"
#include "formats/read_file.h"
#include "formats/riff_container.h"
#include "quillet/riff_header.h"
#include "formats/save_dialog.h"
#include "formats/save_flow.h"
#include "scripting/playback.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/scripting_host.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

using script_test::CloseWritten;
using script_test::Parse;
using script_test::Print;

int32_t Length(const Bytes& token) {
    return int32_t(token[4]) << 24 | int32_t(token[5]) << 16 | int32_t(token[6]) << 8 | token[7];
}
int16_t Number(const Bytes& bytes, size_t at) { return static_cast<int16_t>(bytes[at] << 8 | bytes[at + 1]); }

// The token numbers of a recording, in order.
std::vector<int16_t> Tokens(const Bytes& bytes) {
    std::vector<int16_t> out;
    for (size_t at = 0; at + 8 <= bytes.size();) {
        out.push_back(Number(bytes, at));
        const int32_t length = int32_t(bytes[at + 4]) << 24 | int32_t(bytes[at + 5]) << 16 | int32_t(bytes[at + 6]) << 8 |
                               bytes[at + 7];
        if (length < 8) break;
        at += size_t(length);
    }
    return out;
}

std::vector<uint32_t> Pixels(canvas* doc) {
    std::vector<uint32_t> out(size_t(doc->width) * size_t(doc->height));
    for (int y = 0; y < doc->height; ++y)
        doc->pd->pb_get(static_cast<short>(y), 0, doc->width, &out[size_t(y) * size_t(doc->width)]);
    return out;
}

void Paint(canvas* doc, uint32_t seed) {
    std::vector<uint32_t> row(size_t(doc->width));
    for (int y = 0; y < doc->height; ++y) {
        for (int x = 0; x < doc->width; ++x) row[size_t(x)] = (uint32_t(x * 7 + y * 3) * seed) & 0xFFFFFF;
        doc->pd->pb_put(static_cast<short>(y), 0, doc->width, row.data());
    }
}

std::string gDialogFolder;
std::string gDialogName;

class DocumentTokens : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        ASSERT_TRUE(native_file_startup());
        ASSERT_TRUE(install_document_commands());
        ASSERT_TRUE(initialize_scripts());
        session_storage_type = kChannelMemory;
        open_documents().clear();
        dir = folder + "/docs";
        fs::create_directory(dir);
        gDialogFolder = dir + "/";
        gDialogName.clear();
        Vimbo::Tessary::Framework::FileDialogBackEnd dialogs;
        dialogs.run_save = [](Vimbo::Tessary::Framework::FileSaveDialog& d) {
            if (gDialogName.empty()) return false;
            d.setFileName(utf8_to_w(gDialogName));
            d.setLocation(utf8_to_w(gDialogFolder));
            d.setDefault(kNativeFileType);
            return true;
        };
        Vimbo::Tessary::Framework::SetFileDialogBackEnd(dialogs);
        paper = std::make_unique<Vimbo::Tessary::DataBinding::DataSource<uint32_t>>("current-paper-color", 0xFFFFFFu);
    }
    void TearDown() override {
        paper.reset();
        for (canvas* doc : open_documents()) dispose_read_document(doc);
        open_documents().clear();
        Vimbo::Tessary::Framework::SetFileDialogBackEnd({});
        kill_all_sessions();
        session_storage_type = 0;
        DocumentTest::TearDown();
    }
    // Plays the bytes while a recording runs; answers what the recording received.
    static Bytes PlayRecorded(const Bytes& bytes, PlaybackEnd end = PlaybackEnd::kScriptEnd) {
        session_channel* recording = token_start(kChannelMemory, 0);
        recording->flags |= SC_RECORDING;
        TKVStringUTF8 name("document");
        playback_session(bytes.data(), bytes.size(), name, false);
        EXPECT_EQ(last_playback_end(), end);
        return CloseWritten(recording);
    }
    static Bytes Line(const std::string& text) {
        bool ok = false;
        Bytes bytes = Parse(text, &ok);
        EXPECT_TRUE(ok) << text;
        return bytes;
    }
    std::string dir;
    std::unique_ptr<Vimbo::Tessary::DataBinding::DataSource<uint32_t>> paper;
};

}  // namespace

TEST_F(DocumentTokens, PayloadSizesAndPadding) {
    struct Case {
        const char* line;
        int32_t length;
    } cases[] = {
        {"new width 100 height 80 resolution 72.0 width_unit 1 height_unit 1 resolution_unit 1 paper_color red 1 green 2 "
         "blue 3\n",
         34},
        {"new_3 \"\" width 100 height 80 resolution 72.0 width_unit 1 height_unit 1 resolution_unit 1 paper_color red 1 "
         "green 2 blue 3 movie 0 frames 1\n",
         40},
        {"new_3 \"abc\" width 100 height 80 resolution 72.0 width_unit 1 height_unit 1 resolution_unit 1 paper_color red "
         "1 green 2 blue 3 movie 0 frames 1\n",
         42},  // odd name: no pad
        {"new_3 \"ab\" width 100 height 80 resolution 72.0 width_unit 1 height_unit 1 resolution_unit 1 paper_color red 1 "
         "green 2 blue 3 movie 0 frames 1\n",
         42},  // even name: one pad byte
        {"save_as_eps \"/tmp/a.eps\" type 10 flags 0 flags2 3 spot_type 1\n", 16 + 12},  // 10 + 1, padded
        {"open \"/tmp/x.rif\"\n", 10 + 12},
        {"tessary5_open convert_paths 1 \"/tmp/xy.rif\"\n", 10 + 12},                 // 11 + 1, no pad
        {"save_as \"/tmp/x.rif\" type 1 flags 2\n", 12 + 12},
        {"revert\n", 8},
        {"close\n", 8},
        {"save\n", 8},
        {"save with words the parser leaves alone\n", 8},
    };
    for (const Case& c : cases) {
        const Bytes token = Line(c.line);
        ASSERT_GE(token.size(), 8u) << c.line;
        EXPECT_EQ(Length(token), c.length) << c.line;
        EXPECT_EQ(int32_t(token.size()), c.length) << c.line;
    }
    // A path of even length is followed by one zero byte.
    const Bytes open = Line("open \"/tmp/x.rif\"\n");
    EXPECT_EQ(open[10], 10);
    EXPECT_EQ(open.back(), 0);
}

TEST_F(DocumentTokens, TextLinesParseBackToTheSameBytes) {
    const char* lines[] = {
        "new width 100 height 80 resolution 72.0 width_unit 3 height_unit 5 resolution_unit 1 paper_color red 1 green 2 "
        "blue 3\n",
        "new_3 \"Sky\" width 800 height 600 resolution 300.0 width_unit 1 height_unit 1 resolution_unit 2 paper_color red "
        "255 green 250 blue 240 movie 1 frames 12\n",
        "save_as_eps \"/tmp/a b.eps\" type 10 flags 3 flags2 127 spot_type -2\n",
        "open \"/tmp/x.rif\"\n",
        "tessary5_open convert_paths 2 \"/tmp/x.rif\"\n",
        "save_as \"/tmp/Sky.rif\" type 1 flags 2\n",
        "revert\nclose\nsave\n",
    };
    for (const char* line : lines) {
        const Bytes first = Line(line);
        const std::string printed = Print(first);
        const Bytes again = Line(printed);
        EXPECT_EQ(again, first) << line << " printed as " << printed;
    }
    // "open" prints in its alternate form with the answer 0.
    EXPECT_EQ(Print(Line("open \"/tmp/x.rif\"\n")), "tessary5_open convert_paths 0 \"/tmp/x.rif\"\n");
    // Values out of range are clamped; a missing keyword, text after revert or close, and a
    // convert_paths answer that no reader offers are refused.
    const Bytes clamped = Line("new_3 \"\" width 1 height 1 resolution 72 width_unit 1 height_unit 1 resolution_unit 1 "
                               "paper_color red 0 green 0 blue 0 movie 2 frames 1\n");
    EXPECT_EQ(Number(clamped, 8 + 26), 1) << "movie 2 reads as 1";
    const Bytes narrow = Line("new width 0 height 5 resolution 72 width_unit 1 height_unit 1 resolution_unit 1 "
                              "paper_color red 0 green 0 blue 0\n");
    EXPECT_EQ(Number(narrow, 8), 1) << "width 0 reads as 1";
    bool ok = true;
    for (const char* bad : {"revert now\n", "close all\n", "save_as \"/tmp/x\" type 1\n",
                            "tessary5_open convert_paths 3 \"/tmp/x.rif\"\n", "open /tmp/x.rif\n"}) {
        Parse(bad, &ok);
        EXPECT_FALSE(ok) << bad;
    }
}

TEST_F(DocumentTokens, NewThenSaveAsWritesTheNativeFileUncompressedAndRecordsASave) {
    const std::string target = dir + "/Sky.rif";
    const Bytes script = Line(
        "new width 64 height 48 resolution 72.0 width_unit 3 height_unit 5 resolution_unit 1 paper_color red 10 green 20 "
        "blue 30\nsave_as \"" +
        target + "\" type 1 flags 2\n");
    const Bytes recorded = PlayRecorded(script);
    EXPECT_EQ(Tokens(recorded), (std::vector<int16_t>{139, 140}));
    // The re-recorded new document carries the width-height unit in both unit fields.
    EXPECT_EQ(Number(recorded, 8 + 16), 3);
    EXPECT_EQ(Number(recorded, 8 + 18), 3);
    canvas* doc = canvas::main_buffer;
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->getFullPathPOSIX(), target);
    EXPECT_FALSE(doc->changed.value);
    EXPECT_TRUE(native_host::save_uncompressed(doc));
    canvas* back = nullptr;
    ASSERT_TRUE(open_and_read_buffer(TKVStringUTF8(target), false, true, &back, nullptr, false, false, false, false, false,
                                     false));
    EXPECT_EQ(Pixels(back), Pixels(doc));
    dispose_read_document(back);
    // Uncompressed: the flag of the document block's header.
    std::ifstream in(target, std::ios::binary);
    unsigned char bytes[kRiffHeaderSize];
    in.read(reinterpret_cast<char*>(bytes), kRiffHeaderSize);
    RIFF_Header header;
    riffHeaderFromBytes(bytes, &header);
    EXPECT_EQ(header.height, 48);
    EXPECT_NE(header.flags & kRiffUncompressed, 0);

    // A save whose write fails while no dialog can be shown ends the script as a failure.
    const Bytes failing = Line("save_as \"" + dir + "/missing/x.rif\" type 1 flags 0\n");
    canvas::main_buffer->changed.value = true;
    EXPECT_EQ(Tokens(PlayRecorded(failing, PlaybackEnd::kTokenFailed)), std::vector<int16_t>{});
    EXPECT_TRUE(canvas::main_buffer->changed.value);
}

// A New that cannot make its document stops the script at the New token, and the run names
// New's own alert (73), not the alert of the next token that finds no document.
std::vector<short> gShownAlerts;

TEST_F(DocumentTokens, AFailedNewStopsTheScriptWithItsOwnAlert) {
    gShownAlerts.clear();
    ScriptingHost shown = scripting_host();
    shown.stop_alert = [](short n) -> short {
        gShownAlerts.push_back(n);
        return 1;
    };
    SetScriptingHost(shown);
    RouteDocumentAlerts();
    const std::string script = dir + "/new.txt";
    std::ofstream(script) << "new_3 \"x\" width 64 height 48 resolution 72.00000 width_unit 1 height_unit 1 "
                             "resolution_unit 1 paper_color red 255 green 255 blue 255 movie 0 frames 1\n"
                             "save_as \"" + dir + "/x.rif\" type 1 flags 0\n";
    canvas::main_buffer = nullptr;
    const auto tiles = ITileManager::instance()->max_tiles;
    Budget(0);  // no tile for the new document
    const ScriptRunOutcome outcome = PlayScriptFile(script);
    ITileManager::instance()->max_tiles = tiles;
    SetDocumentHost(DocumentHost{});
    EXPECT_FALSE(outcome.reachedEnd);
    EXPECT_NE(outcome.message.find("stopped at token 139: A document of the file's size could not be made. (alert 73)"),
              std::string::npos)
        << outcome.message;
    EXPECT_EQ(gShownAlerts, std::vector<short>{73});
    EXPECT_FALSE(fs::exists(dir + "/x.rif"));
}

TEST_F(DocumentTokens, IterativeSaveNumbersTheCopies) {
    new_picture_width = 16;
    new_picture_height = 12;
    do_file_new(false);
    canvas* doc = canvas::main_buffer;
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->is_new_file);
    struct Case {
        const char* from;
        const char* to;  // empty: Save As runs (and is cancelled)
    } cases[] = {{"Sky.rif", "Sky_001.rif"},   {"Sky_001.rif", "Sky_002.rif"}, {"Sky_099.rif", "Sky_100.rif"},
                 {"Sky_998.rif", "Sky_999.rif"}, {"Sky_999.rif", ""},           {"A_12.rif", "A_12_001.rif"},
                 {"_001.rif", "_001_001.rif"}};
    for (const Case& c : cases) {
        doc->setFullPathPOSIX(dir + "/" + c.from);
        doc->has_file = true;
        doc->changed.value = true;
        do_iterative_save();
        if (*c.to) {
            EXPECT_EQ(doc->file_name, c.to) << c.from;
            EXPECT_TRUE(fs::exists(dir + "/" + c.to)) << c.from;
            EXPECT_FALSE(doc->changed.value) << c.from;
        } else {
            EXPECT_EQ(doc->file_name, c.from);
            EXPECT_TRUE(doc->changed.value) << "Save As was cancelled";
        }
    }
    // A copy of that number exists already: the caution names it; the second answer runs Save As
    // (cancelled here: the document keeps its name), the first overwrites the copy.
    static std::vector<std::string> cautions;
    static short answer;
    DocumentCommandHost commands = GetDocumentCommandHost();
    const DocumentCommandHost saved = commands;
    commands.caution_alert = [](short id, short string_id, const TKVStringUTF8& text) {
        cautions.push_back(std::to_string(id) + "/" + std::to_string(string_id) + " " + text.GetUTF8());
        return answer;
    };
    SetDocumentCommandHost(commands);
    { std::ofstream(dir + "/Dune_001.rif") << "older copy"; }
    for (short a : {short(2), short(1)}) {
        answer = a, cautions.clear();
        doc->setFullPathPOSIX(dir + "/Dune.rif");
        doc->changed.value = true;
        do_iterative_save();
        ASSERT_EQ(cautions.size(), 1u);
        EXPECT_NE(cautions[0].find("222/146 "), std::string::npos);
        EXPECT_NE(cautions[0].find("Dune_001.rif"), std::string::npos) << cautions[0];
        EXPECT_EQ(doc->file_name, a == 2 ? "Dune.rif" : "Dune_001.rif");
        EXPECT_EQ(fs::file_size(dir + "/Dune_001.rif") > 20, a == 1) << "overwritten only on the first answer";
    }
    SetDocumentCommandHost(saved);
    // An unchanged document is not saved again.
    doc->setFullPathPOSIX(dir + "/Calm.rif");
    doc->changed.value = false;
    do_iterative_save();
    EXPECT_FALSE(fs::exists(dir + "/Calm_001.rif"));
}

TEST_F(DocumentTokens, MenuCommandsNewSaveAsRevertAndOpenGiveBackTheSamePixels) {
    new_picture_width = 800;
    new_picture_height = 600;
    execute_command("MenuFile|New", CMDParams(0, 0, "MenuFile|New", "", ""));
    canvas* doc = canvas::main_buffer;
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->width, 800);
    EXPECT_EQ(doc->height, 600);
    Paint(doc, 3);
    doc->changed.value = true;
    const auto painted = Pixels(doc);
    gDialogName = "Scene.rif";
    execute_command("MenuFile|Save_As", CMDParams(0, 0, "MenuFile|Save_As", "", ""));
    EXPECT_FALSE(doc->changed.value);
    ASSERT_TRUE(fs::exists(dir + "/Scene.rif"));
    // Paint over it, then Revert: the saved pixels come back.
    Paint(doc, 5);
    doc->changed.value = true;
    execute_command("MenuFile|Revert", CMDParams(0, 0, "MenuFile|Revert", "", ""));
    canvas* reverted = canvas::main_buffer;
    ASSERT_NE(reverted, nullptr);
    EXPECT_EQ(Pixels(reverted), painted);
    EXPECT_FALSE(reverted->changed.value);
    // Open of the same file only brings it forward; a copy elsewhere opens as a document.
    fs::copy_file(dir + "/Scene.rif", dir + "/Copy.rif");
    TKVStringUTF8 same(dir + "/Scene.rif");
    EXPECT_FALSE(open_document(same, false, nullptr, nullptr, nullptr, true));
    TKVStringUTF8 copy(dir + "/Copy.rif");
    ASSERT_TRUE(open_document(copy, false, nullptr, nullptr, nullptr, true));
    EXPECT_EQ(Pixels(canvas::main_buffer), painted);
    EXPECT_EQ(open_documents().size(), 2u);
}

namespace {
std::string gOpenChoice;
}  // namespace

// Open reaches the foreign readers: a PNG and a BMP chosen in the Open dialog open as documents
// with the files' pixels and file types.
TEST_F(DocumentTokens, OpenCommandReadsForeignFiles) {
    canvas* source = make_picture(9, 12, dir + "/picture.png", 0xFFFFFFFFu, false, false);
    ASSERT_NE(source, nullptr);
    Paint(source, 7);
    const auto painted = Pixels(source);
    const bool png = foreign_writer(kFileCodePNG)(source, {}) == 0;
    source->setFileName("picture.bmp");
    const bool bmp = foreign_writer(kFileCodeBMP)(source, {}) == 0;
    dispose_picture(source);
    ASSERT_TRUE(png && bmp);
    Vimbo::Tessary::Framework::FileDialogBackEnd dialogs;
    dialogs.run_open = [](Vimbo::Tessary::Framework::FileOpenDialog& d) {
        d.chosenPathsDirect().push_back(utf8_to_w(gOpenChoice));
        return true;
    };
    Vimbo::Tessary::Framework::SetFileDialogBackEnd(dialogs);
    for (auto [name, code] : {std::pair{"picture.png", kFileCodePNG}, std::pair{"picture.bmp", kFileCodeBMP}}) {
        SCOPED_TRACE(name);
        gOpenChoice = dir + "/" + name;
        canvas::main_buffer = nullptr;
        execute_command("MenuFile|Open", CMDParams(0, 0, "MenuFile|Open", "", ""));
        canvas* doc = canvas::main_buffer;
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->getFullPathPOSIX(), gOpenChoice);
        auto got = Pixels(doc);
        for (auto& p : got) p &= 0xFFFFFFu;
        EXPECT_EQ(got, painted);
        ASSERT_NE(doc->file_type, nullptr);
        EXPECT_EQ(doc->file_type->GetFileType(), code);
    }
    EXPECT_EQ(open_documents().size(), 2u);
}

namespace {

std::vector<std::string> gEdition;  // features on besides the file types
std::vector<std::string> gCalls;

bool EditionFeature(const char* name) {
    if (std::string(name).rfind("ft_", 0) == 0 || std::string(name) == "LayerGroups") return true;
    return std::find(gEdition.begin(), gEdition.end(), name) != gEdition.end();
}

}  // namespace

// The edition rules: sketchbook editions open and save their sketchbook; editions without special
// layers open every file with ordinary layers, unchanged; editions with the shared painting logic
// take the blender after New and after opening.
TEST_F(DocumentTokens, EditionRulesRouteOpenAndSaveAndFinishOpenedDocuments) {
    const NativeFileHost savedFiles = GetNativeFileHost();
    const DocumentCommandHost savedCommands = GetDocumentCommandHost();
    NativeFileHost files = savedFiles;
    files.feature_enabled = EditionFeature;
    SetNativeFileHost(files);
    gCalls.clear();
    DocumentCommandHost commands = GetDocumentCommandHost();
    commands.read_sketchbook = [] { return gCalls.push_back("read sketchbook"), 7; };
    commands.save_sketchbook = [] { return gCalls.push_back("save sketchbook"), 1; };
    commands.commit_to_floater = [](cruiser* item) {
        gCalls.push_back("commit " + item->name);
        canvas::main_buffer->changed.value = true;  // a conversion changes the document
        return true;
    };
    commands.goto_brush_by_key = [](const char* category, const char* variant) {
        gCalls.push_back(std::string(category) + "/" + variant);
    };
    commands.set_clone_sample = [](int sample) { gCalls.push_back("clone sample " + std::to_string(sample)); };
    SetDocumentCommandHost(commands);

    gEdition = {"Sketchbook"};
    EXPECT_EQ(do_file_open(), 7);
    EXPECT_EQ(do_file_save(true, false, true), 1);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"read sketchbook", "save sketchbook"}));

    gEdition.clear();
    canvas* doc = make_picture(10, 10, dir + "/Layers.rif", 0xFFFFFFFFu, false, false);
    ASSERT_NE(doc, nullptr);
    for (const char* name : {"one", "two"}) {
        layer* l = make_floating_picture(doc, Rect{0, 0, 4, 4}, 0xFF000000u, true, 0, 0, false);
        ASSERT_NE(l, nullptr);
        l->bounds = Rect{0, 0, 4, 4};
        l->name = name;
        insqueue(doc->children.prev, l);
    }
    const bool written = write_RIFF(nullptr, doc, true, false) == 0;
    dispose_picture(doc);
    ASSERT_TRUE(written);
    gCalls.clear();
    gEdition = {"NoSpecialLayers", "TessarySolvantineCommonLogic"};
    TKVStringUTF8 path(dir + "/Layers.rif");
    ASSERT_TRUE(open_document(path, false, nullptr, nullptr, nullptr, true));
    EXPECT_EQ(gCalls, (std::vector<std::string>{"commit one", "commit two", "Blenders/Wet Oily Blender", "clone sample 0"}));
    EXPECT_FALSE(canvas::main_buffer->changed.value) << "the opened document starts unchanged";
    gCalls.clear();
    do_file_new(false);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"Blenders/Wet Oily Blender", "clone sample 0"}));
    gEdition.clear();
    SetDocumentCommandHost(savedCommands);
    SetNativeFileHost(savedFiles);
}

// A movie saves its current frame into its frame-stack file, enters that file in the recent list
// only when the frame was saved, reverts its current frame, and its Save As saves nothing. Revert
// shows the Layers panel the teardown and the read once each with nothing heard in between.
TEST_F(DocumentTokens, MoviesSaveAndRevertTheirFrameAndRevertBracketsTheLayersPanel) {
    const DocumentCommandHost saved = GetDocumentCommandHost();
    static bool frameSaved;
    gCalls.clear();
    DocumentCommandHost commands = saved;
    commands.save_current_frame = [](multiframe_file*, std::string& path, std::string& name) {
        gCalls.push_back("save frame");
        if (frameSaved) path = "/movies/clip.frm", name = "clip.frm";
        return frameSaved;
    };
    commands.revert_frame = [](multiframe_file*) { gCalls.push_back("revert frame"); };
    commands.add_to_recent = [](const std::string& path, const std::string&, const std::string&) {
        gCalls.push_back("recent " + path);
    };
    commands.menu_update = [] { gCalls.push_back("menus"); };
    commands.layers_operation = [](canvas*, LayersPanelOperation op) {
        gCalls.push_back(op == LayersPanelOperation::Clear ? "layers clear" : "layers initialize");
    };
    commands.push_layers_filter = [](bool all) { gCalls.push_back(all ? "filter all" : "filter none"); };
    commands.pop_layers_filter = [] { gCalls.push_back("filter pop"); };
    commands.reset_tool_action = [] { gCalls.push_back("reset tool"); };
    commands.document_structure_changed = [](canvas*) { gCalls.push_back("structure changed"); };
    // New Movie starts the frame stack with encoding 1 and two onion-skin layers, and what it
    // records is a movie's; New after it records a still document again.
    static std::vector<int> made;
    commands.new_frame_output = [](int16_t frames, int16_t, int16_t, double, int16_t, int16_t, uint32_t,
                                   const TKVStringUTF8*, int16_t encoding, int16_t onion) -> canvas* {
        made = {frames, encoding, onion};
        return nullptr;
    };
    SetDocumentCommandHost(commands);
    new_movie_frames = 12;
    do_new_movie(true);
    EXPECT_EQ(made, (std::vector<int>{12, 1, 2}));
    EXPECT_TRUE(new_is_movie);
    do_file_new(false);
    EXPECT_FALSE(new_is_movie);
    canvas* doc = canvas::main_buffer;
    ASSERT_NE(doc, nullptr);
    int stack = 0;
    doc->is_movie = true;
    doc->frame_stack = reinterpret_cast<multiframe_file*>(&stack);

    struct Case {
        bool frameSaved;
        std::vector<std::string> calls;
    } cases[] = {{true, {"save frame", "recent /movies/clip.frm", "menus"}}, {false, {"save frame", "menus"}}};
    for (const Case& c : cases) {
        frameSaved = c.frameSaved, gCalls.clear();
        EXPECT_EQ(do_canvas_file_save(true, true, true), c.frameSaved);
        EXPECT_EQ(gCalls, c.calls);
    }
    gCalls.clear();
    gDialogName = "Movie.rif";
    do_file_save_as();
    EXPECT_TRUE(gCalls.empty());
    EXPECT_FALSE(fs::exists(dir + "/Movie.rif"));
    do_file_revert(true);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"layers clear", "filter none", "revert frame", "menus", "filter pop",
                                                "layers initialize"}));

    doc->is_movie = false;
    doc->frame_stack = nullptr;
    gDialogName = "Still.rif";
    do_file_save_as();
    ASSERT_TRUE(fs::exists(dir + "/Still.rif"));
    gCalls.clear();
    do_file_revert(true);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"layers clear", "filter none", "reset tool", "structure changed", "menus",
                                                "filter pop", "layers initialize"}));
    EXPECT_NE(canvas::main_buffer, doc) << "the document read took the old one's place";
    SetDocumentCommandHost(saved);
}
