#pragma once
// Reference to a file of the swap folder. It names the file by its full POSIX path and also
// remembers the file's identity (device and inode), so that the engine never deletes a file of
// the same name that another process created after it.
#include <cstdint>
#include <string>

struct FSRef {
    std::string path;  // empty: refers to nothing
    uint64_t device = 0;
    uint64_t inode = 0;
};
