#pragma once
// The byte-order flipper registry: one routine per (domain, four-character type) that converts a
// stored big-endian record to host order and back in place. The resource reader passes every
// record it hands out through the flipper of its type; the owner of the record layouts installs
// them at start-up.
#include <cstdint>

#include "host/memory.h"

inline constexpr uint32_t kCoreEndianResourceManagerDomain = 0x72737263;  // 'rsrc'

// `currentlyNative` true: the data is in host order and goes to file order; false: the reverse.
using CoreEndianFlipProc = OSErr (*)(uint32_t dataDomain, uint32_t dataType, int16_t id, void* data,
                                     uint32_t dataSize, bool currentlyNative, void* refcon);

// Registers (or, with a null routine, removes) the flipper of one type of one domain.
OSErr CoreEndianInstallFlipper(uint32_t dataDomain, uint32_t dataType, CoreEndianFlipProc proc,
                               void* refcon);
// The registered flipper, or null.
CoreEndianFlipProc CoreEndianGetFlipper(uint32_t dataDomain, uint32_t dataType, void** refcon);
// Runs the registered flipper of the type on the data; false when none is registered.
bool CoreEndianFlipData(uint32_t dataDomain, uint32_t dataType, int16_t id, void* data, uint32_t dataSize,
                        bool currentlyNative);
// Removes every flipper (tests).
void CoreEndianRemoveAllFlippers();
