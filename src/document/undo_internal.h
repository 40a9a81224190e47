#pragma once
// Helpers shared by the files that apply undo entries (not part of the module's interface).
#include <algorithm>
#include <utility>

#include "core/queue.h"
#include "core/rect.h"
#include "document/database_handle.h"
#include "document/items.h"
#include "document/undo_entry.h"
#include "document/undo_host.h"

namespace undo_detail {

inline Rect inverted_rect() { return Rect{32767, 32767, -32767, -32767}; }
inline bool rect_empty(const Rect& r) { return r.top >= r.bottom || r.left >= r.right; }
// Moves a rectangle that holds something; an empty or inverted one stays as it is.
inline void offset_rect(Rect& r, int dh, int dv) {
    if (rect_empty(r)) return;
    auto c = [](int v) { return static_cast<int16_t>(std::clamp(v, -32767, 32767)); };
    r = Rect{c(r.top + dv), c(r.left + dh), c(r.bottom + dv), c(r.right + dh)};
}

// Swaps what two handles hold (record and owned flag); the owners are re-bound by the caller.
inline void exchange_handles(picture_database& a, picture_database& b) {
    std::swap(a.ref, b.ref);
    std::swap(a.flag, b.flag);
}
// After a whole-database exchange: the picture's handle belongs to the picture, the entry's to
// the document.
void rebind(picture_database& picture_handle, picture* p, picture_database& entry_handle, canvas* doc);

// Exchanges two queues by re-linking their heads; an empty side becomes an empty queue.
void swap_queue_heads(queue& a, queue& b);

inline queue* link_of(cruiser* item) { return static_cast<queue*>(item); }
inline queue* predecessor(cruiser* item) { return item ? link_of(item)->prev : nullptr; }
inline void unlink_item(cruiser* item) {
    if (item && link_of(item)->next) remqueue(link_of(item));
}
inline void insert_behind(queue* pred, cruiser* item) {
    if (pred && item) insqueue(pred, link_of(item));
}

cruiser* current_item(canvas* doc);
void make_current(canvas* doc, cruiser* item);
void redo_floating_picture();
void flo_reset();
void undo_mask_list_reset();
void finalize_wet();
void recompute_group_if_group(cruiser* item);

// The branches of undo_redo_inner beyond the tile kinds.
void exchange_items(undo_stack_entry* e, bool undoing, queue* holder, bool* wet_pending);
void exchange_records(undo_stack_entry* e, bool undoing);
// Applies `attribute_swaps` and `records` as the undo direction does, then the record tail,
// leaving the kind as it is.
void apply_records_as_undo(undo_stack_entry* e);

}  // namespace undo_detail
