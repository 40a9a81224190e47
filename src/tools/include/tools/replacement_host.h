#pragma once
// What the replacement operations, the adjuster base and the dropper need of modules above the
// tools: selection-path transforms, ruler guides, the pattern shift, layer, shape and text
// handles, the current colour. Each door does the least by default (nothing to transform, no
// guides, no colour listeners); the application installs the real services at start-up and
// tests install fakes.
#include <cstdint>

#include "core/door.h"
#include "core/qd_point.h"
#include "core/rect.h"

class canvas;
class picture;
class cruiser;

namespace Vimbo::Neutral {
class QNDrawingContext;
}

namespace Vimbo::Tessary::Document {
class DocEvent;
class EditArea;
}  // namespace Vimbo::Tessary::Document

namespace Vimbo::Tessary::Tools {

class CTool;

// The selection-path operations the replacement codes 3..8 run, by their names.
enum class FrisketOperation : uint8_t {
    SelectionTransform,  // 3: sel_trans_entry
    Move,                // 4: frisket_trans_entry
    Skew,                // 5: frisket_skew_entry
    Rotate,              // 6: frisket_rot_entry
    Adjust,              // 7: frisket_adjust_entry
    DragSelect,          // 8: frisket_dragsel_entry
};

// The phases of a selection-path operation.
enum FrisketPhase : int { kPhaseDown = 0, kPhaseDrag = 1, kPhaseUp = 2, kPhaseModifiers = 3 };

// Which colour selector a pick passes to the colour's listeners.
enum ColorSelector : int { kColorSelectorMain = 0, kColorSelectorSecond = 1, kColorSelectorThird = 2 };

namespace replacement_host_default {
// The window system's double-click time in ticks.
uint32_t double_click_ticks();
void invalidate_overlay(Document::EditArea* area, const ::Rect& window);
// Shifts a picture database's pixels with wrap-around (0: the pixels, 4: the fifth database).
void shift_pattern(picture* p, short which, short dx, short dy);
bool fifth_database_in_use(picture* p);
// The document's drag of the selected layers.
void handle_drag(const Document::DocEvent& event, int phase, CTool* tool);
}  // namespace replacement_host_default

struct ReplacementHost {
    // ---- Selection paths (phase 0 down, 1 drag, 2 up, 3 modifier change) ----
    void (*frisket_operation)(FrisketOperation op, const Document::DocEvent& event, int phase, CTool* tool) = kDoNothing;
    void (*frisket_sel_to_path)(const Document::DocEvent& event, CTool* tool) = kDoNothing;
    void (*frisket_pick_then_trans)(const Document::DocEvent& event, CTool* tool) = kDoNothing;

    // ---- Ruler guides and the ruler origin (a guide is the rulers' own record) ----
    // The guide's window rectangle across the view; false without one.
    bool (*guide_window_rect)(Document::EditArea* area, void* guide, bool vertical, ::Rect* out) = kDoNothing;
    void (*move_guide)(Document::EditArea* area, void* guide, Point window, bool vertical) = kDoNothing;
    // The guide's position in 16.16 picture units along its axis.
    int32_t (*guide_position)(void* guide) = kDoNothing;
    void (*delete_guide)(canvas* document, void* guide) = kDoNothing;
    void (*readd_guide)(canvas* document, void* guide, bool vertical) = kDoNothing;
    void (*set_new_ruler_origin)(Document::EditArea* area, Point window) = kDoNothing;
    // The ruler origin's window point; false when the document has no ruler record.
    bool (*ruler_origin_window_point)(Document::EditArea* area, Point* out) = kDoNothing;

    // ---- The pattern shift (database 0 the pixels, 4 the fifth tile database) ----
    void (*shift_pattern)(picture* p, short which, short dx, short dy) = replacement_host_default::shift_pattern;
    bool (*fifth_database_in_use)(picture* p) = replacement_host_default::fifth_database_in_use;
    void (*rec_shift_pattern)(short dx, short dy) = kDoNothing;

    // ---- View refreshes after a navigation zoom ----
    void (*invalidate_overlay)(Document::EditArea* area, const ::Rect& window) = replacement_host_default::invalidate_overlay;
    void (*invalidate_dab_preview)() = kDoNothing;
    uint32_t (*double_click_ticks)() = replacement_host_default::double_click_ticks;

    // ---- Layer, shape and text handles of the selected layers ----
    // The handle under the window point (its index 0..7, corners even, sides odd), or -1.
    int (*floater_hotspot)(Document::EditArea* area, Point window) = [](Document::EditArea*, Point) { return -1; };
    // The gesture of a handle: kind 2..10 of the adjuster, the phase, the handle index.
    void (*handle_gesture)(int kind, const Document::DocEvent& event, int phase, int handle) = kDoNothing;
    // The window rectangle of the live handles of a gesture kind (empty: none).
    ::Rect (*live_handles_rect)(Document::EditArea* area, int kind) = kDoNothing;
    // Draws the live handles of a gesture kind 3..10 while it runs.
    void (*draw_live_handles)(Neutral::QNDrawingContext& context, Document::EditArea* area, int kind) = kDoNothing;
    // A drag of the selected layers (phase 0 down, 1 move, 2 up).
    void (*handle_drag)(const Document::DocEvent& event, int phase, CTool* tool) = replacement_host_default::handle_drag;
    // The document's layer thumbnails: the combined one and the item's are out of date.
    void (*dirty_thumbnails)(canvas* document, cruiser* item) = kDoNothing;
    // A raster item that shows another document's content: the corners of its first reference
    // rectangle mapped through its transform (16.16 picture points: top-left, top-right,
    // bottom-left, bottom-right); false for an item without reference data.
    bool (*reference_corners)(cruiser* item, int32_t corners[8]) = kDoNothing;

    // ---- The current colour ----
    // The colour of the current colour swatch (red, green, blue in the low bytes).
    uint32_t (*current_color)() = kDoNothing;
    // Whether the foreground (first) colour is the current one.
    bool (*foreground_current)() = [] { return true; };
    uint32_t (*foreground_color)() = kDoNothing;
    uint32_t (*background_color)() = kDoNothing;
    void (*set_rgb)(uint32_t rgb, ColorSelector selector) = kDoNothing;
    void (*rec_color_change)(short which, uint32_t colour) = kDoNothing;
    void (*update_global_ramp)() = kDoNothing;
    // Multi-colour loading hands the picked point to the brush instead.
    void (*multi_color_loading_setup)(Point picture) = kDoNothing;
    // The composited colour at a picture pixel (default: the document's own composite).
    uint32_t (*composited_pixel)(canvas* document, short x, short y) = nullptr;
    // The document shows only its mask; the selected layer mask is marked for the dropper.
    bool (*view_mask_only)(canvas* document) = kDoNothing;
    bool (*layer_mask_flag)(void* mask) = kDoNothing;
};

void SetReplacementHost(const ReplacementHost& host);
const ReplacementHost& GetReplacementHost();

}  // namespace Vimbo::Tessary::Tools
