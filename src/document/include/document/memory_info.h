#pragma once
// The memory information dialog: four lines about the tile store (total, locked and free tiles,
// and the memory held for the application in kilobytes), shown through the user-interface
// framework's "Memory Info" layout, whose text fields find their values in four temporary
// named data sources.
#include <cstdint>
#include <string>

#include "binding/types.h"
#include "core/door.h"

// Names of the four data sources while the dialog is open.
inline constexpr const char* kMemoryInfoTotalTiles = "Memory-Info-Dialog-Total-Tiles";
inline constexpr const char* kMemoryInfoLockedTiles = "Memory-Info-Dialog-Locked-Tiles";
inline constexpr const char* kMemoryInfoFreeTiles = "Memory-Info-Dialog-Free-Tiles";
inline constexpr const char* kMemoryInfoFreeHeap = "Memory-Info-Dialog-Free-Heap";

// The figures the dialog shows.
struct MemoryInfoFigures {
    int32_t total_tiles = 0;
    int32_t locked_tiles = 0;
    int32_t free_tiles = 0;
    int64_t app_kilobytes = 0;  // memory held for the application, bytes >> 10
};

// The four texts in the order total, locked, free, memory.
struct MemoryInfoTexts {
    Vimbo::Tessary::DataBinding::WideString lines[4];
};

// The figures of the tile store now.
MemoryInfoFigures memory_info_figures();
// Each localized text with its placeholder ("^0" to "^3") replaced by the decimal figure; a
// text without its placeholder stays as it is.
MemoryInfoTexts memory_info_texts(const MemoryInfoFigures& figures);

// Shows the dialog modally; the data sources exist only during the call.
void memory_info();

// ---- The user-interface framework's dialogs ----
// Every door has a default (core/door.h); callers call it without testing it.
struct DialogHost {
    // Creates the named dialog layout, runs it modally and releases it; false when the layout
    // could not be created (default: no user interface, nothing is shown).
    bool (*run_modal_dialog)(const std::string& layout) = kDoNothing;
};
void SetDialogHost(const DialogHost& host);
const DialogHost& GetDialogHost();
