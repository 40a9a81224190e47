// File creation, removal, trashing, renaming, copying and moving.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "host/file_types.h"
#include "host/xattr.h"
#include "platform/app_paths.h"
#include "platform/folder_iter.h"
#include "platform/kv_file.h"

namespace {

std::string Native(TKVStringUTF8 const& s) { return static_cast<std::string>(s); }

bool Usable(std::string const& native) { return !native.empty() && native.find('\0') == std::string::npos; }

// A name the file system can take: fewer than 255 UTF-16 units, as the classic calls
// required, and no NUL.
bool NameFits(TKVStringUTF8 const& name) {
    HFSUniStr255 probe;
    return name.ToUnicode(&probe) && Native(name).find('\0') == std::string::npos;
}

KVErr StatusOfPath(std::string const& native, struct stat& st) {
    if (!Usable(native)) return kKVErrNotFound;
    return ::stat(native.c_str(), &st) == 0 ? 0 : ErrnoToKVErr(errno);
}

std::string WithoutTrailingSlash(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

std::string PercentEncode(std::string const& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                    c == '-' || c == '_' || c == '.' || c == '~';
        if (keep) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

bool MakePrivateFolder(std::string const& path) {
    if (::mkdir(path.c_str(), 0700) == 0) return true;
    struct stat st;
    return errno == EEXIST && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The mount point of the file system holding `path` (walk up until the device changes).
std::string TopDirectory(std::string const& path, dev_t device) {
    std::string dir = path;
    while (true) {
        size_t slash = dir.find_last_of('/');
        std::string parent = slash == 0 ? "/" : dir.substr(0, slash);
        struct stat st;
        if (parent == dir || ::stat(parent.c_str(), &st) != 0 || st.st_dev != device) return dir;
        if (parent == "/") return parent;
        dir = parent;
    }
}

// Renames without ever replacing an item already at `to`; -1 with errno EEXIST when one
// is there.
int RenameNoReplace(std::string const& from, std::string const& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A file system without the flag: look first, then rename (a narrow race remains).
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.c_str(), to.c_str());
}

// Whether two paths name the same directory entry: the same last component in the same
// folder. (Two links to one file are different entries.)
bool SameEntry(std::string const& a, std::string const& b) {
    namespace fs = std::filesystem;
    fs::path pa(WithoutTrailingSlash(a)), pb(WithoutTrailingSlash(b));
    if (pa.filename() != pb.filename()) return false;
    std::error_code ea, eb;
    fs::path fa = fs::weakly_canonical(pa.has_parent_path() ? pa.parent_path() : fs::path("."), ea);
    fs::path fb = fs::weakly_canonical(pb.has_parent_path() ? pb.parent_path() : fs::path("."), eb);
    return !ea && !eb && fa == fb;
}

// A symbolic link met in a folder copy is copied as a link, never followed: a link to an
// ancestor would copy without end, and one to a place outside the tree would pull that
// place into the copy.
KVErr CopyLink(std::string const& from, std::string const& to) {
    std::error_code ec;
    std::filesystem::path target = std::filesystem::read_symlink(from, ec);
    if (ec) return ErrnoToKVErr(ec.value());
    std::filesystem::create_symlink(target, to, ec);
    if (!ec) return 0;
    if (ec.value() == EEXIST) {
        // Copying onto an earlier copy: the same link may stay; anything else is not replaced.
        std::error_code same;
        if (std::filesystem::is_symlink(to, same) && std::filesystem::read_symlink(to, same) == target && !same)
            return 0;
        return kKVErrGeneric;
    }
    return ErrnoToKVErr(ec.value());
}

// Moves `item` into the trash folder `trash` (with files/ and info/); `infoPath` is the
// path recorded for it.
bool TrashInto(std::string const& trash, std::string const& item, std::string const& infoPath) {
    if (!MakePrivateFolder(trash) || !MakePrivateFolder(trash + "/files") || !MakePrivateFolder(trash + "/info"))
        return false;
    std::string name = item.substr(item.find_last_of('/') + 1);
    std::string stem = name, ext;
    if (size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) {
        stem = name.substr(0, dot);
        ext = name.substr(dot);
    }
    char date[32];
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    std::string info = "[Trash Info]\nPath=" + PercentEncode(infoPath) + "\nDeletionDate=" + date + "\n";
    for (int n = 1; n < 10000; ++n) {
        std::string candidate = n == 1 ? name : stem + " " + std::to_string(n) + ext;
        std::string infoFile = trash + "/info/" + candidate + ".trashinfo";
        // Creating the info file first reserves the name, as the trash layout requires.
        int fd = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        bool written = ::write(fd, info.data(), info.size()) == static_cast<ssize_t>(info.size());
        written = ::close(fd) == 0 && written;
        if (written && RenameNoReplace(item, trash + "/files/" + candidate) == 0) return true;
        int err = errno;
        ::unlink(infoFile.c_str());
        // An item left in files/ without its info keeps its name: try the next one.
        if (written && err == EEXIST) continue;
        return false;
    }
    return false;
}

// An existing regular file keeps its permissions when replaced; a new one gets those of a new
// file under the process's umask.
mode_t ReplacementMode(std::string const& target) {
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) return existing.st_mode & 07777;
    return 0666 & ~CurrentUmask();
}

}  // namespace

// Read from the process's status rather than by umask(), which sets the mask while reading it
// and so races with files other threads create meanwhile.
unsigned CurrentUmask() {
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            unsigned mask = 0;
            if (std::sscanf(line, "Umask: %o", &mask) == 1) {
                std::fclose(status);
                return mask & 0777;
            }
        }
        std::fclose(status);
    }
    return 022;
}

bool ReadWholeFile(TKVStringUTF8 const& path, std::vector<unsigned char>& out, uintmax_t maxBytes) {
    const std::string name = Native(path);
    if (!Usable(name)) return false;
    // Non-blocking, so that a FIFO or device under the name cannot stall the open; only regular
    // files are read.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<uintmax_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return false;
    }
    out.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    out.resize(done);
    return true;
}

// Writes to a temporary name beside the target and renames it over the target, so that a failed
// write never leaves a cut file where the old one was.
bool WriteWholeFile(TKVStringUTF8 const& path, unsigned char const* bytes, size_t length) {
    const std::string name = Native(path);
    if (!Usable(name)) return false;
    std::string temp = name + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    size_t done = 0;
    bool ok = true;
    while (done < length) {
        const ssize_t n = ::write(fd, bytes + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // mkstemp makes the file private: give it the permissions the target should have.
    if (ok) ok = ::fchmod(fd, ReplacementMode(name)) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(temp.c_str(), name.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

bool DeleteRecursively(TKVStringUTF8 const& path) {
    std::string native = WithoutTrailingSlash(Native(path));
    // Whatever the caller's path says, the root of the file system is not deleted, nor a
    // folder reached through a last component of "." or ".." (as the shell's rm refuses).
    std::filesystem::path p(native);
    if (!Usable(native) || p.lexically_normal() == "/" || p.filename() == "." || p.filename() == "..") return false;
    std::error_code ec;
    // remove_all does not follow symbolic links, so a link inside the tree is removed,
    // not what it points to.
    std::filesystem::remove_all(native, ec);
    struct stat st;
    return !ec && ::lstat(native.c_str(), &st) != 0;
}

bool MoveToTrash(TKVStringUTF8 const& path) {
    std::string item = WithoutTrailingSlash(Native(path));
    if (!Usable(item) || item[0] != '/' || item == "/") return false;
    struct stat st;
    if (::lstat(item.c_str(), &st) != 0) return false;

    std::string home = WithoutTrailingSlash(Native(Vimbo::Tessary::Utility::AppPaths::HomeTrashFolder()));
    std::string dataHome = home.substr(0, home.find_last_of('/'));
    struct stat homeSt;
    bool sameDevice = Vimbo::Tessary::Utility::AppPaths::EnsureFolder(TKVStringUTF8(dataHome + "/")) &&
                      ::stat(dataHome.c_str(), &homeSt) == 0 && homeSt.st_dev == st.st_dev;
    if (sameDevice) return TrashInto(home, item, item);

    // Another file system: its own trash at the top directory, paths recorded relative.
    std::string top = TopDirectory(item, st.st_dev);
    std::string trash = (top == "/" ? std::string() : top) + "/.Trash-" + std::to_string(::getuid());
    std::string relative = item.substr(top == "/" ? 1 : top.size() + 1);
    return TrashInto(trash, item, relative);
}

KVErr TKVFile::CreateOnDisk() {
    if (fFileInfo.fIsDirectory) {
        std::string body = WithoutTrailingSlash(Native(fPathName));
        if (!Usable(body)) return kKVErrNotFound;
        size_t slash = body.find_last_of('/');
        std::string name = slash == std::string::npos ? body : body.substr(slash + 1);
        std::string parent = slash == std::string::npos ? std::string() : body.substr(0, slash + 1);
        if (!NameFits(TKVStringUTF8(name)) || name == "." || name == "..") return kKVErrGeneric;
        if (!parent.empty()) {
            struct stat st;
            KVErr err = StatusOfPath(parent, st);
            if (err == kKVErrNotFound) {
                TKVFile parentObject(0, 0);
                parentObject.SetWithPathName(TKVStringUTF8(parent), true);
                if (!parentObject.Exists()) {
                    if (KVErr perr = parentObject.CreateOnDisk()) return perr;
                }
                err = StatusOfPath(parent, st);
            }
            if (err) return err;
        }
        return ::mkdir(body.c_str(), 0777) == 0 ? 0 : ErrnoToKVErr(errno);
    }
    TKVStringUTF8 folder, name;
    GetPathName(folder);
    GetFileName(name);
    std::string native = Native(fPathName);
    if (!Usable(native)) return kKVErrNotFound;
    if (!NameFits(name) || name.IsEmpty()) return kKVErrGeneric;
    if (folder.Find(TKVStringUTF8("/"), 0) != TKVStringUTF8::kNotFound) {
        struct stat st;
        if (KVErr err = StatusOfPath(Native(folder), st)) return err;
    }
    int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return ErrnoToKVErr(errno);
    ::close(fd);
    return 0;
}

KVErr TKVFile::Remove(bool recursive) {
    KVErr closeStatus = Close();
    if (fFileInfo.fIsDirectory && recursive) {
        return DeleteRecursively(fPathName) ? closeStatus : kKVErrBadReference;
    }
    std::string native = WithoutTrailingSlash(Native(fPathName));
    struct stat st;
    if (!Usable(native)) return kKVErrNotFound;
    if (::lstat(native.c_str(), &st) != 0) return ErrnoToKVErr(errno);
    int rc = S_ISDIR(st.st_mode) ? ::rmdir(native.c_str()) : ::unlink(native.c_str());
    if (rc == 0) return 0;
    int err = errno;
    if (!S_ISDIR(st.st_mode)) return ::unlink(native.c_str()) == 0 ? 0 : kKVErrGeneric;
    return ErrnoToKVErr(err);
}

KVErr TKVFile::Trash() {
    Close();
    return MoveToTrash(fPathName) ? 0 : kKVErrGeneric;
}

KVErr TKVFile::Rename(TKVStringUTF8 const& newName) {
    std::string native = WithoutTrailingSlash(Native(fPathName));
    struct stat st;
    if (!Usable(native)) return kKVErrNotFound;
    if (::lstat(native.c_str(), &st) != 0) return ErrnoToKVErr(errno);
    // Renaming happens in place: a new name that would reach another folder is refused.
    std::string name = Native(newName);
    if (!NameFits(newName) || name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return kKVErrGeneric;
    size_t slash = native.find_last_of('/');
    std::string target = (slash == std::string::npos ? std::string() : native.substr(0, slash + 1)) + name;
    // The classic rename never replaced another item.
    if (RenameNoReplace(native, target) != 0) return errno == EEXIST ? kKVErrGeneric : ErrnoToKVErr(errno);
    bool folderPath = fPathName.GetChar(fPathName.Length() - 1) == '/';
    fPathName = TKVStringUTF8(target);
    if (folderPath) fPathName += TKVStringUTF8("/");
    return 0;
}

KVErr TKVFile::CopyTo(IKVFile& destination, bool useResourceSize) {
    EFilePermission destMode, srcMode = fPermission;
    destination.GetPermissions(destMode);
    if (KVErr err = destination.SetPermissions(kWritePermission)) return err;
    KVErr status = 0;
    bool destinationWasOpen = destination.IsOpen();
    if ((status = SetPermissions(kReadPermission)) == 0) {
        TKVStringUTF8 destPath;
        destination.GetFileFullPathName(destPath);
        std::string target = Native(destPath);
        TKVStringUTF8 folder = destPath;
        JustPathFromPathName(folder);
        std::string folderNative = Native(folder);
        struct stat targetSt{};
        bool targetExists = Usable(target) && ::stat(target.c_str(), &targetSt) == 0;
        struct stat folderSt;
        bool opened = false;
        int tempFd = -1;
        std::string tempPath;
        std::unique_ptr<unsigned char[]> buffer;
        unsigned long bufferSize = 0;

        if (!Usable(target) || (targetExists && S_ISDIR(targetSt.st_mode))) {
            status = kKVErrGeneric;
        } else if ((status = StatusOfPath(folderNative.empty() ? std::string(".") : folderNative, folderSt)) != 0) {
            // The destination's folder must exist; nothing is created.
        } else if (!targetExists && !NameFits(TKVStringUTF8(target.substr(target.find_last_of('/') + 1)))) {
            status = kKVErrGeneric;
        } else {
            if (!IsOpen()) {
                status = Open();
                opened = status == 0;
            }
            if (status == 0) {
                // Copy into a temporary file beside the destination and rename it over the
                // destination at the end, so a failure never leaves a half-written file.
                tempPath = (folderNative.empty() ? std::string("./") : folderNative) + ".tessary-copy-XXXXXX";
                std::vector<char> templ(tempPath.begin(), tempPath.end());
                templ.push_back('\0');
                tempFd = ::mkstemp(templ.data());
                if (tempFd < 0) {
                    status = ErrnoToKVErr(errno);
                } else {
                    tempPath.assign(templ.data());
                }
            }
            if (status == 0) {
                for (bufferSize = 16384; bufferSize >= 512; bufferSize /= 2) {
                    buffer.reset(new (std::nothrow) unsigned char[bufferSize]);
                    if (buffer) break;
                }
                if (!buffer) status = kKVErrMemory;
            }
            unsigned long remaining = 0;
            if (status == 0) {
                GetSize(remaining);
                status = Seek(0, kSeekFromStart);
            }
            while (status == 0 && remaining > 0) {
                unsigned long want = remaining < bufferSize ? remaining : bufferSize, got = 0;
                KVErr readStatus = Read(buffer.get(), want, &got);
                if (readStatus == 0 || (readStatus == kKVErrEOF && got > 0)) {
                    unsigned long written = 0;
                    while (written < got) {
                        ssize_t n = ::write(tempFd, buffer.get() + written, got - written);
                        if (n < 0) {
                            if (errno == EINTR) continue;
                            status = ErrnoToKVErr(errno);
                            break;
                        }
                        written += static_cast<unsigned long>(n);
                    }
                }
                remaining -= got < remaining ? got : remaining;
                if (status == 0) status = readStatus;
                if (status == 0 && got == 0) status = kKVErrEOF;
            }
            if (status == kKVErrEOF && remaining == 0) status = 0;
            if (status == 0) {
                mode_t mode = targetExists ? (targetSt.st_mode & 07777) : (0666 & ~CurrentUmask());
                ::fchmod(tempFd, mode);
                if (::fsync(tempFd) != 0) status = ErrnoToKVErr(errno);
            }
            if (tempFd >= 0 && ::close(tempFd) != 0 && status == 0) status = ErrnoToKVErr(errno);
            if (status == 0) {
                // Type and creator: an existing destination keeps its own, a new one takes the source's.
                std::vector<unsigned char> codes;
                if (targetExists) {
                    if (host::GetXattr(target, kTypeCreatorAttribute, codes))
                        host::SetXattr(tempPath, kTypeCreatorAttribute, codes);
                } else {
                    uint32_t t = fFileInfo.fFileType, c = fFileInfo.fCreator;
                    codes = {static_cast<unsigned char>(t >> 24), static_cast<unsigned char>(t >> 16),
                             static_cast<unsigned char>(t >> 8),  static_cast<unsigned char>(t),
                             static_cast<unsigned char>(c >> 24), static_cast<unsigned char>(c >> 16),
                             static_cast<unsigned char>(c >> 8),  static_cast<unsigned char>(c)};
                    if (t || c) host::SetXattr(tempPath, kTypeCreatorAttribute, codes);
                }
                if (::rename(tempPath.c_str(), target.c_str()) != 0) status = ErrnoToKVErr(errno);
            }
            if (status != 0 && !tempPath.empty() && tempFd >= 0) ::unlink(tempPath.c_str());
            if (opened) Close();
        }
        (void)useResourceSize;  // there is no resource fork: only the data is copied
        SetPermissions(srcMode);
    }
    destination.SetPermissions(destMode);
    if (status == 0 && destinationWasOpen) {
        // The open destination referred to the replaced file: reopen the new one.
        destination.Close();
        destination.Open();
    }
    if (status == 0) {
        APIFileInfo info;
        destination.GetFileInfo(info);
        unsigned typeId = 0;
        if (GetKVFileType(typeId) == 0) destination.SetKVFileType(typeId);
    }
    return status;
}

KVErr TKVFile::CopyRecursive(IKVFile& destination) {
    if (!Exists() || IsDirectory() != destination.IsDirectory()) return kKVErrCopyMismatch;
    if (!IsDirectory()) return CopyTo(destination, false);
    if (!destination.Exists()) destination.CreateOnDisk();
    TKVStringUTF8 sourcePath, destPath;
    GetFileFullPathName(sourcePath);
    destination.GetFileFullPathName(destPath);
    if (destPath.Length() > 0 && destPath.GetChar(destPath.Length() - 1) != '/') destPath += TKVStringUTF8("/");
    std::unique_ptr<Vimbo::Tessary::Utility::FileIterator> it(
        Vimbo::Tessary::Utility::FileIterator::Create(sourcePath));
    if (!it) return kKVErrMemory;
    for (TKVStringUTF8 entry = it->First(); it->More(); entry = it->Next()) {
        std::string entryNative = Native(entry);
        struct stat lst;
        if (::lstat(entryNative.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
            if (KVErr err = CopyLink(entryNative, Native(destPath + entry.GetFileNameFromPathName()))) return err;
            continue;
        }
        bool isFolder = entry.IsDirectory();
        TKVCountedPtr<TKVFile> from, to;
        TKVFile::Create(from.Out(), 0, 0);
        TKVFile::Create(to.Out(), 0, 0);
        if (!from || !to) return kKVErrMemory;
        from->SetWithPathName(entry, isFolder);
        to->SetWithPathName(destPath + entry.GetFileNameFromPathName(), isFolder);
        if (KVErr err = from->CopyRecursive(*to)) return err;
    }
    return 0;
}

KVErr TKVFile::MoveTo(IKVFile& destination) {
    // A move onto its own name is already done; copying and then removing the source
    // would delete the only copy.
    TKVStringUTF8 from, to;
    GetFileFullPathName(from);
    destination.GetFileFullPathName(to);
    if (SameEntry(Native(from), Native(to))) return Exists() ? 0 : kKVErrNotFound;
    KVErr err = CopyTo(destination, false);
    if (err) return err;
    return Remove(false);
}
