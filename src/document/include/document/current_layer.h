#pragma once
// The current layer of a document and the global active item.
class canvas;
class cruiser;

// The Layers-panel type of an item: 0 null, 7 a document, 8 a reference layer, 1 a group, 9 a
// floating selection (an item inside a raster item below the top level), else the item's kind.
int GetCruiserType(cruiser* item);
// The same through the Layers panel's door (its default is GetCruiserType).
int get_cruiser_type(cruiser* item);

// Makes `item` (null: the document itself) the current layer of `doc`. The current tool may
// refuse, and nothing changes then.
void set_floating_picture(canvas* doc, cruiser* item, bool deselect_others, bool finish_watercolour);
// On the main document: makes `item` current without touching selection flags or asking the tool.
void set_active_cruiser(cruiser* item);
void reset_active_cruiser();
// Refreshes everything that shows the layer list.
void redo_flo_list();
