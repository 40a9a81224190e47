#pragma once
// Moving items in the layer tree, and the single-item paths scripts name them by: "^" the
// document, "@" the head of the document's top-level list, "~" no item, otherwise "(" the
// zero-based position from the bottom of the item (or of the container holding it) among the
// document's top-level items, then "*" and the same form for each deeper level, and ")". The
// written form is padded with one or two "~" to an even length.
#include <string>

class canvas;
class cruiser;

// Undo of a move: entry kind 5, operation code 150.
inline constexpr short kUndoMoveKind = 5, kUndoMoveCode = 150;

struct ItemPathTarget {
    enum Kind { kNone, kDocument, kHead, kItem } kind = kNone;
    cruiser* item = nullptr;
};

// The path of `item` in the main document ("~~" when it is not in the tree).
std::string create_specific_selection_path(cruiser* item);
// What a path names in the main document; kNone for an unreadable path or a missing position.
ItemPathTarget interpret_single_selection_path(const std::string& path);

// Moves `item` to just above `destination` in the destination's list, with undo; the document
// itself as the destination puts the item at the bottom of the top-level list. A move without a
// place (no item, the document as the item, the item onto or into itself) does nothing and
// answers false.
bool do_floater_move(cruiser* item, cruiser* destination);

// Shows or hides an item (the Layers panel's eye), redrawing its area and marking the document
// changed.
void set_item_visibility(canvas* doc, cruiser* item, bool visible);
