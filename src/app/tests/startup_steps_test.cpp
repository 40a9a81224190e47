// The start-up steps that hand the painting core its services, checked through what the program
// then does: the raster engine's error reports and path service, memory pressure while painting,
// the tablet, and the crash logs of a run that dies.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/alerts.h"
#include "app/crash_reports.h"
#include "app/features.h"
#include "app/quorvel_bridge.h"
#include "app/startup.h"
#include "app/startup_steps.h"
#include "brushes/spooler.h"
#include "core/queue.h"
#include "document/items.h"
#include "document/picture_factory.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "fake_framework.h"
#include "host/file_ref.h"
#include "platform/file_types.h"
#include "raster/rip.h"
#include "raster/tile_manager.h"

using testing_framework::FakeRoot;
using namespace Vimbo::Tessary;

namespace {

namespace fs = std::filesystem;

class StartupSteps : public ::testing::Test {
protected:
    FakeRoot root;
    void SetUp() override {
        FeatureSet names;
        staticFeaturesInitialize(names);
        setFeaturesEnabled(names);
        QuorvelBridge::UseRoot(&root);
        QuorvelBridge::sInstance = &root;
        SetNoAlerts(false);
        ASSERT_TRUE(loadTessary());
    }
    void TearDown() override {
        QuorvelBridge::UseRoot(nullptr);
        QuorvelBridge::sInstance = nullptr;
    }
    bool called(const std::string& call) const {
        for (const auto& c : root.rec.calls)
            if (c == call) return true;
        return false;
    }
};

TEST_F(StartupSteps, RasterErrorsShowTheirListOneEntry) {
    ASSERT_NE(HostInfoStorage::pfnAppStopAlertCallback, nullptr);
    for (short code : {603, 12, -4}) {
        HostInfoStorage::pfnAppStopAlertCallback(code);
        EXPECT_TRUE(called("showMessage Str#|1_" + std::to_string(code) + " 1")) << code;
    }
}

TEST_F(StartupSteps, PathServiceCutsAtACharacterBoundary) {
    ASSERT_NE(HostInfoStorage::pfnAppGivenFSRefReturnUnicodeChar, nullptr);
    const std::string euro = "\xE2\x82\xAC";  // three bytes
    struct Case {
        std::string path;
        size_t expected;
    } cases[] = {
        {"/tmp/Tessary Temp", 17},
        {std::string(2047, 'a'), 2047},
        {std::string(3000, 'a'), 2047},
        {std::string(2046, 'a') + euro, 2046},    // the euro sign would end past the buffer
        {std::string(2044, 'a') + euro, 2047},    // it fits exactly
        {std::string(2045, 'a') + euro + "b", 2045},
    };
    for (const Case& c : cases) {
        FSRef ref;
        ref.path = c.path;
        std::vector<char> buffer(kRipPathBufferBytes + 16, '#');
        HostInfoStorage::pfnAppGivenFSRefReturnUnicodeChar(ref, buffer.data());
        EXPECT_EQ(std::string(buffer.data()), c.path.substr(0, c.expected)) << c.path.size();
        EXPECT_EQ(buffer[kRipPathBufferBytes], '#') << "wrote past the engine's buffer";
    }
}

// With a small tile budget and a swap file that cannot grow, the engine asks for memory while a
// stroke saves its tiles for undo: the oldest undo goes, and every painted pixel stays.
TEST_F(StartupSteps, PaintingUnderMemoryPressureDropsTheOldestUndo) {
    constexpr int W = 1000, H = 700;
    canvas* doc = make_picture(H, W, "", 0x00FFFFFF, false, false);
    ASSERT_NE(doc, nullptr);
    canvas::main_buffer = doc;
    max_undo_vector = 32;
    // Room for a stroke's tiles beyond what earlier documents of the process keep resident.
    ITileManager::instance()->max_tiles = ITileManager::instance()->get_n_tiles() + 24;
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit limited = saved;
    limited.rlim_cur = 10 * 1024 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    constexpr int kStrokes = 10;
    IPictureDatabase* db = doc->pd.get();
    std::vector<uint32_t> row(W);
    for (int s = 0; s < kStrokes; ++s) {
        ASSERT_TRUE(init_undo(doc, false, 1, nullptr));
        for (int r = 0; r < db->tiles_down; ++r)
            for (int c = 0; c < db->tiles_across; ++c) ASSERT_EQ(touch_tile(db, c, r, true, nullptr), 0) << s;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) row[x] = 0xFF000000u | static_cast<uint32_t>(s * 0x010203 + x + y);
            db->pb_put(static_cast<short>(y), 0, W, row.data());
        }
    }
    const int entries = countqueue(&doc->undo_queue);
    long wrong = 0;
    for (int y = 0; y < H; ++y) {
        db->pb_get(static_cast<short>(y), 0, W, row.data());
        for (int x = 0; x < W; ++x) wrong += row[x] != (0xFF000000u | static_cast<uint32_t>((kStrokes - 1) * 0x010203 + x + y));
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &old, nullptr);

    EXPECT_LT(entries, kStrokes) << "no undo was given up";
    EXPECT_EQ(wrong, 0) << "pixels of the last stroke were lost";
    canvas::main_buffer = nullptr;
    dispose_picture(doc);
    ITileManager::instance()->SetTempFileOverflow(false);
    RIP_instance()->GetTileManager()->init_tiles();
}

// ---- Crash logs ----

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string freshFolder(const char* name) {
    const std::string folder = std::string(std::getenv("XDG_CACHE_HOME")) + "/" + name + "/";
    fs::remove_all(folder);
    return folder;
}

TEST(CrashLogs, ARunThatDiesLeavesALogThatIsOfferedOnce) {
    const std::string folder = freshFolder("crashes");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!CrashReports::InstallHandler(folder)) _exit(3);
        // Raised rather than provoked: the undefined-behaviour checks would stop a null store
        // before any signal.
        raise(SIGSEGV);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child was not ended by its signal: " << status;
    // Passed on to the handler that stood before ours: the default action, or under the address
    // checks their own report, which ends the child by abort.
    EXPECT_TRUE(WTERMSIG(status) == SIGSEGV || WTERMSIG(status) == SIGABRT) << WTERMSIG(status);

    // An empty log of a run that ended cleanly is cleared away and never offered.
    { std::ofstream(folder + "Tessary-999999-1.crash"); }
    const std::string log = CrashReports::FindUnreported(folder);
    ASSERT_FALSE(log.empty());
    EXPECT_FALSE(fs::exists(folder + "Tessary-999999-1.crash"));
    const std::string text = readAll(log);
    EXPECT_NE(text.find("Signal: 11 (SIGSEGV)"), std::string::npos) << text;
    EXPECT_NE(text.find("Process: " + std::to_string(child)), std::string::npos);
    EXPECT_NE(text.find("Backtrace:\n  0x"), std::string::npos);

    FakeRoot root;
    QuorvelBridge::UseRoot(&root);
    QuorvelBridge::sInstance = &root;
    SetNoAlerts(false);
    InstallAlerts();
    loadTessary();
    // "No" keeps the log where it is, and it is not offered again.
    root.rec.answers = {2};
    EXPECT_FALSE(CrashReports::Offer(folder, log));
    EXPECT_TRUE(fs::exists(log));
    EXPECT_TRUE(CrashReports::FindUnreported(folder).empty());

    // A newer log is offered; "yes" moves it into the outbox.
    const std::string newer = folder + "Tessary-999998-2.crash";
    { std::ofstream(newer) << "Tessary crash log\n"; }
    ASSERT_EQ(CrashReports::FindUnreported(folder), newer);
    root.rec.answers = {1};
    EXPECT_TRUE(CrashReports::Offer(folder, newer));
    EXPECT_FALSE(fs::exists(newer));
    EXPECT_TRUE(fs::exists(folder + "Outbox/Tessary-999998-2.crash"));
    bool asked = false;
    for (const auto& c : root.rec.calls) asked |= c.rfind("show 5 ", 0) == 0;
    EXPECT_TRUE(asked);
    QuorvelBridge::UseRoot(nullptr);
    QuorvelBridge::sInstance = nullptr;
}

TEST(CrashLogs, TheStartUpOpensThisRunsLogWhichIsNeverOfferedToItself) {
    FakeRoot root;
    QuorvelBridge::UseRoot(&root);
    QuorvelBridge::sInstance = &root;
    ASSERT_TRUE(loadTessary());
    const std::string own = CrashReports::CurrentLog();
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(own.rfind(CrashReports::Folder(), 0), 0u) << own;
    EXPECT_TRUE(fs::exists(own));
    { std::ofstream(own) << "not a crash, but not empty either\n"; }
    EXPECT_NE(CrashReports::FindUnreported(CrashReports::Folder()), own);
    { std::ofstream trunc(own, std::ios::trunc); }
    QuorvelBridge::UseRoot(nullptr);
    QuorvelBridge::sInstance = nullptr;
}

}  // namespace
