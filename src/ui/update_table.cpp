#include "ui/update_table.h"

#include <cstdlib>
#include <cstring>

#include "ui/control_names.h"

namespace Vimbo::Tessary::UI {

namespace {

UpdateTableEntry gTable[kUpdateCategoryCount];
bool gFailNextAllocation = false;

// Blocks are plain memory, grown in place where the allocator can; the slots are pointers only.
IPaletteObject** resizeBlock(IPaletteObject** block, std::size_t slots) {
    if (gFailNextAllocation) {
        gFailNextAllocation = false;
        return nullptr;
    }
    return static_cast<IPaletteObject**>(std::realloc(block, slots * sizeof(IPaletteObject*)));
}

bool inTable(short category) { return category >= 0 && category < kUpdateCategoryCount; }

bool registerControl(UpdateTableEntry& entry, IPaletteObject* control) {
    if (entry.slot_count == 0) {
        IPaletteObject** block = resizeBlock(nullptr, 1);
        if (!block) return false;
        block[0] = control;
        entry.slots = block;
        entry.slot_count = 1;
        return true;
    }
    for (int i = 0; i < entry.slot_count; ++i) {
        if (!entry.slots[i]) {
            entry.slots[i] = control;
            return true;
        }
    }
    // Full: double the block, unless the count would pass what a signed 16-bit number holds.
    const int oldCount = entry.slot_count;
    const int newCount = oldCount * 2;
    if (newCount > kMaxCategorySlots) return false;
    IPaletteObject** block = resizeBlock(entry.slots, static_cast<std::size_t>(newCount));
    if (!block) return false;  // the old block is untouched and still the entry's
    for (int i = oldCount; i < newCount; ++i) block[i] = nullptr;
    block[oldCount] = control;
    entry.slots = block;
    entry.slot_count = static_cast<int16_t>(newCount);
    return true;
}

bool unregisterControl(UpdateTableEntry& entry, IPaletteObject* control) {
    for (int i = 0; i < entry.slot_count; ++i) {
        if (entry.slots[i] == control) {
            entry.slots[i] = nullptr;
            return true;
        }
    }
    return false;
}

}  // namespace

bool update_table_manager(bool add, short category, IPaletteObject* control) {
    if (!inTable(category)) return false;
    UpdateTableEntry& entry = gTable[category];
    if (add) return registerControl(entry, control);
    if (entry.slot_count <= 0) return false;
    return unregisterControl(entry, control);
}

bool update_table_manager(bool add, const unsigned char* name, IPaletteObject* control) {
    if (!name) return false;
    const int length = name[0];
    if (length > kMaxControlNameLength) return false;
    char text[kMaxControlNameLength + 1];
    std::memcpy(text, name + 1, static_cast<std::size_t>(length));
    text[length] = '\0';
    const int category = NameToCategory(text);
    if (category < 0) return false;
    return update_table_manager(add, static_cast<short>(category), control);
}

const UpdateTableEntry& update_table_entry(short category) {
    static const UpdateTableEntry kEmpty{};
    return inTable(category) ? gTable[category] : kEmpty;
}

void fail_next_slot_allocation_for_testing() { gFailNextAllocation = true; }

}  // namespace Vimbo::Tessary::UI
