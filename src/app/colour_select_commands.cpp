#include "app/colour_select_commands.h"

#include "app/command_registry.h"
#include "edit/colour_select.h"

void CMDColorSelect(CMDParams const&) { show_colour_select(false, true); }

void CMDColorMask(CMDParams const&) { show_colour_select(false, false); }

void install_colour_select_commands() {
    install_command_handler("CMDColorSelect", CMDColorSelect);
    install_command_handler("CMDColorMask", CMDColorMask);
}
