// Resource files: any bytes either open or are refused with an error; an opened file walks
// cleanly, agrees with the whole-file reader, converts into a settings store, and writes back
// (after a removal) to a file that reads as the same records. Run with TMPDIR on a memory file
// system (/dev/shm): the conversion commits every record.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "host/resource.h"
#include "platform/settings_store.h"
#include "platform/sqlite_db.h"

namespace {

bool Same(const ResourceRecord& a, const ResourceRecord& b) {
    return a.type == b.type && a.id == b.id && a.name == b.name && a.data == b.data && a.attributes == b.attributes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzsupport::WriteInput("input.rsrc", data, size);
    std::vector<ResourceRecord> records;
    const OSErr readErr = ReadResourceFile(path.c_str(), records);

    const ResFileRef ref = OpenResourceFileAtPath(path.c_str(), fsRdPerm);
    fuzzsupport::Check((ref > 0) == (readErr == 0), "opening and reading agree");
    if (ref <= 0) {
        fuzzsupport::Check(ResError() != 0, "a refused file sets an error");
        return 0;
    }
    size_t walked = 0;
    const int16_t types = Count1Types();
    for (int t = 1; t <= types; ++t) {
        ResType type = 0;
        Get1IndType(&type, static_cast<int16_t>(t));
        const int16_t count = Count1Resources(type);
        for (int r = 1; r <= count; ++r) {
            Handle h = Get1IndResource(type, static_cast<int16_t>(r));
            fuzzsupport::Check(h != nullptr, "every counted resource is there");
            int16_t id = 0;
            ResType readType = 0;
            unsigned char name[256];
            GetResInfo(h, &id, &readType, name);
            fuzzsupport::Check(readType == type, "a resource has its type");
            fuzzsupport::Check(Get1Resource(type, id) != nullptr, "a resource is found by id");
            ++walked;
        }
    }
    fuzzsupport::Check(walked == records.size(), "the walk sees every record");
    CloseResFile(ref);
    fuzzsupport::Check(CurResFile() == 0, "closing the only file leaves none current");

    // Converted into a settings store: database errors (a repeated id) raise, nothing else fails.
    try {
        const std::string db = fuzzsupport::ScratchFolder() + "converted.db";
        const bool converted = SQLiteHelper::ConvertRsrcToSqlite(TKVStringUTF8(path), TKVStringUTF8(db));
        fuzzsupport::Check(converted == (types > 0), "a file with types converts");
    } catch (const CppSQLite3Exception&) {
    }
    fuzzsupport::Check(CurResFile() == 0, "the conversion restores the current file");

    // Written out again, the records read back as they were.
    const std::string copy = fuzzsupport::ScratchFolder() + "copy.rsrc";
    if (WriteResourceFile(copy.c_str(), records) == 0) {
        std::vector<ResourceRecord> back;
        fuzzsupport::Check(ReadResourceFile(copy.c_str(), back) == 0, "a written file reads back");
        fuzzsupport::Check(back.size() == records.size(), "a written file keeps every record");
        // The writer groups records by type; compare type by type in order.
        std::vector<ResourceRecord> grouped;
        std::vector<ResType> order;
        for (const auto& r : records) {
            bool known = false;
            for (ResType t : order) known = known || t == r.type;
            if (!known) order.push_back(r.type);
        }
        for (ResType t : order)
            for (const auto& r : records)
                if (r.type == t) grouped.push_back(r);
        for (size_t i = 0; i < back.size() && i < grouped.size(); ++i)
            fuzzsupport::Check(Same(back[i], grouped[i]), "a written record reads back the same");

        // Removing a resource from a writable file writes the rest back.
        const ResFileRef writable = OpenResourceFileAtPath(copy.c_str(), fsRdWrPerm);
        fuzzsupport::Check(writable > 0, "a written file opens");
        ResType first = 0;
        Get1IndType(&first, 1);
        if (Handle h = Get1IndResource(first, 1)) {
            RemoveResource(h);
            DisposeHandle(h);
        }
        CloseResFile(writable);
        std::vector<ResourceRecord> rest;
        fuzzsupport::Check(ReadResourceFile(copy.c_str(), rest) == 0, "a file written back reads");
        fuzzsupport::Check(rest.size() + (records.empty() ? 0 : 1) == records.size(), "one record fewer");
    }
    return 0;
}
