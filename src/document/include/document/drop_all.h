#pragma once
// Drop All: every item of a document merged into its own pixels and taken out of the layer tree.
#include "document/layer_order.h"  // kAlertNoUndoEntry

class canvas;

// Merges every visible item of `doc` into the document's pixels (the selection bytes stay) and
// takes every item out of the tree; hidden items go without being merged. `undoable` keeps the
// items and the old pixels in one undo step; `whole` makes that step cover the whole document.
// Without `undoable` the items are disposed of and groups stay, emptied. False when nothing
// could be done (no document, or the undo step could not be opened: stop alert 249).
bool drop_all(canvas* doc, bool undoable, bool whole);

inline constexpr short kDropAllUndoKind = 10, kDropAllUndoCode = 100;
