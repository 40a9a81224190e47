#pragma once
// New layers, conversion of selected items into raster layers, a layer made from the whole
// document, and the default numbered names of new layers.
#include <cstdint>
#include <string>

#include "document/undo_host.h"

class canvas;
class cruiser;
class cruiser_group;
class layer;
class picture;

// Parts of the current name template around its number, and the largest number found.
extern std::string pre_num_str;
extern std::string post_num_str;
extern uint64_t largest_name_index;
extern bool convert_to_floater_undo_going;

// String list entries of the name templates (list 1), by item kind.
inline constexpr short kRasterNameTemplate = 239;
inline constexpr short kWatercolorNameTemplate = 631;
inline constexpr short kLiquidInkNameTemplate = 624;

void name_this_layer(cruiser* item, canvas* doc);
void set_cruiser_name_to_highest_number(cruiser_group* group, const std::string& name_template, std::string& name);
void find_largest_name2_proc(cruiser* item);

// How `create_floater` makes, names, records and shows the new layer.
struct NewLayerOptions {
    bool watercolour = false;
    bool above_current = false;
    uint32_t colour = 0xFF000000;  // every pixel starts as this (transparent by default)
    bool select = true;
    bool with_undo = true;
    bool name_it = true;
    bool clear = false;  // the store covers the rectangle exactly
    int margin_h = 50;
    int margin_v = 50;
    bool busy_cursor = true;
    bool invalidate = true;
    bool record = true;
};

layer* create_floater(canvas* doc, int left, int top, int width, int height, const NewLayerOptions& options);
cruiser* do_new_floater(bool watercolour, bool above_current, uint32_t colour);
void convert_to_floater();
void convert_to_floater_proc(cruiser* item);
picture* create_layer_from_canvas(canvas* doc);

// Script tokens 288 "create_floater" / "create_water_color" and 195 "convert_to_floater".
bool proc_create_floater(short mode, session_channel* channel, token_header* token, char** text, bool);
bool proc_convert_to_floater(short mode, session_channel* channel, token_header* token, char** text, bool);
