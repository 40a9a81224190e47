// The settings record store opening a damaged database file: every operation either answers or
// raises CppSQLite3Exception. The tables present are found through the schema, so the reads go
// wherever the file has records.
#include <unistd.h>

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/settings_store.h"
#include "platform/sqlite_db.h"

namespace {

// Type codes of the tables whose names have the store's form ("ThSz_ClCl").
std::vector<uint32_t> TypesIn(const std::string& path) {
    std::vector<uint32_t> types;
    try {
        CppSQLite3DBEx db(true);
        if (!db.open(path.c_str())) return types;
        CppSQLite3Query q = db.execQuery("SELECT name FROM sqlite_master WHERE type='table';");
        for (; !q.eof() && types.size() < 8; q.nextRow()) {
            const std::string name = q.getStringField(0, "");
            if (name.size() < 9 || name[4] != '_') continue;
            uint32_t type = 0;
            for (int i = 0; i < 4; ++i) type = (type << 8) | static_cast<unsigned char>(name[i] == '_' ? ' ' : name[i]);
            types.push_back(type);
        }
    } catch (const CppSQLite3Exception&) {
    }
    types.push_back(0x5468537Au);  // 'ThSz'
    return types;
}

void Reads(SQLiteHelper& store, uint32_t type) {
    try {
        for (const OstRecordHeader& header : store.GetAllOstDefs(type)) {
            if (Handle h = store.GetByOstAndId(type, header.id)) DisposeHandle(h);
            if (Handle h = store.GetByOstAndName(type, header.name)) DisposeHandle(h);
            (void)store.IdByOstAndName(type, header.name);
            (void)store.RecordExistsByOstAndId(type, header.id);
        }
        (void)store.GetUniquId(type);
    } catch (const CppSQLite3Exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = fuzzsupport::ScratchFolder();
    for (const char* extra : {"settings.db-journal", "settings.db-wal", "settings.db-shm"})
        ::unlink((folder + extra).c_str());
    const std::string path = fuzzsupport::WriteInput("settings.db", data, size);
    const std::vector<uint32_t> types = TypesIn(path);
    {
        SQLiteHelper store{TKVStringUTF8(path), true};
        for (uint32_t type : types) Reads(store, type);
    }
    {
        SQLiteHelper store{TKVStringUTF8(path), false};
        for (uint32_t type : types) {
            Reads(store, type);
            Handle h = NewHandleClear(3);
            try {
                if (store.AddWithUniquId(h, type, TKVStringUTF8("fuzz")))
                    (void)store.DeleteByOstAndName(type, TKVStringUTF8("fuzz"));
            } catch (const CppSQLite3Exception&) {
            }
            DisposeHandle(h);
        }
    }
    return 0;
}
