#pragma once
// Select menu Colour Select and the Channels palette's New from Colour Range.
struct CMDParams;

void CMDColorSelect(CMDParams const& params);
void CMDColorMask(CMDParams const& params);

// Installs the two commands (start-up).
void install_colour_select_commands();
