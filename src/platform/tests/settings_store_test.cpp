#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/memory.h"
#include "host/resource.h"
#include "platform/settings_store.h"
#include "platform/sqlite_db.h"
#include "platform_test_support.h"

namespace fs = std::filesystem;

namespace {
using platform_test::U;

using platform_test::FourCC;
using platform_test::MakeHandle;


struct ScratchDir {
    fs::path path;
    ScratchDir() {
        char tmpl[] = "/tmp/tessary_store_XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    TKVStringUTF8 file(const char* name) const {
        TKVStringUTF8 s;
        s.FromUTF8((path / name).c_str());
        return s;
    }
};


std::string HandleBytes(Handle h) {
    if (!h) return "<null>";
    std::string s(*h, static_cast<size_t>(GetHandleSize(h)));
    DisposeHandle(h);
    return s;
}


std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(SettingsStoreTableName, FollowsTheCaseMarkerRule) {
    struct Case {
        uint32_t type;
        const char* name;
    } cases[] = {
        {FourCC("PTRP"), "PTRP_CCCC"}, {FourCC("ptrp"), "ptrp_llll"}, {FourCC("ThSz"), "ThSz_ClCl"},
        {FourCC("Str "), "Str__CllC"}, {0x41420000u, "AB_CCCC"},      {FourCC("a{|~"), "a{|~_llll"},
    };
    for (const auto& c : cases) EXPECT_EQ(SQLiteHelper::OstToStr(c.type), c.name) << c.name;
    // A high first byte reads as the character of that number and gets the upper-case marker.
    EXPECT_EQ(SQLiteHelper::OstToStr(0xA9414243u), "\xC2\xA9" "ABC_CCCC");
}

class SQLiteHelperTest : public ::testing::Test {
protected:
    ScratchDir dir;
    TKVStringUTF8 path = dir.file("store.db");
};

TEST_F(SQLiteHelperTest, StoresFetchesListsAndDeletesRecords) {
    SQLiteHelper db(path, false);
    const uint32_t type = FourCC("PTRP");
    EXPECT_EQ(db.GetUniquId(type), 1);                     // no table
    EXPECT_EQ(db.GetByOstAndId(type, 2), nullptr);
    EXPECT_EQ(db.IdByOstAndName(type, U("x")), -1);
    EXPECT_TRUE(db.GetAllOstDefs(type).empty());

    Handle a = MakeHandle(std::string("abc\0def", 7));
    EXPECT_TRUE(db.AddWithDefinedId(a, type, 5, U("Fünf")));
    EXPECT_EQ(GetHandleSize(a), 7);  // the caller's handle is left as it was
    DisposeHandle(a);
    Handle b = MakeHandle("one");
    EXPECT_TRUE(db.AddWithDefinedId(b, type, 1, U("")));
    DisposeHandle(b);
    Handle c = MakeHandle("neg");
    EXPECT_TRUE(db.AddWithDefinedId(c, type, -3, U("minus")));
    DisposeHandle(c);

    EXPECT_EQ(HandleBytes(db.GetByOstAndId(type, 5)), std::string("abc\0def", 7));
    EXPECT_EQ(HandleBytes(db.GetByOstAndName(type, U("Fünf"))), std::string("abc\0def", 7));
    EXPECT_EQ(HandleBytes(db.GetByOstAndName(type, U(""))), "one");
    EXPECT_EQ(db.IdByOstAndName(type, U("minus")), -3);
    EXPECT_TRUE(db.RecordExistsByOstAndId(type, 1));
    EXPECT_FALSE(db.RecordExistsByOstAndId(type, 2));
    // Names compare byte for byte: another case is another name.
    EXPECT_FALSE(db.RecordExistsByOstAndName(type, U("fünf")));
    EXPECT_EQ(db.GetUniquId(type), 6);

    auto defs = db.GetAllOstDefs(type);
    ASSERT_EQ(defs.size(), 3u);
    std::vector<short> ids;
    for (const auto& h : defs) {
        ids.push_back(h.id);
        EXPECT_EQ(h.type, type);
    }
    EXPECT_EQ(ids, (std::vector<short>{-3, 1, 5}));
    EXPECT_STREQ(defs.rbegin()->name.GetUTF8(), "Fünf");

    // Another case of the type is another table.
    EXPECT_FALSE(db.RecordExistsByOstAndId(FourCC("ptrp"), 5));

    EXPECT_TRUE(db.DeleteByOstAndName(type, U("Fünf")));
    EXPECT_EQ(db.GetUniquId(type), 2);  // the largest id went, so it may come back
    EXPECT_TRUE(db.DeleteByOstAndId(type, 1));
    EXPECT_TRUE(db.DeleteByOstAndId(type, 1));  // nothing left to delete is still success
    EXPECT_TRUE(db.DeleteAllByOst(type));
    EXPECT_EQ(db.GetUniquId(type), 1);
}

TEST_F(SQLiteHelperTest, RecordWithoutDataExistsButReadsAsNull) {
    SQLiteHelper db(path, false);
    const uint32_t type = FourCC("SHPF");
    EXPECT_TRUE(db.AddWithDefinedId(nullptr, type, 1, U("none")));
    Handle empty = NewHandle(0);
    EXPECT_TRUE(db.AddWithDefinedId(empty, type, 2, U("empty")));
    DisposeHandle(empty);
    EXPECT_TRUE(db.RecordExistsByOstAndName(type, U("none")));
    EXPECT_EQ(db.GetAllOstDefs(type).size(), 2u);
    EXPECT_EQ(db.GetByOstAndId(type, 1), nullptr);
    EXPECT_EQ(db.GetByOstAndId(type, 2), nullptr);
}

TEST_F(SQLiteHelperTest, UniqueIdWrapsAtSixteenBitsAndDuplicatesRaise) {
    SQLiteHelper db(path, false);
    const uint32_t type = FourCC("STRK");
    Handle h = MakeHandle("x");
    ASSERT_TRUE(db.AddWithDefinedId(h, type, 32767, U("top")));
    EXPECT_EQ(db.GetUniquId(type), 32768);
    EXPECT_TRUE(db.AddWithUniquId(h, type, U("wrapped")));
    EXPECT_EQ(db.IdByOstAndName(type, U("wrapped")), -32768);
    // The next unique id is again -32768, already present: the constraint error reaches us and
    // nothing is inserted.
    try {
        db.AddWithUniquId(h, type, U("again"));
        FAIL() << "expected the primary-key constraint to raise";
    } catch (const CppSQLite3Exception& e) {
        EXPECT_EQ(e.errorCode(), SQLITE_CONSTRAINT);
        EXPECT_NE(std::string(e.errorMessage()).find("UNIQUE"), std::string::npos) << e.errorMessage();
    }
    EXPECT_FALSE(db.RecordExistsByOstAndName(type, U("again")));
    EXPECT_EQ(db.GetAllOstDefs(type).size(), 2u);
    DisposeHandle(h);
}

TEST_F(SQLiteHelperTest, DeletingFromAMissingTableCreatesNothing) {
    {
        SQLiteHelper db(path, false);
        EXPECT_TRUE(db.DeleteByOstAndName(FourCC("GRST"), U("CurrentGrid")));
        EXPECT_TRUE(db.DeleteAllByOst(FourCC("GRST")));
    }
    CppSQLite3DB raw;
    raw.open(path.GetUTF8());
    EXPECT_EQ(raw.execScalar("select count(*) from sqlite_master;"), 0);
}

TEST_F(SQLiteHelperTest, HostileTypeBytesStayInsideTheTableName) {
    // A code holding a double quote and a semicolon must name a table, not run SQL.
    const uint32_t type = (uint32_t('"') << 24) | (uint32_t(';') << 16) | (uint32_t('-') << 8) | uint32_t('-');
    SQLiteHelper db(path, false);
    Handle h = MakeHandle("q");
    EXPECT_TRUE(db.AddWithDefinedId(h, type, 1, U("quote")));
    DisposeHandle(h);
    EXPECT_EQ(HandleBytes(db.GetByOstAndName(type, U("quote"))), "q");
    EXPECT_TRUE(db.DeleteAllByOst(type));
}

TEST_F(SQLiteHelperTest, RowsOfOtherWritersReadWithoutSurprises) {
    {
        SQLiteHelper db(path, false);
        Handle h = MakeHandle("mine");
        ASSERT_TRUE(db.AddWithDefinedId(h, FourCC("PGDF"), 1, U("Plug")));
        DisposeHandle(h);
    }
    {
        CppSQLite3DB raw;
        raw.open(path.GetUTF8());
        // A name stored as text, a name that is not UTF-8 and an id beyond 16 bits.
        raw.execDML("insert into PGDF_CCCC values(2, 'Text', x'01');"
                    "insert into PGDF_CCCC values(70000, x'FF80C0', x'02');");
    }
    SQLiteHelper db(path, true);
    const uint32_t type = FourCC("PGDF");
    EXPECT_FALSE(db.RecordExistsByOstAndName(type, U("Text")));  // names are looked up as blobs only
    EXPECT_EQ(db.IdByOstAndName(type, U("Plug")), 1);
    auto defs = db.GetAllOstDefs(type);
    std::vector<short> ids;
    for (const auto& h : defs) ids.push_back(h.id);
    EXPECT_EQ(ids, (std::vector<short>{1, 2, static_cast<short>(70000 - 65536)}));
    EXPECT_EQ(db.GetUniquId(type), 70001);
}

TEST_F(SQLiteHelperTest, ReadOnlyOpenOfMissingFileRaisesOnFirstUse) {
    TKVStringUTF8 missing = dir.file("missing.db");
    SQLiteHelper db(missing, true);
    EXPECT_THROW(db.RecordExistsByOstAndId(FourCC("PTRP"), 2), CppSQLite3Exception);
    EXPECT_FALSE(fs::exists(missing.GetUTF8()));
}

TEST_F(SQLiteHelperTest, CorruptOrTruncatedFilesRaiseWithoutChangingTheFile) {
    // A file that is no database at all.
    const fs::path garbage = dir.path / "garbage.db";
    {
        std::ofstream out(garbage, std::ios::binary);
        for (int i = 0; i < 4096; ++i) out.put(static_cast<char>(i * 7 + 3));
    }
    const std::string before = ReadAll(garbage);
    {
        SQLiteHelper db(U(garbage.c_str()), false);
        EXPECT_THROW(db.GetByOstAndId(FourCC("PTRP"), 2), CppSQLite3Exception);
        Handle h = MakeHandle("new");
        EXPECT_THROW(db.AddWithDefinedId(h, FourCC("PTRP"), 2, U("")), CppSQLite3Exception);
        DisposeHandle(h);
    }
    EXPECT_EQ(ReadAll(garbage), before);

    // A real store cut short: the tables whose pages are gone cannot be read, and the error says
    // so instead of answering wrong records.
    const fs::path cut = dir.path / "cut.db";
    {
        SQLiteHelper db(U(cut.c_str()), false);
        std::string big(20000, 'z');
        for (int t = 0; t < 6; ++t) {
            Handle h = MakeHandle(big);
            ASSERT_TRUE(db.AddWithDefinedId(h, FourCC("TAB0") + uint32_t(t), 1, U("r")));
            DisposeHandle(h);
        }
    }
    const auto fullSize = fs::file_size(cut);
    fs::resize_file(cut, fullSize / 2);
    int errors = 0;
    {
        SQLiteHelper db(U(cut.c_str()), true);
        for (int t = 0; t < 6; ++t) {
            try {
                Handle h = db.GetByOstAndId(FourCC("TAB0") + uint32_t(t), 1);
                if (h) {
                    EXPECT_EQ(GetHandleSize(h), 20000);
                }
                DisposeHandle(h);
            } catch (const CppSQLite3Exception& e) {
                ++errors;
                EXPECT_TRUE(e.errorCode() == SQLITE_CORRUPT || e.errorCode() == SQLITE_NOTADB ||
                            e.errorCode() == SQLITE_IOERR)
                    << e.errorMessage();
            }
        }
    }
    EXPECT_GT(errors, 0);
}

TEST_F(SQLiteHelperTest, FileOpensInTheSqliteShellWithTheSchema) {
    {
        SQLiteHelper db(path, false);
        Handle h = MakeHandle("\x01\x02");
        ASSERT_TRUE(db.AddWithDefinedId(h, FourCC("ThSz"), 1, U("PRTS")));
        DisposeHandle(h);
    }
    if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "sqlite3 shell not installed";
    const std::string cmd = "sqlite3 '" + std::string(path.GetUTF8()) +
                            "' \"select sql from sqlite_master; select record_id, typeof(record_name), hex(record_name), "
                            "hex(record_data) from ThSz_ClCl;\"";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ASSERT_EQ(pclose(p), 0) << out;
    EXPECT_NE(out.find("ThSz_ClCl\"( record_id DECIMAL PRIMARY KEY, record_name VARCHAR(256), record_data BLOB )"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("1|blob|50525453|0102"), std::string::npos) << out;
}

TEST(SQLiteDatabase, ReadOnlyOpenNeverCreatesAndRefusesWrites) {
    ScratchDir dir;
    const std::string missing = (dir.path / "none.db").string();
    {
        CppSQLite3DBEx ro(true);
        EXPECT_EQ(ro.busyTimeout(), 60000);
        EXPECT_FALSE(ro.open(missing.c_str()));
        EXPECT_FALSE(fs::exists(missing));
        EXPECT_THROW(ro.execDML("create table t(a);"), CppSQLite3Exception);
    }
    {
        CppSQLite3DBEx rw(false);
        EXPECT_TRUE(rw.open(missing.c_str()));
        rw.execDML("create table t(a);");
    }
    CppSQLite3DBEx ro(true);
    ASSERT_TRUE(ro.open(missing.c_str()));
    try {
        ro.execDML("insert into t values(1);");
        FAIL() << "write through a read-only connection succeeded";
    } catch (const CppSQLite3Exception& e) {
        EXPECT_EQ(e.errorCode(), SQLITE_READONLY);
    }
}

TEST(SQLiteDatabase, BusyTimeoutWaitsForAnotherConnectionsLock) {
    ScratchDir dir;
    const std::string file = (dir.path / "busy.db").string();
    CppSQLite3DBEx a(false), b(false);
    ASSERT_TRUE(a.open(file.c_str()));
    a.execDML("create table t(a);");
    b.setBusyTimeout(50);
    ASSERT_TRUE(b.open(file.c_str()));
    a.execDML("begin exclusive;");
    try {
        b.execDML("insert into t values(1);");
        FAIL() << "the lock was not held";
    } catch (const CppSQLite3Exception& e) {
        EXPECT_EQ(e.errorCode(), SQLITE_BUSY);
    }
    a.execDML("commit;");
    EXPECT_EQ(b.execDML("insert into t values(1);"), 1);
}

TEST(SQLiteDatabase, ReadOnlyConnectionWaitsForAnotherConnectionsLock) {
    ScratchDir dir;
    const std::string file = (dir.path / "wait.db").string();
    CppSQLite3DBEx writer(false);
    ASSERT_TRUE(writer.open(file.c_str()));
    writer.execDML("create table t(a); insert into t values(1);");
    writer.execDML("begin exclusive;");
    writer.execDML("insert into t values(2);");
    CppSQLite3DBEx reader(true);
    ASSERT_TRUE(reader.open(file.c_str()));
    // Without the busy timeout the read would fail at once with SQLITE_BUSY; with it, it waits for
    // the commit and sees the new row.
    std::thread release([&writer] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        writer.execDML("commit;");
    });
    int rows = 0;
    EXPECT_NO_THROW(rows = reader.execScalar("select count(*) from t;"));
    release.join();
    EXPECT_EQ(rows, 2);
}

TEST(SQLiteDatabase, QueriesTablesAndStatementsReadTypedFields) {
    CppSQLite3DB db;
    db.open(":memory:");
    db.execDML("create table t(i integer, s text, b blob, n);");
    CppSQLite3Statement st = db.compileStatement("insert into t values(?, ?, ?, ?);");
    const unsigned char bytes[] = {0, 1, 2};
    st.bind(1, 42);
    st.bind(2, "text");
    st.bind(3, bytes, 3);
    st.bindNull(4);
    EXPECT_EQ(st.execDML(), 1);
    st.reset();
    st.bind(1, -7);
    st.bind(2, "second");
    st.bind(3, static_cast<const unsigned char*>(nullptr), 0);
    st.bind(4, 2.5);
    EXPECT_EQ(st.execDML(), 1);

    CppSQLite3Query q = db.execQuery("select i, s, b, n from t order by i;");
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.getIntField("i"), -7);
    int len = -1;
    EXPECT_EQ(q.getBlobField("b", len), nullptr);
    EXPECT_EQ(len, 0);
    EXPECT_DOUBLE_EQ(q.getFloatField("n"), 2.5);
    q.nextRow();
    EXPECT_STREQ(q.getStringField("s"), "text");
    const unsigned char* blob = q.getBlobField("b", len);
    ASSERT_EQ(len, 3);
    EXPECT_EQ(blob[2], 2);
    EXPECT_TRUE(q.fieldIsNull("n"));
    EXPECT_EQ(q.getIntField("n", 99), 99);
    EXPECT_THROW(q.getIntField("nope"), CppSQLite3Exception);
    q.nextRow();
    EXPECT_TRUE(q.eof());

    CppSQLite3Table t = db.getTable("select max(i), min(n) from t;");
    ASSERT_EQ(t.numRows(), 1);
    t.setRow(0);
    EXPECT_EQ(t.getIntField(0, 0), 42);
    EXPECT_THROW(t.setRow(1), CppSQLite3Exception);
    // Table fields read as integers keep the low 32 bits of any stored integer, like a query's
    // integer read, instead of overflowing.
    CppSQLite3Table big = db.getTable("select 9223372036854775807, -4294967297, 4294967298, 'abc', 12.7;");
    big.setRow(0);
    EXPECT_EQ(big.getIntField(0), -1);
    EXPECT_EQ(big.getIntField(1), -1);
    EXPECT_EQ(big.getIntField(2), 2);
    EXPECT_EQ(big.getIntField(3), 0);
    EXPECT_EQ(big.getIntField(4), 12);
    EXPECT_THROW(db.compileStatement("select * from missing;"), CppSQLite3Exception);
    EXPECT_TRUE(db.tableExists("t"));
    EXPECT_FALSE(db.tableExists("T2"));
}

TEST(ResourceConversion, CopiesEveryResourceAndReplacesTheDestination) {
    ScratchDir dir;
    const fs::path rsrc = dir.path / "legacy.rsrc";
    std::vector<ResourceRecord> records = {
        {FourCC("PTRP"), 2, "", {1, 2, 3}, 0},
        {FourCC("STRK"), 128, "Wavy", {9}, 0},
        {FourCC("STRK"), -5, "", {}, 0},
        {FourCC("Str "), 1, "caf\xC3\xA9", {'x'}, 0},
    };
    ASSERT_EQ(WriteResourceFile(rsrc.c_str(), records), 0);

    const fs::path dbPath = dir.path / "out.db";
    {
        SQLiteHelper old(U(dbPath.c_str()), false);
        Handle h = MakeHandle("stale");
        old.AddWithDefinedId(h, FourCC("OLDT"), 1, U("stale"));
        DisposeHandle(h);
    }
    const ResFileRef before = CurResFile();
    ASSERT_TRUE(SQLiteHelper::ConvertRsrcToSqlite(U(rsrc.c_str()), U(dbPath.c_str())));
    EXPECT_EQ(CurResFile(), before);

    SQLiteHelper db(U(dbPath.c_str()), true);
    EXPECT_FALSE(db.RecordExistsByOstAndId(FourCC("OLDT"), 1));
    EXPECT_EQ(HandleBytes(db.GetByOstAndId(FourCC("PTRP"), 2)), std::string("\x01\x02\x03", 3));
    EXPECT_EQ(HandleBytes(db.GetByOstAndName(FourCC("STRK"), U("Wavy"))), "\x09");
    EXPECT_TRUE(db.RecordExistsByOstAndId(FourCC("STRK"), -5));
    EXPECT_EQ(db.GetByOstAndId(FourCC("STRK"), -5), nullptr);
    EXPECT_EQ(db.IdByOstAndName(FourCC("Str "), U("café")), 1);
}

// A type holding 32767 resources (the largest 16-bit count) used to wrap the 16-bit loop counter
// and convert forever. The file is made by hand: the writer cannot lay out that many references.
// Each insert is its own transaction, so the store is made in memory-backed /dev/shm.
TEST(ResourceConversion, ATypeWithTheLargestCountConvertsAndEnds) {
    if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "needs /dev/shm";
    char tmpl[] = "/dev/shm/tessary_store_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    constexpr uint32_t kCount = 32767, kType = 0x5354524Bu;  // 'STRK'
    std::string map(28, '\0');
    auto put16 = [&](uint32_t v) { map += char(v >> 8), map += char(v); };
    map[25] = 28, map[26] = char(0xFF), map[27] = char(0xFF);  // type list at 28, no names
    put16(0), put16(kType >> 16), put16(kType & 0xFFFF), put16(kCount - 1), put16(10);
    for (uint32_t r = 0; r < kCount; ++r) {  // id r, no name, an empty block of its own
        put16(r), put16(0xFFFF);
        map += char(0), map += char((4 * r) >> 16);
        put16((4 * r) & 0xFFFF), put16(0), put16(0);
    }
    const uint32_t dataLen = 4 * kCount;
    std::string file(16 + dataLen, '\0');
    const uint32_t header[4] = {16, 16 + dataLen, dataLen, uint32_t(map.size())};
    for (int i = 0; i < 16; ++i) file[size_t(i)] = char(header[i / 4] >> (24 - 8 * (i % 4)));
    file += map;
    const fs::path rsrc = dir / "many.rsrc", dbPath = dir / "many.db";
    std::ofstream(rsrc, std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));

    EXPECT_TRUE(SQLiteHelper::ConvertRsrcToSqlite(U(rsrc.c_str()), U(dbPath.c_str())));
    {
        SQLiteHelper db(U(dbPath.c_str()), true);
        EXPECT_EQ(db.GetAllOstDefs(kType).size(), kCount);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

TEST(ResourceConversion, EmptyOrMissingResourceFilesAnswerFalse) {
    ScratchDir dir;
    const fs::path rsrc = dir.path / "empty.rsrc";
    ASSERT_EQ(WriteResourceFile(rsrc.c_str(), {}), 0);
    const fs::path dbPath = dir.path / "out.db";
    { std::ofstream(dbPath) << "old"; }
    EXPECT_FALSE(SQLiteHelper::ConvertRsrcToSqlite(U(rsrc.c_str()), U(dbPath.c_str())));
    EXPECT_NE(ReadAll(dbPath), "old");  // the old destination is gone all the same

    const fs::path keep = dir.path / "keep.db";
    { std::ofstream(keep) << "keep"; }
    EXPECT_FALSE(SQLiteHelper::ConvertRsrcToSqlite(U((dir.path / "nothing.rsrc").c_str()), U(keep.c_str())));
    EXPECT_EQ(ReadAll(keep), "keep");
}

TEST(ResourceHelperScope, RestoresTheCurrentFileAndLoadingState) {
    ScratchDir dir;
    const fs::path a = dir.path / "a.rsrc", b = dir.path / "b.rsrc";
    ASSERT_EQ(WriteResourceFile(a.c_str(), {{FourCC("AAAA"), 1, "", {1}, 0}}), 0);
    ASSERT_EQ(WriteResourceFile(b.c_str(), {{FourCC("BBBB"), 1, "", {2}, 0}}), 0);
    const ResFileRef ra = OpenResourceFileAtPath(a.c_str(), fsRdPerm);
    const ResFileRef rb = OpenResourceFileAtPath(b.c_str(), fsRdPerm);
    ASSERT_GT(ra, 0);
    ASSERT_GT(rb, 0);
    EXPECT_EQ(CurResFile(), rb);
    SetResLoad(false);
    try {
        ResourceHelper scope(ra, true);
        EXPECT_EQ(CurResFile(), ra);
        EXPECT_TRUE(LMGetResLoad());
        EXPECT_EQ(Count1Resources(FourCC("AAAA")), 1);
        EXPECT_EQ(Count1Resources(FourCC("BBBB")), 0);
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(CurResFile(), rb);
    EXPECT_FALSE(LMGetResLoad());
    SetResLoad(true);
    CloseResFile(ra);
    CloseResFile(rb);
}
