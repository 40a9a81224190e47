#pragma once
// The scan-line codec of the native file: a line is split into byte planes, differenced against
// its left neighbour and the line above, and stored as whichever record is smallest: Huffman
// coded with the block's dictionary, run-length coded, or raw. Line record: int16 head (high
// byte the form, low byte D[0]), int16 record length, body.
#include <cstdint>
#include <vector>

#include "formats/riff_container.h"

enum : uint8_t { kLineHuffman = 0, kLineRaw = 1, kLineRunLength = 2 };

// Code tree node used while building a dictionary.
struct h_node {
    uint8_t symbol;
    uint8_t flags;  // 0x40 leaf, 0x80 merged, 0x20 no code, low 5 bits the code length
    uint16_t number;
    int16_t one;    // bit-1 child
    int16_t zero;   // bit-0 child
    int32_t code;   // right-aligned
    int32_t count;
};
inline constexpr uint8_t kNodeLeaf = 0x40, kNodeMerged = 0x80, kNodeNoCode = 0x20, kNodeLengthMask = 0x1F;
inline constexpr int kMaxCodeLength = 31;

// The process-wide buffers (riff_init).
extern dictent* dictionary;  // 512 entries
extern h_node* h_tree;       // 512 nodes

// Builds the code tree from 256 counts; answers the root node index.
int h_build(const int32_t counts[256]);
// Assigns codes by depth; symbols deeper than 31 levels are left without code. Answers the total
// number of coded bits.
int64_t h_bitassign(int root);
// Writes the stored-form dictionary (byte offsets, leaves 0x8000 + symbol) into `dictionary`;
// answers the entry count.
int huff_dict(int root);
// Writes `count` entries big-endian.
void write_dictionary(IDataStream* out, const dictent* entries, int count);
// Copies the codes of the tree's leaves into the block's code table.
void riff_take_codes(RIFF_IO_Block* block);
// Loads stored dictionary entries (host order) into the block's decoder; false when a branch
// leads outside the dictionary.
bool riff_load_dictionary(RIFF_IO_Block* block, const dictent* stored, int count);
// Takes a dictionary already in the internal form (the default dictionary).
void riff_use_internal_dictionary(RIFF_IO_Block* block, const std::vector<dictent>& entries);

// Run-length record of D[0..L-1] into `out` (at least 2 * L + 8 bytes); answers its length.
int32_t rlescan(const unsigned char* d, int32_t count, unsigned char* out);
// Stand-alone record coders and decoders over the block's tables.
int32_t huffscan(const RIFF_IO_Block* block, const unsigned char* d, int32_t count, unsigned char* out);
bool unhuffscan(const RIFF_IO_Block* block, const unsigned char* record, int32_t record_length,
                unsigned char* out, int32_t count);
bool unrlescan(const unsigned char* record, int32_t record_length, unsigned char* out, int32_t count);
bool run_at(const unsigned char* bytes, int32_t remaining);

// Line preparation and record choice used by ro_scan, ro_compute and ri_scan.
void riff_prepare_line(RIFF_IO_Block* block, const void* row, unsigned char* d);
// Codes a prepared line; `record_out` points at the chosen record (in one of the block's buffers).
int32_t riff_code_line(RIFF_IO_Block* block, const unsigned char* d, const unsigned char** record_out);
short riff_decode_line(RIFF_IO_Block* block, const unsigned char* record, int32_t length, unsigned char* d);
void riff_finish_line(RIFF_IO_Block* block, unsigned char* d, unsigned char* out);
