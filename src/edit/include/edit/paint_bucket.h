#pragma once
// The paint bucket: the click (a fill state chosen from the mask target, the selection and the
// options), the drag that limits the search to a rectangle mirrored about the click, the fill
// dispatcher `fillmain` (one undo step per fill) and the click, limit, colour-range, rectangle
// and threshold script tokens.
#include <cstdint>

#include "core/qd_point.h"
#include "core/rect.h"
#include "platform/alert_numbers.h"

class canvas;
class layer;
struct session_channel;
struct token_header;

namespace Vimbo::Tessary::Document {
class DocEvent;
}

// Fill states of `what_to_fill`.
enum BucketFillState : int16_t {
    kFillWholePicture = 0,
    kFillSelectionBytes = 1,
    kFillColourRegion = 2,
    kFillCelRegion = 3,
    kFillSelectionRect = 4,
    kFillChannelInSelection = 5,
    kFillChannelInRect = 6,
};

// The click tokens and their undo code.
enum BucketClickToken : short {
    kTokenRectangleFill = 14,
    kTokenBucketClick = 52,
    kTokenSeedFillData = 75,
    kTokenBucketLimit = 88,
    kTokenBucketClick3 = 117,
};

using Vimbo::Tessary::Utility::kAlertNoMemory;
inline constexpr short kAlertNoCloneSource = 111;
inline constexpr short kNoCloneSourceIndex = 52;
// Cursors of the bucket: waiting for the mouse up, busy, filling, normal.
inline constexpr int kCursorBucketWait = 2;
inline constexpr int kCursorBusy = 4;
inline constexpr int kCursorBucketFill = 200;
inline constexpr int kCursorNormal = -1;
// A drag of at most this many window pixels each way is a plain click.
inline constexpr int kBucketDragSlop = 15;

// Click state.
extern Point bucketloc;
extern Rect rt_limit_rect;
extern int16_t gseedx, gseedy;

// A click as the bucket sees it: the document, the point in window and in document pixels
// (for a played click both hold the recorded picture point) and whether it was played.
struct BucketClick {
    canvas* doc = nullptr;
    Point window_point{0, 0};
    Point picture_point{0, 0};
    bool played = false;
};

// What the bucket needs of other modules; every default does the least.
struct PaintBucketHost {
    // The fill colour (default: the registered "selected-paint-bucket-color" source, else black).
    uint32_t (*fill_colour)() = nullptr;
    // Commits a shape, text or plug-in layer to a raster layer, asking first when `ask`
    // (default: refused, the click does nothing).
    bool (*commit_to_floater)(canvas* doc, layer* item, bool ask) = nullptr;
    // Snaps a window point to the document's guides when they are shown with snapping on.
    void (*snap_to_guides)(canvas* doc, Point* window_point) = nullptr;
    // Whether a 16.16 document point lies in one of the document's selection paths (default no).
    bool (*pt_in_frisket_queue)(canvas* doc, const int32_t* fixed_point) = nullptr;
    // Window pixels of a document point (default: the document's own view conversion).
    void (*picture_to_window)(canvas* doc, Point* point) = nullptr;
    void (*set_cursor)(int cursor) = nullptr;
    void (*menu_update)() = nullptr;
    // Stop alerts: by number, and with an indexed string and a parameter text.
    void (*stop_alert)(short number, short index) = nullptr;
    // The current tool's mouse-down for a played click (default: none; the bucket's own runs).
    bool (*tool_mouse_down)(const BucketClick& click) = nullptr;
};
void SetPaintBucketHost(const PaintBucketHost& host);
const PaintBucketHost& GetPaintBucketHost();

// The tool's three calls. bucket_down is true when the fill waits for the mouse up.
bool bucket_down(const Vimbo::Tessary::Document::DocEvent& event, bool played);
bool bucket_move(const Vimbo::Tessary::Document::DocEvent& event);
void bucket_up(const Vimbo::Tessary::Document::DocEvent& event);
// The same over a plain click record.
bool bucket_click_down(const BucketClick& click);
bool bucket_click_move(const BucketClick& drag);
void bucket_click_up(canvas* doc);

// Fills from the seed (x, y) of `pb_picture` by `what_to_fill`: 1 when done (also after a
// reported failure), 0 when stopped before filling. `by_selection_bytes` is false only for the
// played token 52, which judges the seed against the selection paths.
int16_t fillmain(int16_t x, int16_t y, bool by_selection_bytes);
// How a layer is searched from the seed (x, y) of `pb_picture`: by its transparency where the
// seed is (nearly) transparent, so that an empty region is filled and becomes opaque, else by
// colour; `search_visibility_mask` says which. Returns the seed's search value.
uint32_t choose_layer_search(int16_t x, int16_t y);
// Shows the options on their controls when the tool becomes current.
void init_bucket_palette();

// Script handlers of the click tokens, and their installation into the registration order.
bool proc_tessary3_paintbucket_down(short mode, session_channel* channel, token_header* header, char** text, bool);
bool proc_paintbucket_down(short mode, session_channel* channel, token_header* header, char** text, bool);
bool proc_limit_rect(short mode, session_channel* channel, token_header* header, char** text, bool);
bool proc_seed_fill_data(short mode, session_channel* channel, token_header* header, char** text, bool);
bool proc_rectangle_fill(short mode, session_channel* channel, token_header* header, char** text, bool);
bool proc_threshold_slider(short mode, session_channel* channel, token_header* header, char** text, bool);
void InstallPaintBucketClickHandlers();
// Recorders: the option token 266 with the current options (every mouse fill records it
// first), a click token at a point, and the limit rectangle (88).
void rec_paint_bucket_options();
void rec_bucket_click(short token, int16_t x, int16_t y);
void rec_bucket_limit(const Rect& r);
