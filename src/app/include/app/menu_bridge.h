#pragma once
// Menu bridges: a submenu whose entries are the items of a named list data source, and the
// command that a pick of an entry runs. Picking selects the item (or flips its enabled flag);
// while the add-command dialog is open every bridged list is backed up as text and emptied.
#include <cstdint>
#include <map>
#include <string>

namespace Vimbo::Tessary::DataBinding {
class IListDataSource;
}

class MenuHandleDatasource {
public:
    enum buildType : uint8_t { kBuildSelect = 2, kBuildToggle = 3, kBuildFixed = 4 };

    static void bridge(const std::string& dataSourceName, const std::string& menuKey, const std::string& itemCommand);
    static void setType(const std::string& dataSourceName, buildType type);
    static void clear(const std::string& dataSourceName);
    static int offset(const std::string& dataSourceName);
    static void onCommand(const std::string& dataSourceName, int position);
    static void tearoff(bool on);
    // The backup text of a bridge (empty for none or a plain bridge); tests and the dialog.
    static std::wstring backupOf(const std::string& dataSourceName);
    // The menu-handle question asked of the framework on every bridge call (default: none).
    static void SetMenuHandleQuery(void (*query)(const std::string& menuKey));

    MenuHandleDatasource(const std::string& dataSourceName, const std::string& menuKey, const std::string& itemCommand);
    void backup();
    void restore();

private:
    Vimbo::Tessary::DataBinding::IListDataSource* fList = nullptr;
    int32_t fOffset = 0;
    std::wstring fBackup;
    buildType fType = kBuildSelect;

    static std::map<std::string, MenuHandleDatasource*>& mgInstances();
};

// The separator of the backup text.
inline constexpr wchar_t toke_separator = L'\xFFFF';
