#pragma once
// The layer tree's links to the modules above the document: copies of wet layers and the layer
// commands' dialogs and script handlers.

// Installs them (start-up).
void install_layer_commands();
