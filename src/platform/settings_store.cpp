#include "platform/settings_store.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/sqlite_db.h"

namespace {

// The table name always comes from a type code through OstToStr, never from outside text; it is
// still quoted as an identifier so that any byte of a code (quotes, spaces, controls) stays inside
// the name instead of becoming SQL.
std::string quoted(const std::string& table) {
    std::string q = "\"";
    for (char c : table) {
        if (c == '"') q += '"';
        q += c;
    }
    q += '"';
    return q;
}

struct NameBlob {
    const unsigned char* bytes;
    int length;
};

// A name binds as a blob of its UTF-8 bytes up to the first zero byte; an empty name is an empty
// blob, never NULL.
NameBlob nameBlob(const TKVStringUTF8& name) {
    const char* utf8 = name.GetUTF8();
    if (!utf8) utf8 = "";
    return {reinterpret_cast<const unsigned char*>(utf8), static_cast<int>(std::strlen(utf8))};
}

void bindName(CppSQLite3Statement& stmt, int param, const TKVStringUTF8& name) {
    NameBlob blob = nameBlob(name);
    stmt.bind(param, blob.bytes, blob.length);
}

}  // namespace

std::string SQLiteHelper::OstToStr(uint32_t type) {
    const unsigned char bytes[4] = {static_cast<unsigned char>(type >> 24), static_cast<unsigned char>(type >> 16),
                                    static_cast<unsigned char>(type >> 8), static_cast<unsigned char>(type)};
    std::string out;
    for (unsigned char b : bytes) {
        if (b == 0) break;
        if (b < 0x80) {
            out += static_cast<char>(b);
        } else {
            // A lone high byte is not UTF-8; take it as the character of that number (0xA9 is
            // the copyright sign) so the name is valid text in the database.
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    out += '_';
    for (unsigned char b : bytes) out += static_cast<signed char>(b) > 0x5F ? 'l' : 'C';
    for (char& c : out)
        if (c == ' ') c = '_';
    return out;
}

SQLiteHelper::SQLiteHelper(const TKVStringUTF8& path, bool readOnly) : m_db(std::make_unique<CppSQLite3DBEx>(readOnly)) {
    // A failed open is kept by the database object and raised by the first statement.
    (void)m_db->open(path.GetUTF8());
}

SQLiteHelper::~SQLiteHelper() {
    if (m_db) m_db->close();
}

Handle SQLiteHelper::GetByOstAndName(uint32_t type, const TKVStringUTF8& name) {
    const std::string table = OstToStr(type);
    if (!m_db->tableExists(table.c_str())) return nullptr;
    CppSQLite3Statement stmt = m_db->compileStatement(("SELECT record_data FROM " + quoted(table) + " WHERE record_name=?;").c_str());
    bindName(stmt, 1, name);
    CppSQLite3Query q = stmt.execQuery();
    if (q.eof()) return nullptr;
    int length = 0;
    const unsigned char* bytes = q.getBlobField("record_data", length);
    if (length <= 0 || !bytes) return nullptr;
    Handle h = NewHandle(length);
    if (!h) return nullptr;
    std::memcpy(*h, bytes, static_cast<size_t>(length));
    return h;
}

Handle SQLiteHelper::GetByOstAndId(uint32_t type, short id) {
    const std::string table = OstToStr(type);
    if (!m_db->tableExists(table.c_str())) return nullptr;
    CppSQLite3Statement stmt = m_db->compileStatement(("SELECT record_data FROM " + quoted(table) + " WHERE record_id=?;").c_str());
    stmt.bind(1, static_cast<int>(id));
    CppSQLite3Query q = stmt.execQuery();
    if (q.eof()) return nullptr;
    int length = 0;
    const unsigned char* bytes = q.getBlobField("record_data", length);
    if (length <= 0 || !bytes) return nullptr;
    Handle h = NewHandle(length);
    if (!h) return nullptr;
    std::memcpy(*h, bytes, static_cast<size_t>(length));
    return h;
}

bool SQLiteHelper::RecordExistsByOstAndName(uint32_t type, const TKVStringUTF8& name) {
    const std::string table = OstToStr(type);
    if (!m_db->tableExists(table.c_str())) return false;
    CppSQLite3Statement stmt = m_db->compileStatement(("SELECT record_id FROM " + quoted(table) + " WHERE record_name=?;").c_str());
    bindName(stmt, 1, name);
    return !stmt.execQuery().eof();
}

bool SQLiteHelper::RecordExistsByOstAndId(uint32_t type, short id) {
    const std::string table = OstToStr(type);
    if (!m_db->tableExists(table.c_str())) return false;
    CppSQLite3Statement stmt = m_db->compileStatement(("SELECT record_id FROM " + quoted(table) + " WHERE record_id=?;").c_str());
    stmt.bind(1, static_cast<int>(id));
    return !stmt.execQuery().eof();
}

short SQLiteHelper::IdByOstAndName(uint32_t type, const TKVStringUTF8& name) {
    const std::string table = OstToStr(type);
    if (!m_db->tableExists(table.c_str())) return -1;
    CppSQLite3Statement stmt = m_db->compileStatement(("SELECT record_id FROM " + quoted(table) + " WHERE record_name=?;").c_str());
    bindName(stmt, 1, name);
    CppSQLite3Query q = stmt.execQuery();
    if (q.eof()) return -1;
    return static_cast<short>(static_cast<uint16_t>(static_cast<unsigned>(q.getIntField("record_id", 0))));
}

std::set<OstRecordHeader> SQLiteHelper::GetAllOstDefs(uint32_t type) {
    std::set<OstRecordHeader> result;
    const std::string table = OstToStr(type);
    if (!m_db->tableExists(table.c_str())) return result;
    CppSQLite3Statement stmt = m_db->compileStatement(("SELECT record_id, record_name FROM " + quoted(table) + ";").c_str());
    for (CppSQLite3Query q = stmt.execQuery(); !q.eof(); q.nextRow()) {
        OstRecordHeader header;
        header.type = type;
        header.id = static_cast<short>(static_cast<uint16_t>(static_cast<unsigned>(q.getIntField("record_id", 0))));
        header.name.FromUTF8(q.getStringField("record_name", ""));
        result.insert(std::move(header));
    }
    return result;
}

int SQLiteHelper::GetUniquId(uint32_t type) {
    const std::string table = OstToStr(type);
    if (!m_db->tableExists(table.c_str())) return 1;
    CppSQLite3Table t = m_db->getTable(("SELECT MAX(record_id) FROM " + quoted(table) + " ;").c_str());
    if (t.numRows() != 1) return 1;
    t.setRow(0);
    // Done unsigned: a stored id of INT_MAX (written by some other tool) must not overflow.
    return static_cast<int>(static_cast<unsigned>(t.getIntField(0, 0)) + 1u);
}

bool SQLiteHelper::AddWithDefinedId(Handle data, uint32_t type, short id, const TKVStringUTF8& name) {
    const std::string table = OstToStr(type);
    const std::string q = quoted(table);
    if (!m_db->tableExists(table.c_str())) {
        m_db->execDML(("CREATE TABLE " + q + "( record_id DECIMAL PRIMARY KEY, record_name VARCHAR(256), record_data BLOB );").c_str());
    }
    {
        CppSQLite3Statement insert = m_db->compileStatement(("INSERT INTO " + q + " VALUES( ?, ?, ? )").c_str());
        insert.bind(1, static_cast<int>(id));
        bindName(insert, 2, name);
        if (data && *data) {
            Size size = GetHandleSize(data);
            if (size > INT32_MAX) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Record too large");
            insert.bind(3, reinterpret_cast<const unsigned char*>(*data), static_cast<int>(size));
        } else {
            insert.bind(3, static_cast<const unsigned char*>(nullptr), 0);
        }
        insert.execQuery();
    }
    return RecordExistsByOstAndId(type, id);
}

bool SQLiteHelper::AddWithUniquId(Handle data, uint32_t type, const TKVStringUTF8& name) {
    // The next id is kept in 16 bits: after 32767 comes -32768.
    const short id = static_cast<short>(static_cast<uint16_t>(static_cast<unsigned>(GetUniquId(type))));
    return AddWithDefinedId(data, type, id, name);
}

bool SQLiteHelper::DeleteByOstAndName(uint32_t type, const TKVStringUTF8& name) {
    const std::string table = OstToStr(type);
    if (m_db->tableExists(table.c_str())) {
        CppSQLite3Statement stmt = m_db->compileStatement(("DELETE FROM " + quoted(table) + " WHERE record_name=?;").c_str());
        bindName(stmt, 1, name);
        stmt.execQuery();
    }
    return !RecordExistsByOstAndName(type, name);
}

bool SQLiteHelper::DeleteByOstAndId(uint32_t type, short id) {
    const std::string table = OstToStr(type);
    if (m_db->tableExists(table.c_str())) {
        CppSQLite3Statement stmt = m_db->compileStatement(("DELETE FROM " + quoted(table) + " WHERE record_id=?;").c_str());
        stmt.bind(1, static_cast<int>(id));
        stmt.execQuery();
    }
    return !RecordExistsByOstAndId(type, id);
}

bool SQLiteHelper::DeleteAllByOst(uint32_t type) {
    const std::string table = OstToStr(type);
    if (m_db->tableExists(table.c_str())) {
        CppSQLite3Statement stmt = m_db->compileStatement(("DROP TABLE " + quoted(table) + " ;").c_str());
        stmt.execQuery();
    }
    return !m_db->tableExists(table.c_str());
}

bool SQLiteHelper::ConvertRsrcToSqlite(const TKVStringUTF8& rsrcPath, const TKVStringUTF8& dbPath) {
    const ResFileRef previous = CurResFile();
    const ResFileRef ref = OpenResourceFileAtPath(rsrcPath.GetUTF8(), fsRdPerm);
    // Opening makes the file current; put the old one back so the scope below remembers it.
    UseResFile(previous);
    if (ref == -1) return false;
    bool hadTypes = false;
    {
        ResourceHelper scope(ref, true);
        struct CloseAtExit {
            ResFileRef ref;
            ~CloseAtExit() { CloseResFile(ref); }
        } closer{ref};

        const std::string dbUtf8 = dbPath.GetUTF8();
        std::error_code ec;
        const std::filesystem::path target(dbUtf8);
        if (std::filesystem::exists(target, ec)) std::filesystem::remove(target, ec);
        if (std::filesystem::exists(target, ec)) return false;

        CppSQLite3DB db;
        db.open(dbUtf8.c_str());
        const int16_t typeCount = Count1Types();
        hadTypes = typeCount > 0;
        // The counters are wider than the 16-bit counts: a count of 32767 must not wrap the loop.
        for (int ti = 1; ti <= typeCount; ++ti) {
            ResType type = 0;
            Get1IndType(&type, static_cast<int16_t>(ti));
            if (type == 0) continue;
            const std::string table = OstToStr(type);
            const std::string q = quoted(table);
            if (!db.tableExists(table.c_str())) {
                db.execDML(("CREATE TABLE " + q + "( record_id DECIMAL PRIMARY KEY, record_name VARCHAR(256), record_data BLOB );").c_str());
            }
            const int16_t count = Count1Resources(type);
            for (int ri = 1; ri <= count; ++ri) {
                Handle h = Get1IndResource(type, static_cast<int16_t>(ri));
                if (!h) continue;
                int16_t id = 0;
                ResType readType = 0;
                unsigned char name[256] = {};
                GetResInfo(h, &id, &readType, name);
                if (readType != type) continue;
                TKVStringUTF8 nameText(static_cast<const unsigned char*>(name));
                CppSQLite3Statement insert = db.compileStatement(("INSERT INTO " + q + " VALUES( ?, ?, ? )").c_str());
                insert.bind(1, static_cast<int>(id));
                bindName(insert, 2, nameText);
                if (*h) {
                    insert.bind(3, reinterpret_cast<const unsigned char*>(*h), static_cast<int>(GetHandleSize(h)));
                } else {
                    insert.bind(3, static_cast<const unsigned char*>(nullptr), 0);
                }
                insert.execDML();
            }
        }
        db.execDML("vacuum;");
        db.close();
    }
    UseResFile(previous);
    return hadTypes;
}

ResourceHelper::ResourceHelper(short refNum) : m_loadState(LMGetResLoad()), m_forceLoad(false), m_previous(CurResFile()) {
    UseResFile(refNum);
}

ResourceHelper::ResourceHelper(short refNum, bool forceLoad)
    : m_loadState(LMGetResLoad()), m_forceLoad(forceLoad), m_previous(CurResFile()) {
    UseResFile(refNum);
    if (m_forceLoad && !m_loadState) SetResLoad(true);
}

ResourceHelper::~ResourceHelper() {
    UseResFile(m_previous);
    if (m_forceLoad && !m_loadState) SetResLoad(false);
}
