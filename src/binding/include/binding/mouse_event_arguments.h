#pragma once
// The arguments of a control's mouse events: the pointer position within the control, x then y.
// The interface framework creates them; the program only reads them (handlers test the
// arguments' dynamic type and treat any other kind as absent).
#include <cstdint>

#include "binding/event.h"

namespace Vimbo::Tessary::Framework {

class MouseEventArguments : public DataBinding::IEventArguments {
public:
    MouseEventArguments() = default;
    MouseEventArguments(int32_t x, int32_t y) : x(x), y(y) {}

    int32_t x = 0;
    int32_t y = 0;
};

}  // namespace Vimbo::Tessary::Framework
