#pragma once
// The geometry of document windows on the desktop, kept apart from the widgets: the window
// system's bottom-left coordinates and the program's top-left ones meet through one flip, the
// screen a new window opens on, the zoom toggle between the ideal size and the size before, the
// background bands around the picture, and the scroll bars' steps.
#include <cstdint>
#include <vector>

#include "core/rect.h"

namespace Vimbo::Tessary::Desktop {

// A rectangle of the window system: origin bottom-left, y up, in floating point.
struct SystemRect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const SystemRect&) const = default;
};

// Flips a top-left rectangle against a reference frame of height H (y' = H - height - y); the
// same call flips back.
SystemRect FlipRect(const SystemRect& r, double referenceHeight);

// The screen holding the largest part of the rectangle (all in system coordinates); ties keep
// the earlier screen, and a rectangle on no screen opens on the main screen (index 0).
int ChooseScreen(const SystemRect& content, const std::vector<SystemRect>& screenFrames);

// The zoom toggle of a window: to the ideal content size and back to the frame before.
struct ZoomState {
    bool hasIdealSize = false;
    SystemRect originalFrame;
};
// The new frame, or false when nothing changes. `content` is the content view's frame inside the
// window frame (only its size counts); `visible` is the screen's visible frame.
bool ZoomFrame(ZoomState& state, const SystemRect& frame, const SystemRect& content, double idealWidth,
               double idealHeight, const SystemRect& visible, SystemRect* out);

// The parts of the redraw rectangle R outside the picture rectangle P, filled with the
// background colour (up to four; none when P is all zero).
std::vector<Rect> GrayAreaBands(const Rect& R, const Rect& P);

// The tracking area of an edit-area view: the part of the view (view coordinates) whose pointer
// events the view asks for, and which ones. The view renews it over its bounds whenever its frame
// changes or it moves into a window.
enum TrackingOption : uint32_t {
    kTrackEnteredExited = 1u << 0,
    kTrackMouseMoved = 1u << 1,
    kTrackCursorUpdate = 1u << 2,
    kTrackActiveInActiveApp = 1u << 3,  // only while the application is the active one
};
inline constexpr uint32_t kEditViewTracking = kTrackEnteredExited | kTrackMouseMoved | kTrackCursorUpdate | kTrackActiveInActiveApp;

struct TrackingArea {
    int x = 0, y = 0, width = 0, height = 0;
    uint32_t options = 0;
    bool contains(int px, int py) const { return x <= px && px < x + width && y <= py && py < y + height; }
    // Whether an event of that kind reaches the view: the area asks for it, the application is
    // active when the area wants that, and a move or cursor update lies inside (an exit is
    // reported once the pointer has left, wherever it is).
    bool delivers(TrackingOption kind, int px, int py, bool appActive) const {
        if (!(options & kind)) return false;
        if ((options & kTrackActiveInActiveApp) && !appActive) return false;
        return kind == kTrackEnteredExited || contains(px, py);
    }
};

// Parts of a scroller a click or drag can hit.
enum class ScrollerPart : uint8_t { DecrementPage, Knob, IncrementPage, DecrementLine, IncrementLine, Other };
// The knob position after a hit on the scroller (knob: the scroller's value).
float ScrollerFeedback(ScrollerPart part, float position, float knobValue);

}  // namespace Vimbo::Tessary::Desktop
