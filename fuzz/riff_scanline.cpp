// The scan-line decoder: a block header of the input's choosing (width, chunk format, stored
// dictionary, uncompressed or not) over the input's line records. Every line decodes or stops
// with a status; nothing is written past the line.
#include <cstring>
#include <vector>

#include "formats/riff_container.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    const int width = 1 + (data[0] << 8 | data[1]) % 2048;
    const int16_t formats[] = {kRiffGrey, kRiffPixels, kRiffMask, kRiffDepth};
    const int16_t format = formats[data[2] % 4];
    const bool uncompressed = data[3] & 1;
    const int dictCount = 1 + (data[4] << 8 | data[5]) % 511;
    RIFF_Header h{};
    h.version = kRiffVersionTable;
    h.height = 16;
    h.width = static_cast<int16_t>(width);
    h.flags = static_cast<uint16_t>(kRiffNoLevelMap | (uncompressed ? kRiffUncompressed : 0));
    h.format = format;
    h.map_size = static_cast<int16_t>(data[3] & 2 ? 256 : 16);
    h.dict_count = static_cast<int16_t>(dictCount);
    h.chunk_offset[0] = kRiffHeaderSize + 4 * dictCount;
    unsigned char header[kRiffHeaderSize];
    riffHeaderToBytes(h, header);
    CMemoryDataStream stream;
    stream.write(header, kRiffHeaderSize);
    stream.write(data + 6, static_cast<int32_t>(size - 6));
    // Dictionary and records come from the input; pad so that the header's offsets hold.
    std::vector<unsigned char> pad(size_t(4 * dictCount) + 1, 0);
    stream.write(pad.data(), static_cast<int32_t>(pad.size()));
    RIFF_IO_Block* block = ri_open(&stream, 256, 0);
    if (!block) return 0;
    if (ri_chunk(block, 0)) {
        std::vector<unsigned char> out(size_t(width) * 4 + 8, 0xA5);
        for (int line = 0; line < 20; ++line) {
            const short status = ri_scan(block, out.data());
            fuzzsupport::Check(out[size_t(width) * 4] == 0xA5, "nothing is written past the line");
            if (status != kScanDone) break;
        }
    }
    ri_close(block);
    return 0;
}
