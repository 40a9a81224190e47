#pragma once
// The classic event record and its modifier bits, as the key handlers and the framework read them.
#include <cstdint>

struct EventPoint {
    int16_t v = 0;
    int16_t h = 0;
};

struct EventRecord {
    uint16_t what = 0;     // event kind
    uint32_t message = 0;  // key events: character code in the low byte, key code in the next
    uint32_t when = 0;
    EventPoint where;
    uint16_t modifiers = 0;
};

enum : uint16_t {
    kNullEvent = 0,
    kMouseDownEvent = 1,
    kMouseUpEvent = 2,
    kKeyDownEvent = 3,
    kKeyUpEvent = 4,
    kAutoKeyEvent = 5,
};

enum : uint16_t {
    kCmdKeyBit = 0x0100,
    kShiftKeyBit = 0x0200,
    kAlphaLockBit = 0x0400,
    kOptionKeyBit = 0x0800,
    kControlKeyBit = 0x1000,
};
