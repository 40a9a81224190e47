// Brush-dab and icon maps from JPEG files over any bytes: a map of the size the file gives, or
// nothing, and memory in proportion to the rows the file really holds.
#include "formats/jpeg_file.h"
#include "foreign_support.h"
#include "host/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    foreignfuzz::SetUp();
    const std::string path = fuzzsupport::WriteInput("map.jpg", data, size);
    int16_t rows = 0, columns = 0;
    char** map = nullptr;
    if (jDecompressByteMap(path, &rows, &columns, &map) == 0) {
        fuzzsupport::Check(map && rows > 0 && columns > 0, "a byte map read has a size");
        DisposeHandle(map);
    }
    uint32_t* pixels = nullptr;
    if (jDecompressPixMap(path, &rows, &columns, &pixels, false) == 0) {
        fuzzsupport::Check(pixels && rows > 0 && columns > 0, "a pixel map read has a size");
        DisposePtr(reinterpret_cast<Ptr>(pixels));
    }
    return 0;
}
