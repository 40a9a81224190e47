#include "tools/tool.h"

#include <algorithm>
#include <new>

#include "document/items.h"
#include "host/door_ledger.h"
#include "tools/cursor.h"
#include "tools/tools_host.h"
#include "view/doc_event.h"
#include "view/doc_window.h"
#include "view/edit_area.h"
#include "view/qn_drawing.h"
#include "view/zoom_control.h"

namespace Vimbo::Tessary::Tools {

using Document::kDocCommand;
using Document::kDocModifierMask;
using Document::kDocOption;
using Document::kDocShift;

bool g_bSkipAnimatingSelection = false;

int32_t CTool::m_nRepToolPointCount = 0;
int32_t CTool::m_nRepToolPointAllocCount = 0;
int32_t* CTool::m_aRepToolDocPoints = nullptr;
QNPoint* CTool::m_aRepToolPoints = nullptr;
int32_t CTool::m_aRepToolDocBoundsPoints[8] = {};
QNPoint CTool::m_aRepToolBoundsPoints[4] = {QNPoint(0, 0), QNPoint(0, 0), QNPoint(0, 0), QNPoint(0, 0)};
int32_t CTool::m_aToolSpecificData[kToolSpecificEntries] = {0, 0, 0x10000, 0, 0, 0x10000, 0, 0};
QNRect CTool::m_rcInvalidateAfterTool{0, 0, 0, 0};
void* CTool::m_pToolSpecificPointer = nullptr;
EditArea* CTool::m_pToolEditArea = nullptr;
uint32_t CTool::m_nToolDoubleClickTimer = 0;

namespace {

ToolsHost gHost;

constexpr int kFixedShift = 16;
constexpr int kMaxHotSpot = 7;

uint32_t modifiersOf(const DocEvent& event) { return event.modifiers & kDocModifierMask; }

// Cursors of path hot spots and layer handles, by hot-spot number (0..7).
constexpr int kSkewCursors[8] = {217, 123, 217, 122, 217, 123, 217, 122};
constexpr int kPathCursors[8] = {117, 118, 120, 119, 121, 118, 116, 119};
constexpr int kHandleCursors[8] = {120, 118, 117, 119, 116, 118, 121, 119};

enum AdjusterCursor : int {
    kCursorPathAdjust = 216,
    kCursorLassoOption = 221,
    kCursorOptionAdjust = 405,
    kCursorLassoShift = 220,
    kCursorLayerCopy = 402,
    kCursorLayerTrack = 224,
    kCursorDropper = 204,
};

// t(m · d): the double product over 65536, truncated toward zero.
int32_t scaled(int32_t m, int64_t d) { return static_cast<int32_t>(static_cast<double>(m) * static_cast<double>(d) / 65536.0); }

}  // namespace

void SetToolsHost(const ToolsHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetToolsHost");
    gHost = host;
}
[[gnu::hot]] const ToolsHost& GetToolsHost() { return gHost; }

CTool::~CTool() = default;

// ---- Defaults with a body ----

void CTool::OnMouseDown(const DocEvent&) {
    if (UsesOptimizedDisplay()) gHost.use_optimized_display(true);
    gHost.block_thumbnail_updates();
}

void CTool::OnMouseUp(const DocEvent&) {
    if (gHost.optimized_display_locked()) gHost.unlock_optimized_display();
    gHost.update_thumbnail_ui();
}

bool CTool::ShouldHaltContinousDeposition(const DocEvent&) { return !gHost.brush_tracking() || gHost.droppering(); }

// ---- Replacement operations ----

// The replacement operations themselves live with the replacement tools.

// ---- Helpers ----

int CTool::GetKeyModifier(const DocEvent& event) {
    switch (modifiersOf(event)) {
    case kDocCommand: return 2;
    case kDocShift: return 3;
    case kDocCommand | kDocShift: return 5;
    case kDocOption: return 1;
    case kDocCommand | kDocOption: return 4;
    default: return 0;
    }
}

bool CTool::DropperDownIfOptionKey(const DocEvent& event) {
    if (modifiersOf(event) != kDocOption) return false;
    gHost.dropper_down(event, false, true);
    m_bActionActive = true;
    return true;
}

bool CTool::ShouldReplacementHaltContinousDeposition(const DocEvent&) const {
    const bool navigating = m_nReplacementTool >= kReplacementNavigationFirst && m_nReplacementTool <= kReplacementNavigationLast;
    return (m_nReplacementTool == kReplacementDropper || navigating) && m_bActionActive;
}

void CTool::TrackPathAdjuster(const DocEvent& event) {
    const uint32_t m = modifiersOf(event);
    const int spot = gHost.path_hot_spot(event);
    if (spot >= 0) {
        if (spot > kMaxHotSpot) return;
        CCursor::set_cursor((m & kDocCommand) ? kSkewCursors[spot] : kPathCursors[spot]);
        return;
    }
    if (m & kDocOption) {
        CCursor::set_cursor(m_nToolId == kToolLassoId ? kCursorLassoOption : kCursorOptionAdjust);
    } else if (m == kDocShift) {
        if (m_nToolId == kToolLassoId) CCursor::set_cursor(kCursorLassoShift);
    } else {
        CCursor::set_cursor(kCursorPathAdjust);
    }
}

void CTool::TrackFloaterAdjuster(const DocEvent& event) {
    const uint32_t m = modifiersOf(event);
    const int handle = gHost.layer_handle(event);
    if (handle >= 0) {
        if ((m & kDocCommand) && !m_bAdjusterCursor) {
            if (handle <= kMaxHotSpot) CCursor::set_cursor(kSkewCursors[handle]);
            return;
        }
        if (handle <= kMaxHotSpot) CCursor::set_cursor(kHandleCursors[handle]);
        m_bAdjusterCursor = false;
        return;
    }
    if (m_bAdjusterCursor) {
        CCursor::set_cursor(m == (kDocCommand | kDocOption) ? kCursorLayerCopy : kCursorLayerTrack);
        m_bAdjusterCursor = false;
        return;
    }
    if (m == kDocOption) CCursor::set_cursor(kCursorLayerCopy);
    else if (m == (kDocShift | kDocOption)) CCursor::set_cursor(kCursorDropper);
    else CCursor::set_cursor(kCursorLayerTrack);
}

// ---- The point store ----

bool CTool::EnsureStorageForNPoints(int n) {
    m_nRepToolPointCount = 0;
    if (m_nRepToolPointAllocCount >= n) return true;
    const int old = m_nRepToolPointAllocCount;
    KillToolTempStorage();
    const int capacity = n - old < kPointStoreStep ? old + kPointStoreStep : n;
    m_aRepToolDocPoints = new (std::nothrow) int32_t[static_cast<size_t>(capacity) * 2];
    if (!m_aRepToolDocPoints) return false;
    m_aRepToolPoints = new (std::nothrow) QNPoint[static_cast<size_t>(capacity)];
    if (!m_aRepToolPoints) return false;
    std::fill(m_aRepToolPoints, m_aRepToolPoints + capacity, QNPoint(0, 0));
    m_nRepToolPointAllocCount = capacity;
    return true;
}

void CTool::KillToolTempStorage() {
    delete[] m_aRepToolDocPoints;
    delete[] m_aRepToolPoints;
    m_aRepToolDocPoints = nullptr;
    m_aRepToolPoints = nullptr;
    m_nRepToolPointCount = 0;
    m_nRepToolPointAllocCount = 0;
}

bool CTool::AppendPointFixed(int x, int y) {
    if (m_nRepToolPointCount >= m_nRepToolPointAllocCount) return false;
    m_aRepToolDocPoints[2 * m_nRepToolPointCount] = x;
    m_aRepToolDocPoints[2 * m_nRepToolPointCount + 1] = y;
    ++m_nRepToolPointCount;
    return true;
}

bool CTool::AppendPoint(short x, short y) { return AppendPointFixed(x * 65536, y * 65536); }

bool CTool::AppendLineFixed(int x0, int y0, int x1, int y1) {
    if (m_nRepToolPointCount + 1 >= m_nRepToolPointAllocCount) return false;
    AppendPointFixed(x0, y0);
    AppendPointFixed(x1, y1);
    return true;
}

bool CTool::AppendLine(short x0, short y0, short x1, short y1) {
    return AppendLineFixed(x0 * 65536, y0 * 65536, x1 * 65536, y1 * 65536);
}

bool CTool::AppendRect(const Rect& r) { return AppendLine(r.left, r.top, r.right, r.bottom); }

bool CTool::AppendRectFixedAsLines(const int r[4]) {
    if (m_nRepToolPointCount + 8 >= m_nRepToolPointAllocCount) return false;
    const int left = r[0], top = r[1], right = r[2], bottom = r[3];
    AppendLineFixed(left, top, right, top);
    AppendLineFixed(right, top, right, bottom);
    AppendLineFixed(right, bottom, left, bottom);
    AppendLineFixed(left, bottom, left, top);
    return true;
}

bool CTool::AppendRectAsLines(const Rect& r) {
    const int fixed[4] = {r.left * 65536, r.top * 65536, r.right * 65536, r.bottom * 65536};
    return AppendRectFixedAsLines(fixed);
}

// ---- The bulk transform ----

void CTool::SetBulkTransformIdentity() {
    const int identity[kBulkEntries] = {0, 0, 0x10000, 0, 0, 0x10000, 0, 0};
    SetBulkTransform(identity);
}

void CTool::SetBulkTransformTranslate(short dx, short dy) { SetBulkTransformTranslateFixed(dx * 65536, dy * 65536); }

void CTool::SetBulkTransformTranslateFixed(int dx, int dy) {
    m_aToolSpecificData[kBulkTranslateX] = dx;
    m_aToolSpecificData[kBulkTranslateY] = dy;
}

void CTool::SetBulkTransformXFormOrigin(short x, short y) { SetBulkTransformXFormOriginFixed(x * 65536, y * 65536); }

void CTool::SetBulkTransformXFormOriginFixed(int x, int y) {
    m_aToolSpecificData[kBulkOriginX] = x;
    m_aToolSpecificData[kBulkOriginY] = y;
}

void CTool::SetBulkTransformXFormFixed(int m11, int m12, int m21, int m22) {
    m_aToolSpecificData[kBulkM11] = m11;
    m_aToolSpecificData[kBulkM12] = m12;
    m_aToolSpecificData[kBulkM21] = m21;
    m_aToolSpecificData[kBulkM22] = m22;
}

bool CTool::IsBulkTransformIdentity() {
    const int32_t* t = m_aToolSpecificData;
    return t[kBulkM11] == 0x10000 && t[kBulkM22] == 0x10000 && t[kBulkM12] == 0 && t[kBulkM21] == 0 &&
           t[kBulkTranslateX] == 0 && t[kBulkTranslateY] == 0;
}

void CTool::SetBulkTransform(const int t[kBulkEntries]) { std::copy(t, t + kBulkEntries, m_aToolSpecificData); }
void CTool::GetBulkTransform(int t[kBulkEntries]) { std::copy(m_aToolSpecificData, m_aToolSpecificData + kBulkEntries, t); }

void CTool::BulkTransformPoints(const int* src, int count, int* dst) {
    const int32_t* t = m_aToolSpecificData;
    for (int i = 0; i < count; ++i) {
        const int64_t dx = int64_t{src[2 * i]} - t[kBulkOriginX];
        const int64_t dy = int64_t{src[2 * i + 1]} - t[kBulkOriginY];
        const int32_t x = t[kBulkOriginX] + scaled(t[kBulkM11], dx) + t[kBulkTranslateX] + scaled(t[kBulkM12], dy);
        const int32_t y = t[kBulkOriginY] + scaled(t[kBulkM21], dx) + t[kBulkTranslateY] + scaled(t[kBulkM22], dy);
        dst[2 * i] = x;
        dst[2 * i + 1] = y;
    }
}

void CTool::BulkTransformPoints(EditArea* area, const int* src, int count, QNPoint* dst) {
    for (int i = 0; i < count; ++i) {
        int p[2];
        BulkTransformPoints(src + 2 * i, 1, p);
        Point w{0, 0};
        if (area) area->picture_fixed_to_window_point(p, &w);
        dst[i] = QNPoint(w);
    }
}

// ---- Corner bounds ----

void CTool::SetRepToolDocBounds(const Rect& r) {
    const int32_t corners[8] = {r.left << kFixedShift,  r.top << kFixedShift,    r.right << kFixedShift,
                                r.top << kFixedShift,   r.right << kFixedShift,  r.bottom << kFixedShift,
                                r.left << kFixedShift,  r.bottom << kFixedShift};
    std::copy(corners, corners + 8, m_aRepToolDocBoundsPoints);
}

void CTool::SetRepToolDocBoundsWinSpace(EditArea& area, const Rect& r) {
    Point corners[4] = {{r.top, r.left}, {r.top, r.right}, {r.bottom, r.right}, {r.bottom, r.left}};
    for (int i = 0; i < 4; ++i) area.window_point_to_picture_fixed(&corners[i], &m_aRepToolDocBoundsPoints[2 * i]);
}

void CTool::GetRepToolDocBoundsCenter(int& x, int& y) {
    int64_t sx = 0, sy = 0;
    for (int i = 0; i < 4; ++i) {
        sx += m_aRepToolDocBoundsPoints[2 * i];
        sy += m_aRepToolDocBoundsPoints[2 * i + 1];
    }
    x = static_cast<int>(sx / 4);
    y = static_cast<int>(sy / 4);
}

void CTool::OnReplacementDrawOverlay_DrawTransformedPoints(QNDrawingContext& context, int count, QNPoint* points,
                                                           bool asPolyline, bool closed) {
    if (count <= 0 || !points) {
        m_rcInvalidateAfterTool = QNRect::ZeroRect;
        return;
    }
    m_rcInvalidateAfterTool = QNRect::ZeroRect.unionRectPointList(points, count);
    if (asPolyline) {
        for (int i = 0; i + 1 < count; ++i) context.DrawLine(points[i], points[i + 1]);
        if (closed && count > 1) context.DrawLine(points[count - 1], points[0]);
        return;
    }
    for (int i = 0; i + 1 < count; i += 2) context.DrawLine(points[i], points[i + 1]);
}

void center_window(EditArea& area) { Document::recentre_picture(area); }

}  // namespace Vimbo::Tessary::Tools
