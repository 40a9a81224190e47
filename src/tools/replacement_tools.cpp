// The replacement operations every tool offers: the space-bar navigation (pan, zoom click and
// zoom rectangle, rotation, pattern shift), the Option eyedropper, the selection-path drags and
// the ruler guide and origin drags. The stored code decides which one takes an event sequence.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "document/frisket_list.h"
#include "document/items.h"
#include "document/selection.h"
#include "document/undo.h"
#include "document/undo_host.h"
#include "host/door_ledger.h"
#include "host/ticks.h"
#include "raster/picture_database.h"
#include "tools/cursor.h"
#include "tools/dropper_tool.h"
#include "tools/event_entry.h"
#include "tools/replacement_host.h"
#include "tools/rotate_tool.h"
#include "tools/tool.h"
#include "tools/tools_host.h"
#include "view/doc_event.h"
#include "view/doc_window.h"
#include "view/edit_area.h"
#include "view/qn_drawing.h"
#include "view/qn_resources.h"
#include "view/window_utilities.h"
#include "view/zoom_control.h"

namespace Vimbo::Tessary::Tools {

using Document::kDocCommand;
using Document::kDocModifierMask;
using Document::kDocOption;
using Document::kDocShift;
using Neutral::QNPen;

uint32_t hand_down_time = 0;

namespace {

ReplacementHost gHost;

// Entries of the shared tool data the navigation keeps its state in.
enum NavEntry : int { kClickState = 10, kStartX = 11, kStartY = 12, kLastX = 13, kLastY = 14 };
enum ClickState : int { kClickNone = 0, kClickOnce = 1, kClickSecond = 2 };

constexpr int kClickSlop = 3;          // window pixels a click may move
constexpr int kZoomRectMinimum = 15;  // smaller zoom rectangles zoom nothing
constexpr double kMaxZoomFactor = 16.0;
constexpr short kUndoPatternShift = 144;

enum NavCursor : int {
    kCursorZoomIn = 208,
    kCursorZoomOut = 209,
    kCursorZoomRect = 2,
    kCursorPan = 205,
    kCursorRotate = 140,
    kCursorGuideDelete = 141,
    kCursorVerticalGuide = 149,
    kCursorHorizontalGuide = 150,
};

int32_t* nav() { return CTool::m_aToolSpecificData; }
bool inRange(int code, int first, int last) { return code >= first && code <= last; }
bool isPathCode(int code) { return inRange(code, kReplacementPathFirst, kReplacementPathLast); }
bool isGuideCode(int code) { return inRange(code, kReplacementGuideFirst, kReplacementGuideLast); }
bool isNavigationCode(int code) { return inRange(code, kReplacementNavigationFirst, kReplacementNavigationLast); }
uint32_t now() { return static_cast<uint32_t>(TickCount()); }
bool withinDoubleClick(uint32_t since) { return now() - since <= gHost.double_click_ticks(); }

bool nearStart(const DocEvent& event) {
    return std::abs(event.window_point.x - nav()[kStartX]) <= kClickSlop &&
           std::abs(event.window_point.y - nav()[kStartY]) <= kClickSlop;
}

::Rect spanned(int x0, int y0, int x1, int y1) {
    return ::Rect{static_cast<int16_t>(std::min(y0, y1)), static_cast<int16_t>(std::min(x0, x1)),
                  static_cast<int16_t>(std::max(y0, y1)), static_cast<int16_t>(std::max(x0, x1))};
}

::Rect unite(const ::Rect& a, const ::Rect& b) {
    return ::Rect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom), std::max(a.right, b.right)};
}

::Rect grown(const ::Rect& r, int top, int left, int bottom, int right) {
    return ::Rect{static_cast<int16_t>(r.top - top), static_cast<int16_t>(r.left - left),
                  static_cast<int16_t>(r.bottom + bottom), static_cast<int16_t>(r.right + right)};
}

// The corner bounds at the event's picture point, an identity transform and no stored points;
// the corners are placed in the window as well.
void resetOutlineAt(const DocEvent& event) {
    const int16_t x = static_cast<int16_t>(event.picture_point.x), y = static_cast<int16_t>(event.picture_point.y);
    CTool::SetRepToolDocBounds(::Rect{y, x, y, x});
    CTool::SetBulkTransformIdentity();
    CTool::ClearReplacementToolPoints();
    CTool::BulkTransformPoints(event.GetArea(), CTool::m_aRepToolDocBoundsPoints, 4, CTool::m_aRepToolBoundsPoints);
}

void setStartAndLast(int x, int y, int lastX, int lastY) {
    nav()[kStartX] = x;
    nav()[kStartY] = y;
    nav()[kLastX] = lastX;
    nav()[kLastY] = lastY;
}

}  // namespace

void replacement_host_default::invalidate_overlay(Document::EditArea* area, const ::Rect& r) {
    if (area) area->invalidate(Document::View::Rect{r.left, r.top, r.right - r.left, r.bottom - r.top});
}

uint32_t replacement_host_default::double_click_ticks() {
    return static_cast<uint32_t>(Utility::CocoaKitchenSink::GetDblTime());
}

[[gnu::hot]] bool tools_host_default::key_is_down(uint16_t keyCode) { return Utility::CocoaKitchenSink::KeyIsDown(keyCode); }

// Rows move down by dy and pixels right by dx, both wrapping around; the rows are walked in cycles
// so only two rows are held at a time.
void replacement_host_default::shift_pattern(picture* p, short which, short dx, short dy) {
    picture_database* handle = p ? p->database_of(which) : nullptr;
    if (!handle || !handle->valid() || p->width <= 0 || p->height <= 0) return;
    IPictureDatabase* db = handle->get();
    const int w = p->width, h = p->height;
    const int sx = ((dx % w) + w) % w, sy = ((dy % h) + h) % h;
    if (sx == 0 && sy == 0) return;
    std::vector<unsigned> held(static_cast<size_t>(w)), moving(static_cast<size_t>(w));
    auto rotated = [&](std::vector<unsigned>& row) { std::rotate(row.begin(), row.end() - sx, row.end()); };
    const int cycles = std::gcd(h, sy);  // h cycles of one row when sy is 0
    for (int start = 0; start < cycles; ++start) {
        db->pb_get(static_cast<short>(start), 0, static_cast<short>(w), held.data());
        rotated(held);
        int row = start;
        for (;;) {
            const int from = ((row - sy) % h + h) % h;
            if (from == start) break;
            db->pb_get(static_cast<short>(from), 0, static_cast<short>(w), moving.data());
            rotated(moving);
            db->pb_put(static_cast<short>(row), 0, static_cast<short>(w), moving.data());
            row = from;
        }
        db->pb_put(static_cast<short>(row), 0, static_cast<short>(w), held.data());
    }
}

bool replacement_host_default::fifth_database_in_use(picture* p) {
    picture_database* handle = p ? p->database_of(kLayerDD) : nullptr;
    return handle && handle->valid();
}

void SetReplacementHost(const ReplacementHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetReplacementHost");
    gHost = host;
}
const ReplacementHost& GetReplacementHost() { return gHost; }

// ---- Choosing the replacement ----

[[gnu::hot]] ReplacementTool CTool::CheckSystemWideReplacement(const DocEvent& event) {
    if (IsSpaceDown()) {
        const uint32_t m = event.modifiers;
        if (m & kDocCommand) return (m & kDocOption) ? kReplacementZoomOut : kReplacementZoomIn;
        if (m & kDocOption) return kReplacementRotate;
        if (m & kDocShift) return canvas::main_buffer && canvas::main_buffer->is_pattern ? kReplacementPatternShift : kReplacementPan;
        return kReplacementPan;
    }
    // Replacements the application adds of its own (none by default).
    return static_cast<ReplacementTool>(GetToolsHost().system_wide_replacement(event) & 0xFF);
}

void CTool::ReplaceToolDuringMouseDown(const DocEvent& event, ReplacementTool code) {
    m_nReplacementTool = code;
    OnReplacementMouseDown(event);
}

void CTool::PerformPostToolInvaliate(const DocEvent& event) {
    const QNRect r = m_rcInvalidateAfterTool;
    if (r.width() > 0 && r.height() > 0) gHost.invalidate_overlay(event.GetArea(), static_cast<::Rect>(r));
    m_rcInvalidateAfterTool = QNRect::ZeroRect;
}

// ---- The selection-path group ----

namespace {

FrisketOperation pathOperation(int code) { return static_cast<FrisketOperation>(code - kReplacementSelectionTransform); }
bool phasedPathCode(int code) { return inRange(code, kReplacementSelectionTransform, kReplacementPathDragSelect); }

void pathDown(CTool& tool, const DocEvent& event) {
    const int code = tool.m_nReplacementTool;
    if (phasedPathCode(code)) {
        gHost.frisket_operation(pathOperation(code), event, kPhaseDown, &tool);
        tool.m_bActionActive = true;
        return;
    }
    switch (code) {
    case kReplacementSelectionToPath: gHost.frisket_sel_to_path(event, &tool); return;
    case kReplacementPickThenTransform: gHost.frisket_pick_then_trans(event, &tool); return;
    case kReplacementPickDuplicatePaths: gHost.frisket_pick_then_trans(event, &tool); [[fallthrough]];
    case kReplacementDuplicatePaths:
        if (canvas* doc = event.GetCanvas()) copy_selected_friskets(&doc->friskets);
        tool.ReplaceToolDuringMouseDown(event, kReplacementPathMove);
        return;
    default: return;
    }
}

void pathMove(CTool& tool, const DocEvent& event) {
    if (phasedPathCode(tool.m_nReplacementTool)) gHost.frisket_operation(pathOperation(tool.m_nReplacementTool), event, kPhaseDrag, &tool);
}

void pathUp(CTool& tool, const DocEvent& event) {
    const int code = tool.m_nReplacementTool;
    if (phasedPathCode(code)) gHost.frisket_operation(pathOperation(code), event, kPhaseUp, &tool);
    // The adjust operation ends with the entry point's StopAction after the release.
    if (code != kReplacementPathAdjust) tool.m_bActionActive = false;
}

// ---- The guide group ----

bool isVertical(int code) { return code == kReplacementVerticalGuide; }

void invalidateGuide(EditArea* area, void* guide, bool vertical) {
    ::Rect r{0, 0, 0, 0};
    if (gHost.guide_window_rect(area, guide, vertical, &r)) gHost.invalidate_overlay(area, r);
}

void invalidateWholeOverlay(EditArea* area) {
    if (area) gHost.invalidate_overlay(area, *area->view_rect);
}

// Beyond the picture along the guide's axis: the guide will be deleted when dropped there.
bool guideOutside(const DocEvent& event, void* guide, bool vertical) {
    canvas* doc = event.GetCanvas();
    if (!doc) return false;
    const int64_t position = gHost.guide_position(guide);
    const int64_t limit = int64_t{vertical ? doc->width : doc->height} << 16;
    return position < 0 || position > limit;
}

void guideDown(CTool& tool, const DocEvent& event) {
    tool.m_bActionActive = true;
    CTool::m_pToolEditArea = event.GetArea();
    const int code = tool.m_nReplacementTool;
    if (code != kReplacementRulerOrigin) invalidateGuide(event.GetArea(), CTool::m_pToolSpecificPointer, isVertical(code));
}

void guideMove(CTool& tool, const DocEvent& event) {
    EditArea* area = event.GetArea();
    const int code = tool.m_nReplacementTool;
    const Point window{static_cast<int16_t>(event.window_point.y), static_cast<int16_t>(event.window_point.x)};
    if (code == kReplacementRulerOrigin) {
        gHost.set_new_ruler_origin(area, window);
        invalidateWholeOverlay(area);
        return;
    }
    void* guide = CTool::m_pToolSpecificPointer;
    const bool vertical = isVertical(code);
    ::Rect before{0, 0, 0, 0}, after{0, 0, 0, 0};
    gHost.guide_window_rect(area, guide, vertical, &before);
    gHost.move_guide(area, guide, window, vertical);
    gHost.guide_window_rect(area, guide, vertical, &after);
    gHost.invalidate_overlay(area, unite(before, after));
    const int normal = vertical ? kCursorVerticalGuide : kCursorHorizontalGuide;
    CCursor::set_cursor(guideOutside(event, guide, vertical) ? kCursorGuideDelete : normal);
}

void guideUp(CTool& tool, const DocEvent& event) {
    CTool::m_pToolEditArea = nullptr;
    tool.m_bActionActive = false;
    EditArea* area = event.GetArea();
    const int code = tool.m_nReplacementTool;
    if (code == kReplacementRulerOrigin) {
        invalidateWholeOverlay(area);
        return;
    }
    void* guide = CTool::m_pToolSpecificPointer;
    const bool vertical = isVertical(code);
    canvas* doc = event.GetCanvas();
    if (guideOutside(event, guide, vertical)) {
        ::Rect r{0, 0, 0, 0};
        const bool shown = gHost.guide_window_rect(area, guide, vertical, &r);
        gHost.delete_guide(doc, guide);
        if (shown) gHost.invalidate_overlay(area, r);
    } else {
        gHost.readd_guide(doc, guide, vertical);
    }
    if (doc) doc->changed = true;
}

// The checkered cross through the ruler origin during its drag.
void drawRulerOrigin(QNDrawingContext& context, EditArea* area) {
    Point origin{0, 0};
    if (!area || !gHost.ruler_origin_window_point(area, &origin)) return;
    const auto b = area->getBounds();
    context.SetPen(QNPen::Checkered2Pen());
    context.DrawLine(QNPoint(origin.h, static_cast<float>(b.y)), QNPoint(origin.h, static_cast<float>(b.y + b.height)));
    context.DrawLine(QNPoint(static_cast<float>(b.x), origin.v), QNPoint(static_cast<float>(b.x + b.width), origin.v));
    context.SetPen(nullptr);
}

}  // namespace

// ---- The navigation group ----

void CTool::NavReplacement_Zoom(const DocEvent& event, bool zoomIn) {
    EditArea* area = event.GetArea();
    if (!area) return;
    int start[2] = {nav()[kStartX] * 65536, nav()[kStartY] * 65536};
    int before[2];
    area->window_fixed_to_picture_fixed(start, before);
    int32_t scale = *area->view_scale;
    if (zoomIn) {
        if (scale > Document::kMaxViewScale - 1) return;
        scale = std::min(area->GetNewScaleFactor(true), Document::kMaxViewScale);
    } else {
        if (scale <= Document::kMinViewScale) return;
        scale = std::max(area->GetNewScaleFactor(false), Document::kMinViewScale);
    }
    *area->view_scale = scale;
    area->set_view_transform_canvas();
    int after[2];
    area->window_fixed_to_picture_fixed(start, after);
    // The picture point under the pointer stays under it.
    area->picture_center->x += before[0] - after[0];
    area->picture_center->y += before[1] - after[1];
    area->set_view_transform();
    if (Document::DocWindow* window = area->getWindow()) window->UpdateScrollBarPositions();
    area->invalidate();
    area->GetCanvas().UpdateWindowTitle();
    update_zoom_menus();
    gHost.invalidate_dab_preview();
    Document::GetZoomHost().invalidate_brush_ghost(area);
    Document::GetZoomHost().navigator_update_zoom();
}

namespace {

void navSetCursor(const CTool& tool, const DocEvent& event) {
    switch (tool.m_nReplacementTool) {
    case kReplacementZoomIn:
    case kReplacementZoomOut: CCursor::set_cursor(event.modifiers & kDocOption ? kCursorZoomOut : kCursorZoomIn); return;
    case kReplacementZoomRect: CCursor::set_cursor(kCursorZoomRect); return;
    case kReplacementPan:
    case kReplacementPatternShift: CCursor::set_cursor(kCursorPan); return;
    case kReplacementRotate: CCursor::set_cursor(kCursorRotate); return;
    default: return;
    }
}

void navDown(CTool& tool, const DocEvent& event) {
    tool.m_bActionActive = true;
    CTool::m_nToolDoubleClickTimer = now();
    const int x = event.window_point.x, y = event.window_point.y;
    switch (tool.m_nReplacementTool) {
    case kReplacementZoomIn:
    case kReplacementZoomOut:
        resetOutlineAt(event);
        nav()[kClickState] = kClickNone;
        setStartAndLast(x, y, x, y);
        break;
    case kReplacementZoomRect: break;
    case kReplacementPan: {
        resetOutlineAt(event);
        const bool second = nav()[kClickState] == kClickOnce && withinDoubleClick(hand_down_time);
        nav()[kClickState] = second ? kClickSecond : kClickNone;
        hand_down_time = now();
        setStartAndLast(x, y, x, y);
        break;
    }
    case kReplacementPatternShift: {
        resetOutlineAt(event);
        setStartAndLast(0, 0, event.picture_point.x, event.picture_point.y);
        if (canvas* doc = event.GetCanvas()) {
            ::Rect whole{0, 0, doc->height, doc->width};
            save_for_undo(doc, &whole, kUndoPatternShift);
        }
        break;
    }
    case kReplacementRotate: CRotateTool::MouseDown(event); break;
    default: tool.m_bActionActive = false; break;
    }
    navSetCursor(tool, event);
}

void zoomRectMove(const DocEvent& event) {
    EditArea* area = event.GetArea();
    if (!area) return;
    const int sx = nav()[kStartX], sy = nav()[kStartY];
    const ::Rect old = spanned(sx, sy, nav()[kLastX], nav()[kLastY]);
    const ::Rect now = spanned(sx, sy, event.window_point.x, event.window_point.y);
    nav()[kLastX] = event.window_point.x;
    nav()[kLastY] = event.window_point.y;
    CTool::SetRepToolDocBoundsWinSpace(*area, now);
    const ::Rect dirty = grown(unite(grown(old, 0, 0, 1, 1), grown(now, 0, 0, 1, 1)), 1, 1, 1, 1);
    gHost.invalidate_overlay(area, dirty);
}

void patternShiftMove(const DocEvent& event) {
    canvas* doc = event.GetCanvas();
    if (!doc) return;
    const int16_t dx = static_cast<int16_t>(event.picture_point.x - nav()[kLastX]);
    const int16_t dy = static_cast<int16_t>(event.picture_point.y - nav()[kLastY]);
    nav()[kStartX] += dx;
    nav()[kStartY] += dy;
    nav()[kLastX] = event.picture_point.x;
    nav()[kLastY] = event.picture_point.y;
    gHost.shift_pattern(doc, 0, dx, dy);
    if (gHost.fifth_database_in_use(doc)) gHost.shift_pattern(doc, 4, dx, dy);
    if (EditArea* area = event.GetArea()) area->invalidate();
}

void navMove(CTool& tool, const DocEvent& event) {
    switch (tool.m_nReplacementTool) {
    case kReplacementZoomIn:
    case kReplacementZoomOut: {
        const bool moved = std::abs(event.window_point.x - nav()[kStartX]) > kClickSlop ||
                           std::abs(event.window_point.y - nav()[kStartY]) > kClickSlop;
        if (nav()[kClickState] == kClickNone && !moved) break;
        nav()[kClickState] = kClickOnce;
        tool.m_nReplacementTool = kReplacementZoomRect;
        navDown(tool, event);
        break;
    }
    case kReplacementZoomRect: zoomRectMove(event); break;
    case kReplacementPan:
        if (EditArea* area = event.GetArea())
            area->MoveViewport(event.window_point.x - nav()[kLastX], event.window_point.y - nav()[kLastY]);
        nav()[kLastX] = event.window_point.x;
        nav()[kLastY] = event.window_point.y;
        break;
    case kReplacementPatternShift: patternShiftMove(event); break;
    case kReplacementRotate: CRotateTool::MouseMove(event); break;
    default: break;
    }
    navSetCursor(tool, event);
}

void zoomRectUp(const DocEvent& event) {
    EditArea* area = event.GetArea();
    if (!area) return;
    const int32_t* b = CTool::m_aRepToolDocBoundsPoints;
    int64_t sx = 0, sy = 0;
    for (int i = 0; i < 4; ++i) {
        sx += b[2 * i];
        sy += b[2 * i + 1];
    }
    const Document::DocPoint centre{static_cast<int32_t>((sx / 4 + 32768) >> 16), static_cast<int32_t>((sy / 4 + 32768) >> 16)};
    Point w[4];
    for (int i = 0; i < 4; ++i) area->picture_fixed_to_window_point(const_cast<int32_t*>(b + 2 * i), &w[i]);
    // Corners: top-left, top-right, bottom-right, bottom-left.
    const int width = w[0].h - w[1].h, height = w[1].v - w[2].v;
    if (std::abs(width) < kZoomRectMinimum && std::abs(height) < kZoomRectMinimum) return;
    const ::Rect& view = *area->view_rect;
    const double viewW = view.right - view.left, viewH = view.bottom - view.top;
    const double fit = std::min(std::fabs(viewH / height), std::fabs(viewW / width));
    const double factor = *area->view_scale / 65536.0 * fit;
    const double scale = factor > kMaxZoomFactor ? Document::kMaxViewScale : factor * 65536.0;
    zoom_window(static_cast<int>(std::lround(scale)), area, true, &centre, false);
}

void panUp(CTool& tool, const DocEvent& event) {
    tool.m_bActionActive = false;
    const bool quick = withinDoubleClick(CTool::m_nToolDoubleClickTimer) && nearStart(event);
    if (nav()[kClickState] == kClickSecond && quick) {
        if (EditArea* area = event.GetArea()) center_window(*area);
        return;
    }
    if (nav()[kClickState] != kClickNone) nav()[kClickState] = kClickNone;
    else nav()[kClickState] = quick ? kClickOnce : kClickNone;
}

// The shift is finished: one undo step, the token, and the selection kept inside the picture.
void patternShiftUp(const DocEvent& event) {
    canvas* doc = event.GetCanvas();
    if (!doc) return;
    done_with_undo();
    gHost.rec_shift_pattern(static_cast<short>(nav()[kStartX]), static_cast<short>(nav()[kStartY]));
    doc->Invalidate();
    if (!emptyqueue(&doc->friskets)) delete_all_friskets(doc);
    ::GetUndoHost().dirty_selection(nullptr);
    Rect& r = doc->selection_rect;
    r.top = std::max<int16_t>(r.top, 0);
    r.left = std::max<int16_t>(r.left, 0);
    r.bottom = std::min(r.bottom, doc->height);
    r.right = std::min(r.right, doc->width);
    ::GetUndoHost().fri_reset(true);
}

void navUp(CTool& tool, const DocEvent& event) {
    switch (tool.m_nReplacementTool) {
    case kReplacementZoomIn:
    case kReplacementZoomOut:
        if (nav()[kClickState] == kClickNone) tool.NavReplacement_Zoom(event, !(event.modifiers & kDocOption));
        tool.m_bActionActive = false;
        break;
    case kReplacementZoomRect:
        tool.m_bActionActive = false;
        zoomRectUp(event);
        break;
    case kReplacementPan: panUp(tool, event); break;
    case kReplacementPatternShift: patternShiftUp(event); break;
    case kReplacementRotate: CRotateTool::MouseUp(event); break;
    default: break;
    }
    navSetCursor(tool, event);
}

}  // namespace

// ---- Dispatch ----

void CTool::OnReplacementMouseDown(const DocEvent& event) {
    const int code = m_nReplacementTool;
    if (isPathCode(code)) pathDown(*this, event);
    else if (isGuideCode(code)) guideDown(*this, event);
    else if (isNavigationCode(code)) navDown(*this, event);
    else if (code == kReplacementDropper) {
        CDropperTool::dropper_down(event, false, true);
        m_bActionActive = true;
    }
}

void CTool::OnReplacementMouseMove(const DocEvent& event) {
    if (!m_bActionActive) return;
    const int code = m_nReplacementTool;
    if (isPathCode(code)) pathMove(*this, event);
    else if (isGuideCode(code)) guideMove(*this, event);
    else if (isNavigationCode(code)) navMove(*this, event);
    else if (code == kReplacementDropper) CDropperTool::dropper_move(event, false);
}

void CTool::OnReplacementMouseUp(const DocEvent& event) {
    if (!m_bActionActive) return;
    const int code = m_nReplacementTool;
    const bool grouped = isPathCode(code) || isGuideCode(code) || isNavigationCode(code);
    if (isPathCode(code)) pathUp(*this, event);
    else if (isGuideCode(code)) guideUp(*this, event);
    else if (isNavigationCode(code)) navUp(*this, event);
    if (grouped && m_bActionActive) return;
    if (!grouped) {
        if (code == kReplacementDropper) CDropperTool::dropper_up(event, false);
        m_bActionActive = false;
    }
    PerformPostToolInvaliate(event);
}

void CTool::OnReplacementTrackCursor(const DocEvent& event) {
    const int code = m_nReplacementTool;
    if (inRange(code, kReplacementNavigationFirst - 1, kReplacementNavigationLast)) navSetCursor(*this, event);
    else if (code == kReplacementDropper) CCursor::set_cursor(kDropperCursor);
}

void CTool::OnReplacementKeyDown(const DocEvent& event) {
    const int code = m_nReplacementTool;
    if (inRange(code, kReplacementNavigationFirst - 1, kReplacementNavigationLast)) navSetCursor(*this, event);
    else if (code == kReplacementPathAdjust && m_bActionActive)
        gHost.frisket_operation(FrisketOperation::Adjust, event, kPhaseModifiers, this);
    else if (code == kReplacementDropper) CCursor::set_cursor(kDropperCursor);
}

void CTool::OnReplacementKeyUp(const DocEvent& event) { OnReplacementKeyDown(event); }

// ---- The overlay ----

void CTool::DrawOverlay(QNDrawingContext& context, EditArea* area) {
    if (area && &area->GetCanvas() != canvas::main_buffer && !ReplacementSupportsMultipleDocumentOverlay()) return;
    const int code = m_nReplacementTool;
    if (code == kNoReplacement || !m_bActionActive) return;
    if (isGuideCode(code)) {
        if (code == kReplacementRulerOrigin) drawRulerOrigin(context, area);
        return;
    }
    // The outline of the drag: stored points as segments, else the corner bounds as a quadrilateral.
    context.SetPen(QNPen::OddPen());
    if (m_nRepToolPointCount > 0) {
        BulkTransformPoints(area, m_aRepToolDocPoints, m_nRepToolPointCount, m_aRepToolPoints);
        OnReplacementDrawOverlay_DrawTransformedPoints(context, m_nRepToolPointCount, m_aRepToolPoints, false, false);
    } else {
        BulkTransformPoints(area, m_aRepToolDocBoundsPoints, 4, m_aRepToolBoundsPoints);
        OnReplacementDrawOverlay_DrawTransformedPoints(context, 4, m_aRepToolBoundsPoints, true, true);
    }
    context.SetPen(nullptr);
}

}  // namespace Vimbo::Tessary::Tools
