#include "formats/native_save_targets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <cstring>

#include "document/items.h"
#include "formats/native_document.h"
#include "host/file_ref.h"
#include "formats/native_host.h"
#include "native_file_object.h"
#include "platform/native_picture.h"

bool save_finder_info = false;

namespace {

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool ReadTypeAndCreator(const std::string& path, APIFileInfo& info) {
    NativeFileObject file(path);
    return file && file->GetFileInfo(info) == 0;
}

void WriteTypeAndCreator(const std::string& path, uint32_t type, uint32_t creator) {
    NativeFileObject file(path);
    if (!file) return;
    APIFileInfo info;
    if (file->GetFileInfo(info) != 0) info = APIFileInfo{};
    info.fFileType = type;
    info.fCreator = creator;
    file->SetFileInfo(info);
}

// The open save of each document, so that a failed write can be cleaned up from the document.
std::map<const canvas*, NativeSaveFile*>& openSaves() {
    static std::map<const canvas*, NativeSaveFile*> saves;
    return saves;
}

mode_t FileCreationMask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

}  // namespace

bool validate_path(const std::string& path, long size, uint32_t type, uint32_t creator) {
    save_finder_info = false;
    if (path.empty()) return false;
    long long needed = size < 0 ? -static_cast<long long>(size) : size;
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            native_host::file_error("File could not be created", path);
            return false;
        }
        needed = std::max<long long>(0, needed - static_cast<long long>(existing.st_size));
        APIFileInfo info;
        if (ReadTypeAndCreator(path, info) && info.fFileType == type && info.fCreator == creator)
            save_finder_info = true;
    }
    const std::string folder = FolderOf(path);
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode)) {
        native_host::file_error("File could not be created", path);
        return false;
    }
    struct statvfs volume {};
    if (::statvfs(folder.c_str(), &volume) == 0 &&
        static_cast<long double>(volume.f_bavail) * volume.f_frsize < static_cast<long double>(needed)) {
        native_host::stop_alert(kAlertDiskFull);
        return false;
    }
    return true;
}

bool validate_file(canvas* doc, long size, uint32_t type, uint32_t creator) {
    return doc && validate_path(native_document_path(doc), size, type, creator);
}

NativeSaveFile::NativeSaveFile(const std::string& target, const std::string& temporary, uint32_t type, uint32_t creator)
    : CRiffDataStream(temporary.c_str(), CRiffDataStream::kReadWrite), fTarget(target), fTemporary(temporary),
      fType(type), fCreator(creator) {}

NativeSaveFile::~NativeSaveFile() {
    if (!fDone) abandon();
    forget();
}

void NativeSaveFile::forget() {
    if (!fDocument) return;
    auto it = openSaves().find(fDocument);
    if (it != openSaves().end() && it->second == this) openSaves().erase(it);
    fDocument = nullptr;
}

void NativeSaveFile::abandon() {
    close();
    if (!fDone) ::unlink(fTemporary.c_str());
    fDone = true;
    forget();
}

bool NativeSaveFile::commit() {
    if (fDone) return false;
    forget();
    bool ok = flush(true) && !fail();
    ok = close() && ok;
    if (ok) {
        // The new file keeps the permissions of the file it replaces, else the usual ones.
        struct stat old {};
        const mode_t mode = ::stat(fTarget.c_str(), &old) == 0 ? old.st_mode & 07777 : 0666 & ~FileCreationMask();
        ::chmod(fTemporary.c_str(), mode);
        ok = ::rename(fTemporary.c_str(), fTarget.c_str()) == 0;
    }
    if (!ok) {
        ::unlink(fTemporary.c_str());
        fDone = true;
        return false;
    }
    fDone = true;
    WriteTypeAndCreator(fTarget, fType, fCreator);
    const int dir = ::open(FolderOf(fTarget).c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

NativeSaveFile* hsave_open_path(const std::string& path, long size, uint32_t type, uint32_t creator) {
    if (!validate_path(path, size, type, creator)) return nullptr;
    std::string temporary = path + ".tsry-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        native_host::file_error("File could not be created", path);
        return nullptr;
    }
    ::close(fd);
    auto* file = new NativeSaveFile(path, temporary, type, creator);
    if (!file->isOpen()) {
        file->release();
        return nullptr;
    }
    return file;
}

NativeSaveFile* hsave_open(canvas* doc, long size, uint32_t type, uint32_t creator) {
    if (!doc) return nullptr;
    NativeSaveFile* file = hsave_open_path(native_document_path(doc), size, type, creator);
    if (file) {
        file->fDocument = doc;
        openSaves()[doc] = file;
    }
    return file;
}

int16_t getCanvasFSRef(canvas const* doc, FSRef* ref) {
    if (!doc || !ref) return -50;
    return FSPathMakeRef(doc->getFullPathPOSIX().c_str(), ref, nullptr);
}

int16_t getCanvasParentFSRef(canvas const* doc, FSRef* ref) {
    if (!doc || !ref) return -50;
    return FSPathMakeRef(doc->getPathPOSIX().c_str(), ref, nullptr);
}

int16_t setParentFromFSRef(std::string& path, FSRef const* ref) {
    if (!ref) return -50;
    std::vector<unsigned char> buffer(ref->path.size() + 1);
    const int16_t err = FSRefMakePath(ref, buffer.data(), static_cast<uint32_t>(buffer.size()));
    if (err == 0) path.assign(reinterpret_cast<const char*>(buffer.data()));
    return err;
}

void delete_canvas_file(canvas& doc) {
    auto it = openSaves().find(&doc);
    if (it == openSaves().end()) return;
    // Abandoning the save removes its temporary file and takes it off the list.
    it->second->abandon();
}

bool createJPEGPreview(canvas* doc, std::vector<unsigned char>& buffer, short* width, short* height) {
    if (!doc) return false;
    const NativeFileHost& host = GetNativeFileHost();
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    if (!host.document_preview || !host.document_preview(doc, 512, &w, &h, pixels) || w < 1 || h < 1 ||
        pixels.size() != size_t(w) * size_t(h))
        return false;
    CGImage* image = CGImageCreateRGBA(w, h);
    if (!image) return false;
    for (size_t i = 0; i < pixels.size(); ++i) {
        image->rgba[4 * i] = static_cast<uint8_t>(pixels[i] >> 16);
        image->rgba[4 * i + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        image->rgba[4 * i + 2] = static_cast<uint8_t>(pixels[i]);
        image->rgba[4 * i + 3] = 255;
    }
    std::vector<unsigned char> jpeg;
    const bool ok = Vimbo::Tessary::Utility::EncodeJPEG(*image, 55, jpeg);
    CGImageRelease(image);
    if (!ok) return false;
    buffer.insert(buffer.end(), jpeg.begin(), jpeg.end());
    if (width) *width = static_cast<short>(w);
    if (height) *height = static_cast<short>(h);
    return true;
}
