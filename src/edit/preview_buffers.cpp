#include "edit/preview_buffers.h"

#include <algorithm>
#include <new>

#include "document/channels.h"
#include "document/flatten.h"
#include "document/items.h"
#include "document/masks.h"

PreviewPixBuf* prevPixOne = nullptr;
PreviewPixBuf* prevPixTwo = nullptr;
picture* preview_p = nullptr;
picture* preview_whole_pic = nullptr;
Rect preview_rect{0, 0, 0, 0};
Rect preview_R{0, 0, 0, 0};
short preview_xoff = 0, preview_yoff = 0;
short preview_jj = 0;
bool preview_modmask = false;
bool preview_color_mask = false;
short preview_component = 3;
bool preview_error = false, preview_gets_dropper = false;

namespace {

int previewWidth() { return preview_rect.right - preview_rect.left; }
int previewHeight() { return preview_rect.bottom - preview_rect.top; }

PreviewPixBuf* newBuffer(int w, int h) {
    auto* b = new (std::nothrow) PreviewPixBuf;
    if (!b) return nullptr;
    b->pixels = new (std::nothrow) uint32_t[static_cast<size_t>(std::max(w, 0)) * std::max(h, 0) + 1];
    if (!b->pixels) {
        delete b;
        return nullptr;
    }
    b->bounds = Rect{0, 0, static_cast<int16_t>(h), static_cast<int16_t>(w)};
    return b;
}

void freeBuffer(PreviewPixBuf*& b) {
    if (b) delete[] b->pixels;
    delete b;
    b = nullptr;
}

canvas* previewDocument() { return canvas::main_buffer; }

// The part of preview_R shown at the current offsets, which are clamped and stored.
Rect sourceRect() {
    const Rect& R = preview_R;
    const int W = previewWidth(), H = previewHeight();
    const int right = W < R.right - R.left ? R.left + W : R.right;
    const int bottom = H < R.bottom - R.top ? R.top + H : R.bottom;
    int x = preview_xoff, y = preview_yoff;
    if (x + right > R.right) x = R.right - right;
    if (y + bottom > R.bottom) y = R.bottom - bottom;
    x = std::max(x, 0);
    y = std::max(y, 0);
    preview_xoff = static_cast<short>(x);
    preview_yoff = static_cast<short>(y);
    return Rect{static_cast<int16_t>(R.top + y), static_cast<int16_t>(R.left + x), static_cast<int16_t>(bottom + y),
                static_cast<int16_t>(right + x)};
}

// The source rectangle in document coordinates: moved by a layer's position.
Rect inDocument(Rect r, canvas* doc) {
    if (preview_p && preview_p != doc) {
        r.left = static_cast<int16_t>(r.left + preview_p->origin_h);
        r.right = static_cast<int16_t>(r.right + preview_p->origin_h);
        r.top = static_cast<int16_t>(r.top + preview_p->origin_v);
        r.bottom = static_cast<int16_t>(r.bottom + preview_p->origin_v);
    }
    return r;
}

// The channel or mask the document shows in place of its image, if any.
user_mask* shownMask(canvas* doc) {
    const mask_entry* e = doc ? doc->current_mask : nullptr;
    if (!e || !e->mask) return nullptr;
    if (e->type != kMaskEntryChannel && e->type != kMaskEntryLayerChannel && e->type != kMaskEntryLayerMask)
        return nullptr;
    return static_cast<user_mask*>(e->mask);
}

// Row r of a buffer of preview width past the source's width, and the rows past its height.
void padWhite(uint32_t* base, const Rect& src) {
    const int W = previewWidth(), H = previewHeight();
    const int sw = std::clamp(src.right - src.left, 0, W), sh = std::clamp(src.bottom - src.top, 0, H);
    for (int r = 0; r < sh; ++r) std::fill(base + static_cast<size_t>(r) * W + sw, base + static_cast<size_t>(r + 1) * W, kPreviewWhite);
    std::fill(base + static_cast<size_t>(sh) * W, base + static_cast<size_t>(H) * W, kPreviewWhite);
}

// The mask's values of one source row into byte `preview_component`; position 0 first takes the
// document's own pixels, so the other bytes show something.
void maskRow(canvas* doc, user_mask* m, const Rect& src, const Rect& moved, int r, uint32_t* row) {
    const short count = static_cast<short>(src.right - src.left);
    if (preview_component == 0 && doc->pd.valid())
        doc->pd->pb_get(static_cast<short>(moved.top + r), moved.left, count, row);
    get_mask_span(m, static_cast<short>(src.top + r), src.left, count, row, preview_component);
}

// The composited document over the moved source rectangle, one row per buffer row.
void compositeRows(canvas* doc, const Rect& moved, uint32_t* base) {
    const int W = previewWidth(), sw = std::min(moved.right - moved.left, W);
    const int sh = std::min(moved.bottom - moved.top, previewHeight());
    if (sw <= 0) return;
    composite_start();
    for (int r = 0; r < sh; ++r)
        pb_get_composited_extended(doc, moved.top + r, moved.left, sw, base + static_cast<size_t>(r) * W);
}

}  // namespace

bool prev_init_pix_buf(picture* pic, Rect const* area, Rect const* previewRect, bool modmask, bool colorMask,
                       bool whole) {
    if (whole) preview_whole_pic = pic;
    preview_rect = *previewRect;
    preview_p = pic;
    preview_modmask = modmask;
    preview_color_mask = colorMask;
    const int W = previewWidth(), H = previewHeight();
    const int aw = area->right - area->left, ah = area->bottom - area->top;
    preview_xoff = static_cast<short>(W > aw ? 0 : aw / 2 - W / 2);
    preview_yoff = static_cast<short>(H > ah ? 0 : ah / 2 - H / 2);
    preview_error = false;
    // Buffers of a preview that was never ended go now rather than leak.
    freeBuffer(prevPixOne);
    freeBuffer(prevPixTwo);
    if (!pic) {
        preview_p = nullptr;
        return true;
    }
    prevPixOne = newBuffer(W, H);
    prevPixTwo = prevPixOne ? newBuffer(W, H) : nullptr;
    if (!prevPixTwo) {
        freeBuffer(prevPixOne);
        preview_p = nullptr;
        return false;
    }
    preview_R = *area;
    preview_component = 3;
    preview_gets_dropper = false;
    return true;
}

uint32_t* prev_write_start_pix_buf() {
    if (!preview_p || !prevPixTwo) return nullptr;
    uint32_t* base = prevPixTwo->pixels;
    const int W = previewWidth();
    preview_jj = static_cast<short>(W);
    canvas* doc = previewDocument();
    const Rect src = sourceRect();
    const Rect moved = inDocument(src, doc);
    const int sw = src.right - src.left, sh = std::min(src.bottom - src.top, previewHeight());
    if (preview_color_mask) {
        if (doc) compositeRows(doc, moved, base);
    } else if (doc && sw > 0) {
        user_mask* m = shownMask(doc);
        for (int r = 0; r < sh; ++r) {
            uint32_t* row = base + static_cast<size_t>(r) * W;
            if (m) maskRow(doc, m, src, moved, r, row);
            else if (preview_p->pd.valid())
                preview_p->pd->pb_get(static_cast<short>(src.top + r), src.left, static_cast<short>(sw), row);
        }
    }
    padWhite(base, src);
    return base;
}

short preview_write_next_scan(uint32_t* row, short n) {
    if (n >= 0 && n < preview_jj) std::fill(row + n, row + preview_jj, kPreviewWhite);
    return preview_jj;
}

void prev_write_end_pix_buf(uint32_t* next, short rows) {
    canvas* doc = previewDocument();
    if (!doc || !preview_p || !prevPixOne || !prevPixTwo) return;
    const Rect src = sourceRect();
    const Rect moved = inDocument(src, doc);
    const int W = previewWidth(), H = previewHeight();
    if (rows < H && next) std::fill(next, next + static_cast<size_t>(H - std::max<int>(rows, 0)) * preview_jj, kPreviewWhite);
    uint32_t* front = prevPixOne->pixels;
    if (shownMask(doc) || preview_color_mask) {
        std::copy(prevPixTwo->pixels, prevPixTwo->pixels + static_cast<size_t>(W) * H, front);
        return;
    }
    // The document with the processed pixels standing in for the previewed picture; where the
    // source does not reach, white as in the back buffer.
    std::fill(front, front + static_cast<size_t>(W) * H, kPreviewWhite);
    composite_start();
    pb_get_composited_bitmap_preview(doc, front, H, W, moved, prevPixTwo->pixels, preview_modmask, preview_p);
}

void prev_mouse_down_pix_buf(Point from, Point to) {
    if (!preview_p || !prevPixOne) return;
    // Summed wide and held to the 16-bit range, so a long drag cannot wrap round.
    preview_xoff = static_cast<short>(std::clamp(preview_xoff + from.h - to.h, -32768, 32767));
    preview_yoff = static_cast<short>(std::clamp(preview_yoff + from.v - to.v, -32768, 32767));
    const Rect src = sourceRect();
    canvas* doc = previewDocument();
    uint32_t* base = prevPixOne->pixels;
    if (doc) {
        const Rect moved = inDocument(src, doc);
        user_mask* m = shownMask(doc);
        if (!m || preview_color_mask) {
            compositeRows(doc, moved, base);
        } else {
            const int W = previewWidth(), sw = src.right - src.left;
            const int sh = std::min(src.bottom - src.top, previewHeight());
            for (int r = 0; r < sh && sw > 0; ++r) {
                uint32_t* row = base + static_cast<size_t>(r) * W;
                maskRow(doc, m, src, moved, r, row);
                // A grey view of the mask: its byte in red, green and blue, opaque.
                const int shift = preview_component == 0 ? 0 : 24;
                for (int i = 0; i < sw; ++i) {
                    const uint32_t g = (row[i] >> shift) & 0xFF;
                    row[i] = g | g << 8 | g << 16;
                }
            }
        }
    }
    padWhite(base, src);
}

uint32_t* prev_pix_buf_get_front_buf_base() { return prevPixOne ? prevPixOne->pixels : nullptr; }

void preview_clip_rect(picture** pic, Rect* src, bool whole) {
    if (!preview_p || (whole && !preview_whole_pic)) {
        *pic = nullptr;
        return;
    }
    *src = sourceRect();
    *pic = whole ? preview_whole_pic : preview_p;
}

void prev_term_pix_buf() {
    if (!preview_p) return;
    freeBuffer(prevPixOne);
    freeBuffer(prevPixTwo);
    preview_p = nullptr;
}

void preview_mask_component(short c) { preview_component = c; }

bool preview_init(DialogRef, picture*, Rect const*, Rect const*, bool, bool, bool) { return true; }
uint32_t* preview_write_start() { return nullptr; }
void preview_write_end(uint32_t*, short) {}
bool preview_get_pixel(Point, uint32_t*) { return false; }
void draw_preview() {}
void preview_inval() {}
void preview_term() {}
