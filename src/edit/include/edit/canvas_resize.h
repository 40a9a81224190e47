#pragma once
// Growing or cutting the document, a layer or a group by four margins, with the undo records of
// the entry the caller opened, and Trim, which cuts a layer to its visible pixels.

#include <cstdint>

class canvas;
class cruiser;
class picture;

// Pixels added on each side; negative values cut.
struct CanvasMargins {
    int16_t top = 0, left = 0, bottom = 0, right = 0;
};

// Whether the picture moved is the document and whether its layers and paths stay put.
enum class ResizeWhat : uint8_t { Layer, Document };

void do_canvas_size_on_background(canvas* doc, CanvasMargins m);
void do_canvas_size_on_floater(picture* item, CanvasMargins m);
void do_canvas_size_group(cruiser* group, CanvasMargins m);
// Moves a picture's contents by (dx, dy) after its databases were resized (also undo and redo):
// a layer's bounds and origin follow so its pixels keep their place in the document; the
// document's marquee, layers, paths and selection outline move with the image.
void canvas_size_picture_translate(picture* p, int dx, int dy, ResizeWhat what, bool keep_layers, bool keep_paths);
// The same move for undo and redo of the records: the exchange has already given a layer its
// bounds and origin, so only its paths and the document's contents move.
void canvas_size_undo_translate(picture* p, int dx, int dy, bool is_document, bool keep_layers, bool keep_paths);
// After a cut: top-level layers and selection paths wholly outside the picture are deleted.
void remove_floaters_outside_canvas(picture* p);
void remove_friskets_outside_canvas(picture* p);
void normalize_border(cruiser* item);
// Trim: a raster layer (or every raster member of a group) cut to its non-transparent pixels.
void trim_proc(canvas* doc, cruiser* item);
void trim_item(canvas* doc, cruiser* item);

// What the resize needs of the view and of the document's extras; the defaults do nothing.
struct CanvasResizeHost {
    // The view origin moved by (dx, dy) pixels so the image keeps its place on screen, the view
    // transform, scroll bars and the navigator's frame updated.
    void (*move_view)(canvas* doc, int dx, int dy) = [](canvas*, int, int) {};
    // The mosaic tiles' boundaries moved by (dx, dy) pixels.
    void (*translate_mosaic)(canvas* doc, int dx, int dy) = [](canvas*, int, int) {};
};
void SetCanvasResizeHost(const CanvasResizeHost& host);
const CanvasResizeHost& GetCanvasResizeHost();
