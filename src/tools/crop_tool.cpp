#include "tools/crop_tool.h"

#include <cmath>
#include <iterator>
#include <numbers>

#include "document/crop_info.h"
#include "document/items.h"
#include "document/selection.h"
#include "host/door_ledger.h"
#include "tools/cursor.h"
#include "tools/dropper_tool.h"
#include "tools/event_entry.h"
#include "tools/tool_selector.h"
#include "view/doc_event.h"
#include "view/edit_area.h"
#include "view/qn_drawing.h"
#include "view/qn_resources.h"

namespace Vimbo::Tessary::Tools {

using Document::kDocCommand;
using Document::kDocModifierMask;
using Document::kDocOption;
using Document::kDocShift;

namespace {

constexpr int kCropCorners = 4;
constexpr int kCropHaloPoints = 8;
constexpr int kCropFixedShift = 16;

CropModelDoors& cropDoors() {
    static CropModelDoors doors;
    return doors;
}

// Command, Command+Shift and Command+Option hand the press to the adjuster base.
bool cropLayerGesture(uint32_t modifiers) {
    const uint32_t m = modifiers & kDocModifierMask;
    return m == kDocCommand || m == (kDocCommand | kDocShift) || m == (kDocCommand | kDocOption);
}

bool cropOptionPick(uint32_t modifiers) {
    return (modifiers & kDocModifierMask) == kDocOption;
}

Point cropWindowPoint(const DocEvent& event) {
    return Point{static_cast<int16_t>(event.window_point.y), static_cast<int16_t>(event.window_point.x)};
}

bool cropRectIsZero(const Rect& r) {
    return r.top == 0 && r.left == 0 && r.bottom == 0 && r.right == 0;
}

QNPoint cropOffset(QNPoint p, double angle) {
    return QNPoint(static_cast<float>(p.x + std::cos(angle)), static_cast<float>(p.y + std::sin(angle)));
}

// The white halo a pixel off the outline (as the edge direction `a` places it), then the black
// outline through the four corners.
void drawCropOutline(QNDrawingContext& context, const QNPoint p[kCropCorners]) {
    constexpr double half = std::numbers::pi / 2;
    const double a = std::atan2(p[0].y - p[1].y, p[0].x - p[1].x);
    const QNPoint halo[kCropHaloPoints] = {
        cropOffset(p[0], a - half),
        cropOffset(p[1], a - half),
        cropOffset(p[1], a),
        cropOffset(p[2], a),
        cropOffset(p[2], a + half),
        cropOffset(p[3], a + half),
        cropOffset(p[3], a + 2 * half),
        cropOffset(p[0], a + 2 * half),
    };
    context.SetPen(Neutral::QNPen::WhitePen());
    context.DrawPoly(halo, kCropHaloPoints, true, true, false);
    context.SetPen(Neutral::QNPen::BlackPen());
    context.DrawPoly(p, kCropCorners, true, true, false);
}

void drawCropHandles(QNDrawingContext& context, const QNPoint p[kCropCorners]) {
    for (int i = 0; i < kCropCorners; ++i) {
        const QNPoint& before = p[(i + kCropCorners - 1) % kCropCorners];
        const QNPoint& after = p[(i + 1) % kCropCorners];
        CBaseAdjusterTool::DrawCornerHandles(context, before, p[i], after);
    }
    for (int i = 0; i < kCropCorners; ++i)
        CBaseAdjusterTool::DrawRectHandles(context, p[i], p[(i + 1) % kCropCorners]);
}

} // namespace

void SetCropModelDoors(const CropModelDoors& doors) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetCropModelDoors");
    cropDoors() = doors;
}
const CropModelDoors& GetCropModelDoors() {
    return cropDoors();
}

CCropTool::~CCropTool() = default;

void CCropTool::OnMouseDown(const DocEvent& event) {
    CTool::OnMouseDown(event);
    if (cropLayerGesture(event.modifiers)) {
        m_bAdjusterCursor = true;
        AdjustLayerDown(event);
        return;
    }
    if (cropOptionPick(event.modifiers)) {
        // The drag and release that follow belong to the pick; the rectangle stays as it is.
        CDropperTool::dropper_down(event, false, true);
        m_bActionActive = true;
        return;
    }
    SetBulkTransformIdentity();
    if (cropDoors().mouse_event(event, kCropPress, static_cast<float>(kCropHandleTolerance))) return;
    m_bActionActive = true;
    cropDrag = true;
}

void CCropTool::OnMouseMove(const DocEvent& event) {
    if (adjustKind != kAdjustNone) AdjustLayerMove(event);
    if (cropDrag) cropDoors().mouse_event(event, kCropDrag, static_cast<float>(kCropHandleTolerance));
}

void CCropTool::OnMouseUp(const DocEvent& event) {
    if (adjustKind != kAdjustNone) AdjustLayerUp(event);
    if (cropDrag) {
        m_bActionActive = false;
        cropDrag = false;
        cropDoors().mouse_event(event, kCropRelease, static_cast<float>(kCropHandleTolerance));
    }
    CTool::OnMouseUp(event);
}

int CCropTool::CursorForHandle(short handle) {
    static constexpr int kCursors[] = {
        kCropCursorAway,      kCropCursorTopLeft,     kCropCursorTopBottom, kCropCursorTopRight,
        kCropCursorLeftRight, kCropCursorBottomRight, kCropCursorTopBottom, kCropCursorBottomLeft,
        kCropCursorLeftRight, kCropCursorInside,
    };
    if (handle < 0 || handle >= static_cast<short>(std::size(kCursors))) return kCropCursorAway;
    return kCursors[handle];
}

void CCropTool::OnTrackCursor(const DocEvent& event) {
    if (cropLayerGesture(event.modifiers)) {
        m_bAdjusterCursor = true;
        TrackFloaterAdjuster(event);
        return;
    }
    if (cropOptionPick(event.modifiers)) {
        CCursor::set_cursor(kDropperCursor);
        return;
    }
    EditArea* area = event.GetArea();
    canvas* doc = event.GetCanvas();
    crop_info* info = doc ? cropDoors().crop_record(doc) : nullptr;
    short handle = kNearNone;
    if (area && info)
        handle = point_near_rect(*area, cropWindowPoint(event), info->crop, kCropHandleTolerance);
    CCursor::set_cursor(CursorForHandle(handle));
}

bool CCropTool::ChangePaletteState() {
    if (!CTool::ChangePaletteState()) return false;
    if (canvas* doc = canvas::main_buffer) {
        do_selection_none(doc);
        doc->marquee_flag = 0;
    }
    cropDoors().update_controls();
    return true;
}

void CCropTool::BeginTool(short previous) {
    CTool::BeginTool(previous);
    canvas* doc = canvas::main_buffer;
    if (doc && doc->GetEditArea() && doc->crop_info) cropDoors().animate(doc);
}

void CCropTool::DrawOverlay(QNDrawingContext& context, EditArea* area) {
    CBaseAdjusterTool::DrawOverlay(context, area);
    if (!area) return;
    auto* info = static_cast<crop_info*>(area->GetCanvas().crop_info);
    if (!info || !info->shown) return;
    area->picture_rect_to_window_rect(&info->crop, &info->window);
    if (cropRectIsZero(info->window) || !QNRect(info->window).IntersectsWith(context.updateRect)) return;
    const Rect& c = info->crop;
    const int corners[2 * kCropCorners] = {
        c.left << kCropFixedShift, c.top << kCropFixedShift,    c.right << kCropFixedShift,
        c.top << kCropFixedShift,  c.right << kCropFixedShift,  c.bottom << kCropFixedShift,
        c.left << kCropFixedShift, c.bottom << kCropFixedShift,
    };
    QNPoint p[kCropCorners];
    BulkTransformPoints(area, corners, kCropCorners, p);
    context.SetRenderingModeHighQuality();
    context.SetBrush(Neutral::QNBrush::WhiteBrush());
    drawCropOutline(context, p);
    drawCropHandles(context, p);
    context.SetBrush(nullptr);
    context.SetPen(nullptr);
    context.SetRenderingModeHighSpeed();
}

void RegisterCropTool() {
    RegisterToolFactory(kToolCropId, [](short) -> CTool* { return new CCropTool; });
}

namespace {
// The crop tool is part of every build that links the tools.
const bool gCropToolRegistered = (RegisterCropTool(), true);
} // namespace

} // namespace Vimbo::Tessary::Tools
