#pragma once
// Edit > Fill: the current target (the document picture, the current layer, or the current
// channel or layer mask) painted with the fill source at an opacity, confined by the selection.
// Two roads lead here: the Fill effect (arguments from the Fill dialog or token 352, undo kept
// by the effect run) and the classic worker `do_fill` (the older fill tokens, and filling a
// document with its paper colour when it becomes its own clone source).
#include <cstdint>

#include "core/rect.h"
#include "document/effect_arguments.h"
#include "platform/alert_numbers.h"

class canvas;
class picture;
struct session_channel;
struct token_header;

// The classic opacity (0.0 to 1.0) of `do_fill` and the older fill tokens.
extern double fill_opacity;

inline constexpr short kUndoFill = 48;
inline constexpr short kUndoFillEffect = 352;
inline constexpr short kAlertFillNoMemory = Vimbo::Tessary::Utility::kAlertNoMemory;

// What the Fill effect carries: the target (from IEffectArguments) and the fill.
class FillEffectArguments : public IEffectArguments {
public:
    int16_t fill_source = 0;  // 0 colour, 1 clone source, 2 gradient, 3 weave
    float amount = 1.0f;      // opacity 0.0 to 1.0
    uint32_t fill_colour = 0;  // only its colour bytes are used
    // The picture the target's database belongs to (the document for a channel or layer mask).
    picture* target = nullptr;
    canvas* document = nullptr;

    // The target from a picture: a layer's own size and position, or the document picture.
    void init(picture* p);
    // A channel or layer mask of the document: the document's size, position 0.
    void init(canvas* doc, bool mask);
};

// Opacity as a 16-bit weight: int(amount x 65536 + 0.5), at most 65,535.
int fill_opacity_word(double amount);

// ---- The Fill effect's entries (the result is ignored by the caller) ----
int fillFrisket(FillEffectArguments& args, Rect r);
int fillSelection(FillEffectArguments& args, Rect r);
int fillMask(FillEffectArguments& args, Rect r, bool keep_inside_selection);
// One row of a shaped-selection fill from the source row `s`: `sel` carries the selection
// bytes in its top bytes, `o` is the 16-bit opacity.
void fillStandartActions(uint32_t* d, const uint32_t* sel, int16_t count, uint16_t o, const FillEffectArguments& args,
                         const uint32_t* s);

// The effect behind the name "Fill".
class FillEffect {
public:
    bool create() { return true; }
    void finalize() {}
    // Sets the fill state from the arguments and runs the entry the target asks for.
    bool execute(FillEffectArguments& args, Rect r, bool plain_area, bool keep_inside_selection);
    void record(const FillEffectArguments& args);
    bool isOpenMPEnabled() const { return true; }
    bool canUseWholeLayer() const { return true; }
    bool respectCanvasBoundriesOnLayer() const { return true; }
};

// The effect run of a played step: the target of the current document, one undo entry under
// `token`, the effect's execute, the screen updated. Only "Fill" is known; false for any other
// name, without a document, or when the target cannot be filled.
namespace EffectsManager {
bool scriptEffect(const char* name, FillEffectArguments& args, short token);
}

// What the fill operation needs of later modules; every default does the least.
struct FillOperationHost {
    // The current colour (default: the brush state's colour).
    uint32_t (*current_colour)() = nullptr;
    // The gradient's extent over a rectangle or over the selection (default: nothing).
    void (*rectextents)(const Rect& r) = nullptr;
    void (*frisketextents)() = nullptr;
    // Stroke previews paint their checkerboard into a picture's database of a kind (default:
    // the colour database only).
    void (*save_pixel_layer)(picture* p, int kind, int16_t row, int16_t column, uint32_t value) = nullptr;
    void (*menu_update)() = nullptr;
};
void SetFillOperationHost(const FillOperationHost& host);
const FillOperationHost& GetFillOperationHost();

// The classic worker: `source` -1 keeps the current fill source; `with_undo` opens an entry
// under code 48.
void do_fill(int16_t source, bool preview, bool with_undo);
// The fill core of `do_fill` on a given picture and rectangle (picture coordinates); false
// when the routine failed. No invalidation, no changed flag, no alert.
bool fill_rect(picture* p, Rect r, bool preview, bool with_undo);
// Squares of two colours (the first row and column of squares one pixel narrower).
void fill_with_checkerboard(picture* p, int kind, uint32_t a, uint32_t b, int16_t size);

// ---- Script tokens ----
enum FillToken : short { kTokenFill = 48, kTokenFill3 = 115, kTokenOpacityFill3 = 145, kTokenEditFill = 352 };
bool proc_fill(short mode, session_channel* channel, token_header* header, char** text, bool);
bool proc_tessary3_fill(short mode, session_channel* channel, token_header* header, char** text, bool);
bool proc_p3_fill_with_opacity(short mode, session_channel* channel, token_header* header, char** text, bool);
bool proc_edit_fill(short mode, session_channel* channel, token_header* header, char** text, bool);
// Writes token 352 to every recording session.
void rec_fill(const FillEffectArguments& args);
void InstallFillScriptHandlers();
