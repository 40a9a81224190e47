#pragma once
// The system clipboard for the edit module's exchange: Qt's clipboard behind IPasteboard, with
// the promised picture forms rendered only when another program asks for them.
class IPasteboard;

// Installs the clipboard (once the application object exists); returns it for tests.
IPasteboard* InstallSystemClipboard();
