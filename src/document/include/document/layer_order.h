#pragma once
// Moving items in the layer tree, and the single-item paths scripts name them by: "^" the
// document, "@" the head of the document's top-level list, "~" no item, otherwise "(" the
// zero-based position from the bottom of the item (or of the container holding it) among the
// document's top-level items, then "*" and the same form for each deeper level, and ")". The
// written form is padded with one or two "~" to an even length.
#include <string>

#include "document/layer_collapse.h"

class canvas;
class cruiser;
class cruiser_group;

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

// ---- Stacking order and the commands around grouping and collapsing ----

inline constexpr short kUndoFrontBackCode = 94, kUndoForwardBackwardCode = 95;
inline constexpr short kUndoTrimKind = 21, kUndoTrimCode = 134;
inline constexpr short kAlertNoUndoEntry = 249;
inline constexpr short kUndoCollapseKind = 13, kUndoCollapseCode = 136;
inline constexpr short kTokenOpenCloseGroup = 92, kTokenGroupItems = 93, kTokenFrontBack = 94;
inline constexpr short kTokenForwardBackward = 95, kTokenTrim = 134, kTokenCollapse = 136;

class TKVStringUTF8;

// The steps that belong to other modules, and the collapse (its own functions by default). Trim
// and canvas size do nothing by default.
struct LayerOrderHost {
    // Trims the layer to its pixels into the open undo entry.
    void (*trim_proc)(canvas* doc, cruiser* item) = [](canvas*, cruiser*) {};
    // Canvas Size in its interactive form, applied to the current layer.
    void (*canvas_size_interactive)() = [] {};
    // Collapses a group into one raster layer with the given options (the new layer is current).
    bool (*collapse_group)(cruiser_group* group, short a, short b, bool c, unsigned short d, bool e) =
        ::collapse_group;
    // Whether an item holds layers that must be committed before collapsing, and the question
    // that asks the user (true: go on).
    bool (*group_needs_commit)(cruiser* item) = ::group_needs_commit;
    bool (*commit_all_dialog)(cruiser* item) = ::commit_all_dialog;
    // Whether the user interface has a current edit area (Trim needs one).
    bool (*has_edit_area)() = [] { return true; };
};
void SetLayerOrderHost(const LayerOrderHost& host);
const LayerOrderHost& GetLayerOrderHost();

void front_btn_proc();
void back_btn_proc();
// One step forward or back past every sibling the layer does not overlap and one it does.
void forwards_one(cruiser* item);
void back_one(cruiser* item);
void forwards_btn_proc();
void backwards_btn_proc();
void trim_btn_proc();
void expand_btn_proc();
void collapse_btn_proc(short a, short b, bool c, unsigned short d, bool e, const std::string& group_name, bool record);
void group_btn_proc(bool undo_open, const std::string& name);
void ungroup_btn_proc();
// Token 92's playback: opens or closes the current group in the list.
void open_close_current_group(bool open);
