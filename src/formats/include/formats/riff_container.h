#pragma once
// The native file container: a block of a native document file is a 64-byte header, an optional
// level map, an optional Huffman dictionary, a chunk table, chunks of coded scan lines and a list
// of typed resources. Offsets inside a block count from its base (the first header byte); every
// number is big-endian. `ri_*` read one block, `ro_*` write one; the scan-line coding is in
// riff_codec.h.
#include <cstdint>
#include <vector>

#include "host/memory.h"
#include "quillet/riff_header.h"

// Header flag bits.
enum : uint16_t {
    kRiffUncompressed = 0x0001,
    kRiffDocument = 0x0002,
    kRiffUnitCode2 = 0x0004,
    kRiffWetOrWatercolor = 0x0008,
    kRiffNoLevelMap = 0x0010,
    kRiffLiquidInk = 0x0020,
    kRiffLayerMask = 0x0040,
    kRiffText = 0x0080,
    kRiffItemBlock = 0x0100,
    kRiffSelected = 0x0200,
    kRiffItemMask = 0x0400,
    kRiffImageMask = 0x0800,
    kRiffImageMaskInverted = 0x1000,
    kRiffItemMaskInverted = 0x2000,
    kRiffNoRows = 0x4000,
    kRiffPlugin = 0x8000,
};

inline constexpr int32_t kRiffVersionTable = 0x22000;    // blocks written with a chunk table
inline constexpr int32_t kRiffVersionNoTable = 0x20000;  // blocks without one
inline constexpr int32_t kRiffVersionLastWithoutTable = 0x20FFF;
inline constexpr int kRiffLevelMapSize = 256;
inline constexpr int kRiffMaxDictionary = 512;
inline constexpr int kRiffResourceHeaderSize = 18;
inline constexpr int kRiffChunkEntrySize = 8;

// Chunk formats.
enum : int16_t { kRiffGrey = 0, kRiffPixels5 = 5, kRiffPixels = 7, kRiffMask = 8, kRiffDepth = 9 };

// One entry of the chunk table.
struct RIFF_Extended_Chunk {
    int16_t format = 0;
    int16_t reserved = 0;
    int32_t offset = 0;
};

// One Huffman dictionary entry: the branch taken on a 0 bit and on a 1 bit. A branch with the
// top bit set is a leaf (low 8 bits the symbol); any other is the index of the next entry.
struct dictent {
    int16_t branch[2];
};

// Status of ri_scan.
enum : short {
    kScanDone = 0,
    kScanNoLine = 1,
    kScanCorrupt = 2,
    kScanBadLength = 3,
    kScanStreamFailure = -1,
};

struct RIFF_IO_Block {
    RIFF_Header header{};  // host order
    IDataStream* in = nullptr;
    IDataStream* out = nullptr;
    int16_t line = 0;       // line counter within the current chunk
    int32_t max_record = 0; // (line bytes + 4) rounded down to even
    int32_t line_bytes = 0;
    std::vector<unsigned char> record, rle, prev, work;
    std::vector<RIFF_Extended_Chunk> table;  // writer
    int16_t table_entries = 0;
    int32_t base = 0;
    float resolution = 0.0f;
    int16_t height = 0, width = 0, map_size = 0, format = 0;
    bool uncompressed = false;
    bool remap = false;
    bool wrote_resource = false;
    unsigned char level_map[kRiffLevelMapSize] = {};
    int32_t stream_end = 0;  // reader: the stream's length, bounding every offset

    // Coding state of this block (writer: code table; reader: loaded dictionary and lookup).
    uint32_t codes[256] = {};
    uint8_t code_length[256] = {};  // 0: no code
    bool has_codes = false;
    std::vector<dictent> dict;
    std::vector<uint32_t> fast;  // decoding lookup of the first bits (riff_codec.cpp)
};

// Start-up: allocates the process-wide dictionary and code-tree buffers. False without memory.
bool riff_init();

// ---- reading ----
RIFF_IO_Block* ri_open(IDataStream* in, short levels, int base);
bool ri_chunk(RIFF_IO_Block* block, short index);
short ri_scan(RIFF_IO_Block* block, unsigned char* out);
// The first record of the type and id; null when absent, truncated or too large for memory.
// Its data is converted to host order when the type is listed for conversion.
Handle ri_GetResource(RIFF_IO_Block* block, uint32_t type, short id, unsigned char* name_out = nullptr,
                      int32_t* data_pos_out = nullptr);
void ri_close(RIFF_IO_Block* block);

// ---- writing ----
RIFF_IO_Block* ro_open(IDataStream* out, short height, short width, short format, short table_entries,
                       bool uncompressed, int base);
void ro_compute(RIFF_IO_Block* block, const void* row, int32_t counts[256]);
void ro_chunk(RIFF_IO_Block* block, short format, short index);
void ro_scan(RIFF_IO_Block* block, const void* row);
void ro_AddResource(RIFF_IO_Block* block, Handle data, uint32_t type, short id, const unsigned char* name);
void ro_AddResource(RIFF_IO_Block* block, void* data, unsigned long size, uint32_t type, short id,
                    const unsigned char* name);
void ro_EndResources(RIFF_IO_Block* block);
void ro_close(RIFF_IO_Block* block, bool more_blocks_follow);

// Writer helpers shared by the document writer.
// Pads the output with one zero byte when the position relative to the block base is odd.
void ro_pad_even(RIFF_IO_Block* block);
// The output position relative to the block base.
int32_t ro_position(RIFF_IO_Block* block);
// Writes the header (converted to file order) at the block base and comes back.
void ro_write_header(RIFF_IO_Block* block);
// Line bytes of a row of `format` in a block `width` pixels wide.
int32_t riff_line_bytes(short format, short width);

// A four-character code from its text.
constexpr uint32_t RiffType(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint32_t(uint8_t(s[3]));
}
