#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine_fixture.h"
#include "raster/picture_database.h"

namespace {

using Db = std::unique_ptr<IPictureDatabase>;

Db MakeDb(short w, short h, unsigned bg = 0xFF000000u, tile_data_type type = tile_data_pixels) {
    return Db(RIP_instance()->CreatePictureDatabase(w, h, bg, type, 0.0, 0.0));
}

// A value for every position that no tile, row or column repeats.
uint32_t Pattern(int x, int y, uint32_t salt = 0) {
    return (static_cast<uint32_t>(x) * 2654435761u) ^ (static_cast<uint32_t>(y) * 40503u) ^ salt;
}

void WritePattern(IPictureDatabase* db, int w, int h, uint32_t salt = 0) {
    std::vector<unsigned> row(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) row[x] = Pattern(x, y, salt);
        db->pb_put(static_cast<short>(y), 0, static_cast<short>(w), row.data());
    }
}

// Number of positions that do not hold the pattern.
long CountPatternErrors(IPictureDatabase* db, int w, int h, uint32_t salt = 0) {
    std::vector<unsigned> row(static_cast<size_t>(w));
    long errors = 0;
    for (int y = 0; y < h; ++y) {
        std::fill(row.begin(), row.end(), 0xDEADBEEFu);
        db->pb_get(static_cast<short>(y), 0, static_cast<short>(w), row.data());
        for (int x = 0; x < w; ++x) errors += row[x] != Pattern(x, y, salt);
    }
    return errors;
}

int g_reports = 0;
short g_last_code = 0;
void CountReport(short code) {
    ++g_reports;
    g_last_code = code;
}

int g_free_calls = 0;
bool RefuseToFree() {
    ++g_free_calls;
    return false;
}

off_t FileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

class SwapFileTest : public EngineTest {};

TEST_F(SwapFileTest, RasterManyTimesTheBudgetSurvivesTheRoundTrip) {
    StartWithBudget(24);
    // 20 x 12 tiles of distinct contents, ten times the budget, and a second raster of 8 x 6.
    const int aw = 4800, ah = 2880, w = 1920, h = 1440;
    Db a = MakeDb(aw, ah), b = MakeDb(w, h, 0);
    WritePattern(a.get(), aw, ah, 1);
    WritePattern(b.get(), w, h, 2);
    EXPECT_LE(manager()->get_n_tiles(), 24u);
    EXPECT_TRUE(manager()->GetTempFileOpen());
    EXPECT_EQ(CountPatternErrors(a.get(), aw, ah, 1), 0);
    EXPECT_EQ(CountPatternErrors(b.get(), w, h, 2), 0);
    // Column reads and a rectangle read come back from the swap file as well.
    std::vector<unsigned> col(ah);
    a->pb_get_column(0, 3000, ah, col.data());
    for (int y = 0; y < ah; ++y) ASSERT_EQ(col[y], Pattern(3000, y, 1)) << y;
    Rect r{300, 470, 790, 1210};
    std::vector<unsigned> box(static_cast<size_t>(490) * 740);
    b->pb_get_rect(&r, box.data());
    for (int y = 0; y < 490; ++y)
        for (int x = 0; x < 740; ++x) ASSERT_EQ(box[y * 740 + x], Pattern(470 + x, 300 + y, 2));
    EXPECT_FALSE(manager()->GetDiskError());
    EXPECT_FALSE(manager()->GetTempFileOverflow());

    // The file lives in the chosen folder under the default name and goes away at shutdown.
    std::string path = folder + "/Temp";
    EXPECT_EQ(manager()->file_ref.path, path);
    EXPECT_GT(FileSize(path), 0);
    a.reset();
    b.reset();
    RIP_terminate();
    EXPECT_EQ(FileSize(path), -1);
}

TEST_F(SwapFileTest, PlacesAreHandedOutLowestFirstAndTheFileGrowsBy251) {
    StartWithBudget(8);
    ITileManager* m = manager();
    std::vector<ITileControl> slots(600);
    ASSERT_TRUE(m->allocate_tile_in_temp_file(&slots[0]));
    EXPECT_EQ(slots[0].swap_offset, 230400);
    EXPECT_TRUE(slots[0].flags & kSlotSwapPlace);
    EXPECT_EQ(m->file_places, 252);
    EXPECT_EQ(FileSize(m->file_ref.path), 252LL * 230400);
    for (int i = 1; i < 251; ++i) ASSERT_TRUE(m->allocate_tile_in_temp_file(&slots[i]));
    EXPECT_EQ(m->file_places, 252);
    ASSERT_TRUE(m->allocate_tile_in_temp_file(&slots[251]));  // the 252nd
    EXPECT_EQ(m->file_places, 503);
    EXPECT_EQ(slots[251].swap_offset, 252LL * 230400);

    // A released place is the next one handed out; releasing twice changes nothing.
    m->free_tile_in_temp_file(&slots[5]);
    EXPECT_EQ(slots[5].swap_offset, 0);
    EXPECT_FALSE(slots[5].flags & kSlotSwapPlace);
    m->free_tile_in_temp_file(&slots[5]);
    ASSERT_TRUE(m->allocate_tile_in_temp_file(&slots[300]));
    EXPECT_EQ(slots[300].swap_offset, 6LL * 230400);
}

std::vector<ITileControl>* g_held = nullptr;
int g_frees = 0;
// The host releases one place (as dropping an undo step would) the first time it is asked.
bool FreeOnePlace() {
    ++g_frees;
    if (g_frees > 1) return false;
    ITileManager::instance()->free_tile_in_temp_file(&(*g_held)[40]);
    return true;
}

TEST_F(SwapFileTest, HostFreeingMemoryLetsTheAllocationRetry) {
    StartWithBudget(8);
    ITileManager* m = manager();
    std::vector<ITileControl> slots(253);
    for (int i = 0; i < 251; ++i) ASSERT_TRUE(m->allocate_tile_in_temp_file(&slots[i]));
    TileServerController::getInstance()->disconnect();  // the file can no longer grow
    g_held = &slots;
    g_frees = 0;
    RIP_instance()->SetFreeMemoryRequestCallback(FreeOnePlace);
    EXPECT_TRUE(m->allocate_tile_in_temp_file(&slots[251]));
    EXPECT_EQ(slots[251].swap_offset, 41LL * 230400);
    EXPECT_EQ(g_frees, 1);
    EXPECT_FALSE(m->allocate_tile_in_temp_file(&slots[252]));
    EXPECT_EQ(g_frees, 2);
    EXPECT_EQ(m->file_places, 252);
    RIP_instance()->SetFreeMemoryRequestCallback(nullptr);
    EXPECT_FALSE(m->allocate_tile_in_temp_file(&slots[252]));
}

TEST_F(SwapFileTest, PlaceMapGrowsPast2000PlacesKeepingItsEntries) {
    StartWithBudget(8);
    ITileManager* m = manager();
    ITileControl slot;
    ASSERT_TRUE(m->allocate_tile_in_temp_file(&slot));
    // Pretend the first 1,757 places are in use without writing them.
    ASSERT_TRUE(m->expand_temp_file(1757));
    for (int i = 1; i < 1758; ++i) m->place_map[i] = 1;
    m->place_map[1000] = 0;
    EXPECT_EQ(m->place_map_size, 2000);
    ASSERT_TRUE(m->expand_temp_file(m->file_places + 250));
    EXPECT_EQ(m->file_places, 2009);
    EXPECT_EQ(m->place_map_size, 4000);
    EXPECT_EQ(m->place_map[1], 1);
    EXPECT_EQ(m->place_map[1000], 0);
    EXPECT_EQ(m->place_map[1757], 1);
    EXPECT_EQ(m->place_map[1758], 0);
}

TEST_F(SwapFileTest, ConstantTilesAreNotWrittenAndReleaseTheirPlace) {
    StartWithBudget(8);
    Db db = MakeDb(240, 240);
    ITile* t = db->load_tile(0, 0, true, false, false);
    ASSERT_NE(t, nullptr);
    ITileControl* s = db->slot(0, 0);
    // First give the slot a place with real contents.
    t->data[12345] = 7;
    ASSERT_TRUE(manager()->write_tile(t, s));
    EXPECT_TRUE(s->flags & kSlotSwapPlace);
    int64_t place = s->swap_offset;
    EXPECT_EQ(place, 230400);

    std::fill_n(t->data, kTileValues, 0xFF000000u);
    s->DirtyTile(t);
    ASSERT_TRUE(manager()->write_tile(t, s));
    EXPECT_TRUE(s->flags & kSlotConstant);
    EXPECT_EQ(s->value, 0xFF000000u);
    EXPECT_FALSE(s->flags & kSlotSwapPlace);
    EXPECT_EQ(s->swap_offset, 0);
    EXPECT_EQ(manager()->place_map[1], 0);
    EXPECT_TRUE(t->flags & kTileConstant);
    EXPECT_FALSE(t->flags & kTileDirty);
    EXPECT_EQ(manager()->FindConstTile(0xFF000000u), t);
    // Equal to the background everywhere: both bound words are empty.
    EXPECT_EQ(s->alpha_bounds, kBoundsEmpty);
    EXPECT_EQ(s->full_bounds, kBoundsEmpty);

    // One different value in the middle passes the quick test and is written.
    t->data[120 * 240 + 7] = 1;
    s->DirtyTile(t);
    ASSERT_TRUE(manager()->write_tile(t, s));
    EXPECT_FALSE(s->flags & kSlotConstant);
    EXPECT_TRUE(s->flags & kSlotSwapPlace);
    EXPECT_EQ(s->full_bounds, (120u << 24) | (7u << 16) | (120u << 8) | 7u);
}

TEST_F(SwapFileTest, ReadTileRejectsOffsetZero) {
    StartWithBudget(8);
    ITile* t = manager()->get_free_tile(gft_any, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(manager()->read_tile(t, 0));
    EXPECT_FALSE(manager()->read_tile(nullptr, 230400));
    EXPECT_FALSE(manager()->GetDiskError());
}

TEST_F(SwapFileTest, ClientAnswersFalseOnceDisconnected) {
    StartWithBudget(8);
    TileServerController* c = TileServerController::getInstance();
    EXPECT_TRUE(c->establishConnection());
    TileDiskClient* client = TileServerController::pClient;
    EXPECT_TRUE(c->establishConnection());
    EXPECT_EQ(TileServerController::pClient, client);

    EXPECT_TRUE(c->resizeFile(58060800ULL));
    EXPECT_EQ(client->fileSize, 58060800ULL);
    EXPECT_TRUE(c->resizeFile(115891200ULL));
    EXPECT_EQ(client->fileSize, 115891200ULL);

    std::vector<unsigned> buf(kTileValues, 0x12345678u);
    EXPECT_TRUE(c->sendTile(buf.data(), 230400));
    std::vector<unsigned> back(kTileValues, 0);
    EXPECT_TRUE(c->getTile(back.data(), 230400));
    EXPECT_EQ(back, buf);
    // A read beyond the end of the file fails and leaves the mark.
    EXPECT_FALSE(client->getTile(back.data(), 1ULL << 40));
    EXPECT_EQ(back[0], 0xFFFFFFFFu);
    EXPECT_EQ(back[1], 0xFFFFFFFFu);

    EXPECT_TRUE(c->disconnect());
    EXPECT_EQ(TileServerController::pClient, nullptr);
    back.assign(kTileValues, 5);
    EXPECT_FALSE(c->sendTile(buf.data(), 230400));
    EXPECT_FALSE(c->getTile(back.data(), 230400));
    EXPECT_EQ(back[0], 5u);
    EXPECT_FALSE(c->resizeFile(1));
    c->killTile(230400);
}

TEST_F(SwapFileTest, NamesComeFromTheHostAndCannotLeaveTheFolder) {
    struct Case {
        const char* name;
        const char* file;
    } cases[] = {
        {"", "Temp"},
        {"Swap file", "Swap file"},
        {"../escape", ".._escape"},
        {"..", "Temp"},
        {"Grüße", "Grüße"},
    };
    for (const Case& c : cases) {
        ResetEngine();
        RIP_instance()->SetSystemPreferences(folder.c_str());
        HFSUniStr255 name;
        ITileManager::GetUnicodeString(reinterpret_cast<const unsigned char*>(c.name), name);
        RIP_instance()->SetTempFileName(name);
        ASSERT_TRUE(manager()->generate_mac_swap_file_path()) << c.name;
        EXPECT_EQ(manager()->file_ref.path, folder + "/" + c.file) << c.name;
        EXPECT_TRUE(manager()->open_temp_file(false));
        EXPECT_TRUE(manager()->close_temp_file());
        EXPECT_EQ(FileSize(folder + "/" + c.file), -1);
    }
}

TEST_F(SwapFileTest, MalformedNameBytesBecomeReplacementCharacters) {
    struct Case {
        const char* text;
        std::vector<uint16_t> units;
    } cases[] = {
        {"a\xC3\xA9", {'a', 0xE9}},
        {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},           // overlong "/"
        {"\xE0\x80\xAF", {0xFFFD}},               // overlong "/" in three bytes
        {"\xED\xA0\x80", {0xFFFD}},               // a UTF-16 surrogate
        {"\xF4\x90\x80\x80", {0xFFFD}},          // past U+10FFFF
        {"\xF8x", {0xFFFD, 'x'}},                 // no such lead byte
        {"\xE2\x82", {0xFFFD}},                   // cut short
    };
    for (const Case& c : cases) {
        HFSUniStr255 name;
        ITileManager::GetUnicodeString(reinterpret_cast<const unsigned char*>(c.text), name);
        std::vector<uint16_t> got(name.unicode, name.unicode + name.length);
        EXPECT_EQ(got, c.units) << c.text;
    }
}

TEST_F(SwapFileTest, OpeningAnOpenFileKeepsThePlacesInUse) {
    StartWithBudget(8);
    ITileControl a, b;
    ASSERT_TRUE(manager()->allocate_tile_in_temp_file(&a));
    EXPECT_TRUE(manager()->open_temp_file(false));
    EXPECT_EQ(manager()->place_map[1], 1);
    ASSERT_TRUE(manager()->allocate_tile_in_temp_file(&b));
    EXPECT_EQ(b.swap_offset, 2 * 230400);
    EXPECT_EQ(manager()->file_places, 252);
}

TEST_F(SwapFileTest, LeftoverFileOfTheSameNameIsReplaced) {
    std::string path = folder + "/Temp";
    int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "old", 3), 3);
    close(fd);
    StartWithBudget(8);
    EXPECT_EQ(manager()->file_ref.path, path);
    EXPECT_EQ(FileSize(path), 0);
}

TEST_F(SwapFileTest, FileInUseByARunningProcessIsLeftAlone) {
    std::string path = folder + "/Temp";
    int fd = open(path.c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "busy", 4), 4);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);  // as another running engine's client holds it
    StartWithBudget(8);
    EXPECT_EQ(manager()->file_ref.path, path + "." + std::to_string(getpid()));
    EXPECT_EQ(FileSize(path), 4);
    RIP_terminate();
    EXPECT_EQ(FileSize(path), 4);
    EXPECT_EQ(FileSize(path + "." + std::to_string(getpid())), -1);
    close(fd);
}

TEST_F(SwapFileTest, VolumeNameIsCutTo255Characters) {
    std::string longname(400, 'v');
    RIP_instance()->SetSystemPreferences(longname.c_str());
    EXPECT_EQ(std::strlen(HostInfoStorage::tempFileLocation), 255u);
}

TEST_F(SwapFileTest, UnusableFolderReports603OnceAndAsksNobodyToFreeMemory) {
    // Neither the preferred folder nor the fallback exists.
    std::string missing = folder + "/missing/deeper";
    RIP_instance()->SetSystemPreferences(missing.c_str());
    const char* old_tmp = getenv("TMPDIR");
    std::string saved = old_tmp ? old_tmp : "";
    const char* old_xdg = getenv("XDG_CACHE_HOME");
    std::string saved_xdg = old_xdg ? old_xdg : "";
    setenv("TMPDIR", missing.c_str(), 1);
    unsetenv("XDG_CACHE_HOME");
    g_reports = 0;
    g_free_calls = 0;
    RIP_instance()->SetReportRipErrorCallback(CountReport);
    RIP_instance()->SetFreeMemoryRequestCallback(RefuseToFree);

    StartWithBudget(8);
    const int w = 240 * 4, h = 240 * 4;  // 16 tiles, twice the budget
    Db db = MakeDb(w, h);
    WritePattern(db.get(), w, h);
    EXPECT_FALSE(manager()->GetTempFileOpen());
    // Every failed attempt to open the file is reported once, always as 603.
    EXPECT_GE(g_reports, 1);
    EXPECT_EQ(g_last_code, 603);
    const int reports = g_reports;
    EXPECT_EQ(g_free_calls, 0);
    EXPECT_TRUE(manager()->GetTempFileOverflow());
    // Whatever could not be kept reads as the marker, never as another tile's data.
    std::vector<unsigned> row(w);
    for (int y = 0; y < h; y += 37) {
        db->pb_get(static_cast<short>(y), 0, w, row.data());
        for (int x = 0; x < w; ++x) ASSERT_TRUE(row[x] == Pattern(x, y) || row[x] == 0x00FF003Fu) << x << "," << y;
    }
    // Reading what was kept flags no new failure, so nothing more is reported.
    db->GetPixel(5, 5);
    EXPECT_EQ(g_reports, reports);

    if (old_tmp) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");
    if (old_xdg) setenv("XDG_CACHE_HOME", saved_xdg.c_str(), 1);
}

TEST_F(SwapFileTest, FullVolumeGivesTheOverflowNotACrash) {
    // A file size limit stands in for a full volume: the file cannot grow past 10 MB.
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit limited = saved;
    limited.rlim_cur = 10 * 1024 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    g_free_calls = 0;
    RIP_instance()->SetFreeMemoryRequestCallback(RefuseToFree);
    StartWithBudget(8);
    const int w = 240 * 4, h = 240 * 4;
    Db db = MakeDb(w, h, 0xFF000000u, tile_data_dye);
    WritePattern(db.get(), w, h);
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &old, nullptr);

    EXPECT_TRUE(manager()->GetTempFileOverflow());
    EXPECT_GT(g_free_calls, 0);
    std::vector<unsigned> row(w);
    long lost = 0;
    for (int y = 0; y < h; ++y) {
        db->pb_get(static_cast<short>(y), 0, w, row.data());
        for (int x = 0; x < w; ++x) {
            ASSERT_TRUE(row[x] == Pattern(x, y) || row[x] == 0x3FF000FFu) << x << "," << y;
            lost += row[x] == 0x3FF000FFu;
        }
    }
    EXPECT_GT(lost, 0);
    manager()->SetTempFileOverflow(false);
    EXPECT_FALSE(manager()->GetTempFileOverflow());
}

TEST_F(SwapFileTest, FailedWriteSetsDiskErrorAndKeepsTheTileDirty) {
    StartWithBudget(8);
    Db db = MakeDb(240, 240);
    ITile* t = db->load_tile(0, 0, true, false, false);
    ASSERT_NE(t, nullptr);
    t->data[17] = 99;
    ASSERT_TRUE(manager()->write_tile(t, db->slot(0, 0)));
    // Make every write fail from now on.
    TileDiskClient* client = TileServerController::pClient;
    ASSERT_NE(client, nullptr);
    int saved = client->forkRefNum;
    client->forkRefNum = open("/dev/null", O_RDONLY);
    t->data[18] = 5;
    db->slot(0, 0)->DirtyTile(t);
    EXPECT_FALSE(manager()->write_tile(t, db->slot(0, 0)));
    EXPECT_TRUE(manager()->GetDiskError());
    EXPECT_TRUE(t->flags & kTileDirty);
    EXPECT_FALSE(manager()->flush_tile(t, true));
    EXPECT_EQ(db->slot(0, 0)->tile, t);
    close(client->forkRefNum);
    client->forkRefNum = saved;
    // Writes work again, but the flag stays until the host clears it.
    EXPECT_FALSE(manager()->write_tile(t, db->slot(0, 0)));
    manager()->SetDiskError(false);
    EXPECT_TRUE(manager()->write_tile(t, db->slot(0, 0)));
    EXPECT_FALSE(t->flags & kTileDirty);
}

TEST_F(SwapFileTest, WriteDirtyBufferWritesTheOldestDirtyTile) {
    EXPECT_FALSE(manager()->write_dirty_buffer());  // not open yet
    StartWithBudget(8);
    Db db = MakeDb(480, 240);
    std::vector<unsigned> v(480);
    for (int i = 0; i < 480; ++i) v[i] = static_cast<unsigned>(i);
    db->pb_put(0, 0, 480, v.data());
    ITile* first = db->slot(0, 0)->tile;
    ITile* second = db->slot(1, 0)->tile;
    ASSERT_TRUE(manager()->open_temp_file(false));
    EXPECT_TRUE(manager()->write_dirty_buffer());
    EXPECT_FALSE(first->flags & kTileDirty);
    EXPECT_TRUE(second->flags & kTileDirty);
    EXPECT_TRUE(manager()->write_dirty_buffer());
    EXPECT_FALSE(second->flags & kTileDirty);
    EXPECT_FALSE(manager()->write_dirty_buffer());
    EXPECT_EQ(db->slot(0, 0)->tile, first);  // stays attached
}

}  // namespace
