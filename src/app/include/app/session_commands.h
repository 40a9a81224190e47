#pragma once
// Undo, Redo, Close and Quit as menu and key-set commands.

// Installs the four commands and the update handlers of Undo and Redo into the command registry.
void install_session_commands();
