#pragma once
// Start-up: the update table and its dispatchers reach every module that pushes state to the
// panels, and the data binding's classic controls are the program's own.
void install_ui_doors();
