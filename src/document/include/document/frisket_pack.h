#pragma once
// The packed form of selection paths: one flat block of 32-bit words (host order, little-endian)
// tagged 'FSKT', holding paths with their names, control points, points, flags and nested
// sub-paths. Documents store their paths in it, scripts carry it as hexadecimal text, and the
// path library keeps its entries in it. Readers check every offset and count against the
// block's size and refuse a block that reaches outside it.
#include <cstdint>

#include "document/frisket.h"
#include "host/memory.h"

inline constexpr uint32_t kPackedFrisketTag = 0x46534B54u;  // 'FSKT' as a big-endian word

// Packs the paths of a list (all of them for selector 0, else those whose flags share a bit
// with it) into a new handle; null when memory ran out. Paths with nothing to store (no
// points, no control points, not a group) are left out of the block.
Handle pack_frisket_queue(queue* q, short selector, bool control_points_only);
// One path with its sub-paths as a single-path block; null when memory ran out.
Handle pack_a_frisket(frisket* f, bool control_points_only);
// Bytes of the path's record with all its sub-records (0 when it has nothing to store).
int calculate_packed_frisket_size(frisket* f, bool control_points_only);
// Writes the record of `f` with its sub-records at `destination`, which lies `offset` bytes
// from the block's start (the record's offsets are counted from there); the bytes written.
int pack_frisket(frisket* f, char* destination, int offset, bool control_points_only);

// Appends the block's paths to the end of the list: 1 on success (also for an empty block), 0
// for a wrong tag or an invalid block (the paths appended in this call are freed again; the
// list keeps what it held). default_name, when not null, is a length-prefixed string naming
// the old records that carry no name of their own.
int unpack_frisket_queue(queue* q, const unsigned char* block, unsigned long size, bool select,
                         const unsigned char* default_name);
int unpack_frisket_queue(queue* q, char** handle, bool select, const unsigned char* default_name);
// Builds the path of the record at `offset` of a block of `size` bytes; null when the record
// is invalid or memory ran out.
frisket* unpack_frisket(const unsigned char* block, unsigned long size, int offset,
                        const unsigned char* default_name, bool select);
// The record as it is stored, for printing it: a record without points keeps only its control
// points (no polygon is built), and an old record without extension reads full opacity.
frisket* unpack_frisket_as_stored(const unsigned char* block, unsigned long size, int offset);
// The path of a single-path block (tag, count exactly 1), in no list; null otherwise.
frisket* unpack_a_frisket(char** handle);
