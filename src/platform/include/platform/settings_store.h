#pragma once
// The settings record store: typed records (four-character type, 16-bit id, name, bytes) kept in
// an SQLite file, one table per type, addressed the way resources were. Record bytes travel in
// memory handles: a write reads the caller's handle, a read answers a new handle the caller owns.
//
// Failures of SQLite raise CppSQLite3Exception out of every operation; a missing table is not an
// error (reads answer null, false, -1 or nothing; deletes succeed).
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "host/memory.h"
#include "host/resource.h"
#include "platform/kv_string.h"

class CppSQLite3DBEx;

struct OstRecordHeader {
    uint32_t type = 0;
    short id = 0;
    TKVStringUTF8 name;
};

// Headers order by id alone, so a set holds one header per id.
inline bool operator<(const OstRecordHeader& a, const OstRecordHeader& b) { return a.id < b.id; }

class SQLiteHelper {
public:
    // Opens the file named by the path's UTF-8 form. Whether the open worked shows on the first
    // operation: a failed open makes it raise.
    SQLiteHelper(const TKVStringUTF8& path, bool readOnly);
    SQLiteHelper(const SQLiteHelper&) = delete;
    SQLiteHelper& operator=(const SQLiteHelper&) = delete;
    virtual ~SQLiteHelper();

    Handle GetByOstAndName(uint32_t type, const TKVStringUTF8& name);
    Handle GetByOstAndId(uint32_t type, short id);
    bool RecordExistsByOstAndName(uint32_t type, const TKVStringUTF8& name);
    bool RecordExistsByOstAndId(uint32_t type, short id);
    short IdByOstAndName(uint32_t type, const TKVStringUTF8& name);
    std::set<OstRecordHeader> GetAllOstDefs(uint32_t type);
    int GetUniquId(uint32_t type);
    bool AddWithDefinedId(Handle data, uint32_t type, short id, const TKVStringUTF8& name);
    bool AddWithUniquId(Handle data, uint32_t type, const TKVStringUTF8& name);
    bool DeleteByOstAndName(uint32_t type, const TKVStringUTF8& name);
    bool DeleteByOstAndId(uint32_t type, short id);
    bool DeleteAllByOst(uint32_t type);

    // The table name of a type code: the code's characters, "_", one case marker per byte
    // ("l" for 0x60-0x7F, else "C"), spaces turned into "_". 'ThSz' gives ThSz_ClCl.
    static std::string OstToStr(uint32_t type);
    // Copies every resource of the resource file at `rsrcPath` into a new store at `dbPath`,
    // replacing any file there. False when the resource file cannot be opened, the old store
    // cannot be removed, or the resource file holds no types.
    static bool ConvertRsrcToSqlite(const TKVStringUTF8& rsrcPath, const TKVStringUTF8& dbPath);

private:
    std::unique_ptr<CppSQLite3DBEx> m_db;
};

// Makes a resource file current for the life of a block and restores the previous one (and the
// resource-loading state, when it forced loading on) however the block is left.
class ResourceHelper {
public:
    explicit ResourceHelper(short refNum);
    ResourceHelper(short refNum, bool forceLoad);
    ResourceHelper(const ResourceHelper&) = delete;
    ResourceHelper& operator=(const ResourceHelper&) = delete;
    ~ResourceHelper();

private:
    bool m_loadState = true;
    bool m_forceLoad = false;
    short m_previous = 0;
};
