#pragma once
// The framework's bar manager: the bars of Bars.txt and the active key set. Key sets live in the
// program's settings records ('SCKT', the current one's id in 'SCKS' id 1), reached through the
// facade's resource services; the shipped bindings are KeySets/Default.keyset.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bars.h"
#include "key_set_file.h"

namespace Vimbo::Tessary::Framework {
class ICombinedServices;
}

namespace quorvel {

inline constexpr uint32_t kKeySetType = 0x53434B54;        // 'SCKT'
inline constexpr uint32_t kCurrentKeySetType = 0x53434B53; // 'SCKS'
inline constexpr int16_t kCurrentKeySetId = 1;
inline constexpr char kMainMenuBar[] = "MainTessaryMenuBar";

// What shows the bars (the Qt menu bar); told when shortcuts or a bar's state change.
class BarView {
public:
    virtual ~BarView() = default;
    virtual void ShortcutsChanged() = 0;
    virtual void BarEnabledChanged(const std::string& bar, bool enabled) = 0;
};

class BarManager : public Vimbo::Tessary::Framework::IBarManager {
public:
    explicit BarManager(Vimbo::Tessary::Framework::ICombinedServices* services) : mServices(services) {}
    void SetView(BarView* view) { mView = view; }
    // Reads the bars and the current key set once (the settings store opens late in start-up).
    void EnsureLoaded();
    const Bars& GetBarSet() {
        EnsureLoaded();
        return mBars;
    }
    bool IsBarEnabled(const std::string& bar) const { return !mDisabled.count(bar); }
    // Whether a command key may be bound: a command of the program or an item of the bars.
    bool Known(const std::string& key);

    void Refresh() override;
    uint32_t GetShortcutForCommand(const std::string& key) override;
    Vimbo::Tessary::Framework::MenuRecord GetMenuHandle(const std::string& key) override;
    bool GetItemData(const std::string& key, Vimbo::Tessary::Framework::ItemData& data) override;
    std::string GetCommandForShortcut(uint32_t code) override;
    void ResetToDefaults() override;
    void SetBarEnabled(const std::string& bar, bool enabled) override;
    void RemoveShortcut(uint32_t code) override;
    void SetShortcut(uint32_t code, const std::string& key) override;
    std::map<std::string, Vimbo::Tessary::Framework::BarData> GetBars() override;
    int16_t ImportKeySet(const std::string& path, const std::string& name) override;
    bool ExportActiveKeySet(const std::string& path) override;
    void CancelChanges() override;
    bool LoadKeySet(int16_t id) override;
    bool SaveKeySet(int16_t id) override;

private:
    struct Bound {
        std::string command;
        uint64_t order = 0; // the first bound of a command is the one its menu item shows
    };
    using Bindings = std::map<uint32_t, Bound>;

    Bindings fromList(const std::vector<Binding>& list);
    std::vector<Binding> toList(const Bindings& bindings) const;
    bool readRecord(int16_t id, std::vector<Binding>& list);
    bool writeRecord(int16_t id, const std::string& text, const std::string& name, int16_t* made);
    void setCurrent(int16_t id);
    void changed();

    Vimbo::Tessary::Framework::ICombinedServices* mServices;
    BarView* mView = nullptr;
    bool mLoaded = false;
    Bars mBars;
    Bindings mActive, mSaved, mDefaults;
    uint64_t mNextOrder = 0;
    std::set<std::string> mDisabled;
};

} // namespace quorvel
