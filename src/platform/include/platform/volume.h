#pragma once
// Mounted volumes: name (the mount point), sizes and lock state, and a walk over all
// of them. Pseudo file systems without blocks are not volumes.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/kv_string.h"
#include "platform/kv_unknown.h"

class TKVFile;

class TKVVolume {
public:
    static TKVVolume* Create();  // the caller deletes it
    virtual ~TKVVolume() = default;
    // Describes the volume that holds the file's folder.
    virtual KVErr SetVolumeFromFile(TKVFile const* file) = 0;
    // Describes the mounted volume whose name (mount point) is `name`.
    virtual KVErr SetVolumeByName(TKVStringUTF8 const& name) = 0;
    void Initialize();

    bool fSoftwareLocked = false;
    bool fHardwareLocked = false;
    bool fRemote = false;
    bool fReserved = false;
    uint64_t fFreeBytes = 0;
    uint64_t fUsedBytes = 0;
    uint64_t fTotalBytes = 0;
    TKVStringUTF8 fName;
};

class TKVVolumeIterator {
public:
    static TKVVolumeIterator* Create();  // the caller deletes it
    virtual ~TKVVolumeIterator() = default;
    virtual KVErr First(TKVVolume& volume);
    virtual KVErr Next(TKVVolume& volume) = 0;
    virtual bool More() { return fMore; }

protected:
    bool fFirstCall = true;
    bool fMore = true;
    int16_t fIndex = 0;
};

// One line of the mount table, for the volume code and its tests.
struct KVMountEntry {
    std::string mountPoint;
    std::string fsType;
    bool readOnly = false;
};
std::vector<KVMountEntry> KVReadMountTable(std::string const& mountInfoText);
// Fills a volume from a mount entry and the sizes of the file system at `path`.
KVErr KVFillVolume(TKVVolume& volume, KVMountEntry const& mount, std::string const& path);
// Whether a file-system type is a network or other remote one.
bool KVIsRemoteFileSystem(std::string const& fsType);
