#pragma once
// The command registry: every command a menu item, shortcut or palette button can trigger is a
// row of the command table, found by its key ("MenuFile|New", aliases followed through the
// framework's shortcut service) or by its legacy number, and asked four questions: run it, is it
// enabled, is it checked, what is its caption.
#include <cstdint>
#include <map>
#include <unordered_map>
#include <string>

struct CMDKeyEvent {
    uint32_t modifiers = 0;  // 0x0100 command, 0x0200 shift, 0x0800 option, 0x1000 control
    uint64_t message = 0;
    uint8_t auto_repeat = 0;
    uint8_t reserved = 0;
};

struct CMDParams {
    int16_t menu = 0;
    int16_t item = 0;
    CMDKeyEvent event;
    std::string key;
    std::string argument;
    std::string name;

    CMDParams() = default;
    CMDParams(int16_t menu, int16_t item, std::string key, std::string argument, std::string name)
        : menu(menu), item(item), key(std::move(key)), argument(std::move(argument)), name(std::move(name)) {}
};

struct CMDUpdateParams {
    std::string key;
    const char* guid = nullptr;
    std::wstring caption;
    uint8_t checked = 0;  // 0 nothing said, 1 checked, 2 not checked
    std::string argument;
};

using CMDExecuteProc = void (*)(CMDParams const&);
using CMDUpdateProc = bool (*)(CMDUpdateParams&);

struct UIITEM_DATA {
    const char* key;
    uint32_t id;
    CMDExecuteProc execute;
    CMDUpdateProc update;
};

inline constexpr uint32_t kNoLegacyCommand = 7777;
inline constexpr int kCommandRows = 916;
inline constexpr int kAliasDepth = 100;

// The rows, in table order, and the names of their handlers.
extern UIITEM_DATA g_itemData[kCommandRows];
const char* command_execute_name(int row);
const char* command_update_name(int row);

// Installs an operation's handlers into every row that names them; answers the number of rows
// changed. Until then a row runs nothing and reports itself disabled (shared update handlers
// of the registry are in place from the start).
int install_command_handler(const char* executeName, CMDExecuteProc execute);
int install_update_handler(const char* updateName, CMDUpdateProc update);
// Placeholders of rows whose operation is not built.
void CMDNotBuilt(CMDParams const&);
bool CMDNotBuiltUpdate(CMDUpdateParams&);

class UIItemMap {
public:
    UIItemMap(UIITEM_DATA* rows, unsigned long count);
    // The row of a key, aliases followed unless `exact`; null when none.
    UIITEM_DATA* find(const std::string& key, bool exact, int depth) const;

private:
    // Keys compare as exact bytes; hashed, since lookups are far more frequent than anything else.
    std::unordered_map<std::string, UIITEM_DATA*> fMap;
};
const UIItemMap& g_UIItemMap();

// What the registry needs of the framework and of the tools. Defaults: no aliases, the
// framework runs nothing, every tool accepts, no idle table, no editing interaction.
struct CommandRegistryHost {
    std::string (*alias_of)(const std::string& key) = nullptr;
    void (*execute_item_command)(const std::string& key) = nullptr;
    bool (*accept_state_change)(uint32_t id) = nullptr;
    void (*wake_idle)() = nullptr;
    bool (*edit_null_active)() = nullptr;
};
void SetCommandRegistryHost(const CommandRegistryHost& host);
// The registry's doors answered by the loaded framework: aliases from its bars, unknown keys to
// its item factory, menu handles for the menu bridges.
void InstallCommandRegistryHost();

extern bool tearing_off_menu;
extern std::string tear_off_menu_guid;
extern void (*pSelectMenuCallBack)();

void execute_command(const std::string& key, CMDParams const& params);
void execute_command(uint32_t id, CMDParams const& params);
bool is_command_enabled(const std::string& key, const std::string& argument);
bool is_command_checked(const std::string& key, const std::string& argument);
std::wstring get_command_caption(const std::string& key, const std::string& argument);
bool CanExecute(const UIITEM_DATA* row, const std::string& argument, const std::string& key);
bool IsChecked(const UIITEM_DATA* row, const std::string& argument, const std::string& key);
bool hasEntry(const std::string& key, bool exact);
std::string get_aliased_guid(const std::string& key);
int32_t get_command_id(const std::string& key);
CMDExecuteProc get_handler(const std::string& key);
std::string get_guid(uint32_t id);
// The legacy entry by length-prefixed name; calls the zero-terminated dispatcher door.
class IPaletteObject;
void function_dispatcher(const unsigned char* name, IPaletteObject* object, int32_t value, int16_t modifiers);
void SetLegacyDispatcher(void (*dispatcher)(const char* name, IPaletteObject* object, int32_t value, int16_t modifiers));

bool CMDGenericUpdate(CMDUpdateParams& params);
bool CMDStubUpdateTODO(CMDUpdateParams& params);
bool CMDStubUpdateCheckedTODO(CMDUpdateParams& params);
void CMDStubTODO(CMDParams const& params);

// Captions from "MenuStrings.xml": group as category, name as key.
bool GetUIItemString(const std::string& key, std::wstring& caption);
bool GetUIItemString_NoMnemonic(const std::string& key, std::wstring& caption);
// Reloads the caption table from a file (tests; the program loads the resource on first use).
bool LoadUIItemStrings(const std::string& path);
