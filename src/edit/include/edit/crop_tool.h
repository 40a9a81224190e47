#pragma once
// The crop tool's side without the view: the document's crop rectangle, the press, drag and
// release that draw, reshape and move it (free, square or by a ratio), its outline animation,
// Crop and Cancel Crop, and the reports the property bar reads.

#include <cstdint>

#include "core/qd_point.h"
#include "core/rect.h"
#include "document/crop_info.h"

class canvas;

// The ratio settings, for every document.
extern double crop_ratio_width;
extern double crop_ratio_height;
extern double crop_aspect_ratio;
extern bool use_crop_aspect_ratio;

// Update categories of the property bar's controls.
enum : short {
    kCategoryCropAspectRatio = 123,
    kCategoryCropRatioHeight = 124,
    kCategoryCropRatioWidth = 125,
    kCategoryCropRectBottom = 126,
    kCategoryCropRectHeight = 127,
    kCategoryCropRectLeft = 128,
    kCategoryCropRectRight = 129,
    kCategoryCropRectTop = 130,
    kCategoryCropRectWidth = 131,
};
inline constexpr char kCropRectangleActiveSource[] = "crop-tool-rectangle-active";
inline constexpr float kCropToolTolerance = 16.0f;
inline constexpr uint16_t kCropShiftModifier = 0x200;

// Where the pointer is against the rectangle: 0 away, 1 top-left, 2 top edge, 3 top-right,
// 4 right edge, 5 bottom-right, 6 bottom edge, 7 bottom-left, 8 left edge, 9 inside.
int crop_hit_test(const Rect& crop, int32_t x, int32_t y, int32_t tolerance);  // 16.16 values

// One pointer event of the crop tool.
struct CropEvent {
    canvas* doc = nullptr;
    Point window{0, 0};
    uint16_t modifiers = 0;
    uint32_t ticks = 0;  // 1/60 s
};

crop_info* create_crop_info(canvas* doc);
void destroy_crop_info(canvas* doc);
// The document's record, made when missing (null when it cannot be).
crop_info* crop_info_of(canvas* doc);
void update_crop_info();
void toggle_crop_aspect_ratio(bool on);
void set_crop_ratio_width(int32_t fixed);
void set_crop_ratio_height(int32_t fixed);
void reset_crop_ratio();
// The mouse routines answer true when no drag must follow.
bool crop_tool_mouse_down(const CropEvent& e, float tolerance);
bool crop_tool_mouse_move(const CropEvent& e);
bool crop_tool_mouse_up(const CropEvent& e);
enum class CropPhase : uint8_t { Press, Drag, Release };
bool crop_tool_mouse_event(const CropEvent& e, CropPhase phase, float tolerance);
void animate_crop(canvas* doc, uint32_t ticks);
void remove_crop_rect(canvas* doc);
void crop(canvas* doc);
void crop_tool_cancel(canvas* doc);

// What the crop tool needs of the view; the defaults map the window one to one onto the picture.
struct CropToolHost {
    // A window point as a picture point in 16.16, and snapped to the grid or guides in pixels.
    void (*window_to_picture)(canvas* doc, Point window, int32_t* x, int32_t* y) = nullptr;
    Point (*snapped_picture_point)(canvas* doc, Point window) = nullptr;
    Rect (*window_rect)(canvas* doc, const Rect& picture) = [](canvas*, const Rect& r) { return r; };
    void (*invalidate_overlay)(canvas* doc, const Rect& window) = [](canvas*, const Rect&) {};
    void (*invalidate_window)(canvas* doc, const Rect& window) = [](canvas*, const Rect&) {};
    void (*report)(short category, int32_t value, bool dragging) = [](short, int32_t, bool) {};
    bool (*is_movie)(canvas* doc) = [](canvas*) { return false; };
    uint32_t (*double_click_ticks)() = [] { return 30u; };
    void (*set_cursor)(int id) = [](int) {};
};
void SetCropToolHost(const CropToolHost& host);
const CropToolHost& GetCropToolHost();
