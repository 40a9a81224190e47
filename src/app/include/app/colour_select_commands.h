#pragma once
// Select menu Colour Select, and the Channels palette's New from Colour Range, New and Delete.
struct CMDParams;

void CMDColorSelect(CMDParams const& params);
void CMDColorMask(CMDParams const& params);
void CMDNewMask(CMDParams const& params);
void CMDDeleteMask(CMDParams const& params);

// Installs the four commands (start-up).
void install_colour_select_commands();
