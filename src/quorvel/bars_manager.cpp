#include "bars_manager.h"

#include <algorithm>
#include <cstring>

#include "backend.h"
#include "binding/framework/services.h"

using namespace Vimbo::Tessary::Framework;

namespace quorvel {
namespace {

constexpr char kBarsFile[] = "Bars.txt";
constexpr char kDefaultKeySet[] = "KeySets/Default.keyset";

} // namespace

void BarManager::EnsureLoaded() {
    if (mLoaded) return;
    mLoaded = true;
    const std::string folder = mServices ? Narrow(mServices->getFrameworkPath()) : std::string();
    std::string error;
    if (!mBars.Load(folder + kBarsFile, error)) Log("IBarManager bars not loaded: " + error);
    std::vector<Binding> list;
    if (ReadKeySetFile(
            folder + kDefaultKeySet, [this](const std::string& k) { return Known(k); }, list, error))
        mDefaults = fromList(list);
    else
        Log("IBarManager default key set not loaded: " + error);
    mActive = mDefaults;
    // The key set the user chose last, when it is still whole.
    void** handle = nullptr;
    unsigned long size = 0;
    if (mServices && mServices->GetByOstAndId(kCurrentKeySetType, kCurrentKeySetId, handle, size) && handle) {
        int16_t id = -1;
        if (size == 2)
            id = static_cast<int16_t>((static_cast<uint8_t>((*reinterpret_cast<char**>(handle))[0]) << 8) |
                                      static_cast<uint8_t>((*reinterpret_cast<char**>(handle))[1]));
        mServices->DisposeResourceHandle(handle);
        if (id >= 0 && readRecord(id, list)) mActive = fromList(list);
    }
    mSaved = mActive;
}

bool BarManager::Known(const std::string& key) {
    if (key.empty()) return false;
    if (mBars.FindItem(key)) return true;
    return mServices && !mServices->get_aliased_guid(key).empty();
}

BarManager::Bindings BarManager::fromList(const std::vector<Binding>& list) {
    Bindings out;
    for (const Binding& b : list)
        out[b.code] = Bound{b.command, mNextOrder++};
    return out;
}

std::vector<Binding> BarManager::toList(const Bindings& bindings) const {
    std::vector<std::pair<uint64_t, Binding>> ordered;
    for (const auto& [code, bound] : bindings)
        ordered.push_back({bound.order, Binding{code, bound.command}});
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Binding> out;
    for (auto& [order, binding] : ordered)
        out.push_back(binding);
    return out;
}

bool BarManager::readRecord(int16_t id, std::vector<Binding>& list) {
    list.clear();
    if (!mServices || id < 0) return false;
    void** handle = nullptr;
    unsigned long size = 0;
    if (!mServices->GetByOstAndId(kKeySetType, id, handle, size) || !handle) return false;
    std::string text;
    if (size <= kMaxKeySetBytes) text.assign(*reinterpret_cast<char**>(handle), size);
    mServices->DisposeResourceHandle(handle);
    if (size > kMaxKeySetBytes) {
        Log("IBarManager key set " + std::to_string(id) + " is too large");
        return false;
    }
    std::string error;
    if (!ParseKeySet(
            text, [this](const std::string& k) { return Known(k); }, list, error)) {
        Log("IBarManager key set " + std::to_string(id) + ": " + error);
        return false;
    }
    return true;
}

bool BarManager::writeRecord(int16_t id, const std::string& text, const std::string& name, int16_t* made) {
    if (!mServices) return false;
    const unsigned long size = text.size();
    void** handle = mServices->NewResourceHandle(size);
    if (!handle) return false;
    std::memcpy(*reinterpret_cast<char**>(handle), text.data(), size);
    bool ok;
    if (made) {
        *made = mServices->AddRecordNamed(handle, kKeySetType, name);
        ok = *made >= 0;
    } else {
        ok = mServices->ReplaceRecordNamed(handle, kKeySetType, id, name);
    }
    mServices->DisposeResourceHandle(handle);
    return ok;
}

void BarManager::setCurrent(int16_t id) {
    if (!mServices) return;
    void** handle = mServices->NewResourceHandle(2);
    if (!handle) return;
    char* bytes = *reinterpret_cast<char**>(handle);
    bytes[0] = static_cast<char>((static_cast<uint16_t>(id) >> 8) & 0xFF);
    bytes[1] = static_cast<char>(static_cast<uint16_t>(id) & 0xFF);
    mServices->ReplaceRecordNamed(handle, kCurrentKeySetType, kCurrentKeySetId, "Current key set");
    mServices->DisposeResourceHandle(handle);
}

void BarManager::changed() {
    if (mView) mView->ShortcutsChanged();
}

void BarManager::Refresh() {
    Log("IBarManager::Refresh");
    changed();
}

uint32_t BarManager::GetShortcutForCommand(const std::string& key) {
    EnsureLoaded();
    uint32_t best = 0;
    uint64_t order = UINT64_MAX;
    for (const auto& [code, bound] : mActive)
        if (bound.command == key && bound.order < order) {
            best = code;
            order = bound.order;
        }
    return best;
}

MenuRecord BarManager::GetMenuHandle(const std::string& key) {
    EnsureLoaded();
    const Bar* bar = mBars.MenuOf(key);
    Log("IBarManager::GetMenuHandle " + key + " -> " + std::to_string(bar ? bar->menuId : 0));
    if (!bar) return MenuRecord{};
    return MenuRecord{static_cast<uint64_t>(bar->menuId), bar->menuId};
}

bool BarManager::GetItemData(const std::string& key, ItemData& data) {
    EnsureLoaded();
    const BarItem* item = mBars.FindItem(key);
    if (!item) return false;
    data = ItemData{item->key, item->submenu, item->listSource, std::string()};
    return true;
}

std::string BarManager::GetCommandForShortcut(uint32_t code) {
    EnsureLoaded();
    auto it = mActive.find(code);
    return it == mActive.end() ? std::string() : it->second.command;
}

void BarManager::ResetToDefaults() {
    EnsureLoaded();
    mActive = mDefaults;
    changed();
}

void BarManager::SetBarEnabled(const std::string& bar, bool enabled) {
    Log("IBarManager::SetBarEnabled " + bar + (enabled ? " 1" : " 0"));
    if (enabled)
        mDisabled.erase(bar);
    else
        mDisabled.insert(bar);
    if (mView) mView->BarEnabledChanged(bar, enabled);
}

void BarManager::RemoveShortcut(uint32_t code) {
    EnsureLoaded();
    if (mActive.erase(code)) changed();
}

void BarManager::SetShortcut(uint32_t code, const std::string& key) {
    EnsureLoaded();
    if (code == 0 || key.empty()) return;
    // One command per code: the command that held it loses it.
    mActive[code] = Bound{key, mNextOrder++};
    changed();
}

std::map<std::string, BarData> BarManager::GetBars() {
    EnsureLoaded();
    std::map<std::string, BarData> out;
    for (const Bar& bar : mBars.All())
        out[bar.name] = bar.data;
    return out;
}

int16_t BarManager::ImportKeySet(const std::string& path, const std::string& name) {
    EnsureLoaded();
    std::vector<Binding> list;
    std::string error;
    if (!ReadKeySetFile(
            path, [this](const std::string& k) { return Known(k); }, list, error)) {
        Log("IBarManager::ImportKeySet " + path + ": " + error);
        return -1;
    }
    int16_t id = -1;
    if (!writeRecord(0, WriteKeySet(list), name.empty() ? std::string("Key set") : name, &id)) return -1;
    Log("IBarManager::ImportKeySet " + path + " -> " + std::to_string(id));
    return id;
}

bool BarManager::ExportActiveKeySet(const std::string& path) {
    EnsureLoaded();
    return WriteKeySetFile(path, toList(mActive));
}

void BarManager::CancelChanges() {
    EnsureLoaded();
    mActive = mSaved;
    changed();
}

bool BarManager::LoadKeySet(int16_t id) {
    EnsureLoaded();
    std::vector<Binding> list;
    if (!readRecord(id, list)) return false;
    mActive = fromList(list);
    mSaved = mActive;
    setCurrent(id);
    changed();
    return true;
}

bool BarManager::SaveKeySet(int16_t id) {
    EnsureLoaded();
    if (id < 0 || !writeRecord(id, WriteKeySet(toList(mActive)), std::string(), nullptr)) return false;
    mSaved = mActive;
    setCurrent(id);
    return true;
}

} // namespace quorvel
