#pragma once
// Collapsing a group into one raster layer: every member is composited bottom to top into a new
// picture that takes the group's place, name, selection and nesting, with undo. The same member
// compositor renders the layer-mask cache of a non-raster item.
#include <cstdint>
#include "platform/alert_numbers.h"

class canvas;
class cruiser;
class cruiser_group;
class picture;
class text_cruiser;

// Objects composited so far in the current collapse, and how many it will composite (0 or less:
// no progress shown). A raster source counts one; a shape its fill and its stroke; a text its
// body and its shadow.
extern int16_t collapse_object;
extern int16_t collapse_n_objects;

// Localized strings of list 1: the name template of the new layer and the progress title.
inline constexpr short kCollapseNameTemplate = 239;
inline constexpr short kCollapseProgressTitle = 479;
// Stop alert shown when the new layer or a member's rasters cannot be made.
inline constexpr short kCollapseMemoryAlert = Vimbo::Tessary::Utility::kAlertNoMemory;
// The fixed-point strength (7.5) at which member depth is added into the new layer's depth.
inline constexpr int kCollapseDepthStrength = 0x78000;

// What a text layer brings to a collapse, as its text engine reports it.
struct CollapseTextParts {
    bool empty = true;
    uint16_t text_opacity = 0;
    bool shadow_on = false;
    uint16_t shadow_opacity = 0;
    bool shadow_first = true;  // the shadow lies under the body (every shadow type but 2)
};

// Services of other subsystems the collapse needs; each default does the least.
struct LayerCollapseHost {
    // A text layer's parts (default: empty text, nothing to composite).
    CollapseTextParts (*text_parts)(text_cruiser*) = [](text_cruiser*) { return CollapseTextParts{}; };
    // Asks the raster engine for room before rasterising a text (default: room is there).
    bool (*memory_prep)() = [] { return true; };
    // User aborts of the progress meter are held off while compositing.
    void (*block_abort)(bool blocked) = [](bool) {};
    // The "Commit Layers" question: 1 commit, anything else declines, -1 when the dialog cannot be
    // made; `dont_ask` holds the check box, in and out (default: no dialog).
    int (*commit_layers_dialog)(bool* dont_ask) = [](bool*) { return -1; };
    // The preference that skips the question (default: a flag kept for the run).
    bool (*commit_layers_dont_ask)() = nullptr;
    void (*set_commit_layers_dont_ask)(bool) = nullptr;
};
void SetLayerCollapseHost(const LayerCollapseHost& host);
const LayerCollapseHost& GetLayerCollapseHost();

// Combines `count` source pixels into the destination. `use_alpha`: the source's transparency
// counts (inverted with `invert_alpha`); `use_combine`: the thread's combine procedure decides,
// except over clear pixels with `copy_onto_clear`; otherwise plain over.
void collapse_scan(uint32_t* source, uint32_t* destination, short count, bool use_alpha, bool invert_alpha,
                   uint16_t opacity, bool use_combine, bool copy_onto_clear);

// Recomputes a container's bounds from its members at every depth; the number of objects it holds.
int collapsed_group_rect(cruiser_group* group);

// Composites `item` (a group: every member, bottom to top) into `target`.
void collapse_proc(cruiser* item, picture* target, bool apply_masks, bool show_progress);

// Whether `group` (null: the main document's current item) is a group that can be collapsed:
// no watercolour layer lies inside it at any depth.
bool collapsable_group(cruiser_group* group);
bool collapsable_group_2(cruiser_group* group);
// Whether an item is, or holds, something that is not a plain raster layer.
bool group_needs_commit(cruiser* item);
// Asks whether to commit the layers first; true means go on.
bool commit_all_dialog(cruiser* item);

// Collapses `group` of the main document into a new current raster layer in its place, recording
// into the undo entry the caller opened. `keep_methods` keeps the new layer's methods as made;
// `full_opacity` gives it full opacity whatever `opacity` says. False when nothing changed.
bool collapse_group(cruiser_group* group, short composite_method, short depth_method, bool keep_methods,
                    uint16_t opacity, bool full_opacity);
// The collapsed picture of `group` alone: not linked, no undo, the group left where it was.
picture* collapse_group_2(cruiser_group* group);
