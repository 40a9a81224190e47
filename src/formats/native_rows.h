#pragma once
// Rows between the document's tile databases and the native file: colour rows of pictures in
// their own bounds, 8-bit rows of channels and masks, clone-source frames. Parts of a row outside
// a database read as its background (or 0 for masks) and are not written.
#include <cstdint>

#include "formats/native_host.h"

class picture;
class user_mask;
class IPictureDatabase;

namespace native_rows {

void read_row(IPictureDatabase* db, int y, int x, int count, uint32_t* out, uint32_t outside);
void write_row(IPictureDatabase* db, int y, int x, int count, uint32_t* in);
// Row `y` of a picture's bounds (from its top), `width` pixels from its left edge.
void read_colour_row(picture* p, int y, int width, uint32_t* out);
void write_colour_row(picture* p, int y, int width, uint32_t* in);
void read_mask_row(user_mask* mask, int y, int width, unsigned char* out, bool invert);
void write_mask_row(user_mask* mask, int y, int width, unsigned char* in);
// Makes a mask database `width` x `height` values for a channel or a layer mask.
bool new_mask_database(user_mask* mask, picture* owner, int width, int height);
// Row `y` of a document-sized frame in paper colour with the clone-source image centred in it.
void clone_source_row(const NativeCloneSource& image, int rows, int columns, uint32_t paper, int y, uint32_t* out);

}  // namespace native_rows
