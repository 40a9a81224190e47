#pragma once
// The script modes every slider, check box and pop-up parameter of the brush shares (register,
// parse, print, editor row); playback is each handler's own.
#include <cstdint>
#include <type_traits>

#include "scripting/registry.h"
#include "scripting/text_reader.h"

struct playback_state;

namespace brush_script {

struct SliderScript {
  const char* keyword;
  short number;
  SliderParameterType type;
  short label;  // item of string list 24, unless `key` names a string-table entry
  int32_t minimum, maximum;
  const char* key = nullptr;
};

// An editor label given in a table as a list-24 item or as a string-table key.
constexpr short label_entry(int entry) { return static_cast<short>(entry); }
constexpr short label_entry(const char*) { return 0; }
constexpr const char* label_key(int) { return nullptr; }
constexpr const char* label_key(const char* key) { return key; }

// Runs modes 0, 1, 2 and 4; for mode 3 reads the value and sets `play` for the caller.
bool slider_mode(const SliderScript& s, script_proc handler, short mode, session_channel* channel, char** text,
                 int32_t& value, bool& play);

// A short parameter shown as a check box ("checked" / "unchecked"), as a pop-up (a whole
// number from `minimum` to `maximum` in the editor) or as `maximum` radio buttons.
enum class ShortForm : uint8_t { CheckBox, Popup, RadioButtons };
struct ShortScript {
  const char* keyword;
  short number;
  ShortForm form;
  short label;  // item of string list 24, unless `key` names a string-table entry
  const char* key;
  short maximum;
  short minimum = 1;
};

// Runs modes 0, 1, 2 and 4 of a short parameter; for mode 3 reads the value and sets `play`.
bool short_mode(const ShortScript& s, script_proc handler, short mode, session_channel* channel, char** text,
                int16_t& value, bool& play);

// A handler's modes with its playback: `play(value)` runs in mode 3 once the value is read.
inline bool script_modes(const SliderScript& s, script_proc handler, short mode, session_channel* channel,
                         char** text, int32_t& value, bool& play) {
  return slider_mode(s, handler, mode, channel, text, value, play);
}
inline bool script_modes(const ShortScript& s, script_proc handler, short mode, session_channel* channel,
                         char** text, int16_t& value, bool& play) {
  return short_mode(s, handler, mode, channel, text, value, play);
}
template <class Script, class Play>
bool handle_script(const Script& s, script_proc handler, short mode, session_channel* channel, char** text,
                   Play&& play) {
  std::conditional_t<std::is_same_v<Script, SliderScript>, int32_t, int16_t> value = 0;
  bool playing = false;
  const bool ok = script_modes(s, handler, mode, channel, text, value, playing);
  if (playing) play(value);
  return ok;
}

// The player's state handed to a handler in mode 3 (the shared one when none is given).
playback_state* playing_state(char** text);
// A value scaled by the horizontal scale of a mapped playback (double precision, truncated).
int32_t mapped_scale(int32_t value, const playback_state& state);

}  // namespace brush_script
