#pragma once
// The paint bucket's options: tolerance, colour feather, antialiasing, what to fill, the fill
// source, the lock-out colour and the cel threshold. Process-wide values with the setters through
// which controls, commands, the Paint Bucket Options dialog and script playback change them, the
// update categories that show them, the dialog model, and the three option script tokens.
#include <cstdint>

#include "core/fixed_point.h"
#include "document/seed_fill.h"

struct session_channel;
struct token_header;

// The option values (16.16 for the slider forms; see the setters for how they move together).
// The whole-number forms the search reads (fill_tolerance, fill_feather, fill_total_tolerance,
// fill_antialias, match_luminance_min) are the seed fill search's own (document/seed_fill.h).
extern int32_t slider_fill_tolerance;
extern int32_t slider_fill_feather;
extern int16_t layer_to_fill;  // 0 the image, 1 a cel; any other value acts as 0
extern uint32_t lockout_pix;
extern bool do_lockout;
extern int32_t mask_threshold;  // a fraction times 65,536
// The click token's fill state and the pending limit rectangle of the bucket tool.
extern int16_t what_to_fill;
extern bool rt_limit_yet;

inline constexpr int32_t kStartTolerance = 32 * kFixedOne;

// The fill source, shared with Edit > Fill: 0 the current colour, 1 the clone source. Codes 2
// (gradient) and 3 (weave) are understood by the fill routines but never taken here.
class FillWith {
public:
    static int16_t gValue;
    static void external_set_fill_with(short value);
    static short get_fill_with_value();
};

// Update categories that show the options on controls.
enum BucketCategory : short {
    kCategoryBucketAntialias = 90,
    kCategoryBucketFeather = 91,
    kCategoryBucketTolerance = 92,
    kCategoryFillPreview = 137,
    kCategoryWhatToFill = 179,
    kCategoryFillWith = 180,
    kCategoryMaskAntialias = 293,
};

// The option tokens.
enum BucketToken : short { kTokenBucketOptions = 51, kTokenBucketOptions3 = 116, kTokenBucketOptions5 = 266 };
inline constexpr short kToolPaintBucket = 30;
// The slider parameter that carries the cel threshold.
inline constexpr short kParamMaskThreshold = 50;

// What the options need of later modules; each default does the least (nothing shown).
struct BucketHost {
    void (*update_long)(short category, int32_t value, bool flag) = nullptr;
    void (*update_void)(short category, bool flag) = nullptr;
    // The paint bucket property bar shows the fill source.
    void (*bar_show_fill_with)(short value) = nullptr;
    void (*set_tool)(short tool) = nullptr;
    // The gradient angle (16.16 radians) into the current gradient and its edit item.
    void (*set_gradient_angle)(int32_t angle) = nullptr;
    // The current colour (the brush engine state's first field).
    uint32_t (*current_colour)() = nullptr;
    // Runs the named dialog modally: its result, or -1 when there is no such dialog.
    int (*run_dialog)(const char* name) = nullptr;
};
void SetBucketHost(const BucketHost& host);
const BucketHost& GetBucketHost();

void set_bucket_tolerance(int value);
void set_bucket_color_feather(int value);
void toggle_bucket_antialias(bool on);
void toggle_mask_antialias(bool on);
void external_set_what_to_fill(short what);
short get_what_to_fill_value();
// fill_tolerance + fill_feather, as every fill recomputes it before it searches.
void recompute_fill_total_tolerance();

// The legacy sliders: the value each reads and writes, and what follows a change.
int32_t* bucket_color_feather_stuffer();
int32_t* bucket_tolerance_stuffer();
void bucket_color_feather_changeproc();
void bucket_tolerance_changeproc();

// The named legacy functions: number, name, and a call with the control's value.
#define TESSARY_BUCKET_FUNCTIONS(X)                 \
    X(341, "Set Bucket Color Feather")              \
    X(342, "Set Bucket Tolerance")                  \
    X(391, "Set Fill With")                         \
    X(486, "Set What To Fill")                      \
    X(514, "Toggle Bucket Antialias")               \
    X(686, "Reset Paint Bucket")
// Runs the function of the number with the control's value; false for a number not listed.
bool call_bucket_function(short number, int32_t value);
const char* bucket_function_name(short number);

// The Paint Bucket Options dialog over the three globals.
void paint_bucket_options();

// Back to the start values (tests and start-up).
void reset_bucket_options();

// The option tokens' handlers and their installation into the script registry.
bool proc_paintbucket_option(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_tessary3_paintbucket_options(short mode, session_channel* channel, token_header* header, char** text,
                                       bool alternate);
bool proc_tessary5_paintbucket_options(short mode, session_channel* channel, token_header* header, char** text,
                                       bool alternate);
void InstallPaintBucketScriptHandlers();
