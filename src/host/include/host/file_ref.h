#pragma once
// Reference to a file. It names the file by its full POSIX path and also
// remembers the file's identity (device and inode), so that the engine never deletes a file of
// the same name that another process created after it (the swap file relies on this).
#include <cstdint>
#include <string>

struct FSRef {
    std::string path;  // empty: refers to nothing
    uint64_t device = 0;
    uint64_t inode = 0;
};
