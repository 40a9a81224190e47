#include "platform/folder_iter.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <new>

namespace Vimbo::Tessary::Utility {

FileIterator* FileIterator::Create(TKVStringUTF8 const& folder) { return new (std::nothrow) FileIterator(folder); }

FileIterator::FileIterator(TKVStringUTF8 const& folder) : fFolder(folder) { Init(); }
FileIterator::~FileIterator() { Dispose(); }

TKVStringUTF8 FileIterator::First() {
    fNextIndex = 0;
    fEntries.clear();
    std::string path = static_cast<std::string>(fFolder);
    DIR* dir = nullptr;
    if (!path.empty() && path.find('\0') == std::string::npos) dir = ::opendir(path.c_str());
    if (!dir) {
        fMore = false;
        return TKVStringUTF8();
    }
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        fEntries.push_back(std::move(name));
    }
    ::closedir(dir);
    // Directory order differs between file systems; name order keeps walks repeatable.
    std::sort(fEntries.begin(), fEntries.end());
    if (fEntries.empty()) {
        fMore = false;
        return TKVStringUTF8();
    }
    return Next();
}

TKVStringUTF8 FileIterator::Next() {
    std::string base = static_cast<std::string>(fFolder);
    if (!base.empty() && base.back() != '/') base += '/';
    while (fNextIndex < fEntries.size()) {
        std::string full = base + fEntries[fNextIndex++];
        struct stat st;
        // An entry removed since First is skipped; one whose name is not valid UTF-8
        // cannot be named by the program's strings and is skipped too.
        if (::lstat(full.c_str(), &st) != 0) continue;
        TKVStringUTF8 result(full);
        if (result.IsEmpty()) continue;
        fMore = true;
        return result;
    }
    fMore = false;
    return TKVStringUTF8();
}

bool FileIterator::More() { return fMore; }

}  // namespace Vimbo::Tessary::Utility
