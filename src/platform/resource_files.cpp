#include "platform/resource_files.h"

#include <algorithm>
#include <cstring>

#include "host/file_ref.h"
#include "host/memory.h"
#include "host/resource.h"
#include "platform/kv_file.h"
#include "platform/kv_string.h"

unsigned char** pascal_gtr_name_array = nullptr;

namespace {

// Makes a file current for one helper and the caller's file current again when it returns.
class CurrentFileScope {
public:
    explicit CurrentFileScope(short file) : mPrevious(CurResFile()) { UseResFile(file); }
    ~CurrentFileScope() { UseResFile(mPrevious); }
    CurrentFileScope(const CurrentFileScope&) = delete;
    CurrentFileScope& operator=(const CurrentFileScope&) = delete;
    // The file is open (making it current worked).
    bool ok(short file) const { return CurResFile() == file; }

private:
    ResFileRef mPrevious;
};

// Opening makes the opened file current; the helpers give the caller's file back.
short openAt(const std::string& path, short permission) {
    const ResFileRef previous = CurResFile();
    const ResFileRef ref = OpenResourceFileAtPath(path.c_str(), static_cast<int8_t>(permission));
    UseResFile(previous);
    return ref;
}

bool isFile(const std::string& path) {
    FSRef ref;
    bool folder = false;
    return FSPathMakeRef(path.c_str(), &ref, &folder) == 0 && !folder;
}

bool addHandle(short file, Handle data, unsigned type, short& id, unsigned char* name, bool replace) {
    if (file == -1) return false;
    CurrentFileScope scope(file);
    if (!scope.ok(file)) return false;
    if (id < 0) {
        id = Unique1ID(type);
        if (ResError() != 0) return false;
    } else if (Handle existing = Get1Resource(type, id)) {
        if (!replace) return false;
        RemoveResource(existing);
        if (ResError() != 0) return false;
        DisposeHandle(existing);
    }
    AddResource(data, type, id, name);
    if (ResError() != 0) return false;
    WriteResource(data);
    DetachResource(data);
    DisposeHandle(data);
    return true;
}

bool copyOut(Handle resource, int size, void* out) {
    if (!resource || size < 0 || (size > 0 && !out)) return false;
    const Size have = GetHandleSize(resource);
    const size_t n = std::min<size_t>(static_cast<size_t>(size), have > 0 ? static_cast<size_t>(have) : 0);
    if (n > 0) std::memcpy(out, *resource, n);
    if (static_cast<size_t>(size) > n) std::memset(static_cast<char*>(out) + n, 0, static_cast<size_t>(size) - n);
    ReleaseResource(resource);
    return true;
}

}  // namespace

short open_resource_file_fork(TKVStringUTF8 const& path, bool write) {
    const std::string p = path.GetUTF8();
    if (!isFile(p)) return -1;
    return openAt(p, write ? fsRdWrPerm : fsRdPerm);
}

short open_resource_file(TKVStringUTF8 const& path, short permission, bool dataFork, bool unused) {
    const std::string p = path.GetUTF8();
    const auto slash = p.find_last_of('/');
    const std::string folderPath = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
    FSRef folder;
    bool isFolder = false;
    if (FSPathMakeRef(folderPath.c_str(), &folder, &isFolder) != 0 || !isFolder) return -1;
    return open_resource_file(folder, TKVStringUTF8(slash == std::string::npos ? p : p.substr(slash + 1)), permission,
                              dataFork, unused);
}

short open_resource_file(FSRef const& folder, TKVStringUTF8 const& name, short permission, bool, bool) {
    const std::string leaf = name.GetUTF8();
    if (folder.path.empty() || leaf.empty() || leaf.find('/') != std::string::npos) return -1;
    std::string full = folder.path;
    if (full.back() != '/') full += '/';
    full += leaf;
    if (!isFile(full)) return -1;
    return openAt(full, permission);
}

bool add_resource(short file, int length, void* data, unsigned type, short& id, unsigned char* name, bool replace) {
    if (length < 0 || (length > 0 && !data)) return false;
    Handle h = NewHandle(length);
    if (!h) return false;
    if (length > 0) std::memcpy(*h, data, static_cast<size_t>(length));
    if (addHandle(file, h, type, id, name, replace)) return true;
    DisposeHandle(h);
    return false;
}

bool add_resource(short file, char**& handle, unsigned type, short& id, unsigned char* name, bool replace) {
    if (!handle) return false;
    if (!addHandle(file, reinterpret_cast<Handle>(handle), type, id, name, replace)) return false;
    handle = nullptr;
    return true;
}

bool read_resource(short file, int size, void* out, unsigned type, unsigned char* name) {
    if (file == -1 || !name) return false;
    CurrentFileScope scope(file);
    if (!scope.ok(file)) return false;
    return copyOut(Get1NamedResource(type, name), size, out);
}

bool read_resource(short file, int size, void* out, unsigned type, int id, unsigned char* name) {
    if (file == -1 || id < INT16_MIN || id > INT16_MAX) return false;
    CurrentFileScope scope(file);
    if (!scope.ok(file)) return false;
    Handle h = Get1Resource(type, static_cast<int16_t>(id));
    if (!h) return false;
    if (name) GetResInfo(h, nullptr, nullptr, name);
    return copyOut(h, size, out);
}

short count_resources(short file, unsigned type) {
    if (file == -1) return 0;
    CurrentFileScope scope(file);
    if (!scope.ok(file)) return 0;
    return CountResources(type);
}

short build_str_pound_rsrc_handle(unsigned char*** handle, short* used, short* capacity, short* count,
                                  unsigned char** cursor, unsigned char* text) {
    constexpr short kStep = 1000;
    if (!handle || !used || !capacity || !count || !cursor || !text) return 0;
    if (!*handle) {
        Handle h = NewHandle(kStep);
        if (!h) return 0;
        *handle = reinterpret_cast<unsigned char**>(h);
        *capacity = kStep;
        *count = 0;
        *used = 2;
        std::memcpy(**handle, count, sizeof(short));
        *cursor = **handle + 2;
    }
    const int size = text[0] + 1;
    if (*used + size + 2 > INT16_MAX || *count == INT16_MAX) return 0;
    if (*used + size + 2 > *capacity) {
        if (*capacity > INT16_MAX - kStep) return 0;
        SetHandleSize(reinterpret_cast<Handle>(*handle), *capacity + kStep);
        if (MemError() != 0) return 0;
        *capacity = static_cast<short>(*capacity + kStep);
    }
    std::memcpy(**handle + *used, text, static_cast<size_t>(size));
    *used = static_cast<short>(*used + size);
    *cursor = **handle + *used;  // the block may have moved while it grew
    *count = static_cast<short>(*count + 1);
    std::memcpy(**handle, count, sizeof(short));
    return *used;
}

bool pascal_gtr(short* a, short* b) {
    if (!a || !b || !pascal_gtr_name_array || !*pascal_gtr_name_array) return false;
    const Size size = GetHandleSize(reinterpret_cast<Handle>(pascal_gtr_name_array));
    // Offsets that leave the block, or strings that run past it, are not names.
    auto inside = [size](short at, const unsigned char* block) {
        return at >= 0 && at < size && at + 1 + block[at] <= size;
    };
    const unsigned char* block = *pascal_gtr_name_array;
    if (!inside(*a, block) || !inside(*b, block)) return false;
    const unsigned char* s1 = block + *a;
    const unsigned char* s2 = block + *b;
    const int n = std::min(s1[0], s2[0]);
    for (int i = 1; i <= n; ++i) {
        const auto c1 = static_cast<signed char>(s1[i]), c2 = static_cast<signed char>(s2[i]);
        if (c1 != c2) return c1 > c2;
    }
    return s1[0] > s2[0];
}

void LocalNameToPathName(TKVStringUTF8 const& name, TKVStringUTF8& path) {
    TKVStringUTF8 app;
    TKVFile::GetAppPath(app, false);
    std::string folder = app.GetUTF8();
    const auto slash = folder.find_last_of('/');
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
    path = TKVStringUTF8(folder + name.GetUTF8());
}
