#pragma once
// Keys that reach a document: shortcuts of the user's key set run their commands, Return and
// Enter finish the current tool's work, Escape cancels it, the keys 1 to 3 of layouts where they
// do not type digits choose the selection drawing mode. The arrow-key commands nudge what is
// selected; Delete removes the selection's contents or the selected layers.
#include <cstdint>
#include <string>

class canvas;
struct session_channel;
struct token_header;

namespace Vimbo::Tessary::Tools {
struct KeyEvent;
}

// Modifier bits of a key word, as the shortcut service knows a key.
inline constexpr uint32_t kKeyWordCommand = 1u << 24;
inline constexpr uint32_t kKeyWordShift = 1u << 25;
inline constexpr uint32_t kKeyWordOption = 1u << 27;
inline constexpr uint32_t kKeyWordControl = 1u << 28;

// The key word of a key: its character, the key code for characters outside the printable
// range 33..126, and the modifiers (classic bits) held.
uint32_t key_word(uint8_t character, uint8_t keyCode, uint32_t modifiers);

// The shortcut service of the user's key set (default: the loaded framework's bars; no binding
// without them). Tests install their own bindings.
struct KeyCommandHost {
    std::string (*command_for_key_word)(uint32_t keyWord) = nullptr;
    // Moves the selected control points of shapes by a 16.16 delta (default: no shapes).
    void (*move_control_points)(const int32_t* delta) = [](const int32_t*) {};
};
void SetKeyCommandHost(const KeyCommandHost& host);

void edit_key(Vimbo::Tessary::Tools::KeyEvent& event, unsigned short const&);

// ---- Nudge, delete and clear ----
// Tools with which the arrow keys nudge.
bool tool_allows_nudge(int toolId);
// Moves the selected control points, layers or selection paths by (dx, dy) in 16.16 picture
// units (ten times that when `tenfold`); a held key makes one undo step.
void ProcessArrowKeys(const Vimbo::Tessary::Tools::KeyEvent& key, int dx, int dy, bool tenfold);
void do_pixel_delete(canvas* doc, bool layersOnly, bool floatersFirst);
bool proc_backspace(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
void rec_backspace(bool layersOnly);
// Fills the whole canvas with its paper colour, without undo or recording.
void canvas_clear(canvas* doc);

// Installs edit_key into the tools, the arrow-key and clear commands and the delete token.
void install_key_commands();
