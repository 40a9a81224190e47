#include "app/menu_bridge.h"

#include <cwctype>
#include <limits>
#include <vector>

#include "binding/data_source_registry.h"
#include "binding/list_data_source.h"

using namespace Vimbo::Tessary::DataBinding;

namespace {

void (*g_menuHandleQuery)(const std::string&) = nullptr;

ListDataSource<short>* ShortList(IListDataSource* list) { return dynamic_cast<ListDataSource<short>*>(list); }

// The tokens of a backup: runs between separators, trimmed of spaces, up to the first empty one.
std::vector<std::wstring> Tokens(const std::wstring& text) {
    std::vector<std::wstring> out;
    size_t at = 0;
    for (;;) {
        while (at < text.size() && text[at] == toke_separator) ++at;
        size_t end = at;
        while (end < text.size() && text[end] != toke_separator) ++end;
        std::wstring token = text.substr(at, end - at);
        const size_t first = token.find_first_not_of(L' ');
        token = first == std::wstring::npos ? std::wstring() : token.substr(first, token.find_last_not_of(L' ') - first + 1);
        if (token.empty()) return out;
        out.push_back(token);
        at = end;
    }
}

ListIndex ReadIndex(const std::wstring& text) {
    if (text.empty()) return kNoListIndex;
    unsigned long long value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return kNoListIndex;
        const unsigned long long next = value * 10 + unsigned(c - L'0');
        if (next / 10 != value) return kNoListIndex;
        value = next;
    }
    return static_cast<ListIndex>(value);
}

}  // namespace

std::map<std::string, MenuHandleDatasource*>& MenuHandleDatasource::mgInstances() {
    // Dropped at program end without destroying the bridges.
    static auto* instances = new std::map<std::string, MenuHandleDatasource*>();
    return *instances;
}

void MenuHandleDatasource::SetMenuHandleQuery(void (*query)(const std::string&)) { g_menuHandleQuery = query; }

MenuHandleDatasource::MenuHandleDatasource(const std::string& dataSourceName, const std::string&,
                                           const std::string& itemCommand) {
    fList = dynamic_cast<IListDataSource*>(DataSourceRegistry::instance()->find(ByteString(dataSourceName)));
    if (!itemCommand.empty())
        if (ListDataSource<short>* list = ShortList(fList)) list->setItemCommand(ByteString(itemCommand));
}

void MenuHandleDatasource::bridge(const std::string& dataSourceName, const std::string& menuKey,
                                  const std::string& itemCommand) {
    if (g_menuHandleQuery) g_menuHandleQuery(menuKey);
    auto& instances = mgInstances();
    if (instances.count(dataSourceName)) return;
    instances[dataSourceName] = new MenuHandleDatasource(dataSourceName, menuKey, itemCommand);
}

void MenuHandleDatasource::setType(const std::string& dataSourceName, buildType type) {
    auto it = mgInstances().find(dataSourceName);
    if (it != mgInstances().end()) it->second->fType = type;
}

void MenuHandleDatasource::clear(const std::string& dataSourceName) {
    auto it = mgInstances().find(dataSourceName);
    if (it == mgInstances().end()) return;
    delete it->second;
    mgInstances().erase(it);
}

int MenuHandleDatasource::offset(const std::string& dataSourceName) {
    auto it = mgInstances().find(dataSourceName);
    return it == mgInstances().end() ? 0 : it->second->fOffset;
}

std::wstring MenuHandleDatasource::backupOf(const std::string& dataSourceName) {
    auto it = mgInstances().find(dataSourceName);
    return it == mgInstances().end() ? std::wstring() : it->second->fBackup;
}

void MenuHandleDatasource::onCommand(const std::string& dataSourceName, int position) {
    auto it = mgInstances().find(dataSourceName);
    if (it == mgInstances().end() || !it->second->fList) return;
    MenuHandleDatasource& b = *it->second;
    const int64_t index = int64_t(position) - b.fOffset - 1;
    if (index < 0) return;
    const ListIndex i = static_cast<ListIndex>(index);
    if (b.fType == kBuildToggle) b.fList->setIsEnabledAtIndex(i, !b.fList->getIsEnabledAtIndex(i));
    else b.fList->setSelectedIndex(i);
}

void MenuHandleDatasource::backup() {
    ListDataSource<short>* list = ShortList(fList);
    if (fType == kBuildFixed || !list || !fBackup.empty()) return;
    std::wstring text;
    for (ListIndex i = 0; i < list->count(); ++i) {
        text += list->getValueAtIndex(i);
        text += toke_separator;
        text += list->getIsEnabledAtIndex(i) ? L"true" : L"false";
        text += toke_separator;
    }
    text += std::to_wstring(static_cast<unsigned long long>(list->getSelectedIndex()));
    fBackup = text;
    list->clear();
}

void MenuHandleDatasource::restore() {
    ListDataSource<short>* list = ShortList(fList);
    if (fType == kBuildFixed || !list || fBackup.empty()) return;
    list->batchChange(true);
    list->clear();
    const std::vector<std::wstring> tokens = Tokens(fBackup);
    if (!tokens.empty()) {
        for (size_t i = 0; i < tokens.size() / 2; ++i) {
            list->addBack(short(0), tokens[2 * i]);
            list->setIsEnabledAtIndex(list->count() - 1, tokens[2 * i + 1] == L"true");
        }
        list->setSelectedIndex(ReadIndex(tokens.back()));
    }
    list->batchChange(false);
    fBackup.clear();
}

void MenuHandleDatasource::tearoff(bool on) {
    for (auto& [name, b] : mgInstances()) {
        if (on) b->backup();
        else b->restore();
    }
}
