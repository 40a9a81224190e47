#include "platform/volume.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>

#include "platform/kv_file.h"

namespace {

// Mount table fields escape blanks and backslashes as three octal digits.
std::string Unescape(std::string const& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && s.size() - i > 3 && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' && s[i + 2] <= '7' && s[i + 3] >= '0' &&
            s[i + 3] <= '7') {
            out.push_back(static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

std::vector<KVMountEntry> CurrentMounts() {
    std::ifstream in("/proc/self/mountinfo");
    std::stringstream ss;
    ss << in.rdbuf();
    return KVReadMountTable(ss.str());
}

std::vector<KVMountEntry> VolumeMounts() {
    std::vector<KVMountEntry> out;
    for (auto const& m : CurrentMounts()) {
        struct statvfs vfs;
        if (::statvfs(m.mountPoint.c_str(), &vfs) != 0 || vfs.f_blocks == 0) continue;
        bool seen = false;
        for (auto const& o : out) seen = seen || o.mountPoint == m.mountPoint;
        if (seen) {
            // A later mount over the same point hides the earlier one.
            for (auto& o : out)
                if (o.mountPoint == m.mountPoint) o = m;
        } else {
            out.push_back(m);
        }
    }
    return out;
}

class TPosixVolume : public TKVVolume {
public:
    KVErr SetVolumeFromFile(TKVFile const* file) override {
        if (!file) return kKVErrBadReference;
        TKVStringUTF8 folder;
        file->GetPathName(folder);
        std::string path = static_cast<std::string>(folder);
        if (path.empty() || path.find('\0') != std::string::npos) return kKVErrNotFound;
        char resolved[PATH_MAX];
        if (!::realpath(path.c_str(), resolved)) return ErrnoToKVErr(errno);
        std::string real(resolved);
        KVMountEntry const* best = nullptr;
        auto mounts = CurrentMounts();
        for (auto const& m : mounts) {
            bool under = m.mountPoint == "/" || real == m.mountPoint ||
                         (real.size() > m.mountPoint.size() && real.compare(0, m.mountPoint.size(), m.mountPoint) == 0 &&
                          real[m.mountPoint.size()] == '/');
            // The last and longest match is the mount that is visible at the path.
            if (under && (!best || m.mountPoint.size() >= best->mountPoint.size())) best = &m;
        }
        KVMountEntry fallback{"/", "", false};
        return KVFillVolume(*this, best ? *best : fallback, real);
    }

    KVErr SetVolumeByName(TKVStringUTF8 const& name) override {
        std::string wanted = static_cast<std::string>(name);
        for (auto const& m : VolumeMounts())
            if (m.mountPoint == wanted) return KVFillVolume(*this, m, m.mountPoint);
        return kKVErrIO;  // no such volume
    }
};

class TPosixVolumeIterator : public TKVVolumeIterator {
public:
    KVErr Next(TKVVolume& volume) override {
        fMore = false;
        if (fFirstCall) {
            fIndex = 1;
            fFirstCall = false;
            fMounts = VolumeMounts();
        } else if (fIndex < INT16_MAX) {
            ++fIndex;
        }
        if (fIndex < 1 || static_cast<size_t>(fIndex) > fMounts.size()) return kKVErrIO;
        auto const& m = fMounts[static_cast<size_t>(fIndex - 1)];
        KVErr err = KVFillVolume(volume, m, m.mountPoint);
        fMore = err == 0;
        return err;
    }

private:
    std::vector<KVMountEntry> fMounts;
};

}  // namespace

void TKVVolume::Initialize() {
    fSoftwareLocked = fHardwareLocked = fRemote = fReserved = false;
    fFreeBytes = fUsedBytes = fTotalBytes = 0;
}

TKVVolume* TKVVolume::Create() { return new (std::nothrow) TPosixVolume(); }
TKVVolumeIterator* TKVVolumeIterator::Create() { return new (std::nothrow) TPosixVolumeIterator(); }

KVErr TKVVolumeIterator::First(TKVVolume& volume) {
    fFirstCall = true;
    return Next(volume);
}

std::vector<KVMountEntry> KVReadMountTable(std::string const& text) {
    // Lines: id parent major:minor root mountpoint options [optional...] - fstype source superoptions
    std::vector<KVMountEntry> out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::vector<std::string> fields;
        for (std::string w; f >> w;) fields.push_back(w);
        if (fields.size() < 7) continue;
        size_t dash = 6;
        while (dash < fields.size() && fields[dash] != "-") ++dash;
        if (dash + 1 >= fields.size()) continue;
        KVMountEntry e;
        e.mountPoint = Unescape(fields[4]);
        e.fsType = fields[dash + 1];
        std::string const& opts = fields[5];
        e.readOnly = opts == "ro" || opts.rfind("ro,", 0) == 0 || opts.find(",ro,") != std::string::npos ||
                     (opts.size() > 3 && opts.compare(opts.size() - 3, 3, ",ro") == 0);
        out.push_back(e);
    }
    return out;
}

bool KVIsRemoteFileSystem(std::string const& t) {
    static char const* const kRemote[] = {"nfs",  "nfs4",    "cifs", "smb3",   "smbfs",     "ncpfs", "afs",
                                          "9p",   "ceph",    "coda", "davfs",  "glusterfs", "lustre", "fuse.sshfs",
                                          "sshfs", "fuse.rclone", "fuse.s3fs", "gfs2", "ocfs2"};
    for (char const* r : kRemote)
        if (t == r) return true;
    return false;
}

KVErr KVFillVolume(TKVVolume& volume, KVMountEntry const& mount, std::string const& path) {
    volume.Initialize();
    struct statvfs vfs;
    if (::statvfs(path.c_str(), &vfs) != 0) return ErrnoToKVErr(errno);
    volume.fRemote = KVIsRemoteFileSystem(mount.fsType);
    uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    volume.fTotalBytes = static_cast<uint64_t>(vfs.f_blocks) * unit;
    volume.fFreeBytes = static_cast<uint64_t>(vfs.f_bavail) * unit;
    volume.fUsedBytes = volume.fTotalBytes >= volume.fFreeBytes ? volume.fTotalBytes - volume.fFreeBytes : 0;
    volume.fSoftwareLocked = mount.readOnly || (vfs.f_flag & ST_RDONLY) != 0;
    volume.fHardwareLocked = false;  // not visible from a mounted file system
    volume.fName = TKVStringUTF8(mount.mountPoint);
    return 0;
}
