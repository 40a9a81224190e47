#pragma once
// The Window menu's panel toggles: the framework knows which panel a command key opens, so the
// handlers hand it the running command's key, and the check mark follows the panel's visibility.
struct CMDParams;
struct CMDUpdateParams;

void CMDTogglePanel(CMDParams const& params);
void CMDToggleBrushControlPanel(CMDParams const& params);
bool CMDTogglePanelUpdate(CMDUpdateParams& params);

// Installs the handlers into the command table rows that name them.
void install_panel_commands();
