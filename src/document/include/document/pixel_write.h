#pragma once
// Writing effect and edit output back through the selection. The document's selection mask is
// the transparency byte of its own colour database (0 selected, 255 not selected); for a layer
// it is read from the document at the layer's position. New pixels are blended toward the old
// ones by that mask in one of three modes, and rows as they were before the open undo entry can
// be read back.
//
// Effects call the puts from worker threads, one row or column per call; each thread uses its
// own row buffers, which callers size (reallocate_ppof_buffer) before a parallel region.
#include <cstdint>

class canvas;
class picture;
class IEffectArguments;

// How a selection blend treats the transparency byte.
enum FrisketBlendMode : uint8_t {
    kFrisketRestoreColor = 0,      // colour by the mask, old transparency kept
    kFrisketRestoreAll = 1,        // colour and transparency by the mask
    kFrisketRestoreAlphaOnly = 2,  // only the transparency, rising with the mask
};

// Selection blends of the new pixels in place. m is the transparency byte of the mask pixel
// (or of the old pixel in the forms without a mask): 0 keeps the new value, 255 gives the old.
void mask_restore(unsigned* pixels, unsigned* old, unsigned* mask, short count);
void mask_restore(unsigned* pixels, unsigned* old, short count);
void mask_restore_alpha(unsigned* pixels, unsigned* old, unsigned* mask, short count);
void mask_restore_alpha(unsigned* pixels, unsigned* old, short count);
// t becomes t + m - ((t m + 255) >> 8); the colour bytes stay.
void mask_restore_alpha_only(unsigned* pixels, unsigned* mask, short count);

// Writes a row (or column) of `newPixels` into the target's colour database through the
// selection; `old` may be null (the current pixels are read). `newPixels` is blended in place.
void pic_put_obey_frisket(picture* p, short row, short column, short count, unsigned* newPixels, unsigned* old);
void pic_put_obey_frisket(IEffectArguments& target, short row, short column, short count, unsigned* newPixels,
                          unsigned* old);
void pic_put_column_obey_frisket(picture* p, short row, short column, short count, unsigned* newPixels,
                                 unsigned* old);
void pic_put_column_obey_frisket(IEffectArguments& target, short row, short column, short count,
                                 unsigned* newPixels, unsigned* old);

// Blends a row of new pixels back toward the old ones by the selection (nothing is written).
void restore_frisket_mask(short offset_h, short offset_v, bool target_is_document, short row, short column,
                          short count, unsigned* newPixels, unsigned* old, FrisketBlendMode mode);
void restore_frisket_mask(picture* p, short row, short column, short count, unsigned* newPixels, unsigned* old,
                          FrisketBlendMode mode);
void restore_frisket_mask(IEffectArguments& target, short row, short column, short count, unsigned* newPixels,
                          unsigned* old, FrisketBlendMode mode);

// A row of the item under the document's newest undo entry as it was before that entry. Without
// an open entry the document's current row is read.
void pb_get_xundo(canvas* doc, short row, short column, short count, unsigned* out);
