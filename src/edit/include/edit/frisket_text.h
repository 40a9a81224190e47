#pragma once
// The script text form of selection paths: one path block per path, a head line with the path's
// kind, counts, values and flags, its points or control points, its sub-paths nested between
// numbered lines, and an end line. The import parses the continuation lines that follow a
// path-selection line; the export prints a packed block's records.
#include <cstdint>

struct frisket;
struct queue;

enum FrisketTextResult : int {
    kFrisketTextOk = 0,
    kFrisketTextSyntax = -1,
    kFrisketTextWrongHole = -12,  // a sub-path line numbered other than its position
};

// Parses one path block into `out` (a fresh path). `*line` stands after the head line's
// "frisket"; `buffer` (a script line buffer) receives each further line.
int parse_a_frisket(char** line, char* buffer, frisket* out);
// Parses `count` path blocks, each introduced by a continuation line "frisket", onto the end of
// `paths`; false on any error (the paths parsed so far stay in the list for the caller to free).
bool parse_frisket_blocks(char* buffer, int count, queue* paths);
// Prints the record at `offset` of a packed block as a path block; false when the record does
// not read.
bool unpack_frisket_to_text(const unsigned char* block, unsigned long size, int offset);
