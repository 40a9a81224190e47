#include "app/panel_commands.h"

#include <string>

#include "app/command_registry.h"
#include "binding/framework/root.h"

using namespace Vimbo::Tessary::Framework;

namespace {

// Panels are keyed by the command key of the row that toggles them.
void togglePanelOf(CMDParams const& params) {
    if (!FrameworkLoaded()) return;  // no framework, no panels to show
    Quorvel<IItemFactory>().TogglePanel(params.key);
}

}  // namespace

void CMDTogglePanel(CMDParams const& params) { togglePanelOf(params); }

// The brush-control panels are framework panels like any other.
void CMDToggleBrushControlPanel(CMDParams const& params) { togglePanelOf(params); }

bool CMDTogglePanelUpdate(CMDUpdateParams& params) {
    if (!CMDGenericUpdate(params)) return false;
    // The row's own key names the panel, also when the command was asked for by an alias.
    const std::string panel = params.guid ? std::string(params.guid) : params.key;
    const bool visible = FrameworkLoaded() && Quorvel<IPaletteManager>().IsPanelVisible(panel);
    params.checked = visible ? 1 : 2;
    return true;
}

void install_panel_commands() {
    install_command_handler("CMDTogglePanel", CMDTogglePanel);
    install_command_handler("CMDToggleBrushControlPanel", CMDToggleBrushControlPanel);
    install_update_handler("CMDTogglePanelUpdate", CMDTogglePanelUpdate);
}
