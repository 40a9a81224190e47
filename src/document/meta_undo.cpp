// Compound operations: every entry recorded between the outermost start and its close goes into
// one group entry, undone and redone as one step and named once.
#include <new>

#include "document/items.h"
#include "document/undo.h"
#include "document/undo_entry.h"
#include "platform/indexed_string.h"
#include "platform/string_table.h"

namespace {

// Names of this length or longer are not given to the entries.
constexpr size_t kMaxUndoNameLength = 512;
// The string list that names undo steps.
constexpr short kUndoNameList = 17;

void open_group(canvas* doc, canvas::CMetaUndo* record, short group_code) {
    if (!doc) return;
    doc->clean_redo_stack();
    doc->clean_undo_stack();
    record->group = new (std::nothrow) group_undo_stack_entry(group_code);
}

}  // namespace

canvas::CMetaUndo::CMetaUndo(canvas* o, short code, short group_code) : owner(o), name_code(code) {
    open_group(owner, this, group_code);
}

canvas::CMetaUndo::CMetaUndo(canvas* o, const std::wstring& table, const std::wstring& key, short group_code)
    : owner(o), name_table(table), name_key(key) {
    open_group(owner, this, group_code);
}

canvas::CMetaUndo::~CMetaUndo() {
    if (group && !emptyqueue(&group->children)) name_entries();
}

void canvas::CMetaUndo::start(int group_code) { open_group(owner, this, static_cast<short>(group_code)); }

void canvas::CMetaUndo::commitMetaUndoGroup() {
    if (!owner || !group) return;
    insqueue(&owner->undo_queue, group);
    update_save_undo_redo_state();
}

void canvas::CMetaUndo::name_entries() {
    if (!group || emptyqueue(&group->children)) return;
    std::wstring name;
    if (name_code > 0) {
        GetIndexString(name, kUndoNameList, name_code);
    } else {
        using Vimbo::Tessary::Utility::String::Table;
        if (Table* t = Table::instance()) name = t->getString(name_table, name_key);
    }
    if (name.size() >= kMaxUndoNameLength) return;
    for (queue* q = group->children.next; q != &group->children; q = q->next) {
        base_undo_stack_entry* e = base_undo_stack_entry::FromQueue(q);
        if (!e->is_group) static_cast<undo_stack_entry*>(e)->undo_name = name;
    }
}

void canvas::open_meta_undo(CMetaUndo* record, short group_code) {
    if (meta_undo_depth == 0) {
        record->owner = this;
        clean_redo_stack();
        clean_undo_stack();
        record->group = new (std::nothrow) group_undo_stack_entry(group_code);
        if (record->group) {
            meta_undo = record;
            undo_queue_in_use = &record->group->children;
            redo_queue_in_use = &record->group->children;
        } else {
            delete record;
        }
    } else {
        delete record;
    }
    ++meta_undo_depth;
}

void canvas::startMetaUndo(short name_code, short group_code) {
    if (meta_undo_depth > 0) {
        ++meta_undo_depth;
        return;
    }
    auto* record = new (std::nothrow) CMetaUndo();
    if (!record) {
        ++meta_undo_depth;
        return;
    }
    record->name_code = name_code;
    open_meta_undo(record, group_code);
}

void canvas::startMetaUndo(const std::wstring& name_table, const std::wstring& name_key, short group_code) {
    if (meta_undo_depth > 0) {
        ++meta_undo_depth;
        return;
    }
    auto* record = new (std::nothrow) CMetaUndo();
    if (!record) {
        ++meta_undo_depth;
        return;
    }
    record->name_table = name_table;
    record->name_key = name_key;
    open_meta_undo(record, group_code);
}

void canvas::finalizeMetaUndo(bool commit) {
    if (meta_undo_depth <= 0) return;
    if (--meta_undo_depth > 0) return;
    CMetaUndo* record = meta_undo;
    meta_undo = nullptr;
    undo_queue_in_use = &undo_queue;
    redo_queue_in_use = &redo_queue;
    if (!record) return;
    group_undo_stack_entry* g = record->group;
    record->group = nullptr;
    if (g) {
        if (commit) {
            insqueue(&undo_queue, g);
            update_save_undo_redo_state();
        }
        record->group = g;
        record->name_entries();
        record->group = nullptr;
        if (!commit) delete g;
    }
    delete record;
}
