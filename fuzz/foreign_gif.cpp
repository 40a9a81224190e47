// The GIF reader over any bytes: a clear refusal or a document, never a crash, a hang or
// unbounded memory.
#include "foreign_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    foreignfuzz::Read(kFileCodeGIF, data, size, false);
    return 0;
}
