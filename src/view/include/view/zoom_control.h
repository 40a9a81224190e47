#pragma once
// Zoom and view rotation of a document view: the zoom menu's fixed steps, the logarithmic zoom
// slider, zoom to fit, the scroll wheel, and the rotation with its slider. Every zoom change goes
// through zoom_window, which keeps the scale to a tenth of a percent and then refreshes what
// shows it (window, scroll bars, title, menus, sliders, navigator). Main thread only.
#include <cstdint>

#include "core/door.h"
#include "core/qd_point.h"

namespace Vimbo::Tessary::Document {

class EditArea;
struct DocPoint;

// Update categories of the classic controls.
inline constexpr short kRotationSliderCategory = 95;
inline constexpr short kZoomMenuCategory = 350;
inline constexpr short kZoomSliderCategory = 351;

// The zoom menu: indexes 0..16 hold the steps -7..9.
inline constexpr short kFirstZoomStep = -7;
inline constexpr short kLastZoomStep = 9;
inline constexpr short kZoomMenuEntries = kLastZoomStep - kFirstZoomStep + 1;

// The wheel keeps the scale between 1 % and 1600 %.
inline constexpr int32_t kWheelMinScale = 655;
inline constexpr int32_t kWheelMaxScale = 1048576;

// What the zoom and rotation controls tell the panels and the brush ghost (default: nobody).
struct ZoomHost {
    void (*update_short_dispatcher)(short category, short value, bool force) = kDoNothing;
    void (*update_fixed_dispatcher)(short category, int value, bool force) = kDoNothing;
    // The navigator: the zoom changed; the rotation changed (with the value, then once without).
    void (*navigator_update_zoom)() = kDoNothing;
    void (*navigator_update_rotation)(int angle) = kDoNothing;
    void (*navigator_rotation_done)() = kDoNothing;
    void (*invalidate_brush_ghost)(EditArea* area) = kDoNothing;
};

void SetZoomHost(const ZoomHost& host);
const ZoomHost& GetZoomHost();

// Brings the picture's centre to the view's centre, updates the bars and redraws.
void recentre_picture(EditArea& area);

}  // namespace Vimbo::Tessary::Document

// The zoom menu's index (0..16) and the rotation slider's value (0..2 pi in 16.16 radians).
extern int16_t zoom_index;
extern int32_t fRotationAngle;

// ---- Zoom ----
// The 16.16 scale of a zoom step -7..9; any other step gives 100 %.
int32_t convert_zoom(short step);
void set_zoom_factor(short index);
void zoom_respond_proc();
// The zoom slider's value of a scale: the natural logarithm of the percentage, in 16.16.
int32_t zoom_slider_value(int32_t scale);
void scale_changeproc(int value);
void update_zoom_menus();
// The one zoom worker; the third and fifth arguments do not change the view.
void zoom_window(int scale, Vimbo::Tessary::Document::EditArea* area, bool, const Vimbo::Tessary::Document::DocPoint* centre,
                 bool);
void zoom_to_fit(Vimbo::Tessary::Document::EditArea* area, bool enlarge, bool);
void zoom_to_fit(bool enlarge, bool);
// Wheel zoom (no modifier or any unlisted combination), scroll (Option across, Command down) and
// rotation (Command+Option) of the current edit area; the point is not read.
void HandleMouseWheel(Point point, unsigned int modifiers, int delta);
void MFTUpdateWindow(Vimbo::Tessary::Document::EditArea* area);

// ---- Rotation ----
void rotate_canvas(double angle);
void rotate_page(Vimbo::Tessary::Document::EditArea& area, double angle);
int32_t* rotation_stuffer(void* slider);
void rotation_changeproc();
void rot_angle_update_proc(bool force);
void MFTUpdateNavigator(Vimbo::Tessary::Document::EditArea* area);
