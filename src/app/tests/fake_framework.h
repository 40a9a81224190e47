#pragma once
// A framework root for tests: records every call the program makes and answers from a queue.
#include <deque>
#include <string>
#include <vector>

#include "binding/framework/framework.h"

namespace testing_framework {

using namespace Vimbo::Tessary::Framework;

struct Recorder {
    std::vector<std::string> calls;
    std::deque<short> answers;
    short next() {
        if (answers.empty()) return 1;
        short a = answers.front();
        answers.pop_front();
        return a;
    }
};

class FakeRoot : public IFrameworkRoot, IItemFactory, IAnimation, ICursor, ISystemAccess, IPaletteManager, IProgress,
                 IMenuManager, IMessageBox, IBarManager, IObjectManager, IWindowService, ICommandService,
                 IShortcutService, IRefreshService {
public:
    Recorder rec;
    MenuRecord menu;
    bool uiShown = false;
    void (*launch)() = nullptr;

    void log(const std::string& s) { rec.calls.push_back(s); }
    std::string narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

    const char* Name() override { return "fake"; }
    int Version() override { return 0; }
    IItemFactory& GetItemFactory() override { return *this; }
    IAnimation& GetAnimation() override { return *this; }
    ICursor& GetCursor() override { return *this; }
    ISystemAccess& GetSystemAccess() override { return *this; }
    IPaletteManager& GetPaletteManager() override { return *this; }
    IProgress& GetProgress() override { return *this; }
    IMenuManager& GetMenuManager() override { return *this; }
    IMessageBox& GetMessageBox() override { return *this; }
    IBarManager& GetBarManager() override { return *this; }
    IObjectManager& GetObjectManager() override { return *this; }
    IWindowService& GetWindowService() override { return *this; }
    ICommandService& GetCommandService() override { return *this; }
    IShortcutService& GetShortcutService() override { return *this; }
    IRefreshService& GetRefreshService() override { return *this; }

    void CreateMenuBar(const std::string& d) override { log("CreateMenuBar " + d); }
    void SendMessage(const std::string& m) override { log("SendMessage " + m); }
    void Start() override { log("Start"); }
    void ShowContextMenu(const std::string& m) override { log("ShowContextMenu " + m); }
    void ClearContextMenu(const std::string& m) override { log("ClearContextMenu " + m); }
    int RunModal(const std::string&) override { return 1; }
    void Suspend(bool s) override { log(std::string("Suspend ") + (s ? "1" : "0")); }
    void SetCursor(int n) override { log("SetCursor " + std::to_string(n)); }
    void SetArrowCursor() override { log("SetArrowCursor"); }
    void SetLaunchCallback(void (*cb)()) override { launch = cb; log("SetLaunchCallback"); }
    void Refresh() override { log("Refresh"); }
    std::map<std::wstring, std::wstring> GetLayouts() override { return {}; }
    void SelectLayout(const int64_t&) override {}
    bool IsApplicationUIShown() override { return uiShown; }
    void ToggleApplicationUI() override { uiShown = !uiShown; log("ToggleApplicationUI"); }
    void show(const std::wstring& t) override { log("progress.show " + narrow(t)); }
    void setFraction(float f) override { log("progress.setFraction " + std::to_string(f)); }
    void setTitle(const std::wstring& t) override { log("progress.setTitle " + narrow(t)); }
    void hide() override { log("progress.hide"); }
    const MenuRecord& FindMenu(const std::string& k) override { log("FindMenu " + k); return menu; }
    void Shutdown() override { log("MenuShutdown"); }
    void showMessage(const std::string& k, int style) override { log("showMessage " + k + " " + std::to_string(style)); }
    short show(const std::wstring& t, int style) override {
        log("show " + std::to_string(style) + " " + narrow(t));
        return rec.next();
    }
    short showPrompt(const std::string& k, int style, const std::string& a, const std::string& b,
                     const std::string& c) override {
        log("showPrompt " + k + " " + std::to_string(style) + " " + a + "," + b + "," + c);
        return rec.next();
    }
    bool Exists(const std::string&) override { return false; }
    void ShowApplicationUI(bool) override {}
    void SaveInterfaceState() override {}
    bool LoadKeyTable(const std::string&) override { return true; }
    bool WriteKeySet(const std::string&) override { return false; }
    bool CanStart() override { return true; }
    int CommandCount() override { return 0; }
};

}  // namespace testing_framework
