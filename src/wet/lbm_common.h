#pragma once
// Small helpers shared by the simulation's tile passes.
#include "core/rect.h"
#include "document/items.h"
#include "document/undo_entry.h"

namespace lbm_common {

inline IPictureDatabase* db_of(picture_database& h) { return h.valid() ? h.get() : nullptr; }

// A density limited to the 10-bit range.
inline int lim(int v) { return v < 0 ? 0 : v > 1023 ? 1023 : v; }

// The main document's latest active undo entry when it is a plain one.
inline undo_stack_entry* latest_active_entry() {
    canvas* doc = canvas::main_buffer;
    base_undo_stack_entry* b = doc ? doc->get_latest_active_undo() : nullptr;
    return b && !b->is_group ? static_cast<undo_stack_entry*>(b) : nullptr;
}

// `rect` itself, or the picture's bounds in its own pixel coordinates.
inline Rect own_rect(const Rect* rect, const picture* p) {
    if (rect) return *rect;
    return Rect{static_cast<int16_t>(p->bounds.top - p->origin_v), static_cast<int16_t>(p->bounds.left - p->origin_h),
                static_cast<int16_t>(p->bounds.bottom - p->origin_v), static_cast<int16_t>(p->bounds.right - p->origin_h)};
}

}  // namespace lbm_common
