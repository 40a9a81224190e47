#include "core/rect.h"

namespace {
// Sums of 16-bit fields wrap like the 16-bit registers the classic code assumed.
inline int16_t Wrap16(int value) {
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}
} // namespace

bool rects_overlap(const Rect* a, const Rect* b) {
    return a->top < b->bottom && a->bottom > b->top && a->left < b->right && a->right > b->left;
}

bool RectOutsideRect(Rect* a, Rect* b) {
    return !rects_overlap(a, b);
}

void offset_rect(Rect* r, short dh, short dv) {
    r->top = Wrap16(r->top + dv);
    r->bottom = Wrap16(r->bottom + dv);
    r->left = Wrap16(r->left + dh);
    r->right = Wrap16(r->right + dh);
}

void inset_rect(Rect* r, short dh, short dv) {
    r->top = Wrap16(r->top + dv);
    r->left = Wrap16(r->left + dh);
    r->bottom = Wrap16(r->bottom - dv);
    r->right = Wrap16(r->right - dh);
}

void merge_rect(const Rect* src, Rect* dst) {
    if (src->top < dst->top) dst->top = src->top;
    if (src->left < dst->left) dst->left = src->left;
    if (src->bottom > dst->bottom) dst->bottom = src->bottom;
    if (src->right > dst->right) dst->right = src->right;
}

void intersect_rect(const Rect* src, Rect* dst) {
    if (src->top > dst->top) dst->top = src->top;
    if (src->left > dst->left) dst->left = src->left;
    if (src->bottom < dst->bottom) dst->bottom = src->bottom;
    if (src->right < dst->right) dst->right = src->right;
}

void parallel_clip_rect(Rect* r, Rect* partner, const Rect* clip) {
    if (r->top < clip->top) {
        partner->top = Wrap16(partner->top + (clip->top - r->top));
        r->top = clip->top;
    }
    if (r->left < clip->left) {
        partner->left = Wrap16(partner->left + (clip->left - r->left));
        r->left = clip->left;
    }
    if (r->bottom > clip->bottom) {
        partner->bottom = Wrap16(partner->bottom - (r->bottom - clip->bottom));
        r->bottom = clip->bottom;
    }
    if (r->right > clip->right) {
        partner->right = Wrap16(partner->right - (r->right - clip->right));
        r->right = clip->right;
    }
}
