#pragma once
// The script modes every slider, check box and pop-up parameter of the brush shares (register,
// parse, print, editor row); playback is each handler's own.
#include <cstdint>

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

// Runs modes 0, 1, 2 and 4; for mode 3 reads the value and sets `play` for the caller.
bool slider_mode(const SliderScript& s, script_proc handler, short mode, session_channel* channel, char** text,
                 int32_t& value, bool& play);

// A short parameter shown as a check box ("checked" / "unchecked") or as a pop-up (a whole
// number from 1 to `maximum` in the editor).
enum class ShortForm : uint8_t { CheckBox, Popup };
struct ShortScript {
  const char* keyword;
  short number;
  ShortForm form;
  short label;  // item of string list 24, unless `key` names a string-table entry
  const char* key;
  short maximum;
};

// Runs modes 0, 1, 2 and 4 of a short parameter; for mode 3 reads the value and sets `play`.
bool short_mode(const ShortScript& s, script_proc handler, short mode, session_channel* channel, char** text,
                int16_t& value, bool& play);

// The player's state handed to a handler in mode 3 (the shared one when none is given).
playback_state* playing_state(char** text);
// A value scaled by the horizontal scale of a mapped playback (double precision, truncated).
int32_t mapped_scale(int32_t value, const playback_state& state);

}  // namespace brush_script
