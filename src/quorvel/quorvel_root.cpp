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
#include "actions.h"
#include "backend.h"
#include "bars_manager.h"
#include "menu_bar.h"
#include "ui_objects.h"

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

// The layouts folder: the program's framework folder, unless a test names another.
QString layoutsFolder(ICombinedServices* services) {
    if (const char* folder = std::getenv("TESSARY_QUORVEL_LAYOUTS"); folder && *folder) return QString::fromUtf8(folder);
    return services ? QString::fromStdWString(services->getFrameworkPath()) + QStringLiteral("/Layouts") : QString();
}

// Layouts, dialogs, palettes and actions, made when first needed (the program's resource folder
// is known by then).
struct Interface {
    Interface(Backend& backend, ICombinedServices* services)
        : layouts(layoutsFolder(services)),
          dialogs(backend, services, layouts),
          palettes(backend, services, layouts),
          actions(services, dialogs, palettes) {}
    LayoutLibrary layouts;
    Dialogs dialogs;
    Palettes palettes;
    Actions actions;
};

class ItemFactory : public IItemFactory {
public:
    ItemFactory(BarManager& bars, ICombinedServices* services, bool onScreen, std::function<Interface&()> ui)
        : mBars(bars), mServices(services), mOnScreen(onScreen), mUi(std::move(ui)) {}
    ~ItemFactory() override { mMenuBar.reset(); }
    // The scripted back end only reads the bars; the Qt one puts them on screen.
    void CreateMenuBar(const std::string& d) override {
        if (!mOnScreen) {
            Log("IItemFactory::CreateMenuBar " + d);
            mBars.EnsureLoaded();
            return;
        }
        if (!mMenuBar) mMenuBar = MakeQtMenuBar(mBars, mServices);
        mMenuBar->Create(d);
    }
    IDialog* CreateDialog(const std::wstring& name, int) override {
        Log("IItemFactory::CreateDialog " + Narrow(name));
        return mUi().dialogs.create(Narrow(name));
    }
    bool TogglePanel(const std::string& key) override {
        Log("IItemFactory::TogglePanel " + key);
        return mUi().palettes.toggle(key);
    }
    bool LoadLayoutIntoPlaceholder(const std::string& placeholder, const std::string& layout) override {
        Log("IItemFactory::LoadLayoutIntoPlaceholder " + placeholder + " " + layout);
        return mUi().dialogs.loadIntoPlaceholder(placeholder, layout);
    }
    void SendMessage(const std::string& m) override {
        Log("IItemFactory::SendMessage " + m);
        if (m != "application-loaded") return;
        if (const char* path = std::getenv("TESSARY_QUORVEL_ACTIONS"); path && *path) {
            // The menu bar's own steps (open, trigger, pick, key, modal, bars) ride on the one player.
            if (mMenuBar)
                mUi().actions.setMoreVerbs([this](const std::string& verb, const std::string& rest) {
                    return mMenuBar->RunAction(verb, rest);
                });
            mUi().actions.start(QString::fromUtf8(path));
        }
    }
    void Start() override { Log("IItemFactory::Start"); }
    void ShowContextMenu(const std::string& m) override { Log("IItemFactory::ShowContextMenu " + m); }
    void ClearContextMenu(const std::string& m) override { Log("IItemFactory::ClearContextMenu " + m); }
    int RunModal(const std::string& name) override {
        Log("IItemFactory::RunModal " + name);
        Interface& ui = mUi();
        Dialog* dialog = ui.dialogs.create(name);
        if (!dialog) {
            // No dialog can be made: a scripted run still takes its queued answer, a person's
            // run cancels (the caller changes nothing).
            return ui.dialogs.backend().interactive() ? 0 : ui.dialogs.backend().nextDialogAnswer();
        }
        const int answer = dialog->RunModal();
        dialog->Release();
        return answer;
    }
    void BroadcastMessage(const std::string& m) override { Log("IItemFactory::BroadcastMessage " + m); }
    void ActivateMenu(const std::string& m) override { Log("IItemFactory::ActivateMenu " + m); }
    void DeactivateMenu(const std::string& m) override { Log("IItemFactory::DeactivateMenu " + m); }
    void ExecuteItemCommand(const std::string& key) override { Log("IItemFactory::ExecuteItemCommand " + key); }

private:
    BarManager& mBars;
    ICombinedServices* mServices;
    bool mOnScreen;
    std::unique_ptr<MenuBarHost> mMenuBar;
    std::function<Interface&()> mUi;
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
    explicit PaletteManager(std::function<Interface&()> ui) : mUi(std::move(ui)) {}
    std::map<std::wstring, std::wstring> GetLayouts() override { return mLayouts; }
    bool DeletePaletteLayout(int position) override {
        if (position < 0 || position >= static_cast<int>(mLayouts.size())) return false;
        auto it = mLayouts.begin();
        std::advance(it, position);
        Log("IPaletteManager::DeletePaletteLayout " + Narrow(it->second));
        mLayouts.erase(it);
        return true;
    }
    std::map<std::wstring, std::wstring> mLayouts{{L"Default.layout", L"Default"}};
    void SelectLayout(const int64_t& index) override { Log("IPaletteManager::SelectLayout " + std::to_string(index)); }
    bool IsApplicationUIShown() override { return mShown; }
    void ToggleApplicationUI() override {
        mShown = !mShown;
        Log(std::string("IPaletteManager::ToggleApplicationUI ") + (mShown ? "shown" : "hidden"));
    }
    bool IsPanelVisible(const std::string& key) override { return mUi().palettes.visible(key); }
    void ShowPanel(const std::string& key, bool show) override {
        Log("IPaletteManager::ShowPanel " + key + (show ? " 1" : " 0"));
        mUi().palettes.show(key, show);
    }
    Vimbo::Tessary::DataBinding::IDataSource* GetPanelVisibilitySource(const std::string& key) override {
        return mUi().palettes.visibilitySource(key);
    }
    void RequestUpdate() override {
        Interface& ui = mUi();
        ui.palettes.refreshAll();
        for (Dialog* d : ui.dialogs.all()) d->form().refresh();
    }
    bool mShown = false;

private:
    std::function<Interface&()> mUi;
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

class ObjectManager : public IObjectManager {
public:
    bool Exists(const std::string&) override { return false; }
};
class WindowService : public IWindowService {
public:
    explicit WindowService(PaletteManager& p) : mPalettes(p) {}
    bool IsPanelVisible(const std::string& key) override { return mPalettes.IsPanelVisible(key); }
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
        : mServices(services),
          mBackend(scripted() ? MakeScriptedBackend() : MakeQtBackend()),
          mBars(services),
          mItems(mBars, services, !scripted(), [this]() -> Interface& { return ui(); }),
          mCursor(*mBackend),
          mPalettes([this]() -> Interface& { return ui(); }),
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
    Interface& ui() {
        if (!mInterface) mInterface = std::make_unique<Interface>(*mBackend, mServices);
        return *mInterface;
    }
    ICombinedServices* mServices;
    std::unique_ptr<Backend> mBackend;
    BarManager mBars;
    ItemFactory mItems;
    Animation mAnimation;
    Cursor mCursor;
    SystemAccess mSystem;
    PaletteManager mPalettes;
    Progress mProgress;
    MenuManager mMenus;
    MessageBox mMessageBox;
    ObjectManager mObjects;
    WindowService mWindow;
    CommandService mCommands;
    ShortcutService mShortcuts;
    RefreshService mRefresh;
    std::unique_ptr<Interface> mInterface;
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
