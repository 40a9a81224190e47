#include "host/door_ledger.h"

#include <mutex>
#include <set>

namespace Vimbo::Tessary::Host {
namespace {

std::mutex& ledgerLock() {
    static std::mutex m;
    return m;
}

std::set<std::string>& ledger() {
    static std::set<std::string> names;
    return names;
}

} // namespace

void NoteDoorInstalled(const char* name) {
    std::lock_guard<std::mutex> hold(ledgerLock());
    ledger().insert(name);
}

bool DoorInstalled(const std::string& name) {
    std::lock_guard<std::mutex> hold(ledgerLock());
    return ledger().count(name) != 0;
}

std::vector<std::string> InstalledDoors() {
    std::lock_guard<std::mutex> hold(ledgerLock());
    return {ledger().begin(), ledger().end()};
}

void ForgetInstalledDoors() {
    std::lock_guard<std::mutex> hold(ledgerLock());
    ledger().clear();
}

} // namespace Vimbo::Tessary::Host
