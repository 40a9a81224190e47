// The command table's own small handlers, the lists the framework shows as menu entries, and the
// installation of the menus' doors at start-up.
#include "app/menu_doors.h"

#include <cmath>
#include <string>

#include "app/command_registry.h"
#include "app/document_commands.h"
#include "app/menu_bridge.h"
#include "app/progress.h"
#include "binding/data_source_registry.h"
#include "binding/list_data_source.h"
#include "brushes/clone_points.h"
#include "document/draw_mode.h"
#include "document/items.h"
#include "document/selection.h"
#include "host/door_ledger.h"
#include "view/view_host.h"
#include "view/view_modes.h"

using namespace Vimbo::Tessary::DataBinding;

void install_windows_menu_handlers();
void install_templates_menu_handlers();

namespace {

constexpr char kFilterListPrefix[] = "Filter-Plugins-List-Datasource";
constexpr int kFilterSubmenus = 21;
constexpr int kPercent = 100;
constexpr int kHalfStep = 5;

IListDataSource* findList(const std::string& name) {
    return dynamic_cast<IListDataSource*>(DataSourceRegistry::instance()->find(ByteString(name)));
}

template <int N> void registerFilterClick() {
    install_command_handler(("CMDFilterPluginClick<" + std::to_string(N) + ">").c_str(),
                            CMDFilterPluginClick<N>);
    if constexpr (N + 1 < kFilterSubmenus) registerFilterClick<N + 1>();
}

template <int N> void CMDSetTracingOpacityTo(CMDParams const& params) {
    CMDSetTracingOpacity(params, N);
}
template <int N> bool CMDSetTracingOpacityUpdateTo(CMDUpdateParams& params) {
    return CMDSetTracingOpacityUpdate(params, N);
}
template <int N> void registerTracing() {
    const std::string n = std::to_string(N);
    install_command_handler(("CMDSetTracingOpacityTo<" + n + ">").c_str(), CMDSetTracingOpacityTo<N>);
    install_update_handler(("CMDSetTracingOpacityUpdateTo<" + n + ">").c_str(),
                           CMDSetTracingOpacityUpdateTo<N>);
    if constexpr (N < 90) registerTracing<N + 10>();
}

template <int M> void CMDSetFrisketModeTo(CMDParams const& params) {
    CMDSetFrisketMode(params, M);
}
template <int M> bool CMDSetFrisketModeUpdateTo(CMDUpdateParams& params) {
    return CMDSetFrisketModeUpdate(params, M);
}
template <int M> void registerFrisketMode() {
    const std::string m = std::to_string(M);
    install_command_handler(("CMDSetFrisketModeTo<(FrisketMode)" + m + ">").c_str(), CMDSetFrisketModeTo<M>);
    install_update_handler(("CMDSetFrisketModeUpdateTo<(FrisketMode)" + m + ">").c_str(),
                           CMDSetFrisketModeUpdateTo<M>);
    if constexpr (M < kDrawInside) registerFrisketMode<M + 1>();
}

bool documentOpen() {
    return canvas::main_buffer != nullptr;
}

} // namespace

template <int N> void CMDFilterPluginClick(CMDParams const& params) {
    // Only a pick from the submenu itself says which entry.
    if (params.menu == 0) return;
    MenuHandleDatasource::onCommand(std::string(kFilterListPrefix) + "-" + std::to_string(N), params.item);
}
template void CMDFilterPluginClick<3>(CMDParams const&);

void CMDSetTracingOpacity(CMDParams const&, int percent) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    doc->clone_prefs.tracing_amount = static_cast<float>(percent) / kPercent;
    toggle_tracing_paper(true, true);
}

bool CMDSetTracingOpacityUpdate(CMDUpdateParams& params, int percent) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !can_use_tracing_paper(doc)) return false;
    const int current = static_cast<int>(std::lround(doc->clone_prefs.tracing_amount * kPercent));
    params.checked = current >= percent - kHalfStep && current < percent + kHalfStep ? 1 : 2;
    return true;
}

void CMDSetFrisketMode(CMDParams const&, int16_t mode) {
    if (documentOpen()) frisket_draw_select(mode);
}

bool CMDSetFrisketModeUpdate(CMDUpdateParams& params, int16_t mode) {
    if (!documentOpen()) return false;
    params.checked = get_pencil_value() == mode ? 1 : 2;
    return true;
}

std::vector<Vimbo::Tessary::Framework::IMenuServices::MenuListEntry>
menu_list_entries(const std::string& listSource) {
    std::vector<Vimbo::Tessary::Framework::IMenuServices::MenuListEntry> entries;
    IListDataSource* list = findList(listSource);
    if (!list) return entries;
    const ListIndex selected = list->getSelectedIndex();
    for (ListIndex i = 0; i < list->count(); ++i)
        entries.push_back({list->getValueAtIndex(i), list->getIsEnabledAtIndex(i), i == selected});
    return entries;
}

bool menu_list_pick(const std::string& listSource, short menu, short position) {
    IListDataSource* list = findList(listSource);
    if (!list) return false;
    const std::string command = list->getItemCommand();
    if (command.empty()) {
        // A list without a command of its own: the pick selects the entry.
        if (position < 1) return false;
        list->setSelectedIndex(static_cast<ListIndex>(position - 1));
        return true;
    }
    execute_command(command, CMDParams(menu, position, command, std::string(), command));
    return true;
}

void install_menu_doors() {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("install_menu_doors");
    registerFilterClick<0>();
    registerTracing<10>();
    registerFrisketMode<kDrawAnywhere>();
    install_windows_menu_handlers();
    install_templates_menu_handlers();

    Vimbo::Tessary::Document::ViewHost view = Vimbo::Tessary::Document::GetViewHost();
    view.redo_windows_menu = redo_windows_menu;
    Vimbo::Tessary::Document::SetViewHost(view);
    DocumentCommandHost commands = GetDocumentCommandHost();
    commands.redo_windows_menu = redo_windows_menu;
    SetDocumentCommandHost(commands);

    // Until the document templates are built there are none; new untitled templates would go
    // to the user's documents folder.
    TemplateListDoor templatesDoor;
    templatesDoor.templates = [] { return std::vector<TemplateEntry>(); };
    templatesDoor.content_folder = [] { return std::string(); };
    SetTemplateListDoor(templatesDoor);
}
