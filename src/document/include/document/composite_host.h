#pragma once
// Services of later subsystems that the two compositors and the composite-method settings call:
// the merge-mode lists, wet and marker paint, shapes and text drawn as pixels, the colour
// correction preview, the layer drag, the layer-mask and channel services and the selection.
// Every door has a default that does the least its caller needs; the application installs the
// real services at start-up and tests install fakes through the same door.
#include <cstdint>

#include "core/door.h"
#include "core/rect.h"

class canvas;
class cruiser;
class picture;
class layer;
class shape;
class text_cruiser;
class layer_mask;
class user_mask;
class ITile;
class COffsetAffine2D;
struct mask_entry;

// Which wet paint a read applies, and how its presence is tested.
enum class WetTest : uint8_t {
    UnlessDry,    // wet database with content and not all dry
    ContentOnly,  // wet database with content, dry or not
};
// Which of the framework's two appliers: the document's or a layer's.
enum class WetApply : uint8_t { Document, Layer };
// The wet database or the marker database of a picture's wet-paint state.
enum class WetKind : uint8_t { Wet, Marker };
// A shape's two painted parts.
enum class ShapePart : uint8_t { Fill, Stroke };

// The defaults that do work of their own: the channel and selection services of this module.
namespace composite_host_default {
bool layer_mask_enabled(const layer_mask* mask);
bool mask_visible(const user_mask* mask);
bool layer_mask_shown(const layer_mask* mask);
const uint8_t* layer_mask_apply_tile(layer_mask* mask, int16_t row, int16_t col, layer* buddy);
void layer_mask_cover_oversize(cruiser* item, const Rect& bounds, bool force);
bool is_layer_mask_visible(picture* p);
user_mask* get_visible_user_mask(picture* p);
bool is_layer_mask_selected(cruiser* item, canvas* doc);
void load_mask_to_selection(canvas* doc, mask_entry* entry, int16_t op);
void select_layer_transparency(canvas* doc, picture* p, int16_t op);
}  // namespace composite_host_default

struct CompositeHost {
    // ---- The merge-mode lists of the user interface (default: no lists) ----
    void (*select_merge_mode)(int16_t code) = kDoNothing;
    void (*select_depth_mode)(int16_t code) = kDoNothing;

    // ---- Wet and marker paint (default: no picture has wet-paint state) ----
    bool (*has_wet)(picture* p, WetKind kind, WetTest test) = kDoNothing;
    // Reads `n` values of the picture's wet (or marker) database at (row, col), positions outside
    // it reading as its fill value.
    void (*read_wet_row)(picture* p, WetKind kind, int row, int col, int n, uint32_t* out) = kDoNothing;
    // The same down a column.
    void (*read_wet_column)(picture* p, WetKind kind, int row, int col, int n, uint32_t* out) = kDoNothing;
    // Applies a run of wet paint onto pixels in place, with a 16.16 fringe.
    void (*apply_wet)(picture* p, WetApply how, uint32_t* pixels, const uint32_t* wet, int n, int fringe) = kDoNothing;
    // The document rectangle holding wet paint (false: none).
    bool (*wet_rect)(picture* p, Rect* out) = kDoNothing;
    // The 16.16 fringe of wet paint (the global wet-fringe setting).
    int32_t (*wet_fringe)() = kDoNothing;

    // ---- Shapes and text drawn as pixels (default: they draw nothing) ----
    // Scan-converts one part of a shape into a document row (n pixels from column col).
    void (*render_shape_row)(shape* s, ShapePart part, int row, int col, int n, uint32_t* out, bool depth) = kDoNothing;
    // Renders a text layer into a document row; `render` is the text renderer's flag.
    void (*render_text_row)(text_cruiser* t, int row, int col, int n, uint32_t* out, bool render) = kDoNothing;
    // Draws one part of a shape into a window buffer through the picture-to-window transform.
    void (*screen_render_shape)(shape* s, ShapePart part, const COffsetAffine2D& to_window, uint32_t* pixels,
                                int height, int width, const Rect& clip) = kDoNothing;
    void (*screen_render_text)(text_cruiser* t, const COffsetAffine2D& to_window, uint32_t* pixels, int height,
                               int width, const Rect& clip) = kDoNothing;
    // Whether a shape lies within the shape preferences' snapping distance of a document point.
    bool (*shape_in_distance)(shape* s, const int* point) = kDoNothing;
    // Makes a shape's fill and stroke rasters (either may come back null); false on failure.
    bool (*rasterize_shape)(shape* s, layer** fill, layer** stroke) = kDoNothing;
    // Whether one of a picture's selection paths has a rendered mask that stands for it (default: no).
    bool (*has_rendered_path_mask)(picture* p) = kDoNothing;
    // Whether a text layer's blur or shadow needs pixels (default: no).
    bool (*text_needs_pixels)(text_cruiser* t) = kDoNothing;
    // Makes a text layer's body and shadow pictures; false on failure.
    bool (*rasterize_text)(text_cruiser* t, layer** body, layer** shadow) = kDoNothing;

    // ---- The view ----
    // The offset of a layer drag under way (default: none).
    void (*drag_delta)(int16_t* dx, int16_t* dy) = kDoNothing;
    // The movie onion-skin switch (default: off).
    bool (*onion_skinning)() = kDoNothing;

    // ---- Channels and layer masks ----
    // Whether a layer mask is applied to its item (default: its enabled flag).
    bool (*layer_mask_enabled)(const layer_mask* mask) = composite_host_default::layer_mask_enabled;
    // Whether a layer mask is being viewed (default: its visible flag).
    bool (*layer_mask_visible)(const layer_mask* mask) = composite_host_default::layer_mask_shown;
    // The mask's coverage of the tile whose top-left is at document (row, col): 240 rows of 960
    // bytes, per thread (default: the mask's own apply tile, its default value outside it).
    const uint8_t* (*layer_mask_apply_tile)(layer_mask* mask, int16_t row, int16_t col, layer* buddy) =
        composite_host_default::layer_mask_apply_tile;
    // Fits an item's layer mask to the item after it moved or changed size, keeping `bounds`
    // covered (default: the layer-mask code's refit).
    void (*layer_mask_cover_oversize)(cruiser* item, const Rect& bounds, bool) =
        composite_host_default::layer_mask_cover_oversize;
    // Whether a picture's layer mask is being viewed, and the mask shown for it (defaults: the
    // channel services).
    bool (*is_layer_mask_visible)(picture* p) = composite_host_default::is_layer_mask_visible;
    user_mask* (*get_visible_user_mask)(picture* p) = composite_host_default::get_visible_user_mask;
    // Whether an item's layer mask is the document's current mask-list entry.
    bool (*is_layer_mask_selected)(cruiser* item, canvas* doc) = composite_host_default::is_layer_mask_selected;
    // Whether a channel is shown (default: its visible flag).
    bool (*user_mask_visible)(const user_mask* mask) = composite_host_default::mask_visible;

    // ---- The user-interface framework ----
    // Shows a context menu by its layout name (default: no framework, nothing shown).
    void (*show_context_menu)(const char* name) = kDoNothing;

    // ---- The selection (defaults: the selection loads of this module) ----
    void (*load_mask_to_selection)(canvas* doc, mask_entry* entry, int16_t op) =
        composite_host_default::load_mask_to_selection;
    void (*select_layer_transparency)(canvas* doc, picture* p, int16_t op) =
        composite_host_default::select_layer_transparency;
};

// The colour-correction preview's tables are the identity (false while its dialog previews).
extern bool unity_transfer;
// The view's row-copy path at 100 % without rotation (on; tests turn it off to compare it with
// the tile walk, which gives the same pixels).
extern bool view_direct_path;
// Threads the row-copy path spreads a window's rows over (the pixels do not depend on it): 1, the
// default, draws on the calling thread; 0 one per processor; else at most this many. One is the
// default because on a busy machine a helper the system deschedules while it draws its rows holds
// up the whole redraw.
extern int view_direct_threads;

void SetCompositeHost(const CompositeHost& host);
const CompositeHost& GetCompositeHost();
