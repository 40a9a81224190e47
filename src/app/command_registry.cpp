#include "app/command_registry.h"

#include <cstring>
#include <memory>

#include "app/menu_bridge.h"
#include "app/progress.h"
#include "app/quorvel_bridge.h"
#include "host/door_ledger.h"
#include "platform/kv_string.h"
#include "platform/string_table.h"

namespace {

struct HandlerNames {
    const char* execute;
    const char* update;
};

constexpr HandlerNames kHandlerNames[] = {
#define X(key, id, execute, update) {execute, update},
#include "app/command_table.def"
#undef X
};
static_assert(sizeof kHandlerNames / sizeof kHandlerNames[0] == kCommandRows);

CommandRegistryHost& host() {
    static CommandRegistryHost h;
    return h;
}

void (*g_dispatcher)(const char*, IPaletteObject*, int32_t, int16_t) = nullptr;

// Guards of the tool's state-change question: a command run from inside another command's
// handler is accepted without asking the tool again.
int g_liveGuards = 0;
struct StateManager {
    StateManager() { ++g_liveGuards; }
    ~StateManager() { --g_liveGuards; }
    StateManager(const StateManager&) = delete;
    StateManager& operator=(const StateManager&) = delete;
    bool AcceptStateChange(uint32_t id) const {
        if (g_liveGuards > 1 || !host().accept_state_change) return true;
        return host().accept_state_change(id);
    }
};

bool EditNullActive() { return host().edit_null_active && host().edit_null_active(); }
void WakeIdle() {
    if (host().wake_idle) host().wake_idle();
}

// The shared update handlers of the registry; every other row waits for its operation.
CMDUpdateProc SharedUpdate(const char* name) {
    if (std::strcmp(name, "CMDGenericUpdate") == 0) return CMDGenericUpdate;
    if (std::strcmp(name, "CMDStubUpdateTODO") == 0) return CMDStubUpdateTODO;
    return CMDNotBuiltUpdate;
}

CMDExecuteProc SharedExecute(const char* name) {
    if (std::strcmp(name, "CMDStubTODO") == 0) return CMDStubTODO;
    return CMDNotBuilt;
}

// The question to a row's update handler. The parameters of the outermost question are reused
// from call to call, so asking allocates nothing once their strings have grown; a handler that
// asks another question gets parameters of its own.
template <class Answer>
auto AskUpdate(const UIITEM_DATA* row, const std::string& argument, const std::string& key, Answer&& answer) {
    static thread_local CMDUpdateParams reused;
    static thread_local int depth = 0;
    CMDUpdateParams local;
    CMDUpdateParams& params = depth == 0 ? reused : local;
    ++depth;
    params.guid = row->key;
    params.key.assign(key);
    params.argument.assign(argument);
    params.caption.clear();
    params.checked = 0;
    const bool enabled = row->update(params);
    --depth;
    return answer(enabled, params);
}

std::unique_ptr<Vimbo::Tessary::Utility::String::Table>& captionTable() {
    static std::unique_ptr<Vimbo::Tessary::Utility::String::Table> table;
    return table;
}

const Vimbo::Tessary::Utility::String::Table& UIItemResourceMap() {
    using Vimbo::Tessary::Utility::String::Table;
    auto& table = captionTable();
    if (!table) {
        table = std::make_unique<Table>();
        TKVStringUTF8 path;
        if (Vimbo::Tessary::Utility::String::GetTableServices().getLocalizedResource(TKVStringUTF8("MenuStrings.xml"), path, false))
            table->load(path, false, true);
    }
    return *table;
}

}  // namespace

UIITEM_DATA g_itemData[kCommandRows] = {
#define X(key, id, execute, update) {key, id, SharedExecute(execute), SharedUpdate(update)},
#include "app/command_table.def"
#undef X
};

const char* command_execute_name(int row) { return row >= 0 && row < kCommandRows ? kHandlerNames[row].execute : ""; }
const char* command_update_name(int row) { return row >= 0 && row < kCommandRows ? kHandlerNames[row].update : ""; }

int install_command_handler(const char* executeName, CMDExecuteProc execute) {
    int n = 0;
    for (int i = 0; i < kCommandRows; ++i)
        if (std::strcmp(kHandlerNames[i].execute, executeName) == 0) {
            g_itemData[i].execute = execute ? execute : CMDNotBuilt;
            ++n;
        }
    return n;
}

int install_update_handler(const char* updateName, CMDUpdateProc update) {
    int n = 0;
    for (int i = 0; i < kCommandRows; ++i)
        if (std::strcmp(kHandlerNames[i].update, updateName) == 0) {
            g_itemData[i].update = update ? update : SharedUpdate(updateName);
            ++n;
        }
    return n;
}

void CMDNotBuilt(CMDParams const&) {}
bool CMDNotBuiltUpdate(CMDUpdateParams&) { return false; }

bool tearing_off_menu = false;
std::string tear_off_menu_guid;
void (*pSelectMenuCallBack)() = nullptr;

void SetCommandRegistryHost(const CommandRegistryHost& h) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetCommandRegistryHost");
    host() = h;
}

UIItemMap::UIItemMap(UIITEM_DATA* rows, unsigned long count) {
    for (unsigned long i = 0; i < count; ++i) fMap.emplace(std::string(rows[i].key), &rows[i]);
}

UIITEM_DATA* UIItemMap::find(const std::string& key, bool exact, int depth) const {
    if (depth <= 0) return nullptr;
    const auto it = fMap.find(key);
    UIITEM_DATA* direct = it == fMap.end() ? nullptr : it->second;
    if (exact || !host().alias_of) return direct;
    const std::string alias = host().alias_of(key);
    if (alias.empty()) return direct;
    UIITEM_DATA* aliased = find(alias, false, depth - 1);
    return aliased ? aliased : direct;
}

const UIItemMap& g_UIItemMap() {
    static const UIItemMap map(g_itemData, kCommandRows);
    return map;
}

void execute_command(const std::string& key, CMDParams const& params) {
    if (EditNullActive()) return;
    const UIITEM_DATA* row = g_UIItemMap().find(key, false, kAliasDepth);
    if (!row) {
        if (host().execute_item_command) host().execute_item_command(key);
    } else if (tearing_off_menu) {
        tear_off_menu_guid = row->key;
        if (pSelectMenuCallBack) pSelectMenuCallBack();
    } else {
        if (row->update && !CanExecute(row, params.argument, key)) return;
        StateManager guard;
        if (!guard.AcceptStateChange(row->id)) return;
        CMDParams copy = params;
        copy.key = row->key;
        if (copy.name.empty()) copy.name = key;
        row->execute(copy);
    }
    WakeIdle();
}

void execute_command(uint32_t id, CMDParams const& params) {
    if (EditNullActive()) return;
    for (const UIITEM_DATA& row : g_itemData) {
        if (row.id != id) continue;
        StateManager guard;
        if (!guard.AcceptStateChange(id)) return;
        CMDParams copy = params;
        copy.key = row.key;
        if (copy.name.empty()) copy.name = row.key;
        row.execute(copy);
        return;
    }
}

bool CanExecute(const UIITEM_DATA* row, const std::string& argument, const std::string& key) {
    if (!row || !row->key) return false;
    if (tearing_off_menu) return true;
    // A command whose operation is not built yet reports itself disabled.
    if (!row->update || row->execute == CMDNotBuilt) return false;
    return AskUpdate(row, argument, key, [](bool enabled, CMDUpdateParams&) { return enabled; });
}

bool IsChecked(const UIITEM_DATA* row, const std::string& argument, const std::string& key) {
    if (!row || !row->key || !row->update) return false;
    return AskUpdate(row, argument, key, [](bool, CMDUpdateParams& p) { return p.checked == 1; });
}

bool is_command_enabled(const std::string& key, const std::string& argument) {
    const UIITEM_DATA* row = g_UIItemMap().find(key, false, kAliasDepth);
    if (!row || !row->update) return true;
    return CanExecute(row, argument, key);
}

bool is_command_checked(const std::string& key, const std::string& argument) {
    const UIITEM_DATA* row = g_UIItemMap().find(key, false, kAliasDepth);
    return row && row->update && IsChecked(row, argument, key);
}

std::wstring get_command_caption(const std::string& key, const std::string& argument) {
    const UIITEM_DATA* row = g_UIItemMap().find(key, false, kAliasDepth);
    if (!row || !row->update) return std::wstring();
    return AskUpdate(row, argument, key, [](bool, CMDUpdateParams& p) { return p.caption; });
}

bool hasEntry(const std::string& key, bool exact) { return g_UIItemMap().find(key, exact, kAliasDepth) != nullptr; }

std::string get_aliased_guid(const std::string& key) {
    const UIITEM_DATA* row = g_UIItemMap().find(key, false, kAliasDepth);
    return row ? std::string(row->key) : std::string();
}

int32_t get_command_id(const std::string& key) {
    const UIITEM_DATA* row = g_UIItemMap().find(key, false, kAliasDepth);
    return row ? static_cast<int32_t>(row->id) : 0;
}

CMDExecuteProc get_handler(const std::string& key) {
    const UIITEM_DATA* row = g_UIItemMap().find(key, false, kAliasDepth);
    return row ? row->execute : nullptr;
}

std::string get_guid(uint32_t id) {
    for (const UIITEM_DATA& row : g_itemData)
        if (row.id == id) return row.key;
    return std::string();
}

void SetLegacyDispatcher(void (*dispatcher)(const char*, IPaletteObject*, int32_t, int16_t)) { g_dispatcher = dispatcher; }

void function_dispatcher(const unsigned char* name, IPaletteObject* object, int32_t value, int16_t modifiers) {
    if (!name) return;
    char buffer[257] = {};
    std::memcpy(buffer, name + 1, name[0]);
    if (g_dispatcher) g_dispatcher(buffer, object, value, modifiers);
}

// Modal windows hold the menus (the modal menu state of the progress and modal-window code).
bool CMDGenericUpdate(CMDUpdateParams&) { return !in_modal_menu_state(); }
bool CMDStubUpdateTODO(CMDUpdateParams&) { return true; }
bool CMDStubUpdateCheckedTODO(CMDUpdateParams& params) {
    params.checked = 1;
    return true;
}
void CMDStubTODO(CMDParams const&) {}

bool GetUIItemString(const std::string& key, std::wstring& caption) {
    const auto bar = key.find('|');
    const std::wstring wideKey = TKVStringUTF8(key);
    if (bar == std::string::npos) {
        caption = wideKey;
    } else {
        const std::wstring category = TKVStringUTF8(key.substr(0, bar));
        const std::wstring name = TKVStringUTF8(key.substr(bar + 1));
        bool found = false;
        const std::wstring text = UIItemResourceMap().getString(category, name, found);
        caption = found ? text : L"?" + name + L"?";
    }
    return !(caption == wideKey && caption.empty());
}

bool GetUIItemString_NoMnemonic(const std::string& key, std::wstring& caption) { return GetUIItemString(key, caption); }

bool LoadUIItemStrings(const std::string& path) {
    auto table = std::make_unique<Vimbo::Tessary::Utility::String::Table>();
    const bool ok = table->load(TKVStringUTF8(path), false, true);
    captionTable() = std::move(table);
    return ok;
}

void InstallCommandRegistryHost() {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("InstallCommandRegistryHost");
    using namespace Vimbo::Tessary::Framework;
    CommandRegistryHost h;
    h.alias_of = [](const std::string& key) {
        ItemData data;
        if (!QuorvelBridge::sInstance || !QuorvelBridge::sInstance->GetBarManager().GetItemData(key, data)) return std::string();
        return data.alias;
    };
    h.execute_item_command = [](const std::string& key) {
        if (QuorvelBridge::sInstance) Quorvel<IItemFactory>().ExecuteItemCommand(key);
    };
    SetCommandRegistryHost(h);
    MenuHandleDatasource::SetMenuHandleQuery([](const std::string& menuKey) {
        if (QuorvelBridge::sInstance) QuorvelBridge::sInstance->GetBarManager().GetMenuHandle(menuKey);
    });
}
