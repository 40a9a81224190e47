#pragma once
// Select menu: Load Selection and Save Selection open their dialogs over the current document.
struct CMDParams;

void CMDLoadSelection(CMDParams const& params);
void CMDSaveSelection(CMDParams const& params);

// Installs the two commands, the dialogs' runner (the framework's modal dialogs) and the script
// handlers of the selection transfers (start-up).
void install_selection_channel_commands();
