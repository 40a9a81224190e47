#include "host/resource.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <utility>

#include "host/endian_flipper.h"

namespace {

struct OpenResource {
    ResourceRecord record;
    Handle handle = nullptr;  // made when first asked for
};

struct OpenFile {
    std::string path;
    bool writable = false;
    bool changed = false;
    std::vector<ResType> types;  // in file order
    std::vector<OpenResource> resources;

    // Indexes over `resources`, rebuilt whenever it changes, so that walking a file is linear in
    // its size: a damaged file may list tens of thousands of types and resources.
    std::vector<ResType> present;                           // types that have resources, file order
    std::map<ResType, std::vector<size_t>> byType;          // each type's resources, file order
    std::map<std::pair<ResType, int16_t>, size_t> byId;     // the first resource of a type and id
    std::unordered_map<Handle, size_t> byHandle;            // the handles made so far

    void reindex() {
        present.clear();
        byType.clear();
        byId.clear();
        byHandle.clear();
        for (size_t i = 0; i < resources.size(); ++i) {
            const ResourceRecord& r = resources[i].record;
            byType[r.type].push_back(i);
            byId.emplace(std::make_pair(r.type, r.id), i);
            if (resources[i].handle) byHandle[resources[i].handle] = i;
        }
        for (ResType t : types)
            if (byType.count(t)) present.push_back(t);
    }
    const std::vector<size_t>* ofType(ResType type) const {
        auto it = byType.find(type);
        return it == byType.end() ? nullptr : &it->second;
    }
};

struct State {
    std::map<ResFileRef, OpenFile> files;
    ResFileRef current = 0;
    ResFileRef nextRef = 1;
    bool resLoad = true;
    OSErr err = 0;
};

State& state() {
    static State s;
    return s;
}

uint32_t be32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
uint32_t be24(const unsigned char* p) { return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[2]); }
uint16_t be16(const unsigned char* p) { return uint16_t((p[0] << 8) | p[1]); }

void put32(std::vector<unsigned char>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}
void put16(std::vector<unsigned char>& out, uint16_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}
void set32(std::vector<unsigned char>& out, size_t at, uint32_t v) {
    out[at] = uint8_t(v >> 24);
    out[at + 1] = uint8_t(v >> 16);
    out[at + 2] = uint8_t(v >> 8);
    out[at + 3] = uint8_t(v);
}

// Parses the whole layout, checking every offset and length against the bytes present.
OSErr parse(const std::vector<unsigned char>& bytes, std::vector<ResourceRecord>& out, std::vector<ResType>& types) {
    const size_t n = bytes.size();
    if (n < 16) return eofErr;
    const unsigned char* b = bytes.data();
    const uint64_t dataOff = be32(b), mapOff = be32(b + 4), dataLen = be32(b + 8), mapLen = be32(b + 12);
    if (dataOff + dataLen > n || mapOff + mapLen > n || mapLen < 28) return mapReadErr;
    const unsigned char* map = b + mapOff;
    const uint64_t typeListOff = be16(map + 24), nameListOff = be16(map + 26);
    if (typeListOff + 2 > mapLen) return mapReadErr;
    const unsigned char* typeList = map + typeListOff;
    const int typeCount = int16_t(be16(typeList)) + 1;
    if (typeCount < 0 || typeListOff + 2 + uint64_t(typeCount) * 8 > mapLen) return mapReadErr;
    // Each resource owns its data block, so the blocks together fit in the data section. A map
    // whose entries share blocks (or list a type twice) would multiply the file's bytes in memory.
    uint64_t dataUsed = 0;
    std::set<ResType> seen;
    for (int t = 0; t < typeCount; ++t) {
        const unsigned char* te = typeList + 2 + t * 8;
        const ResType type = be32(te);
        if (!seen.insert(type).second) return mapReadErr;
        const int count = int(be16(te + 4)) + 1;
        const uint64_t refOff = typeListOff + be16(te + 6);
        if (refOff + uint64_t(count) * 12 > mapLen) return mapReadErr;
        types.push_back(type);
        for (int r = 0; r < count; ++r) {
            const unsigned char* re = map + refOff + uint64_t(r) * 12;
            ResourceRecord rec;
            rec.type = type;
            rec.id = int16_t(be16(re));
            const uint16_t nameOff = be16(re + 2);
            rec.attributes = re[4];
            const uint64_t off = be24(re + 5);
            if (nameOff != 0xFFFF) {
                const uint64_t at = nameListOff + nameOff;
                if (at + 1 > mapLen || at + 1 + map[at] > mapLen) return mapReadErr;
                rec.name.assign(reinterpret_cast<const char*>(map + at + 1), map[at]);
            }
            if (off + 4 > dataLen) return mapReadErr;
            const uint64_t len = be32(b + dataOff + off);
            if (off + 4 + len > dataLen) return mapReadErr;
            dataUsed += 4 + len;
            if (dataUsed > dataLen) return mapReadErr;
            rec.data.assign(b + dataOff + off + 4, b + dataOff + off + 4 + len);
            out.push_back(std::move(rec));
        }
    }
    return 0;
}

OSErr readFile(const char* path, std::vector<unsigned char>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fnfErr;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.bad() ? ioErr : 0;
}

OpenFile* currentFile() {
    auto& s = state();
    auto it = s.files.find(s.current);
    return it == s.files.end() ? nullptr : &it->second;
}

// Finds which open file and which resource a handle belongs to.
bool findHandle(Handle h, OpenFile** file, size_t* index) {
    if (!h) return false;
    for (auto& [ref, f] : state().files) {
        auto it = f.byHandle.find(h);
        if (it != f.byHandle.end()) {
            *file = &f;
            *index = it->second;
            return true;
        }
    }
    return false;
}

// The open file holding a handle, with resNotFound set when none does and wrPermErr when a change
// is asked of a file opened for reading only.
enum class Access { kRead, kWrite };
bool ownerOf(Handle h, OpenFile** file, size_t* index, Access access) {
    if (!findHandle(h, file, index)) {
        state().err = resNotFound;
        return false;
    }
    if (access == Access::kWrite && !(*file)->writable) {
        state().err = wrPermErr;
        return false;
    }
    return true;
}

Handle handleOf(OpenFile& f, size_t index) {
    OpenResource& r = f.resources[index];
    if (!r.handle) {
        r.handle = NewHandle(static_cast<Size>(r.record.data.size()));
        if (!r.handle) {
            state().err = memFullErr;
            return nullptr;
        }
        if (!r.record.data.empty()) std::memcpy(*r.handle, r.record.data.data(), r.record.data.size());
        // Stored records are big-endian; the flipper of the type, when one is installed, brings
        // the handed-out copy to host order.
        CoreEndianFlipData(kCoreEndianResourceManagerDomain, r.record.type, r.record.id, *r.handle,
                           static_cast<uint32_t>(r.record.data.size()), false);
        f.byHandle[r.handle] = index;
    }
    return r.handle;
}

}  // namespace

OSErr ReadResourceFile(const char* path, std::vector<ResourceRecord>& records) {
    std::vector<unsigned char> bytes;
    if (OSErr e = readFile(path, bytes)) return e;
    std::vector<ResourceRecord> parsed;
    std::vector<ResType> types;
    if (OSErr e = parse(bytes, parsed, types)) return e;
    records = std::move(parsed);
    return 0;
}

OSErr WriteResourceFile(const char* path, const std::vector<ResourceRecord>& records) {
    // Group by type, keeping the first appearance order of types.
    std::vector<ResType> types;
    for (const auto& r : records)
        if (std::find(types.begin(), types.end(), r.type) == types.end()) types.push_back(r.type);
    if (types.size() > 0x10000) return ioErr;

    std::vector<unsigned char> data, names, refs, typeList;
    put16(typeList, uint16_t(types.size() - 1));  // 0xFFFF for no types
    const size_t typeListSize = 2 + types.size() * 8;
    for (ResType t : types) {
        size_t count = 0;
        const size_t refStart = refs.size();
        for (const auto& r : records) {
            if (r.type != t) continue;
            ++count;
            put16(refs, uint16_t(r.id));
            if (r.name.empty()) {
                put16(refs, 0xFFFF);
            } else {
                const size_t len = std::min<size_t>(r.name.size(), 255);
                if (names.size() > 0xFFFE) return ioErr;
                put16(refs, uint16_t(names.size()));
                names.push_back(uint8_t(len));
                names.insert(names.end(), r.name.begin(), r.name.begin() + static_cast<long>(len));
            }
            if (data.size() > 0xFFFFFF || r.data.size() > 0xFFFFFFFFu) return ioErr;
            const uint32_t off = uint32_t(data.size());
            refs.push_back(r.attributes);
            refs.push_back(uint8_t(off >> 16));
            refs.push_back(uint8_t(off >> 8));
            refs.push_back(uint8_t(off));
            put32(refs, 0);
            put32(data, uint32_t(r.data.size()));
            data.insert(data.end(), r.data.begin(), r.data.end());
        }
        if (count == 0 || count > 0x10000 || typeListSize + refStart > 0xFFFF) return ioErr;
        put32(typeList, t);
        put16(typeList, uint16_t(count - 1));
        put16(typeList, uint16_t(typeListSize + refStart));
    }

    const uint32_t dataOff = 256;  // the classic layout leaves room for a system header
    std::vector<unsigned char> map(28, 0);
    const size_t typeListOff = 28;
    const size_t nameListOff = typeListOff + typeList.size() + refs.size();
    if (nameListOff > 0xFFFF) return ioErr;
    map[24] = uint8_t(typeListOff >> 8);
    map[25] = uint8_t(typeListOff);
    map[26] = uint8_t(nameListOff >> 8);
    map[27] = uint8_t(nameListOff);
    map.insert(map.end(), typeList.begin(), typeList.end());
    map.insert(map.end(), refs.begin(), refs.end());
    map.insert(map.end(), names.begin(), names.end());

    std::vector<unsigned char> file(dataOff, 0);
    file.insert(file.end(), data.begin(), data.end());
    const uint32_t mapOff = uint32_t(file.size());
    file.insert(file.end(), map.begin(), map.end());
    set32(file, 0, dataOff);
    set32(file, 4, mapOff);
    set32(file, 8, uint32_t(data.size()));
    set32(file, 12, uint32_t(map.size()));
    std::memcpy(file.data() + mapOff, file.data(), 16);  // the map repeats the header

    // Write to a temporary name and rename, so a failed write leaves the old file whole.
    std::string tmp = std::string(path) + ".tmp-" + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return ioErr;
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        out.flush();
        if (!out) {
            std::remove(tmp.c_str());
            return ioErr;
        }
    }
    if (std::rename(tmp.c_str(), path) != 0) {
        std::remove(tmp.c_str());
        return ioErr;
    }
    return 0;
}

ResFileRef OpenResourceFileAtPath(const char* path, int8_t permission) {
    auto& s = state();
    if (!path) {
        s.err = fnfErr;
        return -1;
    }
    for (auto& [ref, f] : s.files) {
        if (f.path == path) {
            s.current = ref;
            s.err = 0;
            return ref;
        }
    }
    std::vector<unsigned char> bytes;
    if (OSErr e = readFile(path, bytes)) {
        s.err = e;
        return -1;
    }
    OpenFile file;
    std::vector<ResourceRecord> records;
    if (OSErr e = parse(bytes, records, file.types)) {
        s.err = e;
        return -1;
    }
    if (s.nextRef <= 0) {  // every reference handed out: refuse rather than reuse a live one
        s.err = ioErr;
        return -1;
    }
    file.path = path;
    file.writable = permission == fsRdWrPerm || permission == 2;
    for (auto& r : records) file.resources.push_back(OpenResource{std::move(r), nullptr});
    file.reindex();
    ResFileRef ref = s.nextRef;
    s.nextRef = ResFileRef(s.nextRef < INT16_MAX ? s.nextRef + 1 : -1);
    s.files.emplace(ref, std::move(file));
    s.current = ref;
    s.err = 0;
    return ref;
}

void CloseResFile(ResFileRef ref) {
    auto& s = state();
    auto it = s.files.find(ref);
    if (it == s.files.end()) {
        s.err = resFNotFound;
        return;
    }
    OpenFile& f = it->second;
    s.err = 0;
    if (f.writable && f.changed) {
        std::vector<ResourceRecord> records;
        for (auto& r : f.resources) records.push_back(r.record);
        s.err = WriteResourceFile(f.path.c_str(), records);
    }
    for (auto& r : f.resources) DisposeHandle(r.handle);
    s.files.erase(it);
    if (s.current == ref) s.current = s.files.empty() ? 0 : s.files.rbegin()->first;
}

ResFileRef CurResFile() { return state().current; }

void UseResFile(ResFileRef ref) {
    auto& s = state();
    if (ref == 0 || s.files.count(ref)) {
        s.current = ref;
        s.err = 0;
    } else {
        s.err = resFNotFound;
    }
}

void SetResLoad(bool load) { state().resLoad = load; }
bool LMGetResLoad() { return state().resLoad; }

int16_t Count1Types() {
    OpenFile* f = currentFile();
    state().err = 0;
    if (!f) return 0;
    // A file can list 32,768 types, one more than the 16-bit count (and the indexes) can reach.
    return int16_t(std::min<size_t>(f->present.size(), INT16_MAX));
}

void Get1IndType(ResType* type, int16_t index) {
    if (!type) return;
    *type = 0;
    OpenFile* f = currentFile();
    if (!f || index < 1 || size_t(index) > f->present.size()) {
        state().err = resNotFound;
        return;
    }
    *type = f->present[size_t(index) - 1];
    state().err = 0;
}

int16_t Count1Resources(ResType type) {
    OpenFile* f = currentFile();
    state().err = 0;
    if (!f) return 0;
    const std::vector<size_t>* list = f->ofType(type);
    return list ? int16_t(std::min<size_t>(list->size(), INT16_MAX)) : 0;
}

Handle Get1IndResource(ResType type, int16_t index) {
    OpenFile* f = currentFile();
    if (f && index >= 1) {
        const std::vector<size_t>* list = f->ofType(type);
        if (list && size_t(index) <= list->size()) {
            state().err = 0;
            return handleOf(*f, (*list)[size_t(index) - 1]);
        }
    }
    state().err = resNotFound;
    return nullptr;
}

Handle Get1Resource(ResType type, int16_t id) {
    if (OpenFile* f = currentFile()) {
        auto it = f->byId.find(std::make_pair(type, id));
        if (it != f->byId.end()) {
            state().err = 0;
            return handleOf(*f, it->second);
        }
    }
    state().err = resNotFound;
    return nullptr;
}

void GetResInfo(Handle resource, int16_t* id, ResType* type, unsigned char* name) {
    OpenFile* f = nullptr;
    size_t i = 0;
    if (!ownerOf(resource, &f, &i, Access::kRead)) return;
    const ResourceRecord& r = f->resources[i].record;
    if (id) *id = r.id;
    if (type) *type = r.type;
    if (name) {
        const size_t len = std::min<size_t>(r.name.size(), 255);
        name[0] = uint8_t(len);
        std::memcpy(name + 1, r.name.data(), len);
    }
    state().err = 0;
}

void RemoveResource(Handle resource) {
    OpenFile* f = nullptr;
    size_t i = 0;
    if (!ownerOf(resource, &f, &i, Access::kWrite)) return;
    // The handle now belongs to the caller alone.
    f->resources.erase(f->resources.begin() + static_cast<long>(i));
    f->reindex();
    f->changed = true;
    state().err = 0;
}

OSErr ResError() { return state().err; }

namespace {

std::string pascalText(const unsigned char* name) {
    return name ? std::string(reinterpret_cast<const char*>(name + 1), name[0]) : std::string();
}

// The handle's bytes in the stored (big-endian) order.
std::vector<unsigned char> storedBytes(Handle h, const ResourceRecord& r) {
    std::vector<unsigned char> bytes;
    if (!h || !*h) return bytes;
    const Size n = GetHandleSize(h);
    if (n <= 0) return bytes;
    bytes.assign(reinterpret_cast<unsigned char*>(*h), reinterpret_cast<unsigned char*>(*h) + n);
    CoreEndianFlipData(kCoreEndianResourceManagerDomain, r.type, r.id, bytes.data(), static_cast<uint32_t>(n), true);
    return bytes;
}

}  // namespace

Handle Get1NamedResource(ResType type, const unsigned char* name) {
    OpenFile* f = currentFile();
    if (f && name) {
        const std::string wanted = pascalText(name);
        if (const std::vector<size_t>* list = f->ofType(type)) {
            for (size_t i : *list) {
                if (f->resources[i].record.name == wanted) {
                    state().err = 0;
                    return handleOf(*f, i);
                }
            }
        }
    }
    state().err = resNotFound;
    return nullptr;
}

void ReleaseResource(Handle resource) {
    OpenFile* f = nullptr;
    size_t i = 0;
    if (!ownerOf(resource, &f, &i, Access::kRead)) return;
    DisposeHandle(f->resources[i].handle);
    f->resources[i].handle = nullptr;
    f->reindex();
    state().err = 0;
}

int16_t CountResources(ResType type) {
    auto& s = state();
    s.err = 0;
    if (!s.files.count(s.current)) return 0;
    size_t total = 0;
    // References grow with each opening, so the files opened before the current one have smaller ones.
    for (auto it = s.files.begin(); it != s.files.end() && it->first <= s.current; ++it)
        if (const std::vector<size_t>* list = it->second.ofType(type)) total += list->size();
    return int16_t(std::min<size_t>(total, INT16_MAX));
}

int16_t Unique1ID(ResType type) {
    OpenFile* f = currentFile();
    state().err = 0;
    for (int id = 128; id <= INT16_MAX; ++id)
        if (!f || !f->byId.count(std::make_pair(type, int16_t(id)))) return int16_t(id);
    // Every number from 128 up is taken: look below.
    for (int id = 127; id >= INT16_MIN; --id)
        if (!f->byId.count(std::make_pair(type, int16_t(id)))) return int16_t(id);
    state().err = addResFailed;
    return 0;
}

void AddResource(Handle data, ResType type, int16_t id, const unsigned char* name) {
    auto& s = state();
    OpenFile* f = currentFile();
    if (!f || !data) {
        s.err = f ? addResFailed : resFNotFound;
        return;
    }
    if (!f->writable) {
        s.err = wrPermErr;
        return;
    }
    {
        // A handle that already belongs to an open file cannot be a second resource.
        OpenFile* owner = nullptr;
        size_t index = 0;
        if (findHandle(data, &owner, &index)) {
            s.err = addResFailed;
            return;
        }
    }
    OpenResource r;
    r.record.type = type;
    r.record.id = id;
    r.record.name = pascalText(name);
    r.record.data = storedBytes(data, r.record);
    r.handle = data;
    f->resources.push_back(std::move(r));
    f->reindex();
    f->changed = true;
    s.err = 0;
}

void WriteResource(Handle resource) {
    OpenFile* f = nullptr;
    size_t i = 0;
    if (!ownerOf(resource, &f, &i, Access::kWrite)) return;
    ResourceRecord& r = f->resources[i].record;
    r.data = storedBytes(resource, r);
    f->changed = true;
    state().err = 0;
}

void DetachResource(Handle resource) {
    OpenFile* f = nullptr;
    size_t i = 0;
    if (!ownerOf(resource, &f, &i, Access::kRead)) return;
    f->resources[i].handle = nullptr;
    f->reindex();
    state().err = 0;
}

void UpdateResFile(ResFileRef ref) {
    auto& s = state();
    auto it = s.files.find(ref);
    if (it == s.files.end()) {
        s.err = resFNotFound;
        return;
    }
    OpenFile& f = it->second;
    s.err = 0;
    if (!f.writable || !f.changed) return;
    std::vector<ResourceRecord> records;
    for (auto& r : f.resources) records.push_back(r.record);
    s.err = WriteResourceFile(f.path.c_str(), records);
    if (s.err == 0) f.changed = false;
}
