#pragma once
// Reference to a file. It names the file by its full POSIX path and also
// remembers the file's identity (device and inode), so that the engine never deletes a file of
// the same name that another process created after it (the swap file relies on this).
#include <cstdint>
#include <string>

#include "host/memory.h"

struct FSRef {
    std::string path;  // empty: refers to nothing
    uint64_t device = 0;
    uint64_t inode = 0;
};

// A reference to the existing file or folder at the POSIX path (UTF-8); fnfErr (-43) when there
// is none, paramErr (-50) for a null path or reference. `isDirectory` may be null.
OSErr FSPathMakeRef(const char* path, FSRef* ref, bool* isDirectory);
// The reference's POSIX path into `path` (at most `maxLength` bytes with the terminator);
// paramErr for a reference to nothing, -2110 when the path does not fit.
OSErr FSRefMakePath(const FSRef* ref, unsigned char* path, uint32_t maxLength);
// Deletes the file or empty folder the reference names, provided it is still the same item.
OSErr FSDeleteObject(const FSRef* ref);
