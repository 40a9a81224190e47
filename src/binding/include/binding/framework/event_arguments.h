#pragma once
// The arguments the framework hands with the events it raises from its widgets.
#include <cstdint>

#include "binding/event.h"

namespace Vimbo::Tessary::Framework {

// A pen or mouse press on a drawing widget (the scratch pad): where, in the widget's pixels,
// and when, in ticks.
class TabletEventArguments : public DataBinding::IEventArguments {
public:
    TabletEventArguments() = default;
    TabletEventArguments(float x, float y, uint32_t ticks, float pressure = 1.0f)
        : x(x), y(y), ticks(ticks), pressure(pressure) {}
    float x = 0.0f;
    float y = 0.0f;
    uint32_t ticks = 0;
    float pressure = 1.0f;
};

// The library item under the pointer of a library view.
class LibraryItemPreviewEventArgs : public DataBinding::IEventArguments {
public:
    explicit LibraryItemPreviewEventArgs(DataBinding::WideString id = DataBinding::WideString()) : itemId(std::move(id)) {}
    DataBinding::WideString itemId;
};

// A key pressed or released in a widget: the character and the modifier bits of the classic
// event record.
class KeyboardEventArguments : public DataBinding::IEventArguments {
public:
    KeyboardEventArguments() = default;
    KeyboardEventArguments(int character, uint16_t modifiers, bool down) : character(character), modifiers(modifiers), down(down) {}
    int character = 0;
    uint16_t modifiers = 0;
    bool down = true;
};

}  // namespace Vimbo::Tessary::Framework
