#pragma once
// The update table: one slot list per update category, holding the controls that show that
// piece of application state. Controls register under the category of their name and leave
// before they are destroyed; the dispatchers push values to every control of a category in slot
// order. Main thread only.
#include <cstdint>

#include "binding/classic_controls.h"

namespace Vimbo::Tessary::UI {

// Categories 0 to 543 have an entry; any other number reaches nothing.
inline constexpr int kUpdateCategoryCount = 544;
// The slot count is a signed 16-bit number that only doubles: it stops at 2^14 slots.
inline constexpr int kMaxCategorySlots = 16384;

struct UpdateTableEntry {
    // Slots in the block, free ones included; 0 until the category's first control.
    int16_t slot_count = 0;
    // slot_count pointers; a null pointer is a free slot.
    IPaletteObject** slots = nullptr;
};

// Registers (add true) or unregisters a control under a category: registration takes the lowest
// free slot and doubles the block when none is free; unregistration frees the lowest slot that
// holds the control. A category outside the table, or a full category, changes nothing; the
// answer says whether the table changed.
bool update_table_manager(bool add, short category, IPaletteObject* control);
// The same with the category named by a length-prefixed control name.
bool update_table_manager(bool add, const unsigned char* name, IPaletteObject* control);

// The entry of a category (an empty one outside the table). The block may move when the
// category grows: read slots through the entry, never through a pointer kept from it.
const UpdateTableEntry& update_table_entry(short category);

// Calls `visit` with every control of the category in slot order. A control unregistered by an
// earlier one during the walk is skipped; one registered into a free slot not reached yet is
// visited; slots added by growth during the walk are not.
template <class Visit>
void for_each_control(short category, Visit&& visit) {
    if (category < 0 || category >= kUpdateCategoryCount) return;
    const UpdateTableEntry& entry = update_table_entry(category);
    const int count = entry.slot_count;
    if (!entry.slots) return;
    for (int i = 0; i < count; ++i) {
        // The block is read again for every slot: a control may have grown it meanwhile.
        if (IPaletteObject* control = entry.slots[i]) visit(control);
    }
}

// Makes the next allocation of a slot block fail (tests of the table's failure paths).
void fail_next_slot_allocation_for_testing();

}  // namespace Vimbo::Tessary::UI
