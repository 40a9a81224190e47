#include "raster/swap_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "raster/picture_database.h"
#include "raster/tile_manager.h"
#include "tile_sync.h"

bool showSwapFileError = false;
char pathBuffer[2048];

TileServerController* TileServerController::pInstance = nullptr;
TileDiskClient* TileServerController::pClient = nullptr;

namespace {

bool same_file(const FSRef& ref, const struct stat& st) {
    return static_cast<uint64_t>(st.st_dev) == ref.device && static_cast<uint64_t>(st.st_ino) == ref.inode;
}

// True when `ref` still names the file it was made for.
bool ref_exists(const FSRef& ref) {
    struct stat st;
    return !ref.path.empty() && stat(ref.path.c_str(), &st) == 0 && same_file(ref, st);
}

// Deletes the file `ref` was made for, and never a file that has since taken its name.
bool delete_ref(const FSRef& ref) {
    if (!ref_exists(ref)) return false;
    return unlink(ref.path.c_str()) == 0;
}

bool is_folder(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool make_folder(const std::string& path) {
    if (is_folder(path)) return true;
    return mkdir(path.c_str(), 0700) == 0 || is_folder(path);
}

bool read_all(int fd, void* buf, size_t n, off_t off) {
    char* p = static_cast<char*>(buf);
    while (n > 0) {
        ssize_t r = pread(fd, p, n, off);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r, n -= static_cast<size_t>(r), off += r;
    }
    return true;
}

bool write_all(int fd, const void* buf, size_t n, off_t off) {
    const char* p = static_cast<const char*>(buf);
    while (n > 0) {
        ssize_t r = pwrite(fd, p, n, off);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r, n -= static_cast<size_t>(r), off += r;
    }
    return true;
}

void append_utf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

void ReportPendingSwapFileError() {
    bool pending = false;
#pragma omp critical(gWorkingFile)
    {
        pending = showSwapFileError;
        showSwapFileError = false;
    }
    if (pending && HostInfoStorage::pfnAppStopAlertCallback) HostInfoStorage::pfnAppStopAlertCallback(603);
}

std::string DefaultSwapFolder() {
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) {
        std::string dir = std::string(xdg) + "/Tessary";
        if (make_folder(dir)) return dir;
    }
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) return tmp;
    return "/tmp";
}

// ---- Names ----

// The host's names come as UTF-8 text (the system encoding here); they are kept as up to 255
// UTF-16 units. Malformed bytes become U+FFFD.
void ITileManager::GetUnicodeString(const unsigned char* text, HFSUniStr255& name) {
    name.length = 0;
    if (!text) return;
    const unsigned char* p = text;
    while (*p && name.length < 255) {
        uint32_t c = *p++;
        int extra = 0;
        uint32_t least = 0;  // the smallest code point the sequence's length may carry
        if (c >= 0xF0 && c < 0xF5) extra = 3, c &= 0x07, least = 0x10000;
        else if (c >= 0xE0 && c < 0xF0) extra = 2, c &= 0x0F, least = 0x800;
        else if (c >= 0xC2 && c < 0xE0) extra = 1, c &= 0x1F, least = 0x80;
        else if (c >= 0x80) c = 0xFFFD;
        for (int i = 0; i < extra; ++i) {
            if ((*p & 0xC0) != 0x80) {
                c = 0xFFFD;
                extra = 0;
                break;
            }
            c = (c << 6) | (*p++ & 0x3F);
        }
        // Overlong forms, UTF-16 surrogates and values past U+10FFFF are malformed as well.
        if (extra > 0 && (c < least || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF)) c = 0xFFFD;
        if (c >= 0x10000) {
            if (name.length + 2 > 255) break;
            c -= 0x10000;
            name.unicode[name.length++] = static_cast<uint16_t>(0xD800 | (c >> 10));
            name.unicode[name.length++] = static_cast<uint16_t>(0xDC00 | (c & 0x3FF));
        } else {
            name.unicode[name.length++] = static_cast<uint16_t>(c);
        }
    }
}

void ITileManager::SetTempFileName(const HFSUniStr255& name) { temp_name = name; }

// A name from the host that would leave the folder ("/", "..") or is empty is not used as is:
// separators and NULs become "_", and "." or ".." fall back to "Temp".
std::string ITileManager::swap_file_name() const {
    std::string out;
    int n = std::min<int>(temp_name.length, 255);
    for (int i = 0; i < n; ++i) {
        uint32_t c = temp_name.unicode[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && temp_name.unicode[i + 1] >= 0xDC00 &&
            temp_name.unicode[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (temp_name.unicode[++i] - 0xDC00);
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        if (c == '/' || c == 0) c = '_';
        append_utf8(out, c);
    }
    if (out.empty() || out == "." || out == "..") out = "Temp";
    return out;
}

std::string ITileManager::swap_folder() const {
    std::string preferred(HostInfoStorage::tempFileLocation);
    if (!preferred.empty() && preferred[0] == '/' && is_folder(preferred)) return preferred;
    return DefaultSwapFolder();
}

// ---- The file ----

bool ITileManager::generate_mac_swap_file_path() {
    if (ref_exists(file_ref)) return true;
    std::string folder = swap_folder();
    if (!make_folder(folder)) return false;
    if (temp_name.length == 0) GetUnicodeString(reinterpret_cast<const unsigned char*>("Temp"), temp_name);
    std::string path = folder + "/" + swap_file_name();

    // A leftover of an earlier run is replaced. A file that a running process still uses (its
    // client holds a lock on it) is left alone, and this process takes a name of its own.
    int old = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (old >= 0) {
        bool in_use = flock(old, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        close(old);
        if (in_use)
            path += "." + std::to_string(getpid());
        unlink(path.c_str());
    } else {
        unlink(path.c_str());  // a dangling link of the same name
    }
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0;
    close(fd);
    if (!ok) {
        unlink(path.c_str());
        return false;
    }
    file_ref.path = path;
    file_ref.device = static_cast<uint64_t>(st.st_dev);
    file_ref.inode = static_cast<uint64_t>(st.st_ino);
    return true;
}

char* ITileManager::getSwapFilePath() {
    if (generate_mac_swap_file_path() && HostInfoStorage::pfnAppGivenFSRefReturnUnicodeChar)
        HostInfoStorage::pfnAppGivenFSRefReturnUnicodeChar(file_ref, pathBuffer);
    pathBuffer[sizeof pathBuffer - 1] = 0;
    return pathBuffer;
}

bool ITileManager::open_temp_file(bool) {
    // Opening again would clear the map of places that slots still hold.
    if (GetTempFileOpen() && fork_ref >= 0) return true;
    bool ok = generate_mac_swap_file_path();
    if (ok) {
        if (fork_ref >= 0) close(fork_ref);
        fork_ref = open(file_ref.path.c_str(), O_RDONLY | O_CLOEXEC);
        ok = fork_ref >= 0;
    }
    if (ok && !place_map) {
        place_map = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(place_map_size), 1));
        ok = place_map != nullptr;
    }
    if (!ok) {
        showSwapFileError = true;
        return false;
    }
    place_size = kSwapPlaceBytes;
    __atomic_store_n(&temp_file_open, 1, __ATOMIC_RELEASE);
    std::memset(place_map, 0, static_cast<size_t>(place_map_size));
    file_places = 1;
    return true;
}

bool ITileManager::close_temp_file() {
    bool ok = true;
#pragma omp critical(gWorkingFile)
    {
        if (temp_file_open) {
            if (fork_ref >= 0) close(fork_ref);
            fork_ref = -1;
            ok = delete_ref(file_ref);
            __atomic_store_n(&temp_file_open, 0, __ATOMIC_RELEASE);
            file_places = 0;
        }
    }
    return ok;
}

void ITileManager::cleanupTiles() { close_temp_file(); }

// Runs under gWorkingFile.
bool ITileManager::expand_temp_file(long long index) {
    if (index + 1 <= file_places) return true;
    if (!GetTempFileOpen() && !open_temp_file(false)) return false;
    if (index + 1 > place_map_size) {
        long long size = std::max<long long>(2 * place_map_size, (3 * index + 3) / 2);
        uint8_t* map = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(size), 1));
        if (!map) return false;
        std::memcpy(map, place_map, static_cast<size_t>(std::min<long long>(file_places, place_map_size)));
        std::free(place_map);
        place_map = map;
        place_map_size = size;
    }
    long long before = file_places;
    file_places = index + 1;
    if (!TileServerController::getInstance()->resizeFile(static_cast<unsigned long long>(file_places * place_size))) {
        file_places = before;
        return false;
    }
    return true;
}

// The slot of the tile being written back, unless the host disposed of its raster while it
// was asked to free memory.
static bool slot_still_there(ITileControl* slot) {
    ITile* t = raster_sync::inflight_tile;
    return !t || t->owner == slot;
}

bool ITileManager::allocate_tile_in_temp_file(ITileControl* slot) {
    for (;;) {
        if (!slot_still_there(slot)) return false;
        bool got = false, failed_open = false;
        long long places = 0;
#pragma omp critical(gWorkingFile)
        {
            if (!GetTempFileOpen() && !open_temp_file(false)) failed_open = true;
            places = file_places;
            for (long long i = 1; !failed_open && i < places && i < place_map_size; ++i) {
                if (place_map[i] == 0) {
                    place_map[i] = 1;
                    slot->swap_offset = i * place_size;
                    raster_sync::fetch_or(slot->flags, kSlotSwapPlace);
                    got = true;
                    break;
                }
            }
        }
        if (got) return true;
        if (failed_open) return false;
        bool grown = false;
#pragma omp critical(gWorkingFile)
        grown = expand_temp_file(places + 250);
        if (grown) continue;
        if (__atomic_load_n(&showSwapFileError, __ATOMIC_RELAXED)) return false;
        if (HostInfoStorage::pfnAppFreeMemCallback && HostInfoStorage::pfnAppFreeMemCallback()) continue;
        return false;
    }
}

void ITileManager::free_tile_in_temp_file(ITileControl* slot) {
    if (!slot) return;
#pragma omp critical(gWorkingFile)
    {
        if (slot->flags & kSlotSwapPlace) {
            raster_sync::fetch_and(slot->flags, ~kSlotSwapPlace);
            if (place_size > 0) {
                TileServerController::getInstance()->killTile(static_cast<unsigned long long>(slot->swap_offset));
                long long i = slot->swap_offset / place_size;
                if (i >= 1 && i < place_map_size) place_map[i] = 0;
            }
            slot->swap_offset = 0;
        }
    }
}

bool ITileManager::write_tile(ITile* tile, ITileControl* slot) {
    const uint32_t* d = tile->data;
    uint32_t v = d[0];
    bool constant = d[1] == v && d[kTileSide - 1] == v && d[kTileValues - kTileSide] == v &&
                    d[kTileValues - 1] == v && d[kTileValues / 2] == v;
    for (int i = 0; constant && i < kTileValues; ++i) constant = d[i] == v;
    IPictureDatabase* db = tile->database;

    if (constant) {
        slot->value = v;
        tile->value = v;
        raster_sync::fetch_or(slot->flags, kSlotConstant);
        uint32_t before = raster_sync::fetch_and(tile->flags, ~kTileDirty);
        if (!(before & kTileConstant)) {
            raster_sync::fetch_or(tile->flags, kTileConstant);
            UpdateConstiness(tile);
        }
        if (db) db->FindTileDataBounds(tile, kFindBothBounds);
        free_tile_in_temp_file(slot);
        return true;
    }

    if (db) db->FindTileDataBounds(tile, kFindBothBounds);
    bool placed = (slot->flags & kSlotSwapPlace) || allocate_tile_in_temp_file(slot);
    if (tile->owner != slot) return true;  // nothing left to write: the raster was disposed of
    if (placed) {
        bool error = false;
#pragma omp critical(gWorkingFile)
        {
            raster_sync::fetch_and(slot->flags, ~kSlotLost);
            if (TileServerController::getInstance()->sendTile(tile->data, static_cast<unsigned long long>(slot->swap_offset)))
                raster_sync::fetch_and(tile->flags, ~kTileDirty);
            else
                disk_error = 1;
            error = disk_error != 0;
        }
        return !error;
    }

    // No place to be had: the contents are given up for a marker value.
    uint32_t marker = db ? db->background : 0;
    if (db && db->data_type == tile_data_pixels) marker = 0x00FF003Fu;
    else if (db && db->data_type == tile_data_dye) marker = 0x3FF000FFu;
    tile->value = marker;
    slot->value = marker;
    raster_sync::fetch_or(slot->flags, kSlotConstant | kSlotLost);
    uint32_t before = raster_sync::fetch_and(tile->flags, ~kTileDirty);
    raster_sync::fetch_or(tile->flags, kTileLost | kTileConstant);
    if (!(before & kTileConstant)) UpdateConstiness(tile);
    SetTempFileOverflow(true);
    return false;
}

bool ITileManager::read_tile(ITile* tile, long long offset) {
    if (offset == 0 || !tile) return false;
    bool ok = false;
#pragma omp critical(gWorkingFile)
    {
        ok = TileServerController::getInstance()->getTile(tile->data, static_cast<unsigned long long>(offset));
        if (!ok && !(tile->data[0] == 0xFFFFFFFFu && tile->data[1] == 0xFFFFFFFFu) && fork_ref >= 0)
            ok = read_all(fork_ref, tile->data, kTileBytes, static_cast<off_t>(offset));
        if (!ok) disk_error = 1;
    }
    return ok;
}

// ---- The file client ----

bool TileDiskClient::connectToServer() {
    ITileManager* m = ITileManager::instance();
    m->getSwapFilePath();
    swapFileRef = m->file_ref;
    if (swapFileRef.path.empty()) return false;
    forkRefNum = open(swapFileRef.path.c_str(), O_RDWR | O_CLOEXEC);
    if (forkRefNum >= 0) {
        struct stat st;
        if (fstat(forkRefNum, &st) != 0 || !same_file(swapFileRef, st)) {
            close(forkRefNum);
            forkRefNum = -1;
        } else {
            // Marks the file as in use, so another process does not take it for a leftover.
            flock(forkRefNum, LOCK_EX | LOCK_NB);
        }
    }
    fileSize = 0;
    return forkRefNum >= 0;
}

bool TileDiskClient::sendTile(const unsigned int* data, uint64_t offset) {
    return forkRefNum >= 0 && write_all(forkRefNum, data, kTileBytes, static_cast<off_t>(offset));
}

bool TileDiskClient::getTile(unsigned int* data, uint64_t offset) {
    if (forkRefNum >= 0 && read_all(forkRefNum, data, kTileBytes, static_cast<off_t>(offset))) return true;
    data[0] = data[1] = 0xFFFFFFFFu;
    return false;
}

bool TileDiskClient::resizeFile(uint64_t bytes) {
    if (forkRefNum < 0) return false;
    if (bytes > fileSize) {
        int err = posix_fallocate(forkRefNum, static_cast<off_t>(fileSize), static_cast<off_t>(bytes - fileSize));
        if (err != 0) return false;
    }
    fileSize = bytes;
    return true;
}

void TileDiskClient::terminate() {
    if (forkRefNum >= 0) {
        close(forkRefNum);
        forkRefNum = -1;
    }
    delete_ref(swapFileRef);
}

// ---- Controller ----

TileServerController* TileServerController::getInstance() {
    if (!pInstance) pInstance = new TileServerController();
    return pInstance;
}

void TileServerController::finalize() {
    if (!pInstance) return;
    pInstance->disconnect();
    delete pInstance;
    pInstance = nullptr;
}

bool TileServerController::establishConnection() {
    if (pClient) return true;
    pClient = new TileDiskClient();
    if (pClient->startServer()) return pClient->connectToServer();
    return false;
}

bool TileServerController::disconnect() {
    if (pClient) {
        pClient->terminate();
        delete pClient;
        pClient = nullptr;
    }
    return true;
}

bool TileServerController::sendTile(unsigned int* data, unsigned long long offset) {
    return pClient && pClient->sendTile(data, offset);
}

bool TileServerController::getTile(unsigned int* data, unsigned long long offset) {
    return pClient && pClient->getTile(data, offset);
}

bool TileServerController::resizeFile(unsigned long long bytes) {
    return pClient && pClient->resizeFile(bytes);
}

void TileServerController::killTile(unsigned long long offset) {
    if (pClient) pClient->killTile(offset);
}
