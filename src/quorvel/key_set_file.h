#pragma once
// Key-set text: a first line naming the format, then one binding a line, the shortcut and the
// command key separated by a tab ("Ctrl+Shift+S<TAB>MenuFile|Save_As"). A shortcut is modifiers
// (Ctrl, Shift, Alt, Meta, each followed by "+") and one printable character, or "#" and the whole
// 32-bit key word in hexadecimal. Plain C++ so that tools and the fuzzer read it without Qt.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorvel {

// Modifier bits of a key word, as the program's key path builds it: Ctrl is the command key.
inline constexpr uint32_t kWordCtrl = 1u << 24;
inline constexpr uint32_t kWordShift = 1u << 25;
inline constexpr uint32_t kWordAlt = 1u << 27;
inline constexpr uint32_t kWordMeta = 1u << 28;

inline constexpr char kKeySetHeader[] = "Tessary key set 1";
// Larger files are refused before they are read: the full table bound twice over fits in far less.
inline constexpr size_t kMaxKeySetBytes = 256 * 1024;

struct Binding {
    uint32_t code = 0;
    std::string command;
};

// The shortcut's text, or empty for a word it cannot name; and back (0 when the text is no shortcut).
std::string ShortcutText(uint32_t code);
uint32_t ParseShortcut(const std::string& text);

// Reads the whole text; every line must be a binding of a known command with a code not bound
// before. On any fault `error` says which line and the bindings are left empty.
bool ParseKeySet(const std::string& text, const std::function<bool(const std::string&)>& known,
                 std::vector<Binding>& bindings, std::string& error);
// Reads a file: its size is checked before a byte is read.
bool ReadKeySetFile(const std::string& path, const std::function<bool(const std::string&)>& known,
                    std::vector<Binding>& bindings, std::string& error);
std::string WriteKeySet(const std::vector<Binding>& bindings);
// Writes beside the file and renames over it, so a failed write leaves the old file whole.
bool WriteKeySetFile(const std::string& path, const std::vector<Binding>& bindings);

} // namespace quorvel
