#pragma once
// Walks of the layer tree that undo needs: enclosing groups, group rectangles, selection flags.
// Items are linked through their queue base in their parent's `children`.
class canvas;
class cruiser;
class cruiser_group;

// The nearest group (item kind 1) around `item` in the tree under `root`, or `root` when `item`
// lies directly under it (or only inside raster items there); null when `item` is not found.
cruiser_group* find_tightest_enclosing_group(cruiser_group* root, cruiser* item);
// The outermost group (item kind 1) around `item` in the current document, or null.
cruiser_group* outermost_enclosing_group(cruiser* item);
// A group's bounds become the union of its members' bounds (empty without members).
void compute_group_rect(cruiser_group* group);
// Clears the selected flag of every item of the document.
void deselect_all_items(canvas* doc);
// 0 when the current item is missing, a group, a shape or a text layer, or is not protected;
// 1 protected and inverted; 2 protected and not inverted.
int get_item_mask_value();
