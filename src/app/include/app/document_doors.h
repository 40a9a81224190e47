#pragma once
// The document model's doors that reach later modules: the script player's questions about the
// current document, the selection's and the layers' links to the view, the framework and the
// scripting code, Drop All and the dialogs. Start-up installs them once.
void install_document_doors();
// The script token that makes a new watercolour layer.
void install_wet_layer_tokens();
