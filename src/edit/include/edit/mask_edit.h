#pragma once
// Invert, Clear and Feather of the mask chosen in the Channels panel: the selection, the current
// layer's transparency, a document channel, a layer's channel or a layer mask. Each is one undo
// entry and one script token; playback runs the same workers without a dialog.

#include <cstdint>

class canvas;
struct mask_entry;
struct session_channel;
struct token_header;

// Script tokens, also the undo codes of the three operations.
enum : int16_t {
    kTokenFeatherMask = 112,
    kTokenClearMask = 142,
    kTokenInvertMask = 143,
};

// Type 1 of the mask list: the current layer's transparency (the other types are in masks.h).
inline constexpr uint8_t kMaskEntryTransparency = 1;

// The feather amount in 16.16 pixels: the dialog starts from it and keeps what was accepted,
// playback overwrites it. Lives for the run; never saved.
inline constexpr int32_t kDefaultFeatherAmount = 3 << 16;
inline constexpr double kLargestFeatherInDialog = 50.0;
inline constexpr double kLargestFeatherInScript = 127.0;
extern int32_t feather_amount;

// Whether Feather asks for the amount first, and which of its two menu forms runs.
enum class FeatherAsk : uint8_t { Dialog, NoDialog };
enum class FeatherForm : uint8_t { Mask, Selection };

// The commands on the current document's current mask entry.
void invert_the_mask();
void clear_the_mask();
void feather_mask(FeatherAsk ask, FeatherForm form);
// The workers on a given entry (null: nothing happens, except that the selection form of
// Feather still feathers the selection).
void invert_this_mask(mask_entry* e);
void clear_this_mask(mask_entry* e);
void feather_this_mask(mask_entry* e, FeatherAsk ask, FeatherForm form);
// The Feather dialog: true with `amount` (16.16) set when the user confirmed a value of at most
// 50 pixels; a larger value shows the range warning and the dialog again.
bool get_feather_mask(int32_t* amount);

// The dialog's model: the float source the layout binds while it is open.
inline constexpr char kFeatherEntrySource[] = "feather-entry-number";
inline constexpr char kFeatherLayout[] = "Feather Selection";
inline constexpr char kFeatherWarningCategory[] = "Feather-Selection";
inline constexpr char kFeatherWarningKey[] = "warningOutRange";

// What the operations ask of the user interface; the defaults answer Cancel and show nothing.
struct MaskEditHost {
    // Runs the named layout modally; 1 is OK.
    int (*run_modal)(const char* layout) = [](const char*) { return 0; };
    // A localized message (category, key) in a message box.
    void (*message)(const char* category, const char* key) = [](const char*, const char*) {};
    // Rebuilds the Channels panel's rows from the document.
    void (*reload_channels)(canvas* doc) = [](canvas*) {};
};
void SetMaskEditHost(const MaskEditHost& host);
const MaskEditHost& GetMaskEditHost();

// Script handlers of the three tokens and their installation.
bool proc_clear_mask(short mode, session_channel* channel, token_header* header, char** text, bool);
bool proc_invert_mask(short mode, session_channel* channel, token_header* header, char** text, bool);
bool proc_feather_mask(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
void InstallMaskEditScriptHandlers();
