// The program's own dispatcher of system requests, the dispatch of handed-over files by type and
// extension, and the command line of the headless run.
#include <gtest/gtest.h>

#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/apple_events.h"
#include "app/command_line.h"
#include "app/features.h"
#include "app/handed_over_files.h"
#include "app/startup.h"
#include "document/items.h"

namespace fs = std::filesystem;

namespace {

// What the doors saw, in order.
std::vector<std::string> gLog;
void note(const std::string& s) { gLog.push_back(s); }
std::string gFront;  // the path of the document in front

canvas* fakeRead(const TKVStringUTF8& path, bool, bool, bool) {
    const std::string p = path.GetUTF8();
    note("read " + fs::path(p).filename().string());
    if (p.find("bad") != std::string::npos) return nullptr;
    gFront = p;
    static canvas* doc = reinterpret_cast<canvas*>(0x1);  // the doors never look inside
    return doc;
}

class SystemRequests : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        gLog.clear();
        gFront.clear();
        ResetAppleEvents();
        dir = fs::temp_directory_path() / ("tessary_requests_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        g_bHasTessaryEvenFinishedStartingUp_Tsry00036266 = true;
        HandedOverHost host;
        host.read_file = fakeRead;
        host.make_edit_window = [](canvas*) {
            note("window");
            return true;
        };
        host.front_document_is = [](const TKVStringUTF8& path) { return gFront == path.GetUTF8(); };
        host.page_setup = [](bool) { note("page setup"); };
        host.printloop = [](bool*) { note("print"); };
        host.close_front_file = [] { note("close"); };
        host.stop_alert = [](short n) { note("alert " + std::to_string(n)); };
        host.report = [](const std::string& text) { note("report " + text); };
        host.show_file_error = [](const char* key, const TKVStringUTF8&) { note(std::string("file error ") + key); };
#define TESSARY_TEST_IMPORTER(name, type, legacy, what)                                      \
    host.importers[int(HandedOverKind::name)] = [](const TKVStringUTF8& path) {             \
        note(std::string("import " #name " ") + fs::path(path.GetUTF8()).filename().string()); \
        return true;                                                                         \
    };
        TESSARY_HANDED_OVER_KINDS(TESSARY_TEST_IMPORTER)
#undef TESSARY_TEST_IMPORTER
        SetHandedOverHost(host);
        AppleEventHost events;
        events.closeAllDocuments = [](bool confirm) { note(confirm ? "close all asking" : "close all"); };
        events.recalculateMonitors = [] { note("monitors"); };
        events.doQueuedWelcomeAction = [] { note("queued action"); };
        events.saveSketchbook = [] { note("save sketchbook"); };
        events.allowPowerChange = [](intptr_t, intptr_t argument) { note("allow " + std::to_string(argument)); };
        SetAppleEventHost(events);
        InstallAppleEventHandlers();
    }
    void TearDown() override {
        ResetAppleEvents();
        SetHandedOverHost(HandedOverHost{});
        g_bHasTessaryEvenFinishedStartingUp_Tsry00036266 = false;
        fs::remove_all(dir);
    }
    std::string File(const std::string& name, const char* type = nullptr) {
        const fs::path p = dir / name;
        std::ofstream(p) << "x";
        if (type) {
            const std::string codes = std::string(type) + "DIZI";
            ::setxattr(p.c_str(), "user.tessary.typecreator", codes.data(), 8, 0);
        }
        return p.string();
    }
    static AppleEvent Open(const std::vector<AEDesc>& items, bool print = false) {
        AppleEvent e;
        e.eventClass = FourCC("aevt");
        e.eventID = FourCC(print ? "pdoc" : "odoc");
        e.hasDirect = true;
        e.direct = AEDesc::List(items);
        return e;
    }
    static AppleEvent Event(const char (&cls)[5], const char (&id)[5]) {
        AppleEvent e;
        e.eventClass = FourCC(cls);
        e.eventID = FourCC(id);
        return e;
    }
};

TEST_F(SystemRequests, OpenDocumentsStopsAtAnItemThatIsNoFile) {
    const std::string a = File("a.png"), c = File("c.png");
    EXPECT_FALSE(first_apple_event);
    const int16_t result = DispatchAppleEvent(Open({AEDesc::FileRef(a), AEDesc::Text("not a file"), AEDesc::FileRef(c)}));
    EXPECT_EQ(result, kAECoercionFail);
    EXPECT_EQ(gLog, (std::vector<std::string>{"read a.png", "window"}));
    EXPECT_TRUE(first_apple_event);

    // A missed required parameter, and no list at all.
    AppleEvent missed = Open({AEDesc::FileRef(a)});
    missed.hasMissedKeyword = true;
    EXPECT_EQ(DispatchAppleEvent(missed), kAEParamMissed);
    EXPECT_EQ(DispatchAppleEvent(Event("aevt", "odoc")), kAEDescNotFound);
    AppleEvent launched = Event("aevt", "oapp");
    EXPECT_EQ(DispatchAppleEvent(launched), kAENoErr);
    launched.hasMissedKeyword = true;
    EXPECT_EQ(DispatchAppleEvent(launched), kAEParamMissed);
}

TEST_F(SystemRequests, SmallHandlersAndPower) {
    const struct {
        AppleEvent event;
        int16_t result;
        std::vector<std::string> log;
    } cases[] = {
        {Event("DIZI", "cdoc"), kAENoErr, {"close all asking"}},
        {[] {
             AppleEvent e = Event("DIZI", "cdoc");
             e.hasDirect = true;
             e.direct = AEDesc::Bool(true);
             return e;
         }(),
         kAENoErr,
         {"close all"}},
        {[] {
             AppleEvent e = Event("DIZI", "cdoc");
             e.hasDirect = true;
             e.direct = AEDesc::Bool(true);
             e.direct.data.push_back(0);  // two bytes
             return e;
         }(),
         kAECoercionFail,
         {}},
        {[] {
             AppleEvent e = Event("misc", "dosc");
             e.hasDirect = true;
             e.direct = AEDesc::Text("new_document width 800 height 600");
             return e;
         }(),
         kAENoErr,
         {}},
        {Event("misc", "dosc"), kAEDescNotFound, {}},
        {Event("aevt", "cnfg"), kAENoErr, {"monitors"}},
        {Event("DIZI", "welc"), kAENoErr, {}},
        {Event("DIZI", "hwel"), kAENoErr, {}},
        {Event("DIZI", "qact"), kAENoErr, {"queued action"}},
        {Event("aevt", "quit"), kAEEventNotHandled, {}},
    };
    for (const auto& c : cases) {
        gLog.clear();
        EXPECT_EQ(DispatchAppleEvent(c.event), c.result);
        EXPECT_EQ(gLog, c.log);
    }

    // The sketchbook edition's feature is off: nothing saved, the sleep allowed all the same.
    gLog.clear();
    sleep_callback(nullptr, 0, kIOMessageSystemWillSleep, 7);
    sleep_callback(nullptr, 0, kIOMessageCanSystemSleep, 8);
    sleep_callback(nullptr, 0, 0xE0000300, 9);
    EXPECT_EQ(gLog, (std::vector<std::string>{"allow 7", "allow 8"}));

    // A request the program sends itself is handled on a later pass, not at once.
    gLog.clear();
    SendAppleEvent(FourCC("DIZI"), FourCC("qact"), gOurSN, FourCC("null"), nullptr, 0);
    SendAppleEvent(FourCC("DIZI"), FourCC("qact"), ProcessSerialNumber{0, 99}, FourCC("null"), nullptr, 0);
    EXPECT_TRUE(gLog.empty());
    EXPECT_EQ(DeliverQueuedAppleEvents(), 1);
    EXPECT_EQ(gLog, (std::vector<std::string>{"queued action"}));
}

// The type decides, from the stored type or else the extension (any case); legacy content is
// left alone at launch and refused when printing; documents are opened, and printed when asked.
TEST_F(SystemRequests, HandedOverFilesGoByTypeThenExtension) {
    const struct {
        std::string file;
        const char* type;
        bool print, at_launch;
        std::vector<std::string> log;
    } cases[] = {
        {"desk.PWS", nullptr, false, false, {"import WorkspaceArchive desk.PWS"}},
        {"desk.pws", nullptr, false, true, {"import WorkspaceArchive desk.pws"}},
        {"strokes.scripts", nullptr, false, false, {"import ScriptSession strokes.scripts"}},
        {"old.grd", nullptr, false, false, {"import LegacyGradientLibrary old.grd"}},
        {"old.grd", nullptr, false, true, {}},
        {"old.PAP", nullptr, true, false, {"alert 44"}},
        {"colours.msw", nullptr, true, false, {"import MixerColors colours.msw"}},
        {"looks.blk", nullptr, false, false, {}},
        {"nozzles.nzl", nullptr, false, false, {}},
        {"v.brushvariant", nullptr, false, false, {"import BrushVariant v.brushvariant"}},
        // A stored type of the table wins over the extension; one outside it does not.
        {"named.png", "FSPB", false, false, {"import LegacyBrushLibrary named.png"}},
        {"named.pws", "zzzz", false, false, {"import WorkspaceArchive named.pws"}},
        {"picture.png", nullptr, false, false, {"read picture.png", "window"}},
        {"picture.png", nullptr, true, false, {"read picture.png", "window", "page setup", "print", "close"}},
        {"bad.png", nullptr, true, false, {"read bad.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        gLog.clear();
        gFront.clear();
        fs::remove(dir / c.file);
        const std::string path = File(c.file, c.type);
        bool firstPrint = true;
        auto_open_file(TKVStringUTF8(path), c.print, c.at_launch, &firstPrint);
        EXPECT_EQ(gLog, c.log);
    }

    // Of three images in one print request only the first runs the page setup.
    gLog.clear();
    const std::string one = File("one.png"), two = File("two.png"), three = File("three.png");
    DispatchAppleEvent(Open({AEDesc::FileRef(one), AEDesc::FileRef(two), AEDesc::FileRef(three)}, true));
    EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "page setup"), 1);
    EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "print"), 3);

    // A missing file stops silently; before start-up has finished nothing opens.
    gLog.clear();
    auto_open_file(TKVStringUTF8((dir / "missing.png").string()), false, false, nullptr);
    EXPECT_TRUE(gLog.empty());
    g_bHasTessaryEvenFinishedStartingUp_Tsry00036266 = false;
    auto_open_file(TKVStringUTF8(one), false, false, nullptr);
    EXPECT_TRUE(gLog.empty());
}

TEST_F(SystemRequests, ImportersNotBuiltYetSaySo) {
    SetHandedOverHost([] {
        HandedOverHost host = GetHandedOverHost();
        host.importers[int(HandedOverKind::MixerPad)] = nullptr;
        return host;
    }());
    auto_open_file(TKVStringUTF8(File("pad.MXS")), false, false, nullptr);
    ASSERT_EQ(gLog.size(), 1u);
    EXPECT_NE(gLog[0].find("is a mixer pad, which this version cannot open yet"), std::string::npos) << gLog[0];
}

TEST_F(SystemRequests, PaperColourAndLockedItems) {
    EXPECT_EQ(new_picture_paper_color(), 0xFFFFFFu);
    cruiser group, raster;
    group.kind = kItemGroup;
    lock_unsupported_floaters(&group);
    lock_unsupported_floaters(&raster);
    EXPECT_TRUE(group.flags & CRUISER_LOCKED);
    EXPECT_FALSE(raster.flags & CRUISER_LOCKED);
}

TEST(CommandLineTest, OptionsAndFiles) {
    const struct {
        std::vector<const char*> args;
        bool ok;
        std::vector<std::string> files;
        std::string play;
        bool quit;
    } cases[] = {
        {{"a.png", "b.psd"}, true, {"a.png", "b.psd"}, "", false},
        {{"--play", "s.txt", "--quit"}, true, {}, "s.txt", true},
        {{"x.png", "--quit", "--play", "s.txt", "y.png"}, true, {"x.png", "y.png"}, "s.txt", true},
        {{"--", "--play", "-"}, true, {"--play", "-"}, "", false},
        {{"--play", "--quit", "s.txt"}, true, {}, "s.txt", true},
        {{"--quit", "--play", "--", "-s.txt", "a.png"}, true, {"a.png"}, "-s.txt", true},
        {{"--play"}, false, {}, "", false},
        {{"--play", "--quit"}, false, {}, "", false},
        {{"--play", ""}, false, {}, "", false},
        {{"--play", "a", "--play", "b"}, false, {}, "", false},
        {{"--paly", "s.txt"}, false, {}, "", false},
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv{"tessary"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        CommandLine line;
        std::string message;
        const bool ok = ParseCommandLine(int(argv.size()), argv.data(), line, message);
        EXPECT_EQ(ok, c.ok) << message;
        if (!ok) {
            EXPECT_FALSE(message.empty());
            continue;
        }
        EXPECT_EQ(line.files, c.files);
        EXPECT_EQ(line.playScript, c.play);
        EXPECT_EQ(line.quitWhenDone, c.quit);
    }
    // A script that is not there ends the run with a message and status 1.
    SetScriptRunHost(ScriptRunHost{});
    const ScriptRunOutcome outcome = RunCommandLineScript("/nowhere/s.txt");
    EXPECT_EQ(ScriptRunStatus(outcome), 1);
    EXPECT_FALSE(outcome.message.empty());
}

}  // namespace
