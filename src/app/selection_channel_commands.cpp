#include "app/selection_channel_commands.h"

#include "app/command_registry.h"
#include "app/quorvel_bridge.h"
#include "document/items.h"
#include "edit/selection_channel_dialog.h"

void CMDLoadSelection(CMDParams const&) {
    if (canvas::main_buffer) do_load_selection(canvas::main_buffer);
}

void CMDSaveSelection(CMDParams const&) {
    if (canvas::main_buffer) do_save_selection(canvas::main_buffer);
}

void install_selection_channel_commands() {
    install_command_handler("CMDLoadSelection", CMDLoadSelection);
    install_command_handler("CMDSaveSelection", CMDSaveSelection);
    SelectionDialogHost dialogs = GetSelectionDialogHost();
    dialogs.run_modal = [](const char* layout) {
        using namespace Vimbo::Tessary::Framework;
        return QuorvelBridge::sInstance ? Quorvel<IItemFactory>().RunModal(layout) : 0;
    };
    SetSelectionDialogHost(dialogs);
    InstallSelectionChannelScriptHandlers();
    InstallLayerStateScriptHandlers();
}
