#pragma once
// The document module's script tokens in the running program: its recording, reading, printing
// and registration doors answered by the script registry, and its handlers (selection, undo,
// drawing mode, floating items, layer creation and controls) put into their places of the
// registration order.

void InstallDocumentScriptHandlers();
