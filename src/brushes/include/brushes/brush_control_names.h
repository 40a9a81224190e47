#pragma once
// The legacy function names through which data-bound brush controls reach their parameter:
// a slider's value goes to the setter and then the respond procedure, a check box's state to its
// change procedure, a pop-up's index to its change procedure.
#include <cstdint>
#include <string_view>

struct BrushControlProcs {
  void (*set_fixed)(int value) = nullptr;
  void (*respond)() = nullptr;
  void (*toggle)(short unused, bool on) = nullptr;
  void (*choose)(short index) = nullptr;
};

// The procedures behind a control name; every slot null for a name no brush control has.
BrushControlProcs brush_control_procs(std::string_view name);

// A control reports a change as the function dispatcher hands it on; false for an unknown name
// or a control of another kind.
bool brush_control_fixed(std::string_view name, int32_t value);
bool brush_control_bool(std::string_view name, bool on);
bool brush_control_short(std::string_view name, short index);
