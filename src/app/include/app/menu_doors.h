#pragma once
// The menus on screen: the command table's own small handlers (filter plug-in submenus, tracing
// paper opacities, drawing modes), the Windows and Templates lists, and the list data sources
// the framework shows as menu entries.
#include <cstdint>
#include <string>
#include <vector>

#include "binding/framework/services.h"

struct CMDParams;
struct CMDUpdateParams;

// ---- Handlers of the command table's own ----
template <int N> void CMDFilterPluginClick(CMDParams const& params);
void CMDSetTracingOpacity(CMDParams const& params, int percent);
bool CMDSetTracingOpacityUpdate(CMDUpdateParams& params, int percent);
void CMDSetFrisketMode(CMDParams const& params, int16_t mode);
bool CMDSetFrisketModeUpdate(CMDUpdateParams& params, int16_t mode);

// ---- Windows menu ----
inline constexpr char kWindowsMenuSource[] = "Window-Document-List-Datasource";
void init_windows_menu();
void redo_windows_menu();

// ---- Templates menu ----
inline constexpr char kTemplatesMenuSource[] = "Template-File-List-Datasource";
inline constexpr int kDefaultTemplateNameLength = 25;
struct TemplateEntry {
    std::string path; // full path of the template document
    std::string name; // its file name
};
// Where the template list comes from, and the folder untitled templates are placed in (the
// documents content folder). Until the document templates are built the list is empty.
struct TemplateListDoor {
    std::vector<TemplateEntry> (*templates)() = nullptr;
    std::string (*content_folder)() = nullptr;
};
void SetTemplateListDoor(const TemplateListDoor& door);
void init_templates_menu();
void build_templates_menu();
// Longer names keep their first and last characters around "..." at exactly `length`.
std::string truncate_file_name(const std::string& name, int length);
bool open_template_with_path(const std::string& path);

// ---- Lists shown as menu entries (the framework asks through the facade) ----
std::vector<Vimbo::Tessary::Framework::IMenuServices::MenuListEntry>
menu_list_entries(const std::string& listSource);
bool menu_list_pick(const std::string& listSource, short menu, short position);

// Installs the handlers above, the menus' lists and the Windows menu's rebuild into the view,
// the document commands and the clone source, and the modal state's hold on the menu bar.
void install_menu_doors();
