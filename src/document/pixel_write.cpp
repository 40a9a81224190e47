#include "document/pixel_write.h"

#include "core/color_math.h"
#include "document/display_state.h"
#include "document/effect_arguments.h"
#include "document/items.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "raster/picture_database.h"

void IEffectArguments::init(picture* p) {
    *this = IEffectArguments();
    if (!p) return;
    kind = p->kind;
    width = p->width;
    height = p->height;
    offset_h = p->origin_h;
    offset_v = p->origin_v;
    is_pattern = p->is_pattern;
    pattern_type = p->pattern_type;
    pattern_offset = p->pattern_offset;
    target_is_document = p == canvas::main_buffer ? 1 : 0;
    pd = p->pd;
}

// ---- Selection blends ----

namespace {

constexpr unsigned kTop = 0xFF000000u;

inline unsigned short mask_weight(unsigned maskPixel) { return static_cast<unsigned short>(257u * (maskPixel >> 24)); }

}  // namespace

void mask_restore(unsigned* pixels, unsigned* old, unsigned* mask, short count) {
    if (!pixels || !old || !mask) return;
    for (int i = 0; i < count; ++i) pixels[i] = mix_colors(pixels[i], old[i], mask_weight(mask[i])) | (old[i] & kTop);
}

void mask_restore(unsigned* pixels, unsigned* old, short count) { mask_restore(pixels, old, old, count); }

void mask_restore_alpha(unsigned* pixels, unsigned* old, unsigned* mask, short count) {
    if (!pixels || !old || !mask) return;
    for (int i = 0; i < count; ++i) pixels[i] = mix_colors_mask(pixels[i], old[i], mask_weight(mask[i]));
}

void mask_restore_alpha(unsigned* pixels, unsigned* old, short count) { mask_restore_alpha(pixels, old, old, count); }

void mask_restore_alpha_only(unsigned* pixels, unsigned* mask, short count) {
    if (!pixels || !mask) return;
    for (int i = 0; i < count; ++i) {
        const unsigned t = pixels[i] >> 24, m = mask[i] >> 24;
        const unsigned t2 = t + m - ((t * m + 255) >> 8);
        pixels[i] = (t2 << 24) | (pixels[i] & 0x00FFFFFFu);
    }
}

namespace {

// The calling thread's row buffers, rebuilt for every thread when too short; false when they
// cannot be had (then nothing may be written).
bool ensure_row_buffers(int count) {
    if (get_ppof_buf() && get_ppof_pixel_cnt() >= count) return true;
    return reallocate_ppof_buffer(count) != 0 && get_ppof_buf();
}

void blend(FrisketBlendMode mode, unsigned* pixels, unsigned* old, unsigned* mask, short count) {
    switch (mode) {
        case kFrisketRestoreColor:
            mask_restore(pixels, old, mask, count);
            break;
        case kFrisketRestoreAll:
            mask_restore_alpha(pixels, old, mask, count);
            break;
        case kFrisketRestoreAlphaOnly:
            mask_restore_alpha_only(pixels, mask, count);
            break;
    }
}

// Where a target writes: its colour database, its origin in the document and whether it is
// the document itself.
struct Target {
    IPictureDatabase* db;
    short offset_h, offset_v;
    bool is_document;
};

Target target_of(picture* p) {
    if (!p || !p->pd.valid()) return Target{nullptr, 0, 0, false};
    return Target{p->pd.get(), p->origin_h, p->origin_v, p == canvas::main_buffer};
}

Target target_of(IEffectArguments& a) {
    if (!a.pd.valid()) return Target{nullptr, 0, 0, false};
    return Target{a.pd.get(), a.offset_h, a.offset_v, a.target_is_document != 0};
}

// The document's selection mask over a run of the target, in its own coordinates. Positions
// outside the document take its fill value, so a layer reaching past the canvas still gets a
// defined mask.
IPictureDatabase* document_mask() {
    canvas* doc = canvas::main_buffer;
    return doc && doc->pd.valid() ? doc->pd.get() : nullptr;
}

bool obeying() {
    canvas* doc = canvas::main_buffer;
    return doc && doc->frisket_obey;
}

void put_row(const Target& t, short row, short column, short count, unsigned* pixels, unsigned* old) {
    if (!t.db || !pixels || count <= 0) return;
    if (!obeying()) {
        t.db->pb_put_nomask(row, column, count, pixels);
        return;
    }
    if (!ensure_row_buffers(count)) return;
    if (!old) {
        old = get_ppof_buf();
        t.db->pb_get_extended(row, column, count, old);
    }
    if (t.is_document) {
        mask_restore(pixels, old, count);
    } else {
        unsigned* mask = get_ppof_buf2();
        IPictureDatabase* doc = document_mask();
        if (!doc) return;
        doc->pb_get_extended(static_cast<short>(row + t.offset_v), static_cast<short>(column + t.offset_h), count,
                             mask);
        mask_restore(pixels, old, mask, count);
    }
    t.db->pb_put(row, column, count, pixels);
}

void put_column(const Target& t, short row, short column, short count, unsigned* pixels, unsigned* old) {
    if (!t.db || !pixels || count <= 0) return;
    if (!ensure_row_buffers(count)) return;
    if (!obeying()) {
        // Without a selection a column write keeps the target's transparency.
        unsigned* current = get_ppof_buf();
        t.db->pb_get_column_extended(row, column, count, current);
        for (int i = 0; i < count; ++i) current[i] = (current[i] & kTop) | (pixels[i] & 0x00FFFFFFu);
        t.db->pb_put_column(row, column, count, current);
        return;
    }
    if (!old) {
        old = get_ppof_buf();
        t.db->pb_get_column_extended(row, column, count, old);
    }
    if (t.is_document) {
        mask_restore(pixels, old, count);
    } else {
        unsigned* mask = get_ppof_buf2();
        IPictureDatabase* doc = document_mask();
        if (!doc) return;
        doc->pb_get_column_extended(static_cast<short>(row + t.offset_v), static_cast<short>(column + t.offset_h),
                                    count, mask);
        mask_restore(pixels, old, mask, count);
    }
    t.db->pb_put_column(row, column, count, pixels);
}

}  // namespace

void pic_put_obey_frisket(picture* p, short row, short column, short count, unsigned* newPixels, unsigned* old) {
    put_row(target_of(p), row, column, count, newPixels, old);
}

void pic_put_obey_frisket(IEffectArguments& target, short row, short column, short count, unsigned* newPixels,
                          unsigned* old) {
    put_row(target_of(target), row, column, count, newPixels, old);
}

void pic_put_column_obey_frisket(picture* p, short row, short column, short count, unsigned* newPixels,
                                 unsigned* old) {
    put_column(target_of(p), row, column, count, newPixels, old);
}

void pic_put_column_obey_frisket(IEffectArguments& target, short row, short column, short count,
                                 unsigned* newPixels, unsigned* old) {
    put_column(target_of(target), row, column, count, newPixels, old);
}

void restore_frisket_mask(short offset_h, short offset_v, bool target_is_document, short row, short column,
                          short count, unsigned* newPixels, unsigned* old, FrisketBlendMode mode) {
    if (!newPixels || !old || count <= 0) return;
    canvas* doc = canvas::main_buffer;
    IPictureDatabase* docMask = document_mask();
    if (target_is_document || !doc || !doc->selection_display || !docMask) {
        // The old pixels' own transparency is the mask: the selection itself for the document,
        // the layer's transparency for a layer.
        blend(mode, newPixels, old, old, count);
        return;
    }
    if (!ensure_row_buffers(count)) return;
    unsigned* mask = get_ppof_buf();
    docMask->pb_get_extended(static_cast<short>(row + offset_v), static_cast<short>(column + offset_h), count, mask);
    blend(mode, newPixels, old, mask, count);
}

void restore_frisket_mask(picture* p, short row, short column, short count, unsigned* newPixels, unsigned* old,
                          FrisketBlendMode mode) {
    if (!p) return;
    restore_frisket_mask(p->origin_h, p->origin_v, p == canvas::main_buffer, row, column, count, newPixels, old,
                         mode);
}

void restore_frisket_mask(IEffectArguments& target, short row, short column, short count, unsigned* newPixels,
                          unsigned* old, FrisketBlendMode mode) {
    restore_frisket_mask(target.offset_h, target.offset_v, target.target_is_document != 0, row, column, count,
                         newPixels, old, mode);
}

void pb_get_xundo(canvas* doc, short row, short column, short count, unsigned* out) {
    if (!doc || !out || count <= 0) return;
    undo_stack_entry* e = newest_undo_entry(doc);
    if (!e || !e->picture) {
        // No open entry: nothing was saved, so the row is as it is now.
        if (doc->pd.valid()) doc->pd->pb_get_extended(row, column, count, out);
        return;
    }
    picture* item = e->picture;
    picture_database& current = item->kind == kItemWatercolor ? item->wd : item->pd;
    if (!current.valid()) return;
    if (e->undo_tiles.valid())
        e->undo_tiles->pb_get_combined(current.get(), row, column, count, out);
    else
        current->pb_get(row, column, count, out);
}
