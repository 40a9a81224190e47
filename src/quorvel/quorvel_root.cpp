// The framework's root and services. Every service call is logged; drawing goes to the back end
// chosen at creation: scripted under the offscreen platform (or when asked for), Qt otherwise.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "binding/framework/answers.h"
#include "binding/framework/framework.h"
#include "binding/framework/services.h"
#include "backend.h"

using namespace Vimbo::Tessary::Framework;

namespace quorvel {

namespace {
std::FILE* gLog = nullptr;
}

void Log(const std::string& line) {
    if (!gLog) return;
    std::fprintf(gLog, "%s\n", line.c_str());
    std::fflush(gLog);
}

std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) {
        auto u = static_cast<uint32_t>(c);
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else if (u < 0x10000) {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (u >> 18));
            out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

namespace {

bool scripted() {
    const char* backend = std::getenv("TESSARY_QUORVEL_BACKEND");
    if (backend && std::strcmp(backend, "scripted") == 0) return true;
    if (backend && std::strcmp(backend, "qt") == 0) return false;
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return platform && std::strcmp(platform, "offscreen") == 0;
}

class ItemFactory : public IItemFactory {
public:
    void CreateMenuBar(const std::string& d) override { Log("IItemFactory::CreateMenuBar " + d); }
    void SendMessage(const std::string& m) override { Log("IItemFactory::SendMessage " + m); }
    void Start() override { Log("IItemFactory::Start"); }
    void ShowContextMenu(const std::string& m) override { Log("IItemFactory::ShowContextMenu " + m); }
    void ClearContextMenu(const std::string& m) override { Log("IItemFactory::ClearContextMenu " + m); }
    int RunModal(const std::string& d) override {
        Log("IItemFactory::RunModal " + d);
        return 1;
    }
    void BroadcastMessage(const std::string& m) override { Log("IItemFactory::BroadcastMessage " + m); }
    void ActivateMenu(const std::string& m) override { Log("IItemFactory::ActivateMenu " + m); }
    void DeactivateMenu(const std::string& m) override { Log("IItemFactory::DeactivateMenu " + m); }
    void ExecuteItemCommand(const std::string& key) override { Log("IItemFactory::ExecuteItemCommand " + key); }
};

class Animation : public IAnimation {
public:
    void Suspend(bool s) override { Log(std::string("IAnimation::Suspend ") + (s ? "true" : "false")); }
};

class Cursor : public ICursor {
public:
    explicit Cursor(Backend& b) : mBackend(b) {}
    void SetCursor(int n) override { mBackend.Cursor(n); }
    void SetArrowCursor() override { mBackend.Cursor(0); }

private:
    Backend& mBackend;
};

class SystemAccess : public ISystemAccess {
public:
    void SetLaunchCallback(void (*callback)()) override {
        Log("ISystemAccess::SetLaunchCallback");
        mLaunch = callback;
    }
    void Refresh() override { Log("ISystemAccess::Refresh"); }
    void (*mLaunch)() = nullptr;
};

class PaletteManager : public IPaletteManager {
public:
    std::map<std::wstring, std::wstring> GetLayouts() override { return {{L"Default.layout", L"Default"}}; }
    void SelectLayout(const int64_t& index) override { Log("IPaletteManager::SelectLayout " + std::to_string(index)); }
    bool IsApplicationUIShown() override { return mShown; }
    void ToggleApplicationUI() override {
        mShown = !mShown;
        Log(std::string("IPaletteManager::ToggleApplicationUI ") + (mShown ? "shown" : "hidden"));
    }
    bool mShown = false;
};

class Progress : public IProgress {
public:
    explicit Progress(Backend& b) : mBackend(b) {}
    void show(const std::wstring& t) override { mBackend.ProgressShow(t); }
    void setFraction(float f) override { mBackend.ProgressFraction(f); }
    void setTitle(const std::wstring& t) override { mBackend.ProgressTitle(t); }
    void hide() override { mBackend.ProgressHide(); }

private:
    Backend& mBackend;
};

class MenuManager : public IMenuManager {
public:
    const MenuRecord& FindMenu(const std::string& key) override {
        Log("IMenuManager::FindMenu " + key);
        return mNone;
    }
    void Shutdown() override { Log("IMenuManager::Shutdown"); }
    MenuRecord mNone;
};

class MessageBox : public IMessageBox {
public:
    MessageBox(Backend& b, ICombinedServices* s) : mBackend(b), mServices(s) {}
    void showMessage(const std::string& key, int style) override {
        // The program's string table resolves the key; the framework only shows the text.
        std::wstring text(key.begin(), key.end());
        mBackend.Show(text, style);
    }
    short show(const std::wstring& text, int style) override { return mBackend.Show(text, style); }
    short showPrompt(const std::string& key, int style, const std::string& b1, const std::string& b2,
                     const std::string& b3) override {
        const std::string buttons[3] = {b1, b2, b3};
        return mBackend.Prompt(key, style, buttons);
    }
    short ConfirmMessage(const std::string& key, int set) override {
        const StyleAnswers* row = FindStyle(set);
        const std::string buttons[3] = {row && row->buttons[0] ? row->buttons[0] : "OK",
                                        row && row->buttons[1] ? row->buttons[1] : "",
                                        row && row->buttons[2] ? row->buttons[2] : ""};
        return mBackend.Prompt(key, set, buttons);
    }
    void ShowFileError(const std::string& message, const std::string& path) override {
        Log("IMessageBox::ShowFileError " + message + " | " + path);
        mBackend.Show(std::wstring(message.begin(), message.end()) + L" " + std::wstring(path.begin(), path.end()), 1);
    }

private:
    Backend& mBackend;
    ICombinedServices* mServices;
};

// Shortcuts are kept per command key; the stand-in's bars hold no aliases.
class BarManager : public IBarManager {
public:
    void Refresh() override { Log("IBarManager::Refresh"); }
    uint32_t GetShortcutForCommand(const std::string& key) override {
        for (const auto& [code, command] : mShortcuts)
            if (command == key) return code;
        return 0;
    }
    MenuRecord GetMenuHandle(const std::string& key) override {
        Log("IBarManager::GetMenuHandle " + key);
        return MenuRecord{};
    }
    bool GetItemData(const std::string&, ItemData&) override { return false; }
    std::string GetCommandForShortcut(uint32_t code) override {
        auto it = mShortcuts.find(code);
        return it == mShortcuts.end() ? std::string() : it->second;
    }
    void ResetToDefaults() override { mShortcuts.clear(); }
    void SetBarEnabled(const std::string& bar, bool on) override {
        Log("IBarManager::SetBarEnabled " + bar + (on ? " 1" : " 0"));
    }
    void RemoveShortcut(uint32_t code) override { mShortcuts.erase(code); }
    // The command that held the code loses it.
    void SetShortcut(uint32_t code, const std::string& key) override { mShortcuts[code] = key; }

private:
    std::map<uint32_t, std::string> mShortcuts;
};
class ObjectManager : public IObjectManager {
public:
    bool Exists(const std::string&) override { return false; }
};
class WindowService : public IWindowService {
public:
    explicit WindowService(PaletteManager& p) : mPalettes(p) {}
    bool IsApplicationUIShown() override { return mPalettes.mShown; }
    void ShowApplicationUI(bool show) override { mPalettes.mShown = show; }
    void SaveInterfaceState() override { Log("IWindowService::SaveInterfaceState"); }

private:
    PaletteManager& mPalettes;
};
class CommandService : public ICommandService {
public:
    bool LoadKeyTable(const std::string& name) override {
        Log("ICommandService::LoadKeyTable " + name);
        return true;
    }
    bool WriteKeySet(const std::string&) override { return false; }
    bool CanStart() override { return true; }
};
class ShortcutService : public IShortcutService {
public:
    int CommandCount() override { return 0; }
};
class RefreshService : public IRefreshService {
public:
    void Refresh() override { Log("IRefreshService::Refresh"); }
};

class Root : public IFrameworkRoot {
public:
    explicit Root(ICombinedServices* services)
        : mBackend(scripted() ? MakeScriptedBackend() : MakeQtBackend()),
          mCursor(*mBackend),
          mProgress(*mBackend),
          mMessageBox(*mBackend, services),
          mWindow(mPalettes) {}

    const char* Name() override { return "Quorvel"; }
    int Version() override { return 1; }
    IItemFactory& GetItemFactory() override { return mItems; }
    IAnimation& GetAnimation() override { return mAnimation; }
    ICursor& GetCursor() override { return mCursor; }
    ISystemAccess& GetSystemAccess() override { return mSystem; }
    IPaletteManager& GetPaletteManager() override { return mPalettes; }
    IProgress& GetProgress() override { return mProgress; }
    IMenuManager& GetMenuManager() override { return mMenus; }
    IMessageBox& GetMessageBox() override { return mMessageBox; }
    IBarManager& GetBarManager() override { return mBars; }
    IObjectManager& GetObjectManager() override { return mObjects; }
    IWindowService& GetWindowService() override { return mWindow; }
    ICommandService& GetCommandService() override { return mCommands; }
    IShortcutService& GetShortcutService() override { return mShortcuts; }
    IRefreshService& GetRefreshService() override { return mRefresh; }

private:
    std::unique_ptr<Backend> mBackend;
    ItemFactory mItems;
    Animation mAnimation;
    Cursor mCursor;
    SystemAccess mSystem;
    PaletteManager mPalettes;
    Progress mProgress;
    MenuManager mMenus;
    MessageBox mMessageBox;
    BarManager mBars;
    ObjectManager mObjects;
    WindowService mWindow;
    CommandService mCommands;
    ShortcutService mShortcuts;
    RefreshService mRefresh;
};

Root* gRoot = nullptr;

}  // namespace
}  // namespace quorvel

extern "C" __attribute__((visibility("default"))) IFrameworkRoot* CreateUserExperience(ICombinedServices* services) {
    using namespace quorvel;
    if (!gLog) {
        if (const char* path = std::getenv("TESSARY_QUORVEL_LOG"); path && *path) gLog = std::fopen(path, "a");
    }
    if (!gRoot) gRoot = new Root(services);
    Log("CreateUserExperience");
    // Headless runs keep their alerts in the alert log instead of showing them.
    if (const char* off = std::getenv("TESSARY_NO_ALERTS"); off && std::strcmp(off, "1") == 0 && services)
        services->SetNoAlerts(true);
    return gRoot;
}

extern "C" __attribute__((visibility("default"))) void EndUserExperience() {
    using namespace quorvel;
    Log("EndUserExperience");
    delete gRoot;
    gRoot = nullptr;
    if (gLog) {
        std::fclose(gLog);
        gLog = nullptr;
    }
}
