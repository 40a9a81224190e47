#pragma once
// Moving mask values between the selection and channels: Load Selection combines a channel, a
// layer mask or a layer's transparency into the selection, Save Selection combines the selection
// into a channel, each with replace, add, subtract or intersect.
#include <cstdint>
#include <string>

#include "core/rect.h"

class canvas;
class picture;
struct mask_entry;

enum mask_operation : int16_t {
    kMaskReplace = 0,
    kMaskAdd = 1,
    kMaskSubtract = 2,
    kMaskIntersect = 3,
};

// Undo codes and script tokens.
enum : int16_t {
    kTokenLoadSelection = 271,
    kTokenSaveSelection = 272,
    kTokenLoadSelectionFromLayer = 333,
    kUndoNewChannel = 269,
};

// Tile procedures: the first value of the area in a pixel tile and in the matching channel tile;
// rows step by 240 values and 960 bytes; only the top byte of a pixel value is touched.
using LoadTileProc = void (*)(unsigned char* channel, unsigned* pixels, Rect area, bool view_masked);
using SaveTileProc = void (*)(unsigned* pixels, unsigned char* channel, Rect area, bool view_masked);
extern LoadTileProc gLoadProc;
extern SaveTileProc gSaveProc;

#define TESSARY_MASK_OPERATIONS(X) X(replace) X(add) X(subtract) X(intersect)
#define TESSARY_DECLARE_TILE_PROCS(op)                                                  \
    void load_tile_##op(unsigned char* channel, unsigned* pixels, Rect area, bool view_masked); \
    void save_tile_##op(unsigned* pixels, unsigned char* channel, Rect area, bool view_masked);
TESSARY_MASK_OPERATIONS(TESSARY_DECLARE_TILE_PROCS)
#undef TESSARY_DECLARE_TILE_PROCS

// Chooses the procedures of an operation; false (pointers kept) for one outside 0 to 3.
bool set_load_proc(int operation);
bool set_save_proc(int operation);

// Makes the entry (possibly null) the document's current entry.
void select_mask(canvas* doc, mask_entry* e, bool quiet);
// Makes current the first entry matching a remembered one (type, owner, mask), else the first.
void reselect_mask(canvas* doc, const mask_entry* remembered);

void load_mask_to_selection(canvas* doc, mask_entry* e, short operation);
void layer_mask_to_selection();
void load_layer_to_selection(canvas* doc, picture* layer, short operation);
void select_layer_transparency(canvas* doc, picture* layer, short operation);
void save_mask_from_selection(canvas* doc, mask_entry* e, short operation, const std::string& name);
void create_alpha_from_selection(canvas* doc);
