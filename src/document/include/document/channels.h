#pragma once
// Channels (named 8-bit masks of a picture) and the document's mask list: one entry per row of
// the Channels panel, in the order selection, the current layer's layer mask, its channels, the
// document's channels.
//
// A channel of a picture W wide is stored (W + 3) / 4 values wide, four channel values to a
// value, so its tile at column c covers the pixel tiles 4c to 4c + 3.
#include <cstdint>
#include <string>

#include "core/rect.h"
#include "document/masks.h"

class canvas;
class cruiser;
class picture;
class IPictureDatabase;

inline constexpr int kMaxChannelsPerPicture = 32;
// Indexed strings of the default names (list 400) and the channel-limit alert.
inline constexpr short kChannelNameList = 400;
inline constexpr short kDocumentChannelName = 14;
inline constexpr short kSelectionEntryName = 22;
inline constexpr short kLayerChannelSuffix = 23;
inline constexpr short kLayerMaskSuffix = 208;
inline constexpr short kChannelLimitAlertList = 1, kChannelLimitAlert = 569;
// The Channels panel's update category.
inline constexpr short kChannelListCategory = 221;

// While set, mask_list_reset does nothing.
extern bool dont_mask_list_reset;

// ---- The mask list ----
void mask_list_reset();
// A new entry at its place in the list (null for types other than 0, 2, 3 and 4). For type 4
// the mask is the picture's layer mask and the name is made from the layer's name.
mask_entry* new_mask(canvas* doc, cruiser* p, uint8_t type, std::string& name, void* mask);
void delete_mask(canvas* doc, mask_entry* e);
// Deletes the document's entries and the picture's channels, last first.
void dispose_mask_params(picture* p);
int16_t num_masks(canvas* doc);
mask_entry* get_nth_mask(canvas* doc, int n);
mask_entry* get_indexed_mask(int n, bool skip_layer_mask);
// 1-based rank among the entries of its type in the current document's list; -1 when absent.
int get_mask_script_index(mask_entry* e);
mask_entry* get_scripted_mask(short type, short index);
mask_entry* find_mask_entry_from_user_mask(user_mask* m);

// ---- Channels ----
// Null (after the channel-limit alert) when the picture already has 32 channels, or when the
// database cannot be made.
user_mask* new_user_mask(canvas* doc, picture* p, const std::string& name);
void delete_user_mask(picture* p, user_mask* m);
void dispose_user_mask(user_mask* m);
// Every value inside the rectangle becomes 255.
void clear_user_mask_rect(user_mask* m, const Rect* r);
void clear_mask_rect(mask_entry* e, const Rect* r);
// Combines the picture's mask bytes (selection or transparency) into the channel over the
// rectangle with the current save procedure.
void store_user_mask(picture* p, user_mask* m, const Rect* r);

// ---- Spans: `byte` is the byte of each word (0 low .. 3 top) that carries the value ----
void get_mask_span(IPictureDatabase* db, short row, short column, short count, unsigned* words, short byte);
void get_mask_span(user_mask* m, short row, short column, short count, unsigned* words, short byte);
void put_mask_span(IPictureDatabase* db, short row, short column, short count, unsigned* words, short byte);
void put_mask_span(user_mask* m, short row, short column, short count, unsigned* words, short byte);
void get_mask_span_packed(user_mask* m, short row, short column, short count, unsigned char* values);

// ---- Sampling ----
// Bilinear sample at a 16.16 position, in the top byte.
uint32_t pb_get_tmap_mask(picture* p, user_mask* m, int x, int y);
// The value at a pixel, clamped (or wrapped by the picture's pattern mode), in the top byte.
uint32_t load_pixel_mask(picture* p, user_mask* m, const uint8_t& type, short x, short y);

// ---- Visibility ----
bool mask_is_visible(mask_entry* e);
int set_mask_visibility(canvas* doc, mask_entry* e, bool show);
void update_canvas_view_mask();
void temp_view_mask(bool on);
void set_floater_mask_visibility(picture* l);
bool is_layer_mask_visible(picture* p);
user_mask* get_visible_user_mask(picture* p);

// ---- Tile correspondence of a pixel raster and a channel ----
// Walks the pixel tiles covering `area` (pixel coordinates of both rasters), handing each part
// to `part` as the first pixel value, the first channel byte, and the part's rectangle in tile
// coordinates (rows step by 240 values and 960 bytes). Stops at a tile that cannot be loaded;
// false then.
using MaskTilePart = void (*)(unsigned* pixels, unsigned char* channel, Rect area, bool view_masked, void* context);
struct MaskTileWalk {
    bool pixels_written = false;
    bool channel_written = false;
};
bool walk_mask_tiles(IPictureDatabase* pixels, IPictureDatabase* channel, const Rect& area, MaskTileWalk how,
                     bool view_masked, MaskTilePart part, void* context);
