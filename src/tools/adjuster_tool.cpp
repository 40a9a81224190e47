#include "tools/adjuster_tool.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "document/floater_drag.h"
#include "document/items.h"
#include "document/layer_host.h"
#include "document/layer_selection.h"
#include "document/layer_tree.h"
#include "document/undo.h"
#include "document/undo_records.h"
#include "tools/dropper_tool.h"
#include "tools/replacement_host.h"
#include "view/doc_event.h"
#include "view/edit_area.h"
#include "view/qn_drawing.h"
#include "view/qn_resources.h"

namespace Vimbo::Tessary::Tools {

using Document::kDocCommand;
using Document::kDocControl;
using Document::kDocModifierMask;
using Document::kDocOption;
using Document::kDocShift;
using Neutral::QNBrush;
using Neutral::QNPen;

bool display_shape_marquee = true;

namespace {

constexpr float kMinimumMargin = 2.0f;
constexpr int kHandleInvalidationGrowth = 4;
constexpr uint32_t kItemHiddenIndicator = 0x40;

bool sameRect(const QNRect& a, const QNRect& b) {
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

// A group whose members are all shapes or groups of shapes.
bool isGroupOfAllShapes(cruiser* item) {
    if (!item || item->kind != kItemGroup) return false;
    auto* group = static_cast<cruiser_group*>(item);
    bool any = false;
    for (queue* q = group->children.next; q && q != &group->children; q = q->next) {
        auto* child = static_cast<cruiser*>(static_cast<base_cruiser*>(q));
        if (child->kind != kItemShape && !isGroupOfAllShapes(child)) return false;
        any = true;
    }
    return any;
}

bool isShapeLike(cruiser* item) { return item && (item->kind == kItemShape || isGroupOfAllShapes(item)); }

// The kind a handle gesture takes: scale without Command, else skew on a side and rotate on a
// corner, for shapes, text layers and everything else.
AdjustKind handleKind(cruiser* item, bool command, int handle) {
    const bool side = (handle & 1) != 0;
    AdjustKind scale = kAdjustLayerScale, rotate = kAdjustLayerRotate, skew = kAdjustLayerSkew;
    if (isShapeLike(item)) {
        scale = kAdjustShapeScale, rotate = kAdjustShapeRotate, skew = kAdjustShapeSkew;
    } else if (item && item->kind == kItemText) {
        scale = kAdjustTextScale, rotate = kAdjustTextRotate, skew = kAdjustTextSkew;
    }
    if (!command) return scale;
    return side ? skew : rotate;
}

QNPoint along(QNPoint p, double angle, double distance) {
    return QNPoint(static_cast<float>(p.x + distance * std::cos(angle)), static_cast<float>(p.y + distance * std::sin(angle)));
}

double direction(QNPoint from, QNPoint to) { return std::atan2(to.y - from.y, to.x - from.x); }
double distance(QNPoint a, QNPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

void fillThenFrame(QNDrawingContext& context, const QNPoint* points, int count) {
    context.DrawPoly(points, count, true, false, true);
    context.DrawPoly(points, count, true, true, false);
}

Point pointOf(int h, int v) { return Point{static_cast<int16_t>(v), static_cast<int16_t>(h)}; }

}  // namespace

void replacement_host_default::handle_drag(const DocEvent& event, int phase, CTool*) {
    const LayerDragEvent drag{pointOf(event.window_point.x, event.window_point.y), static_cast<uint16_t>(event.modifiers)};
    ::handle_drag(drag, phase);
}

CBaseAdjusterTool::~CBaseAdjusterTool() = default;

// ---- Gestures ----

void CBaseAdjusterTool::AdjustLayerDown(const DocEvent& event) {
    DocEvent copy = event;
    EditArea* area = event.GetArea();
    const Point window = pointOf(event.window_point.x, event.window_point.y);
    const int hit = area ? GetReplacementHost().floater_hotspot(area, window) : -1;
    if (hit >= 0) {
        handleIndex = static_cast<int16_t>(hit);
        floater_handles_proc_down(copy);
        m_bActionActive = true;
        handlesShown = true;
        return;
    }
    const uint32_t m = event.modifiers & kDocModifierMask;
    const bool commandDrag = m == kDocCommand || m == (kDocCommand | kDocShift) || m == (kDocCommand | kDocOption);
    if (m_bAdjusterCursor && commandDrag) {
        copy.modifiers &= ~kDocCommand;
        m_bAdjusterCursor = false;
    } else if (m == (kDocOption | kDocShift)) {
        CDropperTool::dropper_down(copy, false, true);
        m_bActionActive = true;
        return;
    }
    if (m == (kDocControl | kDocOption | kDocShift)) copy.modifiers &= ~kDocModifierMask;
    GetReplacementHost().handle_drag(copy, kReplacementMouseDown, this);
    adjustKind = kAdjustDrag;
    m_bActionActive = true;
    handlesShown = false;
}

void CBaseAdjusterTool::AdjustLayerMove(const DocEvent& event) {
    if (adjustKind == kAdjustNone) return;
    if (adjustKind == kAdjustDrag) GetReplacementHost().handle_drag(event, kReplacementMouseMove, this);
    else floater_handles_proc_move(event);
}

void CBaseAdjusterTool::AdjustLayerUp(const DocEvent& event) {
    if (adjustKind == kAdjustDrag) {
        GetReplacementHost().handle_drag(event, kReplacementMouseUp, this);
        adjustKind = kAdjustNone;
    } else if (adjustKind != kAdjustNone) {
        floater_handles_proc_up(event);
    }
    m_bActionActive = false;
    handlesShown = false;
}

void CBaseAdjusterTool::floater_handles_proc_down(const DocEvent& event) {
    const ReplacementHost& host = GetReplacementHost();
    lastOverlayRect = overlayRect = QNRect::ZeroRect;
    canvas* doc = event.GetCanvas();
    EditArea* area = event.GetArea();
    cruiser* item = doc ? doc->selected_cruiser : nullptr;
    ::Rect window{0, 0, 0, 0};
    if (item && area) {
        ::Rect bounds = item->bounds;
        area->picture_rect_to_window_rect(&bounds, &window);
    }
    if (item && item->kind == kItemText) {
        // The text's parameters get an undo entry of their own before the transform starts.
        init_operations_undo(kUndoTextParameters, nullptr);
        add_undo_text_parameters(item);
        done_with_undo();
    }
    adjustKind = handleKind(item, (event.modifiers & kDocCommand) != 0, handleIndex);
    host.handle_gesture(adjustKind, event, kReplacementMouseDown, handleIndex);
    if (item) {
        item->SetCacheDirty(true);
        if (doc->thumbnails) host.dirty_thumbnails(doc, item);
    }
    GetLayerHost().inval_floating_selection(doc, item, nullptr);
    if (!area) return;
    const int g = kHandleInvalidationGrowth;
    area->invalidateWindow(Document::View::Rect{window.left - g, window.top - g, window.right - window.left + 2 * g,
                                                window.bottom - window.top + 2 * g});
}

void CBaseAdjusterTool::handlesPhase(const DocEvent& event, ReplacementMouseEvent phase) {
    const ReplacementHost& host = GetReplacementHost();
    EditArea* area = event.GetArea();
    const bool live = adjustKind >= kAdjustShapeRotate && area;
    overlayRect = live ? QNRect(host.live_handles_rect(area, adjustKind)) : QNRect::ZeroRect;
    const QNRect dirty = UpdatedInvalidationRect(area);
    if (!sameRect(dirty, QNRect::ZeroRect)) host.invalidate_overlay(area, static_cast<::Rect>(dirty));
    host.handle_gesture(adjustKind, event, phase, handleIndex);
    if (phase == kReplacementMouseUp) adjustKind = kAdjustNone;
}

void CBaseAdjusterTool::floater_handles_proc_move(const DocEvent& event) { handlesPhase(event, kReplacementMouseMove); }
void CBaseAdjusterTool::floater_handles_proc_up(const DocEvent& event) { handlesPhase(event, kReplacementMouseUp); }

QNRect CBaseAdjusterTool::UpdatedInvalidationRect(EditArea* area) const {
    const float m = area ? std::max(kMinimumMargin, 2.0f * static_cast<float>(*area->view_scale) / 65536.0f) : kMinimumMargin;
    const QNRect margin(overlayRect.x() - m, overlayRect.y() - m, overlayRect.width() + 2 * m, overlayRect.height() + 2 * m);
    return margin.unionRect(lastOverlayRect);
}

// ---- Drawing ----

void CBaseAdjusterTool::DrawOverlay(QNDrawingContext& context, EditArea* area) {
    CTool::DrawOverlay(context, area);
    if (handlesShown && area) {
        if (adjustKind <= kAdjustShapeScale) {
            if (canvas* doc = canvas::main_buffer) display_floater_selection_indicators(context, *area, doc);
        } else {
            GetReplacementHost().draw_live_handles(context, area, adjustKind);
        }
    }
    lastOverlayRect = overlayRect;
    overlayRect = QNRect::ZeroRect;
}

void CBaseAdjusterTool::display_handle(QNDrawingContext& context, short x, short y) {
    const QNRect square(static_cast<float>(x - kHandleHalf), static_cast<float>(y - kHandleHalf), 2 * kHandleHalf + 1,
                        2 * kHandleHalf + 1);
    context.FillRect(square);
    context.DrawRect(square);
}

void CBaseAdjusterTool::display_boundingbox(QNDrawingContext& context, Point tl, Point tr, Point bl, Point br) {
    context.SetRenderingModeHighQuality();
    DrawCornerHandles(context, QNPoint(bl), QNPoint(tl), QNPoint(tr));
    DrawCornerHandles(context, QNPoint(tl), QNPoint(tr), QNPoint(br));
    DrawCornerHandles(context, QNPoint(tr), QNPoint(br), QNPoint(bl));
    DrawCornerHandles(context, QNPoint(br), QNPoint(bl), QNPoint(tl));
    context.SetRenderingModeHighSpeed();
}

void CBaseAdjusterTool::DrawCornerHandles(QNDrawingContext& context, QNPoint a, QNPoint corner, QNPoint b) {
    if (distance(corner, a) < kBracketMinimumSide || distance(corner, b) < kBracketMinimumSide) return;
    const double theta = direction(corner, a), phi = direction(b, corner);
    const double half = std::numbers::pi / 2;
    QNPoint p[6];
    p[0] = along(corner, theta, kBracketArm);
    p[1] = corner;
    p[2] = along(corner, phi, -kBracketArm);
    p[3] = along(p[2], phi - half, kBracketThickness);
    p[4] = along(p[3], phi, kBracketArm - kBracketThickness);
    p[5] = along(p[0], theta - half, kBracketThickness);
    fillThenFrame(context, p, 6);
}

void CBaseAdjusterTool::DrawRectHandles(QNDrawingContext& context, QNPoint a, QNPoint b) {
    const QNPoint c((a.x + b.x) / 2, (a.y + b.y) / 2);
    if (distance(a, c) < kBracketMinimumSide) return;
    const double theta = direction(c, a), normal = theta - std::numbers::pi / 2;
    QNPoint p[4];
    p[0] = along(c, theta, kBracketArm);
    p[3] = along(c, theta, -kBracketArm);
    p[1] = along(p[0], normal, kBracketThickness);
    p[2] = along(p[3], normal, kBracketThickness);
    fillThenFrame(context, p, 4);
}

namespace {

// The window corners of an item's bounds: top-left, top-right, bottom-left, bottom-right.
void boundsCorners(EditArea& area, const Rect& r, Point out[4]) {
    Point in[4] = {pointOf(r.left, r.top), pointOf(r.right, r.top), pointOf(r.left, r.bottom), pointOf(r.right, r.bottom)};
    for (int i = 0; i < 4; ++i) area.picture_point_to_window_point(&in[i], &out[i]);
}

void drawHandleSquares(QNDrawingContext& context, Point c[4]) {
    // Just outside the item: top-left up and left, top-right up, bottom-left left.
    c[0].h -= 1, c[0].v -= 1;
    c[1].v -= 1;
    c[2].h -= 1;
    const Point tl = c[0], tr = c[1], bl = c[2], br = c[3];
    const Point pts[8] = {tl, tr, bl, br, pointOf((tl.h + tr.h) / 2, (tl.v + tr.v) / 2),
                          pointOf((tr.h + br.h) / 2, (tr.v + br.v) / 2), pointOf((br.h + bl.h) / 2, (br.v + bl.v) / 2),
                          pointOf((bl.h + tl.h) / 2, (bl.v + tl.v) / 2)};
    for (const Point& p : pts) CBaseAdjusterTool::display_handle(context, p.h, p.v);
}

}  // namespace

void CBaseAdjusterTool::display_floater_selection_indicators(QNDrawingContext& context, EditArea& area, cruiser_group* group) {
    if (!group) return;
    const short selectedCount = count_selected_floaters(&area.GetCanvas());
    auto walk = [&](auto& self, cruiser_group* g) -> void {
        for (queue* q = g->children.next; q && q != &g->children; q = q->next) {
            auto* item = static_cast<cruiser*>(static_cast<base_cruiser*>(q));
            if (item->kind == kItemGroup && item->open) {
                self(self, static_cast<cruiser_group*>(item));
                continue;
            }
            if (item->kind == kItemRaster && item->is_container()) self(self, static_cast<cruiser_group*>(item));
            if (!item->selected || (item->flags & kItemHiddenIndicator)) continue;
            Point c[4];
            bool handles = true;
            int32_t reference[8];
            if (isShapeLike(item)) {
                if (!display_shape_marquee) continue;
                boundsCorners(area, item->bounds, c);
            } else if (item->kind == kItemRaster && GetReplacementHost().reference_corners(item, reference)) {
                if (selectedCount > 1) continue;
                for (int i = 0; i < 4; ++i) area.picture_fixed_to_window_point(reference + 2 * i, &c[i]);
            } else {
                if (!::display_item_marquee) continue;
                boundsCorners(area, item->bounds, c);
                handles = item->kind == kItemText;
            }
            context.SetPen(QNPen::BlackPen());
            context.SetBrush(QNBrush::WhiteBrush());
            if (handles) drawHandleSquares(context, c);
            else display_boundingbox(context, c[0], c[1], c[2], c[3]);
        }
    };
    walk(walk, group);
}

}  // namespace Vimbo::Tessary::Tools
