#pragma once
// The reference-counted file object: names one file or folder by its full POSIX path,
// opens its contents for reading and writing, and carries four-character type and
// creator codes. Linux files have no type or creator: they are derived from the name's
// extension and kept in an extended attribute where the file system has them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/kv_string.h"
#include "platform/kv_unknown.h"

struct FSRef;

// The program's status codes (0 success).
inline constexpr KVErr kKVErrGeneric = static_cast<KVErr>(0x80010001u);
inline constexpr KVErr kKVErrMemory = static_cast<KVErr>(0x80010002u);
inline constexpr KVErr kKVErrDiskFull = static_cast<KVErr>(0x80010022u);
inline constexpr KVErr kKVErrBadReference = static_cast<KVErr>(0x80010024u);
inline constexpr KVErr kKVErrIO = static_cast<KVErr>(0x80010026u);
inline constexpr KVErr kKVErrEOF = static_cast<KVErr>(0x80010027u);
inline constexpr KVErr kKVErrTooManyOpen = static_cast<KVErr>(0x8001002Au);
inline constexpr KVErr kKVErrNotFound = static_cast<KVErr>(0x8001002Bu);
inline constexpr KVErr kKVErrLocked = static_cast<KVErr>(0x8001002Du);
inline constexpr KVErr kKVErrWriteProtected = static_cast<KVErr>(0x8001002Eu);
inline constexpr KVErr kKVErrBusy = static_cast<KVErr>(0x8001002Fu);
inline constexpr KVErr kKVErrOpenForWriting = static_cast<KVErr>(0x80010031u);
inline constexpr KVErr kKVErrCopyMismatch = static_cast<KVErr>(0x80010032u);
inline constexpr KVErr kKVErrOffline = static_cast<KVErr>(0x80010035u);
inline constexpr KVErr kKVErrPermission = static_cast<KVErr>(0x80010036u);
inline constexpr KVErr kKVErrNoDrive = static_cast<KVErr>(0x80010041u);
inline constexpr KVErr kKVErrNoSuchType = static_cast<KVErr>(0x80010066u);
inline constexpr KVErr kKVErrMemoryFull = static_cast<KVErr>(0x8001006Cu);
inline constexpr KVErr kKVErrResourceNotFound = static_cast<KVErr>(0x800100C0u);

// Maps a classic file-system error number onto the program's codes.
KVErr OSErrToKVErr(int osErr);
// Maps a POSIX errno value (through its classic equivalent).
KVErr ErrnoToKVErr(int err);

struct APIFileInfo {
    bool fIsDirectory = false;
    bool fIsLocked = false;
    bool fIsInvisible = false;
    uint32_t fCreationDate = 0;      // seconds since 1 January 1904 (low 32 bits)
    uint32_t fModificationDate = 0;
    uint64_t fDataForkSize = 0;
    uint64_t fResourceForkSize = 0;
    uint32_t fFileType = 0;
    uint32_t fCreator = 0;
};

class IKVFile : public IKVUnknown {
public:
    enum EFilePermission : uint8_t { kReadPermission = 1, kWritePermission = 2, kReadWritePermission = 3 };
    enum EFileSeekType { kSeekFromStart = 0, kSeekFromCurrent = 1, kSeekFromEnd = 2 };

    virtual KVErr SetWithPathName(TKVStringUTF8 const& path, bool isDirectory) = 0;
    virtual KVErr SetWithFullPathName(TKVStringUTF8 const& path, bool isDirectory) = 0;
    virtual KVErr SetWithFile(IKVFile const& other) = 0;
    virtual KVErr SetPermissions(EFilePermission permission) = 0;
    virtual bool Exists() const = 0;
    virtual bool IsOpen() const = 0;
    virtual KVErr CurrentFileInfo(APIFileInfo& info) const = 0;
    virtual bool IsDirectory() const = 0;
    virtual KVErr GetFileInfo(APIFileInfo& info) = 0;
    virtual KVErr GetKVFileType(unsigned& typeId) const = 0;
    virtual KVErr GetPlatformFileType(unsigned& type) const = 0;
    virtual KVErr GetSize(unsigned long& size) = 0;
    virtual KVErr GetPhysicalSize(unsigned long& size) = 0;
    virtual KVErr GetPosition(unsigned long& position) = 0;
    virtual KVErr GetPermissions(EFilePermission& permission) const = 0;
    virtual KVErr GetFileFreeSpace(unsigned long long& bytes) = 0;
    virtual KVErr CreateOnDisk() = 0;
    virtual KVErr Remove(bool recursive) = 0;
    virtual KVErr Trash() = 0;
    virtual KVErr Open() = 0;
    virtual KVErr Close() = 0;
    virtual KVErr Flush() = 0;
    virtual KVErr Rename(TKVStringUTF8 const& newName) = 0;
    virtual KVErr Read(void* buffer, unsigned long count, unsigned long* done) = 0;
    virtual KVErr Write(void const* buffer, unsigned long count, unsigned long* done) = 0;
    virtual KVErr Seek(long long offset, EFileSeekType type) = 0;
    virtual KVErr SetEOF(unsigned long size) = 0;
    virtual KVErr GetFileName(TKVStringUTF8& name) const = 0;
    virtual KVErr GetPathName(TKVStringUTF8& path) const = 0;
    virtual KVErr GetFileFullPathName(TKVStringUTF8& path) const = 0;
    virtual KVErr GetBaseName(TKVStringUTF8& base) const = 0;
    virtual KVErr SetBaseName(TKVStringUTF8 const& base) = 0;
    virtual KVErr GetRelativeFileName(TKVStringUTF8& out, TKVStringUTF8 const& root) const = 0;
    virtual KVErr SetWithRelativeFileName(TKVStringUTF8& relative, TKVStringUTF8 const& root, bool isDirectory) = 0;
    virtual KVErr SetKVFileType(unsigned const& typeId) = 0;
    virtual KVErr SetPlatformFileType(unsigned const& type) = 0;
    virtual KVErr SetFileInfo(APIFileInfo const& info) = 0;
    virtual KVErr SetExtension(TKVStringUTF8 const& extension) = 0;
    virtual bool IsSameAs(IKVFile const& other) const = 0;
    virtual KVErr CopyTo(IKVFile& destination, bool useResourceSize) = 0;
    virtual KVErr CopyRecursive(IKVFile& destination) = 0;
    virtual bool IsValidDirectory() = 0;
    virtual KVErr MoveTo(IKVFile& destination) = 0;
};

class TKVFile : public IKVFile, public TKVCountedObject {
public:
    static constexpr uint32_t sDefaultCreator = 0x4B565845;  // 'KVXE'
    static constexpr uint32_t sDefaultType = 0x54455854;     // 'TEXT'
    static constexpr int fgBaseNameLength = 31;
    // The extended attribute holding type and creator (8 bytes, big-endian).
    static constexpr char const* kTypeCreatorAttribute = "user.tessary.typecreator";

    // Makes a closed, unnamed file object; releases what `*out` held first.
    static void Create(TKVFile** out, unsigned creator, unsigned type);

    ~TKVFile() override;

    KVErr QueryInterface(KVGUID const& iid, void** out) override;
    int32_t AddRef() override { return TKVCountedObject::AddRef(); }
    int32_t Release() override { return TKVCountedObject::Release(); }

    KVErr SetWithPathName(TKVStringUTF8 const& path, bool isDirectory) override;
    KVErr SetWithFullPathName(TKVStringUTF8 const& path, bool isDirectory) override;
    KVErr SetWithFile(IKVFile const& other) override;
    KVErr SetPermissions(EFilePermission permission) override;
    bool Exists() const override;
    bool IsOpen() const override { return fFd >= 0; }
    KVErr CurrentFileInfo(APIFileInfo& info) const override;
    bool IsDirectory() const override { return fFileInfo.fIsDirectory; }
    KVErr GetFileInfo(APIFileInfo& info) override;
    KVErr GetKVFileType(unsigned& typeId) const override;
    KVErr GetPlatformFileType(unsigned& type) const override;
    KVErr GetSize(unsigned long& size) override;
    KVErr GetPhysicalSize(unsigned long& size) override;
    KVErr GetPosition(unsigned long& position) override;
    KVErr GetPermissions(EFilePermission& permission) const override;
    KVErr GetFileFreeSpace(unsigned long long& bytes) override;
    KVErr CreateOnDisk() override;
    KVErr Remove(bool recursive) override;
    KVErr Trash() override;
    KVErr Open() override;
    KVErr Close() override;
    KVErr Flush() override { return 0; }
    KVErr Rename(TKVStringUTF8 const& newName) override;
    KVErr Read(void* buffer, unsigned long count, unsigned long* done) override;
    KVErr Write(void const* buffer, unsigned long count, unsigned long* done) override;
    KVErr Seek(long long offset, EFileSeekType type) override;
    KVErr SetEOF(unsigned long size) override;
    KVErr GetFileName(TKVStringUTF8& name) const override;
    KVErr GetPathName(TKVStringUTF8& path) const override;
    KVErr GetFileFullPathName(TKVStringUTF8& path) const override;
    KVErr GetBaseName(TKVStringUTF8& base) const override;
    KVErr SetBaseName(TKVStringUTF8 const& base) override;
    KVErr GetRelativeFileName(TKVStringUTF8& out, TKVStringUTF8 const& root) const override;
    KVErr SetWithRelativeFileName(TKVStringUTF8& relative, TKVStringUTF8 const& root, bool isDirectory) override;
    KVErr SetKVFileType(unsigned const& typeId) override;
    KVErr SetPlatformFileType(unsigned const& type) override;
    KVErr SetFileInfo(APIFileInfo const& info) override;
    KVErr SetExtension(TKVStringUTF8 const& extension) override;
    bool IsSameAs(IKVFile const& other) const override;
    KVErr CopyTo(IKVFile& destination, bool useResourceSize) override;
    KVErr CopyRecursive(IKVFile& destination) override;
    bool IsValidDirectory() override;
    KVErr MoveTo(IKVFile& destination) override;

    KVErr GetExtension(TKVStringUTF8& out) const;
    void SetFileName(TKVStringUTF8 const& name);
    KVErr ReadFileTypeAndCreator();
    KVErr WriteFileTypeAndCreator();

    // --- static path helpers ---
    static TKVStringUTF8 GetSeparator();
    // The running executable (inBundle) or the folder holding the program's files,
    // without a trailing "/".
    static KVErr GetAppPath(TKVStringUTF8& out, bool inBundle);
    // The user's (or the machine's) preferences folder with a trailing "/", created
    // when missing.
    static KVErr GetPreferencesPath(TKVStringUTF8& out, bool localDomain);
    static void ConvertPOSIXtoHFS(TKVStringUTF8 const& in, TKVStringUTF8& out);
    static void JustPathFromPathName(TKVStringUTF8& path);
    static void CleanPathName(TKVStringUTF8& path);

protected:
    TKVFile(unsigned creator, unsigned type);

private:
    void RefreshCatalog();
    KVErr CopyData(TKVFile& destination, IKVFile& destinationObject);

    APIFileInfo fFileInfo;
    EFilePermission fPermission = kReadWritePermission;
    TKVStringUTF8 fPathName;
    int fFd = -1;
};

// The file reference of an existing item at a full path (its path and identity); the mapped
// status of the system's answer otherwise (a missing or empty path: not found).
KVErr FSRefFromFullPathname(TKVStringUTF8 const& path, FSRef& ref);
// Resolves the volume name of a colon-free path: the text before the first "/".
int VolumeNameFromFullPathname(TKVStringUTF8 const& path, TKVStringUTF8& out);
// Deletes a folder tree (or a file); true on success.
bool DeleteRecursively(TKVStringUTF8 const& path);
// Moves an item into the user's trash (freedesktop.org layout); true on success.
bool MoveToTrash(TKVStringUTF8 const& path);
// Reads a regular file whole; false when it is missing, not a regular file or larger than
// `maxBytes` (a FIFO or device under the name does not stall the call).
bool ReadWholeFile(TKVStringUTF8 const& path, std::vector<unsigned char>& out, uintmax_t maxBytes);
// Writes a file whole through a temporary name renamed over the target, so a failure leaves the
// old file; a replaced file keeps its permissions, a new one gets those of the umask.
bool WriteWholeFile(TKVStringUTF8 const& path, unsigned char const* bytes, size_t length);
// The process's file-creation mask (permission bits), read without changing it.
unsigned CurrentUmask();
