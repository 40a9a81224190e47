#include "host/endian_flipper.h"

#include <map>
#include <mutex>
#include <utility>

namespace {

struct Entry {
    CoreEndianFlipProc proc;
    void* refcon;
};

std::mutex& registryLock() {
    static std::mutex m;
    return m;
}

std::map<std::pair<uint32_t, uint32_t>, Entry>& registry() {
    static std::map<std::pair<uint32_t, uint32_t>, Entry> r;
    return r;
}

}  // namespace

OSErr CoreEndianInstallFlipper(uint32_t dataDomain, uint32_t dataType, CoreEndianFlipProc proc, void* refcon) {
    std::lock_guard<std::mutex> hold(registryLock());
    if (proc)
        registry()[{dataDomain, dataType}] = Entry{proc, refcon};
    else
        registry().erase({dataDomain, dataType});
    return 0;
}

CoreEndianFlipProc CoreEndianGetFlipper(uint32_t dataDomain, uint32_t dataType, void** refcon) {
    std::lock_guard<std::mutex> hold(registryLock());
    auto it = registry().find({dataDomain, dataType});
    if (it == registry().end()) return nullptr;
    if (refcon) *refcon = it->second.refcon;
    return it->second.proc;
}

bool CoreEndianFlipData(uint32_t dataDomain, uint32_t dataType, int16_t id, void* data, uint32_t dataSize,
                        bool currentlyNative) {
    void* refcon = nullptr;
    CoreEndianFlipProc proc = CoreEndianGetFlipper(dataDomain, dataType, &refcon);
    if (!proc) return false;
    proc(dataDomain, dataType, id, data, dataSize, currentlyNative, refcon);
    return true;
}

void CoreEndianRemoveAllFlippers() {
    std::lock_guard<std::mutex> hold(registryLock());
    registry().clear();
}
