#include "host/file_ref.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
constexpr OSErr kFnfErr = -43;
constexpr OSErr kParamErr = -50;
constexpr OSErr kBufferTooSmall = -2110;
constexpr OSErr kIoErr = -36;
constexpr OSErr kPermErr = -54;
}  // namespace

OSErr FSPathMakeRef(const char* path, FSRef* ref, bool* isDirectory) {
    if (!path || !ref || !*path) return kParamErr;
    struct stat st {};
    if (::stat(path, &st) != 0) return kFnfErr;
    ref->path = path;
    ref->device = static_cast<uint64_t>(st.st_dev);
    ref->inode = static_cast<uint64_t>(st.st_ino);
    if (isDirectory) *isDirectory = S_ISDIR(st.st_mode);
    return 0;
}

OSErr FSRefMakePath(const FSRef* ref, unsigned char* path, uint32_t maxLength) {
    if (!ref || !path || ref->path.empty()) return kParamErr;
    if (ref->path.size() + 1 > maxLength) return kBufferTooSmall;
    std::memcpy(path, ref->path.c_str(), ref->path.size() + 1);
    return 0;
}

OSErr FSDeleteObject(const FSRef* ref) {
    if (!ref || ref->path.empty()) return kParamErr;
    struct stat st {};
    if (::lstat(ref->path.c_str(), &st) != 0) return kFnfErr;
    // Another item now standing at the path is not the one referred to.
    if (static_cast<uint64_t>(st.st_dev) != ref->device || static_cast<uint64_t>(st.st_ino) != ref->inode)
        return kFnfErr;
    if (std::remove(ref->path.c_str()) != 0) return errno == EACCES || errno == EPERM ? kPermErr : kIoErr;
    return 0;
}
