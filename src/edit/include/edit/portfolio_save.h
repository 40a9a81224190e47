#pragma once
// Saving a layer into the image portfolio: the name dialog, the checks on the name, replacing an
// item of the same name, and the layer leaving the document once it is stored.
#include <string>

#include "core/door.h"

class canvas;
class cruiser;
class TKVStringUTF8;

// The name field's data source while the command runs.
inline constexpr const char* kPortfolioNameSource = "save-image-portfolio-name";
inline constexpr const char* kPortfolioSaveLayout = "Save Image Portfolio";
inline constexpr unsigned long kPortfolioNameLimit = 31;

// The portfolio library and the framework's message boxes. Every door has a default
// (core/door.h): without a portfolio nothing is found and nothing can be stored.
struct PortfolioHost {
    // Whether the current library holds an item of the name.
    bool (*has_item)(const TKVStringUTF8& name) = kDoNothing;
    // Stores the layer into the library item of the name (made and added when there is none)
    // and saves it; false when it could not be stored.
    bool (*store_layer)(const TKVStringUTF8& name, cruiser* item) = kDoNothing;
    // Shows a message box of the framework's kind and answers its button.
    int (*show_message)(const std::wstring& text, int kind) = kDoNothing;
};
void SetPortfolioHost(const PortfolioHost& host);
const PortfolioHost& GetPortfolioHost();

// Runs the command for `item`: true when the dialog was cancelled or the layer saved (and the
// selected layers deleted), false when the user declined to replace an item of the same name or
// the layer could not be stored (the document is left as it was).
bool save_cruiser_to_portfolio(canvas* document, cruiser* item);
