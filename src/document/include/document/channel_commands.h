#pragma once
// Channel commands: New, Delete (a layer mask too), Duplicate into a new channel or an existing
// entry, and Copy to the current layer's transparency, with undo and script tokens; and the two
// geometric transforms of a channel: rotation through three shears and the document flips.
#include <cstdint>

#include "core/rect.h"

struct mask_entry;
class user_mask;

// Script tokens and undo codes.
enum : int16_t {
    kTokenNewMask = 269,
    kTokenDeleteMask = 270,
    kTokenCopyMask = 273,
    kTokenCopyMaskToFloater = 274,
};

void do_new_mask();
void do_delete_mask();
void do_delete_this_mask(mask_entry* e);
void do_duplicate_mask(bool as_new, mask_entry* dest);
void do_copy_to_floater_mask();

// Shifts a run of `src_count` values by a fractional offset into `dst_count` values with linear
// interpolation; positions the run does not reach get `fill`.
void skew_mask(const unsigned char* src, short src_count, short dst_count, double offset, unsigned char* dst, unsigned char fill);
// Rotates a channel's values (a rectangle from its row 0, column 0) by `angle` radians about the
// rectangle's centre; `rect` is recentred on the result. False (nothing changed) without memory.
bool rotate_user_mask(user_mask* m, double angle, Rect& rect, unsigned char fill);
// Mirror a document channel of a picture of height h and width w.
bool flip_user_mask_horizontal(user_mask* m, int h, int w);
bool flip_user_mask_vertical(user_mask* m, int h, int w);
