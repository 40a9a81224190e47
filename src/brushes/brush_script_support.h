#pragma once
// The script modes every long slider parameter of the brush shares (register, parse, print,
// editor row); playback is each handler's own.
#include <cstdint>

#include "scripting/registry.h"
#include "scripting/text_reader.h"

namespace brush_script {

struct SliderScript {
  const char* keyword;
  short number;
  SliderParameterType type;
  short label;  // item of string list 24
  int32_t minimum, maximum;
};

// Runs modes 0, 1, 2 and 4; for mode 3 reads the value and sets `play` for the caller.
bool slider_mode(const SliderScript& s, script_proc handler, short mode, session_channel* channel, char** text,
                 int32_t& value, bool& play);

}  // namespace brush_script
