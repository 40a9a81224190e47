#pragma once
// Edit > Flip and Flip Canvas: mirroring a channel, a rectangle of the document picture, the
// selected layers or the whole document, each with one undo entry and a bare script token.

#include <cstdint>

#include "document/items.h"

struct session_channel;
struct token_header;

enum class FlipAxis : uint8_t { Horizontal, Vertical };

// Script tokens; the first two are also the undo codes of both flips of their axis.
enum : int16_t {
    kTokenFlipVertical = 45,
    kTokenFlipHorizontal = 46,
    kTokenFlipCanvasHorizontal = 337,
    kTokenFlipCanvasVertical = 338,
    kUndoRotateCanvas180 = 339,
};

// Whether Flip Canvas runs alone or as half of Rotate Canvas 180.
enum class CanvasFlipRole : uint8_t { Alone, PartOfRotation };
// Whether an item flip also moves the item to its mirrored place in the document.
enum class FlipPlace : uint8_t { AboutItsCentre, AcrossDocument };

// Edit > Flip Horizontal / Vertical on the current document.
void do_flip_horizontal();
void do_flip_vertical();
void do_flip(FlipAxis axis);
// Flip Canvas; Rotate Canvas 180 runs both inside one undo entry.
void do_flip_canvas_horizontal(CanvasFlipRole role);
void do_flip_canvas_vertical(CanvasFlipRole role);
void do_rotate_canvas_180();

// In-place mirror of a picture's colour (a document keeps its selection bytes where they are)
// within `r`, then of a document's selection paths about the rectangle's centre and of every
// channel across the whole picture.
void flip_picture_rect(picture* p, const Rect& r, FlipAxis axis);
// In-place mirror of the current channel or layer mask within `r` (left and top clamped).
void flip_mask_rect(canvas* doc, const Rect& r, FlipAxis axis);
// One layer-tree item: a raster layer is replaced by a mirrored copy (into the open undo entry),
// a group of raster layers mirrors each member about its own centre, a shape or group of shapes
// mirrors every selected item about their union once per command; other kinds are left. A
// cancelled progress level undoes the open entry and leaves the aborted flag set.
void flip_floating_selection(canvas* doc, cruiser* item, FlipAxis axis, FlipPlace place);

// What the flips ask of the rest of the program; the defaults decline the commit and do
// nothing else.
struct FlipHost {
    // Asks whether an item that is not plain pixels may be turned into a pixel layer.
    bool (*commit_to_floater_dialog)(cruiser* item) = [](cruiser*) { return false; };
    // Turns one item into a pixel layer without asking.
    void (*commit_for_flip)(cruiser* item) = [](cruiser*) {};
    void (*update_thumbnails)() = [] {};
    // Mirrors a shape's points: x becomes total - x (horizontal) or y becomes total - y, with
    // `total` the sum of the two edges in 16.16; the shape's own module keeps its bounds.
    void (*mirror_shape)(shape* s, int32_t total, FlipAxis axis) = [](shape*, int32_t, FlipAxis) {};
};
void SetFlipHost(const FlipHost& host);
const FlipHost& GetFlipHost();

// Script handlers of the four flip tokens and their installation.
bool proc_flip_horizontal(short mode, session_channel* channel, token_header* header, char** text, bool);
bool proc_flip_vertical(short mode, session_channel* channel, token_header* header, char** text, bool);
bool proc_flip_canvas_horizontal(short mode, session_channel* channel, token_header* header, char** text, bool);
bool proc_flip_canvas_vertical(short mode, session_channel* channel, token_header* header, char** text, bool);
void InstallFlipScriptHandlers();
