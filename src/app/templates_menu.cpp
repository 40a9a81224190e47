// The File menu's Templates submenu: one entry per template document, shortened to a set length;
// picking one opens it as a new untitled document.
#include <memory>

#include "app/app_defaults.h"
#include "app/command_registry.h"
#include "app/document_windows.h"
#include "app/handed_over_files.h"
#include "app/menu_bridge.h"
#include "app/menu_doors.h"
#include "binding/data_source_registry.h"
#include "binding/list_data_source.h"
#include "document/items.h"
#include "host/door_ledger.h"
#include "platform/kv_string.h"
#include "platform/string_table.h"
#include "tools/tool_selector.h"

using namespace Vimbo::Tessary::DataBinding;

namespace {

// The legacy command number the current tool is asked about before a template opens.
constexpr unsigned kOpenTemplateCommand = 841;
constexpr char kEllipsis[] = "...";

TemplateListDoor gDoor;

std::vector<TemplateEntry> templates() {
    return gDoor.templates ? gDoor.templates() : std::vector<TemplateEntry>();
}

class TemplatesReaction : public IDataListener {
public:
    void onSourceChanged(const IDataSource* source) override;
};

struct TemplatesMenu {
    ListDataSource<short> list{ByteString(kTemplatesMenuSource), short(-1), false};
    TemplatesReaction reaction;
    TemplatesMenu() { list.registerForChangeNotifications(&reaction, false); }
    ~TemplatesMenu() { list.unregisterForChangeNotifications(&reaction); }
};

TemplatesMenu& templatesMenu() {
    static TemplatesMenu menu;
    return menu;
}

void TemplatesReaction::onSourceChanged(const IDataSource*) {
    ListDataSource<short>& list = templatesMenu().list;
    const ListIndex index = list.getSelectedIndex();
    if (index == kNoListIndex || index > list.count()) return;
    Vimbo::Tessary::Tools::CToolSelector::StateManager state;
    if (state.AcceptStateChange(kOpenTemplateCommand)) {
        const auto n = static_cast<int16_t>(index & 0xFFFF);
        const std::vector<TemplateEntry> entries = templates();
        if (n >= 0 && size_t(n) + 1 <= entries.size()) open_template_with_path(entries[size_t(n)].path);
    }
    // Nothing stays selected, so the same template can be picked again; this call comes back
    // here with no selection and does nothing.
    list.setSelectedIndex(kNoListIndex);
}

void CMDOpenTemplate(CMDParams const& params) {
    if (params.menu != 0) MenuHandleDatasource::onCommand(kTemplatesMenuSource, params.item);
}

int maximumNameLength() {
    const std::string* text =
        Vimbo::Tessary::ApplicationDefaults::Instance()->Find("Maximum-Template-Name-Length");
    if (!text || text->empty()) return kDefaultTemplateNameLength;
    try {
        return std::stoi(*text);
    } catch (...) {
        return kDefaultTemplateNameLength;
    }
}

} // namespace

void SetTemplateListDoor(const TemplateListDoor& door) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetTemplateListDoor");
    gDoor = door;
}

std::string truncate_file_name(const std::string& name, int length) {
    const std::wstring wide = TKVStringUTF8(name);
    const auto keep = static_cast<size_t>(length > 0 ? length : 0);
    if (wide.size() <= keep) return name;
    const size_t dots = sizeof kEllipsis - 1;
    if (keep <= dots) return std::string(kEllipsis).substr(0, keep);
    const size_t tail = (keep - dots) / 2;
    const size_t head = keep - dots - tail;
    const std::wstring shortened = wide.substr(0, head) + L"..." + wide.substr(wide.size() - tail);
    return TKVStringUTF8(shortened).GetUTF8();
}

void init_templates_menu() {
    // The list joins the registry of the running program, made anew when the program restarts
    // its data sources.
    auto& list = templatesMenu().list;
    // A registry that was finalised let go of the list's listeners too.
    list.unregisterForChangeNotifications(&templatesMenu().reaction);
    list.registerForChangeNotifications(&templatesMenu().reaction, false);
    if (!DataSourceRegistry::instance()->find(ByteString(kTemplatesMenuSource)))
        DataSourceRegistry::instance()->add(&list);
    MenuHandleDatasource::bridge(kTemplatesMenuSource, "MenuFile|Open_Template", "MenuFile|Template_Click");
}

void build_templates_menu() {
    ListDataSource<short>& list = templatesMenu().list;
    list.batchChange(true);
    list.clear();
    const int length = maximumNameLength();
    using Vimbo::Tessary::Utility::String::Table;
    for (const TemplateEntry& entry : templates()) {
        const std::string shortened = truncate_file_name(entry.name, length);
        std::wstring text = TKVStringUTF8(shortened);
        if (Table* table = Table::instance()) {
            bool found = false;
            const std::wstring localized = table->getString(L"Templates", text, found);
            if (found) text = localized;
        }
        list.addBack(static_cast<short>(list.count()), text, true);
        list.setIsEnabledAtIndex(list.count() - 1, true);
    }
    list.batchChange(false);
}

bool open_template_with_path(const std::string& path) {
    canvas* before = canvas::main_buffer;
    TKVStringUTF8 file(path);
    if (!open_file(file, false, true, false)) return false;
    canvas* doc = canvas::main_buffer;
    if (doc && doc != before) {
        const std::string name = get_untitled_name();
        doc->setFileName(name);
        std::string folder = gDoor.content_folder ? gDoor.content_folder() : std::string();
        // One separator between the folder and the name, whether or not the folder ends in one.
        if (!folder.empty() && folder.back() != '/') folder += '/';
        doc->setFullPathPOSIX(folder + name);
        doc->has_file = false;
        doc->changed.setSilently(false);
        doc->UpdateWindowTitle();
    }
    return true;
}

void install_templates_menu_handlers() {
    install_command_handler("CMDOpenTemplate", CMDOpenTemplate);
}
