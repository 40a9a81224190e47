#pragma once
// The pixels of an effect dialog's small live preview. The back buffer receives the source
// pixels and the effect processes it in place, row by row; the front buffer is what the dialog
// draws. Both are the preview's size, 32-bit pixels with the colour in the low three bytes and
// transparency in the top byte, rows with no gap. The module also keeps which part of the picture
// the preview shows: centred at set-up, moved by drags, never past the area it may show. Pixels
// with no source are white. All state is global: one preview at a time, main thread only.
#include <cstdint>

#include "core/qd_point.h"
#include "core/rect.h"
#include "host/window_ref.h"

class picture;

inline constexpr uint32_t kPreviewWhite = 0x00FFFFFF;

struct PreviewPixBuf {
    uint32_t* pixels = nullptr;
    Rect bounds{0, 0, 0, 0};  // always (0, 0, height, width)
};

extern PreviewPixBuf* prevPixOne;  // front: drawn by the dialog
extern PreviewPixBuf* prevPixTwo;  // back: processed by the effect
extern picture* preview_p;         // the picture previewed; null: no preview
extern picture* preview_whole_pic;  // the picture given for whole-picture processing
extern Rect preview_rect;           // the preview in the dialog; its size is the buffers'
extern Rect preview_R;              // the part of the picture the preview may show
extern short preview_xoff, preview_yoff;  // scroll offset inside preview_R
extern short preview_jj;                  // row width of the buffer being written
extern bool preview_modmask;
extern bool preview_color_mask;  // the back buffer receives the composited document
extern short preview_component;  // byte (0 to 3) of a pixel that receives mask values
extern bool preview_error, preview_gets_dropper;

// Set-up: remembers the picture and the area, centres the preview and allocates both buffers.
// True when ready, and for no picture (no preview); false when memory runs out (no buffers, no
// previewed picture).
bool prev_init_pix_buf(picture* pic, Rect const* area, Rect const* previewRect, bool modmask, bool colorMask,
                       bool whole);
// Fills the back buffer with the source pixels (or, with a channel or mask shown, the mask values
// in byte `preview_component`) and answers it.
uint32_t* prev_write_start_pix_buf();
// After the effect processed a row of which `n` pixels are valid: the rest becomes white; answers
// the row width.
short preview_write_next_scan(uint32_t* row, short n);
// After `rows` rows were processed (`next` is the row after them): the unwritten rows become
// white and the front buffer is composed.
void prev_write_end_pix_buf(uint32_t* next, short rows);
// A drag of the preview from `from` to `to`: scrolls and refills the front buffer, unprocessed.
void prev_mouse_down_pix_buf(Point from, Point to);
uint32_t* prev_pix_buf_get_front_buf_base();
// The picture to process and the part of it the preview shows; `pic` null when there is nothing
// to preview (or, with `whole`, no whole-picture picture was given), `src` then untouched.
void preview_clip_rect(picture** pic, Rect* src, bool whole);
void prev_term_pix_buf();
void preview_mask_component(short c);

// The pixel-map form of the same steps. No dialog here hands it pixel maps: it has no buffer.
bool preview_init(DialogRef dialog, picture* pic, Rect const* area, Rect const* previewRect, bool modmask,
                  bool colorMask, bool whole);
uint32_t* preview_write_start();
void preview_write_end(uint32_t* next, short rows);
bool preview_get_pixel(Point pt, uint32_t* out);
void draw_preview();
void preview_inval();
void preview_term();
