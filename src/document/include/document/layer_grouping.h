#pragma once
// Grouping the selected layers into a new group and dissolving selected groups, with undo, and
// the queries and moves of groups those need.
#include <string>

#include "core/rect.h"

class canvas;
class cruiser;
class cruiser_group;
struct queue;

// Undo of both operations: a group formed (kind 13) or dissolved (kind 12), operation code 93.
inline constexpr short kUndoGroupFormedKind = 13;
inline constexpr short kUndoGroupDissolvedKind = 12;
inline constexpr short kUndoGroupCode = 93;
// Default group names: string 248 of list 1, numbered past the largest number in use.
inline constexpr short kGroupNameTemplate = 248;

// The walk state of one move into a group.
extern cruiser_group* grp_pic;
extern bool grp_virgin;
extern queue* grp_first_next;
extern Rect grp_rect;

// The Group operation on the main document: the selected items go into a new closed, selected
// group that takes the top-most one's place (empty name: a numbered default). Opens its own
// undo entry unless `undo_open`. False when nothing changed.
bool group_items(bool undo_open, const std::string& name);
// The Ungroup operation: every selected group at any depth is dissolved into its parent.
void ungroup_items();

// Moves every selected item of the main document's panel walk into `group` (bottom of its list,
// keeping their order), recording each move in the newest undo entry; returns the node that
// followed the top-most one (null without an edit area or when nothing moved).
queue* group_selected_floating_pictures(cruiser_group* group, Rect* rect);
short grp_proc(cruiser_group* parent, cruiser* item, short index, short level, int* data);
bool group_legal();
bool ungroup_legal();
// Moves an item and everything inside it by (dh, dv).
void translate_group(cruiser_group* item, short dh, short dv);
