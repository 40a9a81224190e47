#pragma once
// The doorway between the window system and the tools: every mouse, cursor and key event of a
// document passes through these. They find whether the point lies in the image area or on a
// ruler, let a replacement operation take the event instead of the tool, call the current
// tool, and hand keys no tool consumed to the key commands.
#include <cstdint>

#include "binding/data_source.h"
#include "core/rect.h"
#include "core/qd_point.h"

struct EventRecord;

namespace Vimbo::Tessary::Document {
class DocEvent;
class EditArea;
}  // namespace Vimbo::Tessary::Document

namespace Vimbo::Tessary::Tools {

// The record handed to the key commands.
struct KeyEvent {
    uint32_t modifiers = 0;
    uint32_t message = 0;  // character code in bits 0-7, virtual key code in bits 8-15
    bool isAutoKey = false;
    bool handled = false;
};

inline constexpr uint16_t kSpaceBarKeyCode = 49;
inline constexpr int kImageAreaInset = 15;
inline constexpr int kInfoUpdateCategory = 360;

// Raised by one at every mouse-down in a document that is not dropped for a busy tool.
extern DataBinding::DataSource<int> g_PaintingFocusCount;

// Handle codes of point_near_rect, clockwise from the top-left; 9 inside, 0 away.
enum NearRect : short {
    kNearNone = 0,
    kNearTopLeft = 1,
    kNearTop = 2,
    kNearTopRight = 3,
    kNearRight = 4,
    kNearBottomRight = 5,
    kNearBottom = 6,
    kNearBottomLeft = 7,
    kNearLeft = 8,
    kNearInside = 9,
};

}  // namespace Vimbo::Tessary::Tools

void EDI__mouse_down_event(const Vimbo::Tessary::Document::DocEvent& event);
void EDI__mouse_up_event(const Vimbo::Tessary::Document::DocEvent& event);
void EDI__null_event(const Vimbo::Tessary::Document::DocEvent& event);
void EDI__track_cursor(const Vimbo::Tessary::Document::DocEvent& event);
// A pointer move over a window the caller found to be the key window: the cursor tracking of
// EDI__track_cursor (without asking the window again), then EDI__null_event.
void EDI__key_window_move(const Vimbo::Tessary::Document::DocEvent& event);
void handleKeyDownEvent(EventRecord& record, const unsigned short& extra);
void handleKeyUpEvent(EventRecord& record);
bool edit_null_active();
bool IsSpaceDown();
bool is_text_editing_active();
// The view's bounds, moved in at top and left when the rulers are shown.
void clip_image_area(const Vimbo::Tessary::Document::EditArea& area, Rect* out);
short point_near_rect(Vimbo::Tessary::Document::EditArea& area, Point point, Rect& rect, short tolerance);
// Forgets the last mouse point (tests).
void ResetLastMousePoint();
