#pragma once
// Composite and depth method codes with their list keys, the method settings the user interface
// shows for the current layer, loading layer transparency into the selection, and finding the
// first layer of a kind.
#include <cstdint>

#include "document/load_selection.h"

class canvas;
class cruiser;
struct mask_entry;

// The composite method codes and the keys the merge-mode lists name them by; codes without a key
// (7, 10, 16, 20) are never offered and have no combine procedures.
#define LAYER_COMBINE_CODES(X)                                                                            \
    X(0, "alg_opacity") X(1, "alg_dye_absorption") X(2, "alg_replace_chroma") X(3, "alg_reverse_out")     \
    X(4, "alg_multiply_down") X(5, "alg_z_buffer") X(6, "alg_pseudocolor") X(7, nullptr)                 \
    X(8, "alg_normal") X(9, "alg_dissolve") X(10, nullptr) X(11, "alg_multiply") X(12, "alg_screen")      \
    X(13, "alg_overlay") X(14, "alg_soft_light") X(15, "alg_hard_light") X(16, nullptr)                   \
    X(17, "alg_darken") X(18, "alg_lighten") X(19, "alg_difference") X(20, nullptr) X(21, "alg_hue")      \
    X(22, "alg_saturation") X(23, "alg_color") X(24, "alg_luminosity") X(25, "alg_gelcover")

#define DEPTH_COMBINE_CODES(X) X(0, "dalg_ignore") X(1, "dalg_add") X(2, "dalg_subtract") X(3, "dalg_replace")

inline constexpr int16_t kLayerCombineCount = 26;
inline constexpr int16_t kDepthCombineCount = 4;

// The key of a code, or null for a code without one (or out of range).
const char* layer_combine_key(int code);
const char* depth_combine_key(int code);
// The code of a key, or -1.
int16_t layer_combine_code(const char* key);
int16_t depth_combine_code(const char* key);

// The method settings shown in the user interface (one copy for the application).
extern int16_t algorithm;
extern int16_t composite_method;
extern int16_t depth_algorithm;
extern cruiser* find_layer_result;

// Stores the shapes' composite method; no range check; always 1.
int16_t SetCompositeMethod(short method);
int16_t GetCompositeMethod();
// Store a code of 0 to 25 (0 to 3) and select it in its list: 1. Any other code: 0, nothing changes.
int16_t SetAlgorithm(short method);
int16_t GetAlgorithm();
int16_t SetDepthAlgorithm(short method);
int16_t GetDepthAlgorithm();

// Loads the transparency of `item`, or of the document's selected layers, into the selection
// with `op`; true when a load was made.
bool select_layer_or_group_transparency(canvas* document, cruiser* item, mask_operation op);
// The first entry of the document's mask list that is the current layer's layer mask, or null.
mask_entry* get_floater_layer_mask(canvas* document);
// The first item of `kind` (0 raster, 2 shape, 4 watercolour, 5 liquid ink) in panel order,
// open groups entered; for shapes with a point (document x, y), only one near it. Null when none.
cruiser* find_layer(canvas* document, short kind, int* point);
