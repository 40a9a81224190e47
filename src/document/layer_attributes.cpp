#include "document/layer_attributes.h"

#include "document/items.h"
#include "document/layer_methods.h"
#include "document/layer_selection.h"
#include "document/script_tokens.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "document/undo_host.h"

std::string float_name_field(const std::string& name) {
    const std::string text = name.substr(0, kFloatNameTokenMax);
    std::string field(1, static_cast<char>(text.size()));
    field += text;
    if (field.size() % 2 != 0) field.push_back('\0');
    return field;
}

void rec_float_name(const std::string& name, short top, short left, short algorithm, session_channel* channel) {
    const int16_t values[3] = {top, left, algorithm};
    const std::string field = float_name_field(name);
    record_token_values(channel, kTokenFloatName, 0, values, 3, field, static_cast<int32_t>(6 + field.size()));
}

namespace {

// The method the token carries: the item's own, 0 for items without one.
short method_of(cruiser* item) {
    auto* p = dynamic_cast<picture*>(item);
    return p ? p->composite_method : 0;
}

}  // namespace

bool set_name_and_attributes(canvas* doc, cruiser* item, const std::string& name, bool set_position, short top,
                             short left, const std::string* note) {
    if (!doc || !item) return false;
    const short d_top = set_position ? static_cast<short>(top - item->bounds.top) : 0;
    const short d_left = set_position ? static_cast<short>(left - item->bounds.left) : 0;
    if (!init_other_undo(doc, kUndoNameAndAttributesKind, kUndoNameAndAttributesCode, false)) return false;
    if (undo_stack_entry* e = newest_undo_entry(doc)) {
        e->neighbour = item;
        e->saved_extent[0] = d_top;
        e->saved_extent[1] = d_left;
        if (note) e->saved_note = item->note;
        if (auto* p = dynamic_cast<picture*>(item)) {
            e->saved_item_flags[0] = p->item_protect;
            e->saved_item_flags[1] = p->item_inverted;
        }
    }
    const std::string old_name = item->name;
    change_float_item(item, name, d_top, d_left, method_of(item));
    if (undo_stack_entry* e = newest_undo_entry(doc)) e->saved_name = old_name;
    if (note) item->AddNote(*note);
    rec_float_name(name, d_top, d_left, method_of(item));
    doc->changed = true;
    const UndoHost& host = GetUndoHost();
    host.mask_list_reset();
    host.flo_reset(true);
    host.menu_update();
    done_with_undo();
    return true;
}
