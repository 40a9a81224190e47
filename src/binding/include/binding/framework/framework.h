#pragma once
// The boundary between the program and the user-interface framework library, which is loaded at
// run time and links no project library: both sides see only these abstract classes (header
// only, standard types, no project type that needs code). The framework's root hands out its
// services; the program hands the framework the application-services facade (services.h).
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Vimbo::Tessary::Framework {

class ICombinedServices;

// A framework service of the root; every service derives from it so the root has one slot type.
class IFrameworkService {
public:
    virtual ~IFrameworkService() = default;
};

// A dialog made from a layout; its controls bind by name to the sources registered before it was
// made. The maker releases it when done.
class IDialog {
public:
    virtual ~IDialog() = default;
    // Runs a nested event loop in which bound sources and events keep working; 1 for OK.
    virtual int RunModal() = 0;
    // Shows the dialog without blocking; OK or Cancel calls its responder, then hides it.
    virtual void ShowSemiModal(std::function<void()> onOk, std::function<void()> onCancel) = 0;
    virtual void Hide() = 0;
    // Back to the values of its sources, as when it was made.
    virtual void Reset() = 0;
    virtual void EnableConfirmButton(bool enable) = 0;
    virtual void Release() = 0;
};

class IItemFactory : public IFrameworkService {
public:
    // A dialog from the layout of that name, or null when none can be made from it.
    virtual IDialog* CreateDialog(const std::wstring&, int /*flags*/ = 0) { return nullptr; }
    // Shows the panel that belongs to a command key, or hides it when shown; false for no panel.
    virtual bool TogglePanel(const std::string&) { return false; }
    // Loads a layout file into the named placeholder of a bar or dialog; false when it cannot.
    virtual bool LoadLayoutIntoPlaceholder(const std::string& /*placeholder*/, const std::string& /*layout*/) { return false; }
    virtual void CreateMenuBar(const std::string& definition) = 0;
    virtual void SendMessage(const std::string& message) = 0;
    virtual void Start() = 0;
    virtual void ShowContextMenu(const std::string& menu) = 0;
    virtual void ClearContextMenu(const std::string& menu) = 0;
    // Creates and runs a dialog by name; 1 for OK.
    virtual int RunModal(const std::string& dialog) = 0;
    // Messages to every item ("show-modal", "close-modal"), menus by name, and the framework's
    // own command of a key (or the toggle of the item it names).
    virtual void BroadcastMessage(const std::string&) {}
    virtual void ActivateMenu(const std::string&) {}
    virtual void DeactivateMenu(const std::string&) {}
    virtual void ExecuteItemCommand(const std::string&) {}
    // The room docked panels take along each edge of the screen, in pixels.
    struct Insets {
        int top = 0, left = 0, bottom = 0, right = 0;
    };
    virtual Insets GetDockedPaletteInsets() { return Insets{}; }
};

class IAnimation : public IFrameworkService {
public:
    virtual void Suspend(bool suspend) = 0;
    virtual void SuspendAnimations(bool suspend) { Suspend(suspend); }
};

// Numbered cursors (the busy cursor's frames are 300 to 307).
class ICursor : public IFrameworkService {
public:
    virtual void SetCursor(int number) = 0;
    virtual void SetArrowCursor() = 0;
};

class ISystemAccess : public IFrameworkService {
public:
    virtual void SetLaunchCallback(void (*callback)()) = 0;
    virtual void Refresh() = 0;
};

// A palette the user made of command buttons.
class ICustomPalette {
public:
    virtual ~ICustomPalette() = default;
    virtual std::wstring GetPaletteTitle() = 0;
};

// The user's custom palettes, in order; the framework keeps them.
class ICustomPalettes {
public:
    virtual ~ICustomPalettes() = default;
    virtual std::vector<ICustomPalette*> GetList() = 0;
};

class IPaletteManager : public IFrameworkService {
public:
    virtual std::map<std::wstring, std::wstring> GetLayouts() = 0;
    virtual void SelectLayout(const int64_t& index) = 0;
    virtual bool IsApplicationUIShown() = 0;
    virtual void ToggleApplicationUI() = 0;
    // Panels by key (a panel's key is the command key that toggles it, e.g. "Panel|Layers").
    virtual bool IsPanelVisible(const std::string&) { return false; }
    virtual void ShowPanel(const std::string&, bool /*show*/) {}
    virtual void ShowPanels(const std::vector<std::string>& keys, bool show, bool, bool, bool) {
        for (const std::string& key : keys) ShowPanel(key, show);
    }
    virtual ICustomPalettes& GetCustomPalettes() {
        struct None : ICustomPalettes {
            std::vector<ICustomPalette*> GetList() override { return {}; }
        };
        static None none;
        return none;
    }
    // Saved palette layouts, key to layout name, in their order.
    virtual std::map<std::wstring, std::wstring> GetPaletteLayouts() { return GetLayouts(); }
    virtual int GetPaletteLayoutCount() { return static_cast<int>(GetPaletteLayouts().size()); }
    // By position in that order; false when there is none there.
    virtual bool DeletePaletteLayout(int /*position*/) { return false; }
};

class IProgress : public IFrameworkService {
public:
    virtual void show(const std::wstring& title) = 0;
    virtual void setFraction(float fraction) = 0;
    virtual void setTitle(const std::wstring& title) = 0;
    virtual void hide() = 0;
};

struct MenuRecord {
    uint64_t menu = 0;   // the menu reference
    int16_t menuId = 0;  // 0 when there is no such menu
};

class IMenuManager : public IFrameworkService {
public:
    virtual const MenuRecord& FindMenu(const std::string& commandKey) = 0;
    virtual void Shutdown() = 0;
};

class IMessageBox : public IFrameworkService {
public:
    // Shows a string-table entry named "category|key".
    virtual void showMessage(const std::string& key, int style) = 0;
    virtual short show(const std::wstring& text, int style) = 0;
    virtual short showPrompt(const std::string& key, int style, const std::string& button1,
                             const std::string& button2, const std::string& button3) = 0;
    // A string-table message by key with a button set; the pressed button, 1 to go on.
    virtual short ConfirmMessage(const std::string&, int) { return 1; }
    virtual void ShowFileError(const std::string&, const std::string&) {}
};

// What the bars know of one item: its command key, the bar of its submenu, one further text and
// the key it is an alias of (empty for none).
struct ItemData {
    std::string command;
    std::string submenu;
    std::string extra;
    std::string alias;
};

// One bar: a menu bar, a menu or a palette's menu, its items by command key in order ("MenuFile|(-"
// is a separator) and the keys shown hidden, indented or read-only.
struct BarData {
    std::string name;
    std::vector<std::string> items;
    std::set<std::string> hidden;
    std::set<std::string> indented;
    std::set<std::string> readOnly;
};

// Menu bars, palette menus, their items, shortcuts and key sets.
class IBarManager : public IFrameworkService {
public:
    virtual void Refresh() = 0;
    virtual uint32_t GetShortcutForCommand(const std::string&) { return 0; }
    virtual MenuRecord GetMenuHandle(const std::string&) { return MenuRecord{}; }
    // False when the key names no item.
    virtual bool GetItemData(const std::string&, ItemData&) { return false; }
    virtual std::string GetCommandForShortcut(uint32_t) { return std::string(); }
    virtual void ResetToDefaults() {}
    virtual void SetBarEnabled(const std::string&, bool) {}
    virtual void RemoveShortcut(uint32_t) {}
    // A command that held the code loses it.
    virtual void SetShortcut(uint32_t, const std::string&) {}
    // Every bar, by name.
    virtual std::map<std::string, BarData> GetBars() { return {}; }
    // Key sets are settings records of type 'SCKT'. A file is read and checked whole before
    // anything changes: the new record's id, or -1.
    virtual int16_t ImportKeySet(const std::string& /*path*/, const std::string& /*name*/) { return -1; }
    virtual bool ExportActiveKeySet(const std::string& /*path*/) { return false; }
    // Back to the bindings last loaded or saved.
    virtual void CancelChanges() {}
    virtual bool LoadKeySet(int16_t /*id*/) { return false; }
    virtual bool SaveKeySet(int16_t /*id*/) { return false; }
};

// The framework's objects by name.
class IObjectManager : public IFrameworkService {
public:
    virtual bool Exists(const std::string& name) = 0;
};

// Application interface, panels and palette layouts.
class IWindowService : public IFrameworkService {
public:
    virtual bool IsApplicationUIShown() = 0;
    virtual void ShowApplicationUI(bool show) = 0;
    virtual void SaveInterfaceState() = 0;
};

// Key tables and the key-set files.
class ICommandService : public IFrameworkService {
public:
    virtual bool LoadKeyTable(const std::string& name) = 0;
    virtual bool WriteKeySet(const std::string& path) = 0;
    virtual bool CanStart() = 0;
};

class IShortcutService : public IFrameworkService {
public:
    virtual int CommandCount() = 0;
};

class IRefreshService : public IFrameworkService {
public:
    virtual void Refresh() = 0;
};

// The root: two operations the program never calls, then one operation per service, each always
// answering the same object for the life of the framework.
class IFrameworkRoot {
public:
    virtual ~IFrameworkRoot() = default;
    virtual const char* Name() = 0;
    virtual int Version() = 0;
    virtual IItemFactory& GetItemFactory() = 0;
    virtual IAnimation& GetAnimation() = 0;
    virtual ICursor& GetCursor() = 0;
    virtual ISystemAccess& GetSystemAccess() = 0;
    virtual IPaletteManager& GetPaletteManager() = 0;
    virtual IProgress& GetProgress() = 0;
    virtual IMenuManager& GetMenuManager() = 0;
    virtual IMessageBox& GetMessageBox() = 0;
    virtual IBarManager& GetBarManager() = 0;
    virtual IObjectManager& GetObjectManager() = 0;
    virtual IWindowService& GetWindowService() = 0;
    virtual ICommandService& GetCommandService() = 0;
    virtual IShortcutService& GetShortcutService() = 0;
    virtual IRefreshService& GetRefreshService() = 0;
};

// The library's two entry points, looked up by these names.
using CreateUserExperienceProc = IFrameworkRoot* (*)(ICombinedServices* services);
using EndUserExperienceProc = void (*)();
inline constexpr const char kCreateUserExperience[] = "CreateUserExperience";
inline constexpr const char kEndUserExperience[] = "EndUserExperience";

// The messages the program broadcasts through the item factory are binding/names.h's.

}  // namespace Vimbo::Tessary::Framework
