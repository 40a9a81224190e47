// The TIFF reader over any bytes, and its strip decoders on their own: LZW into a buffer of a
// size the input chooses, and rows of fax, PackBits and ThunderScan data. The reader gives a
// clear refusal or a document; no decoder writes past the room it is given or reads past the
// strip.
#include <vector>

#include "formats/tiff_codec.h"
#include "foreign_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    foreignfuzz::Read(kFileCodeTIFF, data, size, false);
    if (size < 3) return 0;
    // Two bytes of row width (1 to 4,096 pixels), then the strip.
    const uint32_t width = 1 + ((uint32_t(data[0]) << 8 | data[1]) & 0xFFF);
    const uint8_t* strip = data + 2;
    const size_t strip_size = size - 2;
    std::vector<uint8_t> out(size_t(width) * 4 + 1000);
    size_t produced = 0;
    tiff_codec::LZW_uncompress(strip, strip_size, out.data(), out.size(), &produced);
    fuzzsupport::Check(produced <= out.size(), "LZW stays inside its room");
    const size_t bytes = (width + 7) / 8;
    std::vector<uint8_t> row(bytes > width ? bytes : width);
    {
        tiff_codec::StripStream s(strip, strip_size);
        for (int r = 0; r < 64 && !s.ended(); ++r) tiff_codec::next_CCITT_scan(s, row.data(), bytes, width);
    }
    {
        tiff_codec::StripStream s(strip, strip_size);
        for (int r = 0; r < 64 && tiff_codec::next_packbits_scan(s, row.data(), width); ++r) {
        }
    }
    {
        tiff_codec::StripStream s(strip, strip_size);
        std::vector<uint8_t> nibbles((width + 1) / 2);
        for (int r = 0; r < 64 && tiff_codec::next_tscan_scan(s, nibbles.data(), width); ++r) {
        }
    }
    return 0;
}
