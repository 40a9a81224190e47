#pragma once
// Paste, Paste In Place, Paste into New Image and Clear.
#include <cstdint>

#include "core/rect.h"

class canvas;
class cruiser;
class picture;

// True only during Paste In Place.
extern bool paste_in_register;
// The number the next "Untitled" document made by Paste into New Image carries.
extern int untitled_index;

inline constexpr int16_t kToolLayerAdjusterForPaste = 2;

// A copy of the private item as the document's new, selected, current layer: at (left, top)
// when `positioned`, in place for Paste In Place into its own document, otherwise centred on
// the view. False when nothing was pasted.
bool paste(bool positioned, short left, short top);
// A new document of the private picture composited over the paper colour, its transparency
// becoming the selection.
bool paste_into_new_picture();

// Edit > Clear of the document: the current mask, the selection or the current layer's area;
// `record` false makes no undo entries and writes no token.
void clear(canvas* doc, bool record);
// Makes the rectangle of the picture fully transparent (colour kept).
void clear_selmask_rect(picture* p, Rect* r, bool progress);

// What Clear needs of later modules: the shape-editing tools' deletions (default: nothing).
struct ClearHost {
    void (*kill_control_points)(bool record) = nullptr;
    bool (*delete_last_shapes_point)(canvas* doc) = nullptr;
    void (*clear_out_frisket)(canvas* doc) = nullptr;
    void (*do_pixel_delete)(canvas* doc) = nullptr;
    void (*rec_backspace)(bool flag) = nullptr;
    // Ends a running watercolour simulation before the area is cleared.
    void (*finish_watercolour)() = nullptr;
};
void SetClearHost(const ClearHost& host);
const ClearHost& GetClearHost();
