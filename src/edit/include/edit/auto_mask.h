#pragma once
// Auto Select and New From: the selection, a channel or the current layer's transparency made
// from an image source (paper grain, the clone source, luminance or the current colour), with
// one undo entry and script token 104.

#include <cstdint>

#include "core/rect.h"

class canvas;
class cruiser;
class picture;
struct session_channel;
struct token_header;

enum : int16_t {
    kTokenGenerateMask = 104,  // also the undo code of both commands
    kUndoNewGeneratedChannel = 269,
};

// The image sources (`gf_using`).
#define AUTO_MASK_SOURCES(X)   \
    X(kGfPaperGrain, 1)        \
    X(kGfCloneDifference, 2)   \
    X(kGfCloneSelection, 3)    \
    X(kGfLuminance, 4)         \
    X(kGfCloneLuminance, 5)    \
    X(kGfCurrentColour, 6)
enum : int16_t {
#define AUTO_MASK_SOURCE(name, value) name = value,
    AUTO_MASK_SOURCES(AUTO_MASK_SOURCE)
#undef AUTO_MASK_SOURCE
};
inline constexpr int16_t kGfFirstSource = kGfPaperGrain;
inline constexpr int16_t kGfLastSource = kGfCurrentColour;

// The last choice, kept for the run: the source, whether the values are inverted, and whether
// New From blends its values through a shaped selection.
extern int16_t gf_using;
extern uint8_t gf_inverted;
extern uint8_t gf_use_mask;

// Whether a command runs from a script (no dialog, commits without asking).
enum class GenerateFrom : uint8_t { User, Script };
// Where gf_rect writes: the document's selection, or the plane of the current mask entry.
enum class GenerateTarget : uint8_t { Selection, Mask };

void do_generate_selection(GenerateFrom from);
void do_generate_mask(GenerateFrom from);
// Computes the source's value of every pixel of `r` (the picture's coordinates) and writes it;
// false when the user cancelled (the open undo entry is then undone) or memory ran out.
bool gf_rect(picture* p, const Rect& r, GenerateTarget target);
// The value of one pixel from its colour (sources 4 and 6) or its clone pixel (2, 3, 5).
uint8_t gf_value(int16_t source, uint32_t pixel, uint32_t clone, uint32_t colour, uint8_t grain);

// The dialog's model: the two sources the layouts "Auto Select" and "New From" bind.
inline constexpr char kAutoSelectInvertSource[] = "Dialog-Auto-Select-Invert";
inline constexpr char kAutoSelectUsingSource[] = "Dialog-Auto-Select-Using";
inline constexpr char kAutoSelectLayout[] = "Auto Select";
inline constexpr char kNewFromLayout[] = "New From";
// Runs the dialog; true on OK with gf_using and gf_inverted set from it.
bool run_auto_mask_dialog(const char* layout);

// What the commands need of the user interface and of the painting modules; the defaults do
// the least (no dialog, flat paper, no clone source pixels, black, nothing committed).
struct AutoMaskHost {
    int (*run_modal)(const char* layout) = [](const char*) { return 0; };
    void (*paper_grain)(int16_t row, int16_t column, int16_t count, uint8_t* out) = nullptr;
    void (*clone_get)(short row, short column, short count, unsigned* pixels) = [](short, short, short, unsigned*) {};
    void (*clone_get_lum)(short row, short column, short count, unsigned* pixels) = [](short, short, short, unsigned*) {};
    uint32_t (*current_colour)() = [] { return 0u; };
    // A layer that is not plain pixels made into pixels, asking first when `ask`; false when
    // refused or impossible.
    bool (*commit_to_floater)(cruiser* item, bool ask) = [](cruiser*, bool) { return false; };
};
void SetAutoMaskHost(const AutoMaskHost& host);
const AutoMaskHost& GetAutoMaskHost();

bool proc_generate_mask(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
void InstallAutoMaskScriptHandlers();
