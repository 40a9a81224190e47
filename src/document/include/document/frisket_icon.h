#pragma once
// Packed path blocks read and changed in place, without unpacking them: their bounds, the
// crossings of their edges with a row, and scaling their points; and the path library's icon of
// a block, a 128 x 128 black-on-white picture of its outlines fitted along the longer side.
// Every reader is given the block's size and stays inside it.
#include <cstdint>

namespace Vimbo::Tessary::Utility {
class ImageBuffer;
}

inline constexpr int kFrisketIconSide = 128;
inline constexpr int kMaxIconCrossings = 50;

// Empty bounds (x-min, y-min, x-max, y-max): 0x7FFFFFFF, 0x7FFFFFFF, -0x7FFFFFFF, -0x7FFFFFFF.
void empty_frisket_bounds(int32_t* bounds);
// Grows bounds by the record at `offset` and its sub-records: by its stored points, or by the
// unpacked record's bounds when it stores none.
void packed_frisket_bounds(const unsigned char* block, unsigned long size, int offset, int32_t* bounds);
// The bounds of a whole block: a tagged block by every record; an untagged one as a bare
// sequence of points.
void frisket_handle_bounds(const unsigned char* block, unsigned long length, int32_t* bounds);
void frisket_handle_bounds(char** block, int32_t* bounds);
// Appends to xs (at most `room`) the x where the record's edges and its sub-records' cross the
// row y (an edge crosses when its lower end's y < y <= its upper end's y); answers how many.
int packed_frisket_ints(const unsigned char* block, unsigned long size, int offset, int32_t* xs, int32_t y, int room);
// Moves every stored point of the record and its sub-records: x -> x0 + (x - left) * scale.
void scale_packed_frisket(unsigned char* block, unsigned long size, int offset, int32_t scale, int32_t left,
                          int32_t top, int32_t x0, int32_t y0);
bool fixed_gtr(const int32_t* a, const int32_t* b);
// Draws the block's outlines (even-odd) black on white into a 128 x 128 picture. Answers 1.
int render_frisket_bw(char** block, Vimbo::Tessary::Utility::ImageBuffer& image);
