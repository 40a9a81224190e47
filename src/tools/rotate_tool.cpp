#include "tools/rotate_tool.h"

#include <cmath>
#include <numbers>

#include "document/items.h"
#include "tools/cursor.h"
#include "view/doc_event.h"
#include "view/edit_area.h"
#include "view/zoom_control.h"

namespace Vimbo::Tessary::Tools {

double CRotateTool::startAngle = 0;
Point CRotateTool::ptMouseDown{0, 0};
Point CRotateTool::ptLastKnown{0, 0};
bool CRotateTool::mouseDownOK = false;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * kPi;
constexpr int kRotateCursor = 140;

Point windowPoint(const DocEvent& event) {
    return Point{static_cast<int16_t>(event.window_point.y), static_cast<int16_t>(event.window_point.x)};
}

// The angle of a picture point (16.16) around the view's rotation centre.
double angleAround(const EditArea& area, const int p[2]) {
    const CFixedPoint2& c = *area.picture_center;
    return std::atan2((p[1] - c.y) / 65536.0, (p[0] - c.x) / 65536.0);
}

}  // namespace

CRotateTool::~CRotateTool() = default;

double CRotateTool::SnappedAngle(double angle, bool quarterTurns) {
    if (angle < 0) angle += kTwoPi;
    else if (angle >= kTwoPi) angle -= kTwoPi;
    if (angle < kUprightSnap || angle > kTwoPi - kUprightSnap) angle = 0;
    if (!quarterTurns) return angle;
    if (angle < kPi / 4 || angle > 7 * kPi / 4) return 0;
    if (angle < 3 * kPi / 4) return kPi / 2;
    if (angle < 5 * kPi / 4) return kPi;
    return 3 * kPi / 2;
}

void CRotateTool::MouseDown(const DocEvent& event) {
    mouseDownOK = false;
    ptMouseDown = ptLastKnown = windowPoint(event);
    EditArea* area = event.GetArea();
    if (!area) return;
    const int p[2] = {event.picture_point.x * 65536, event.picture_point.y * 65536};
    if (p[0] == area->picture_center->x && p[1] == area->picture_center->y) return;
    startAngle = angleAround(*area, p);
    mouseDownOK = true;
}

void CRotateTool::MouseMove(const DocEvent& event) {
    EditArea* area = event.GetArea();
    if (!mouseDownOK || !area) return;
    ptLastKnown = windowPoint(event);
    int p[2];
    Point w = ptLastKnown;
    area->window_point_to_picture_fixed(&w, p);
    const double a = angleAround(*area, p);
    if (a == startAngle) return;
    const double angle = startAngle - a + *area->view_angle / 65536.0;
    rotate_page(*area, SnappedAngle(angle, (event.modifiers & Document::kDocShift) != 0));
}

void CRotateTool::MouseUp(const DocEvent& event) {
    const Point w = windowPoint(event);
    const bool still = w.h == ptMouseDown.h && w.v == ptMouseDown.v && w.h == ptLastKnown.h && w.v == ptLastKnown.v;
    if (still && event.GetArea()) rotate_page(*event.GetArea(), 0);
    mouseDownOK = false;
}

void CRotateTool::OnMouseDown(const DocEvent& event) {
    CTool::OnMouseDown(event);
    MouseDown(event);
    m_bActionActive = true;
}

void CRotateTool::OnMouseMove(const DocEvent& event) {
    CTool::OnMouseMove(event);
    MouseMove(event);
}

void CRotateTool::OnMouseUp(const DocEvent& event) {
    MouseUp(event);
    CTool::OnMouseUp(event);
    m_bActionActive = false;
}

void CRotateTool::OnTrackCursor(const DocEvent& event) {
    CTool::OnTrackCursor(event);
    CCursor::set_cursor(kRotateCursor);
}

void CRotateTool::ResetTool() { rotate_canvas(0); }

}  // namespace Vimbo::Tessary::Tools
