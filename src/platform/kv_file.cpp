// The file object: naming, paths, catalog information and the open file's I/O.
#include "platform/kv_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <new>
#include <vector>

#include "host/file_ref.h"
#include "host/xattr.h"
#include "platform/app_paths.h"
#include "platform/file_type.h"
#include "platform/volume.h"

namespace {

constexpr uint64_t kUnixTo1904 = 2082844800ull;  // seconds from 1904-01-01 to 1970-01-01

uint32_t To1904Seconds(int64_t unixSeconds) {
    return static_cast<uint32_t>(static_cast<uint64_t>(unixSeconds) + kUnixTo1904);
}

int64_t FromUnsigned1904(uint32_t seconds) { return static_cast<int64_t>(seconds) - static_cast<int64_t>(kUnixTo1904); }

TKVStringUTF8 const& Slash() {
    static const TKVStringUTF8 slash("/");
    return slash;
}

// Backslash and ":" become "/", as the classic name handling did.
TKVStringUTF8 Cleaned(TKVStringUTF8 s) {
    TKVFile::CleanPathName(s);
    return s;
}

std::string Native(TKVStringUTF8 const& path) { return static_cast<std::string>(path); }

// A path usable for a system call: non-empty and free of NUL characters.
bool Usable(std::string const& native, TKVStringUTF8 const& path) {
    return !native.empty() && native.find('\0') == std::string::npos && !path.IsEmpty();
}

}  // namespace

KVErr OSErrToKVErr(int osErr) {
    switch (osErr) {
        case 0: return 0;
        case -99: case -109: case -110: case -111: case -112: case -113: case -114: case -115: case -116:
        case -117:
            return kKVErrMemory;
        case -17: case -18: case -19: case -20: case -21: case -22: case -23: case -24: case -33: case -34:
        case -50: case -128:
            return kKVErrDiskFull;
        case -40: case -51: case -52: return kKVErrBadReference;
        case -35: case -36: case -38: return kKVErrIO;
        case -39: return kKVErrEOF;
        case -42: case -121: return kKVErrTooManyOpen;
        case -43: case -120: case -124: return kKVErrNotFound;
        case -45: return kKVErrLocked;
        case -44: case -46: return kKVErrWriteProtected;
        case -47: return kKVErrBusy;
        case -49: return kKVErrOpenForWriting;
        case -53: return kKVErrOffline;
        case -54: case -61: return kKVErrPermission;
        case -64: case -65: return kKVErrNoDrive;
        case -102: return kKVErrNoSuchType;
        case -41: case -108: case -151: case -152: return kKVErrMemoryFull;
        case -192: return kKVErrResourceNotFound;
        case -122: return -36;  // a bad move hands on the plain I/O error number
        default: return kKVErrGeneric;
    }
}

KVErr ErrnoToKVErr(int err) {
    switch (err) {
        case 0: return 0;
        case ENOENT: return OSErrToKVErr(-43);
        case ENOTDIR: return OSErrToKVErr(-120);
        case EACCES: case EPERM: return OSErrToKVErr(-54);
        case EROFS: return OSErrToKVErr(-44);
        case ENOSPC: case EDQUOT: return OSErrToKVErr(-34);
        case EINVAL: return OSErrToKVErr(-50);
        case EIO: return OSErrToKVErr(-36);
        case EMFILE: case ENFILE: return OSErrToKVErr(-42);
        case ENOMEM: return OSErrToKVErr(-108);
        case EBUSY: case ETXTBSY: case ENOTEMPTY: return OSErrToKVErr(-47);
        case EBADF: return OSErrToKVErr(-51);
        case EXDEV: return OSErrToKVErr(-122);
        case EEXIST: return OSErrToKVErr(-48);
        default: return kKVErrGeneric;
    }
}

// --- creation and identity ---

TKVFile::TKVFile(unsigned creator, unsigned type) {
    fFileInfo.fCreator = creator ? creator : sDefaultCreator;
    fFileInfo.fFileType = type ? type : sDefaultType;
}

TKVFile::~TKVFile() {
    // Callers close before the last release; a forgotten descriptor is still not leaked.
    if (fFd >= 0) ::close(fFd);
}

void TKVFile::Create(TKVFile** out, unsigned creator, unsigned type) {
    if (!out) return;
    if (*out) {
        TKVFile* old = *out;
        *out = nullptr;
        old->Release();
    }
    *out = new (std::nothrow) TKVFile(creator, type);
}

KVErr TKVFile::QueryInterface(KVGUID const&, void**) { return kKVErrNoInterface; }

// --- naming ---

void TKVFile::RefreshCatalog() {
    std::string native = Native(fPathName);
    struct stat st;
    if (!Usable(native, fPathName) || ::stat(native.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        fFileInfo.fFileType = 0;
        fFileInfo.fCreator = 0;
    } else {
        ReadFileTypeAndCreator();
        fFileInfo.fDataForkSize = static_cast<uint64_t>(st.st_size);
        fFileInfo.fResourceForkSize = 0;
    }
}

static void AddFolderSuffix(TKVStringUTF8& path, bool isDirectory) {
    if (isDirectory && !path.IsEmpty() && path.GetChar(path.Length() - 1) != '/') path += Slash();
}

KVErr TKVFile::SetWithPathName(TKVStringUTF8 const& path, bool isDirectory) {
    fFileInfo.fIsDirectory = isDirectory;
    fPathName = path;
    AddFolderSuffix(fPathName, isDirectory);
    RefreshCatalog();
    return 0;
}

KVErr TKVFile::SetWithFullPathName(TKVStringUTF8 const& path, bool isDirectory) {
    if (path.Find(Slash(), 0) == TKVStringUTF8::kNotFound) {
        TKVStringUTF8 name = Cleaned(path);
        unsigned long slash = fPathName.FindPosFromRight(Slash());
        if (slash == TKVStringUTF8::kNotFound) {
            fPathName = name;
        } else {
            TKVStringUTF8 head = fPathName.SubString(0, slash + 1);
            fPathName = head + name;
        }
    } else {
        fPathName = path;
    }
    AddFolderSuffix(fPathName, isDirectory);
    fFileInfo.fIsDirectory = isDirectory;
    RefreshCatalog();
    return 0;
}

KVErr TKVFile::SetWithFile(IKVFile const& other) {
    TKVStringUTF8 full;
    other.GetFileFullPathName(full);
    APIFileInfo info;
    other.CurrentFileInfo(info);
    SetWithFullPathName(full, info.fIsDirectory);
    other.GetPermissions(fPermission);
    return 0;
}

KVErr TKVFile::SetPermissions(EFilePermission permission) {
    fPermission = permission;
    return 0;
}

KVErr TKVFile::GetPermissions(EFilePermission& permission) const {
    permission = fPermission;
    return 0;
}

bool TKVFile::Exists() const {
    std::string native = Native(fPathName);
    struct stat st;
    return Usable(native, fPathName) && ::stat(native.c_str(), &st) == 0;
}

KVErr TKVFile::CurrentFileInfo(APIFileInfo& info) const {
    info = fFileInfo;
    return 0;
}

KVErr TKVFile::GetFileInfo(APIFileInfo& info) {
    std::string native = Native(fPathName);
    struct stat st;
    if (!Usable(native, fPathName)) return kKVErrNotFound;
    if (::stat(native.c_str(), &st) != 0) return ErrnoToKVErr(errno);
    APIFileInfo next = fFileInfo;
    if (S_ISDIR(st.st_mode)) {
        next.fIsDirectory = true;
        next.fDataForkSize = next.fResourceForkSize = 0;
        next.fFileType = next.fCreator = 0;
    } else {
        next.fIsDirectory = false;
        next.fDataForkSize = static_cast<uint64_t>(st.st_size);
        next.fResourceForkSize = 0;
        fFileInfo = next;
        ReadFileTypeAndCreator();
        next.fFileType = fFileInfo.fFileType;
        next.fCreator = fFileInfo.fCreator;
    }
    // Hidden files are the dot files; nothing stands for the name-locked flag.
    TKVStringUTF8 name;
    GetFileName(name);
    next.fIsInvisible = name.GetChar(0) == '.';
    next.fIsLocked = false;
    next.fCreationDate = To1904Seconds(st.st_ctim.tv_sec < st.st_mtim.tv_sec ? st.st_ctim.tv_sec : st.st_mtim.tv_sec);
    next.fModificationDate = To1904Seconds(st.st_mtim.tv_sec);
    struct statvfs vfs;
    if (::statvfs(native.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY)) next.fIsLocked = true;
    fFileInfo = next;
    info = next;
    return 0;
}

KVErr TKVFile::ReadFileTypeAndCreator() {
    std::string native = Native(fPathName);
    struct stat st;
    if (!Usable(native, fPathName)) return kKVErrNotFound;
    if (::stat(native.c_str(), &st) != 0) return ErrnoToKVErr(errno);
    if (S_ISDIR(st.st_mode)) {
        fFileInfo.fFileType = fFileInfo.fCreator = 0;
        return 0;
    }
    std::vector<unsigned char> v;
    if (host::GetXattr(native, kTypeCreatorAttribute, v) && v.size() == 8) {
        fFileInfo.fFileType = (uint32_t{v[0]} << 24) | (uint32_t{v[1]} << 16) | (uint32_t{v[2]} << 8) | v[3];
        fFileInfo.fCreator = (uint32_t{v[4]} << 24) | (uint32_t{v[5]} << 16) | (uint32_t{v[6]} << 8) | v[7];
        return 0;
    }
    // No stored codes: the type follows the name's extension; the creator is unknown.
    unsigned type = 0;
    TKVFileTypeTable::TypeFromExtension(fPathName, type);
    fFileInfo.fFileType = type;
    fFileInfo.fCreator = 0;
    return 0;
}

KVErr TKVFile::WriteFileTypeAndCreator() {
    std::string native = Native(fPathName);
    if (!Usable(native, fPathName)) return kKVErrNotFound;
    struct stat st;
    if (::stat(native.c_str(), &st) != 0) return ErrnoToKVErr(errno);
    uint32_t t = fFileInfo.fFileType, c = fFileInfo.fCreator;
    std::vector<unsigned char> v = {
        static_cast<unsigned char>(t >> 24), static_cast<unsigned char>(t >> 16), static_cast<unsigned char>(t >> 8),
        static_cast<unsigned char>(t),       static_cast<unsigned char>(c >> 24), static_cast<unsigned char>(c >> 16),
        static_cast<unsigned char>(c >> 8),  static_cast<unsigned char>(c)};
    host::SetXattr(native, kTypeCreatorAttribute, v);  // silently skipped without support
    return 0;
}

KVErr TKVFile::GetPlatformFileType(unsigned& type) const {
    std::string native = Native(fPathName);
    struct stat st;
    if (!Usable(native, fPathName) || ::stat(native.c_str(), &st) != 0) {
        if (!Usable(native, fPathName) || errno == ENOENT || errno == ENOTDIR) {
            type = 0x3F3F3F3F;  // '????'
            return 0;
        }
        return ErrnoToKVErr(errno);
    }
    TKVFile probe(0, 0);
    probe.fPathName = fPathName;
    probe.ReadFileTypeAndCreator();
    type = probe.fFileInfo.fFileType;
    return 0;
}

KVErr TKVFile::GetKVFileType(unsigned& typeId) const {
    unsigned platformType = 0;
    if (KVErr err = GetPlatformFileType(platformType)) return err;
    TKVFileTypeList* list = TKVFileType::fgAllFileTypeList;
    if (!list) return kKVErrBadReference;
    TKVFileType* t = list->FindKVFileTypeThatContainsPlatformType(platformType);
    if (!t) return kKVErrBadReference;
    typeId = t->GetID();
    return 0;
}

KVErr TKVFile::SetKVFileType(unsigned const& typeId) {
    TKVFileTypeList* list = TKVFileType::fgAllFileTypeList;
    if (!list) return kKVErrBadReference;
    TKVFileType* t = list->FindKVFileTypeByID(typeId);
    if (!t) return kKVErrBadReference;
    unsigned current = 0;
    GetPlatformFileType(current);
    if (t->ContainsPlatformType(current) || t->GetPlatformTypeCount() == 0) return 0;
    unsigned first = t->GetPlatformTypeByIndex(0);
    return SetPlatformFileType(first);
}

KVErr TKVFile::SetPlatformFileType(unsigned const& type) {
    fFileInfo.fFileType = type;
    if (!Exists()) return 0;
    return WriteFileTypeAndCreator();
}

KVErr TKVFile::SetFileInfo(APIFileInfo const& info) {
    fFileInfo = info;
    std::string native = Native(fPathName);
    struct stat st;
    if (!Usable(native, fPathName)) return kKVErrNotFound;
    if (::stat(native.c_str(), &st) != 0) return ErrnoToKVErr(errno);
    // The modification date is settable; creation date and Finder flags have no home here.
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(FromUnsigned1904(info.fModificationDate));
    times[1].tv_nsec = 0;
    ::utimensat(AT_FDCWD, native.c_str(), times, 0);
    if (!S_ISDIR(st.st_mode)) WriteFileTypeAndCreator();
    return 0;
}

// --- path pieces ---

KVErr TKVFile::GetFileName(TKVStringUTF8& name) const {
    TKVStringUTF8 path = Cleaned(fPathName);
    if (fFileInfo.fIsDirectory && path.Length() > 0) {
        unsigned long last = path.Length() - 1;
        TKVStringUTF8 body = path;
        if (path.GetChar(last) == '/') body.SetLength(last);
        unsigned long slash = body.FindPosFromRight(Slash());
        name = slash == TKVStringUTF8::kNotFound ? body : body.SubString(slash + 1, body.Length());
        return 0;
    }
    unsigned long slash = path.FindPosFromRight(Slash());
    name = slash == TKVStringUTF8::kNotFound ? path : path.SubString(slash + 1, path.Length());
    return 0;
}

KVErr TKVFile::GetPathName(TKVStringUTF8& path) const {
    path = fPathName;
    JustPathFromPathName(path);
    return 0;
}

KVErr TKVFile::GetFileFullPathName(TKVStringUTF8& path) const {
    path = Cleaned(fPathName);
    return 0;
}

KVErr TKVFile::GetBaseName(TKVStringUTF8& base) const {
    GetFileName(base);
    unsigned long dot = base.FindPosFromRight(TKVStringUTF8("."));
    if (dot != TKVStringUTF8::kNotFound) base.SetLength(dot);
    return 0;
}

KVErr TKVFile::SetBaseName(TKVStringUTF8 const& base) {
    TKVStringUTF8 name;
    GetFileName(name);
    unsigned long dot = name.FindPosFromRight(TKVStringUTF8("."));
    TKVStringUTF8 next = base;
    if (dot != TKVStringUTF8::kNotFound) next += name.SubString(dot, name.Length());
    SetFileName(next);
    return 0;
}

void TKVFile::SetFileName(TKVStringUTF8 const& name) {
    unsigned long slash = fPathName.FindPosFromRight(Slash());
    if (slash == TKVStringUTF8::kNotFound) {
        fPathName = name;
    } else {
        fPathName.SetLength(slash + 1);
        fPathName += name;
    }
}

KVErr TKVFile::GetRelativeFileName(TKVStringUTF8& out, TKVStringUTF8 const& root) const {
    GetFileFullPathName(out);
    TKVStringUTF8 upperPath = out, upperRoot = root;
    upperPath.ToUpper();
    upperRoot.ToUpper();
    if (root.Length() > 0 && upperPath.Units().starts_with(upperRoot.Units())) {
        out.EraseStr(0, root.Length() - 1);
    }
    return 0;
}

KVErr TKVFile::SetWithRelativeFileName(TKVStringUTF8& relative, TKVStringUTF8 const& root, bool isDirectory) {
    CleanPathName(relative);
    // Relative names come from library and document files: one that climbs out of the
    // root or hides a NUL is refused, and the object keeps its name.
    std::u16string const& units = relative.Units();
    if (units.find(u'\0') != std::u16string::npos) return kKVErrGeneric;
    for (size_t start = 0; start <= units.size();) {
        size_t end = units.find(u'/', start);
        if (end == std::u16string::npos) end = units.size();
        if (units.compare(start, end - start, u"..") == 0) return kKVErrGeneric;
        start = end + 1;
    }
    if (relative.GetChar(0) == '/') {
        // The root's final "/" gives way to the relative name's leading one. A root given
        // without it is kept whole, so the name still lands inside that folder rather than
        // in a sibling whose name lacks the root's last letter.
        TKVStringUTF8 base = root;
        if (base.Length() > 0 && base.GetChar(base.Length() - 1) == '/') base.SetLength(base.Length() - 1);
        return SetWithFullPathName(base + relative, isDirectory);
    }
    return SetWithFullPathName(relative, isDirectory);
}

KVErr TKVFile::SetExtension(TKVStringUTF8 const& extension) {
    unsigned long dot = fPathName.FindPosFromRight(TKVStringUTF8("."));
    unsigned long slash = fPathName.FindPosFromRight(Slash());
    if (dot != TKVStringUTF8::kNotFound && (slash == TKVStringUTF8::kNotFound || dot > slash)) {
        fPathName.SetLength(dot + 1);
    } else {
        fPathName += TKVStringUTF8(".");
    }
    fPathName += extension;
    return 0;
}

KVErr TKVFile::GetExtension(TKVStringUTF8& out) const {
    out.Empty();
    unsigned long dot = fPathName.FindPosFromRight(TKVStringUTF8("."));
    unsigned long slash = fPathName.FindPosFromRight(Slash());
    if (dot != TKVStringUTF8::kNotFound && (slash == TKVStringUTF8::kNotFound || dot > slash)) {
        out = fPathName.SubString(dot + 1, fPathName.Length());
    }
    return 0;
}

bool TKVFile::IsSameAs(IKVFile const& other) const {
    TKVStringUTF8 a, b;
    GetFileFullPathName(a);
    other.GetFileFullPathName(b);
    return a.Units() == b.Units();
}

bool TKVFile::IsValidDirectory() {
    if (!IsDirectory()) return false;
    TKVStringUTF8 name;
    GetFileName(name);
    return name.Units() != u".svn";
}

// --- the open file ---

KVErr TKVFile::Open() {
    if (fFd >= 0) return 0;
    int flags;
    switch (fPermission) {
        case kWritePermission: flags = O_WRONLY; break;
        case kReadWritePermission: flags = O_RDWR; break;
        default: flags = O_RDONLY; break;
    }
    std::string native = Native(fPathName);
    if (!Usable(native, fPathName)) return kKVErrNotFound;
    struct stat st;
    if (::stat(native.c_str(), &st) != 0) return ErrnoToKVErr(errno);
    if (S_ISDIR(st.st_mode)) return kKVErrGeneric;
    int fd = ::open(native.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return ErrnoToKVErr(errno);
    fFd = fd;
    return 0;
}

KVErr TKVFile::Close() {
    if (fFd < 0) return 0;
    int rc = ::close(fFd);
    fFd = -1;
    return rc == 0 ? 0 : ErrnoToKVErr(errno);
}

KVErr TKVFile::Read(void* buffer, unsigned long count, unsigned long* done) {
    if (fFd < 0) return kKVErrBadReference;
    if (done) *done = count;
    unsigned long total = 0;
    KVErr status = 0;
    auto* p = static_cast<unsigned char*>(buffer);
    while (total < count) {
        size_t chunk = static_cast<size_t>(std::min<unsigned long>(count - total, 1ul << 30));
        ssize_t n = ::read(fFd, p + total, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            status = ErrnoToKVErr(errno);
            break;
        }
        if (n == 0) {
            status = kKVErrEOF;
            break;
        }
        total += static_cast<unsigned long>(n);
    }
    if (done) *done = total;
    return status;
}

KVErr TKVFile::Write(void const* buffer, unsigned long count, unsigned long* done) {
    if (fFd < 0) return kKVErrBadReference;
    if (done) *done = count;
    unsigned long total = 0;
    KVErr status = 0;
    auto const* p = static_cast<unsigned char const*>(buffer);
    while (total < count) {
        size_t chunk = static_cast<size_t>(std::min<unsigned long>(count - total, 1ul << 30));
        ssize_t n = ::write(fFd, p + total, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            status = ErrnoToKVErr(errno);
            break;
        }
        total += static_cast<unsigned long>(n);
    }
    if (done) *done = total;
    return status;
}

KVErr TKVFile::Seek(long long offset, EFileSeekType type) {
    if (fFd < 0) return kKVErrBadReference;
    if (type != kSeekFromStart && type != kSeekFromCurrent && type != kSeekFromEnd) return 0;
    off_t current = ::lseek(fFd, 0, SEEK_CUR);
    if (current < 0) return ErrnoToKVErr(errno);
    struct stat st;
    if (::fstat(fFd, &st) != 0) return ErrnoToKVErr(errno);
    long long origin = type == kSeekFromStart ? 0 : type == kSeekFromCurrent ? current : st.st_size;
    if ((offset > 0 && origin > LLONG_MAX - offset) || origin + offset < 0) return OSErrToKVErr(-40);
    long long target = origin + offset;
    if (target > st.st_size) {
        // A seek past the end grows the file to the target.
        if (::ftruncate(fFd, static_cast<off_t>(target)) != 0) return ErrnoToKVErr(errno);
    }
    if (::lseek(fFd, static_cast<off_t>(target), SEEK_SET) < 0) return ErrnoToKVErr(errno);
    return 0;
}

KVErr TKVFile::SetEOF(unsigned long size) {
    if (fFd < 0) return kKVErrBadReference;
    if (size > static_cast<unsigned long>(LLONG_MAX)) return OSErrToKVErr(-50);
    return ::ftruncate(fFd, static_cast<off_t>(size)) == 0 ? 0 : ErrnoToKVErr(errno);
}

KVErr TKVFile::GetSize(unsigned long& size) {
    if (fFd < 0) return kKVErrBadReference;
    struct stat st;
    if (::fstat(fFd, &st) != 0) return ErrnoToKVErr(errno);
    size = static_cast<unsigned long>(st.st_size);
    return 0;
}

KVErr TKVFile::GetPhysicalSize(unsigned long& size) { return GetSize(size); }

KVErr TKVFile::GetPosition(unsigned long& position) {
    if (fFd < 0) return kKVErrBadReference;
    off_t pos = ::lseek(fFd, 0, SEEK_CUR);
    if (pos < 0) return ErrnoToKVErr(errno);
    position = static_cast<unsigned long>(pos);
    return 0;
}

KVErr TKVFile::GetFileFreeSpace(unsigned long long& bytes) {
    TKVVolume* volume = TKVVolume::Create();
    if (!volume) return kKVErrMemory;
    KVErr err = volume->SetVolumeFromFile(this);
    if (err == 0) bytes = volume->fFreeBytes;
    delete volume;
    return err;
}

// --- static path helpers ---

TKVStringUTF8 TKVFile::GetSeparator() { return TKVStringUTF8("/"); }

KVErr TKVFile::GetAppPath(TKVStringUTF8& out, bool inBundle) {
    // The executable stands for both the program's bundle and the binary inside it, so
    // the folder part of either is the folder that holds the program.
    static TKVStringUTF8* appPath = nullptr;
    if (!appPath) {
        std::vector<char> buf(4096);
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
        if (n <= 0) return kKVErrGeneric;
        appPath = new (std::nothrow) TKVStringUTF8(std::string(buf.data(), static_cast<size_t>(n)));
        if (!appPath) return kKVErrMemory;
    }
    (void)inBundle;
    out = *appPath;
    return 0;
}

KVErr TKVFile::GetPreferencesPath(TKVStringUTF8& out, bool localDomain) {
    namespace P = Vimbo::Tessary::Utility::AppPaths;
    TKVStringUTF8 folder = localDomain ? P::MachineConfigFolder() : P::UserConfigFolder();
    if (!P::EnsureFolder(folder)) return kKVErrGeneric;
    out = folder;
    return 0;
}

void TKVFile::ConvertPOSIXtoHFS(TKVStringUTF8 const& in, TKVStringUTF8& out) {
    // Colon-separated form: the root volume is named by its mount, components joined by ":".
    TKVStringUTF8 s = in;
    TKVStringUTF8 result;
    unsigned long start = s.GetChar(0) == '/' ? 1 : 0;
    result = s.SubString(start, s.Length());
    result.Replace(TKVStringUTF8("/"), TKVStringUTF8(":"), 0);
    out = result;
}

void TKVFile::JustPathFromPathName(TKVStringUTF8& path) {
    unsigned long slash = path.FindPosFromRight(Slash());
    if (slash != TKVStringUTF8::kNotFound) path.SetLength(slash + 1);
}

void TKVFile::CleanPathName(TKVStringUTF8& path) {
    path.Replace(TKVStringUTF8("\\"), TKVStringUTF8("/"), 0);
    path.Replace(TKVStringUTF8(":"), TKVStringUTF8("/"), 0);
}

KVErr FSRefFromFullPathname(TKVStringUTF8 const& path, FSRef& ref) {
    const std::string native = Native(path);
    struct stat st;
    if (!Usable(native, path)) return ErrnoToKVErr(ENOENT);
    if (::stat(native.c_str(), &st) != 0) return ErrnoToKVErr(errno);
    ref.path = native;
    ref.device = static_cast<uint64_t>(st.st_dev);
    ref.inode = static_cast<uint64_t>(st.st_ino);
    return 0;
}

int VolumeNameFromFullPathname(TKVStringUTF8 const& path, TKVStringUTF8& out) {
    unsigned long slash = path.Find(Slash(), 0);
    if (slash == TKVStringUTF8::kNotFound) {
        out = path;
        return -35;
    }
    out = path.SubString(0, slash);
    return 0;
}
