#pragma once
// The current layer of a document and the global active item.
#include <cstdint>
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

// A pointer move over a document, as the cursor routine reads it.
struct floater_cursor_event {
    uint16_t modifiers = 0;            // 0x100: the command key
    int32_t point[2] = {0, 0};         // document point, 16.16 (x, y)
    const void* platform_event = nullptr;  // handed on to the shape tools
};
inline constexpr uint16_t kCommandKeyModifier = 0x100;

extern bool cmd_key_was_down;
extern int16_t direct_selection_subtool_index;

// Sets the cursor of the current tool at the event and, with the command key, loads the
// top-most selected shape's attributes into the shape controls.
void set_floater_cursor_and_palettes(const floater_cursor_event& event);
