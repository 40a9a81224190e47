#pragma once
// The tool protocol: every tool of the toolbox derives from CTool and turns document events into
// edits. The base gives each operation a default, the cursor helpers shared by the adjusting
// tools, and the one store of outline points that replacement drags move through a bulk
// transform instead of rebuilding them at each step.
#include <cstdint>

#include "core/rect.h"
#include "view/qn_geometry.h"

namespace Vimbo::Neutral {
class QNDrawingContext;
}

namespace Vimbo::Tessary::Document {
class DocEvent;
class EditArea;
}  // namespace Vimbo::Tessary::Document

namespace Vimbo::Tessary::Tools {

using Document::DocEvent;
using Document::EditArea;
using Neutral::QNDrawingContext;
using Neutral::QNPoint;
using Neutral::QNRect;

// The replacement operation in force for an event sequence; 0 is none.
enum ReplacementTool : uint8_t {
    kNoReplacement = 0,
    kReplacementDropper = 1,
    kReplacementSelectionTransform = 3,
    kReplacementPathMove = 4,
    kReplacementPathSkew = 5,
    kReplacementPathRotate = 6,
    kReplacementPathAdjust = 7,
    kReplacementPathDragSelect = 8,
    kReplacementSelectionToPath = 9,
    kReplacementPickThenTransform = 10,
    kReplacementDuplicatePaths = 11,
    kReplacementPickDuplicatePaths = 12,
    kReplacementVerticalGuide = 20,
    kReplacementHorizontalGuide = 21,
    kReplacementRulerOrigin = 22,
    kReplacementZoomIn = 25,
    kReplacementZoomOut = 26,
    kReplacementZoomRect = 27,
    kReplacementPan = 28,
    kReplacementPatternShift = 29,
    kReplacementRotate = 30,
    kReplacementPathFirst = kReplacementSelectionTransform,
    kReplacementPathLast = kReplacementPickDuplicatePaths,
    kReplacementGuideFirst = kReplacementVerticalGuide,
    kReplacementGuideLast = kReplacementRulerOrigin,
    kReplacementNavigationFirst = kReplacementZoomIn,
    kReplacementNavigationLast = kReplacementRotate,
};

// Tool ids; the toolbox counts its buttons from 0 (button = id - 1).
inline constexpr short kFirstToolId = 1;
inline constexpr short kLastToolId = 37;
inline constexpr short kToolBrushId = 1;
inline constexpr short kToolLassoId = 6;
inline constexpr short kToolTextId = 15;
inline constexpr short kToolDropperId = 29;
inline constexpr short kToolPaintBucketId = 30;
inline constexpr bool IsToolId(int id) { return id >= kFirstToolId && id <= kLastToolId; }

// The store's bulk transform: origin, matrix, translation (16.16).
enum BulkEntry : int {
    kBulkOriginX = 0,
    kBulkOriginY,
    kBulkM11,
    kBulkM12,
    kBulkM21,
    kBulkM22,
    kBulkTranslateX,
    kBulkTranslateY,
    kBulkEntries,
};
inline constexpr int kToolSpecificEntries = 16;
// Growth step of the point store.
inline constexpr int kPointStoreStep = 128;

// While set, selection outlines are drawn without the marching-ants animation.
extern bool g_bSkipAnimatingSelection;

class CTool {
public:
    CTool() = default;
    virtual ~CTool();
    CTool(const CTool&) = delete;
    CTool& operator=(const CTool&) = delete;

    virtual void OnMouseDown(const DocEvent& event);
    virtual void OnMouseMove(const DocEvent&) {}
    virtual void OnMouseUp(const DocEvent& event);
    virtual void OnTrackCursor(const DocEvent&) {}
    virtual bool ChangePaletteState() { return true; }
    virtual void BeginTool(short) {}
    virtual bool ResetIsNeeded() const { return false; }
    virtual bool RequiresReset(unsigned) const { return false; }
    virtual bool QueryEndTool() { return true; }
    virtual bool QuerySuspendTool(short) { return false; }
    virtual void EndTool(short) {}
    virtual void EraseGhost(EditArea*, bool) {}
    virtual void DrawOverlay(EditArea*) {}
    virtual void RemoveOverlay(EditArea*) {}
    virtual void LostFocus(EditArea*) {}
    virtual void DrawOverlay(QNDrawingContext& context, EditArea* area);
    virtual void AbortAction() { m_bActionActive = false; }
    virtual void StopAction() { m_bActionActive = false; }
    virtual void ResetAction() {}
    virtual void ResetTool() {}
    virtual bool OnEnterKey() { return false; }
    virtual bool OnEscapeKey() { return false; }
    virtual bool IsDrawAbortable() { return true; }
    virtual void OnKeyDown(const DocEvent&) {}
    virtual void OnKeyUp(const DocEvent&) {}
    virtual bool IsBrushingTool() { return false; }
    virtual bool IsSubstitutedBrushTool() { return false; }
    virtual void OnApply() {}
    virtual void OnCancel() {}
    virtual bool UsesOptimizedDisplay() { return false; }
    virtual bool ToolNeedsTracking() { return false; }
    virtual bool ToolTrackingIsNewStyle() { return false; }
    virtual short GetNextTool() { return 0; }
    virtual bool SwitchToNextTool() { return false; }
    virtual ReplacementTool CheckToolReplacement(const DocEvent&) { return kNoReplacement; }
    virtual bool ReplacementSupportsMultipleDocumentOverlay() { return false; }
    virtual bool ToolSupportsMultipleDocumentOverlay() { return false; }
    virtual bool ShouldHaltContinousDeposition(const DocEvent& event);

    // ---- Replacement operations (the navigation, eyedropper and path drags) ----
    static ReplacementTool CheckSystemWideReplacement(const DocEvent& event);
    void OnReplacementMouseDown(const DocEvent& event);
    void OnReplacementMouseMove(const DocEvent& event);
    void OnReplacementMouseUp(const DocEvent& event);
    void OnReplacementTrackCursor(const DocEvent& event);
    void OnReplacementKeyDown(const DocEvent& event);
    void OnReplacementKeyUp(const DocEvent& event);
    // Hands the mouse-down over to another replacement (a path pick becoming its transform).
    void ReplaceToolDuringMouseDown(const DocEvent& event, ReplacementTool code);
    // Erases the overlay drawn by the replacement (m_rcInvalidateAfterTool) and forgets it.
    void PerformPostToolInvaliate(const DocEvent& event);
    // The navigation zoom click: one snap-to step about the start point.
    void NavReplacement_Zoom(const DocEvent& event, bool zoomIn);

    // ---- Helpers ----
    // Command 2, Shift 3, Command+Shift 5, Option 1, Command+Option 4, anything else 0.
    static int GetKeyModifier(const DocEvent& event);
    bool DropperDownIfOptionKey(const DocEvent& event);
    bool ShouldReplacementHaltContinousDeposition(const DocEvent& event) const;
    void TrackPathAdjuster(const DocEvent& event);
    void TrackFloaterAdjuster(const DocEvent& event);

    // ---- The shared point store ----
    static bool EnsureStorageForNPoints(int n);
    static void KillToolTempStorage();
    static void ClearReplacementToolPoints() { m_nRepToolPointCount = 0; }
    static bool AppendPointFixed(int x, int y);
    static bool AppendPoint(short x, short y);
    static bool AppendLineFixed(int x0, int y0, int x1, int y1);
    static bool AppendLine(short x0, short y0, short x1, short y1);
    static bool AppendRect(const Rect& r);
    static bool AppendRectAsLines(const Rect& r);
    // `r` = left, top, right, bottom in 16.16.
    static bool AppendRectFixedAsLines(const int r[4]);

    // ---- The bulk transform ----
    static void SetBulkTransformIdentity();
    static void SetBulkTransformTranslate(short dx, short dy);
    static void SetBulkTransformTranslateFixed(int dx, int dy);
    static void SetBulkTransformXFormOrigin(short x, short y);
    static void SetBulkTransformXFormOriginFixed(int x, int y);
    static void SetBulkTransformXFormFixed(int m11, int m12, int m21, int m22);
    static int GetBulkTransformXFormOriginX() { return m_aToolSpecificData[kBulkOriginX]; }
    static int GetBulkTransformXFormOriginY() { return m_aToolSpecificData[kBulkOriginY]; }
    static bool IsBulkTransformIdentity();
    static void SetBulkTransform(const int t[kBulkEntries]);
    static void GetBulkTransform(int t[kBulkEntries]);
    // `src` and `dst` may be the same array.
    static void BulkTransformPoints(const int* src, int count, int* dst);
    static void BulkTransformPoints(EditArea* area, const int* src, int count, QNPoint* dst);

    // ---- Corner bounds ----
    static void SetRepToolDocBounds(const Rect& r);
    static void SetRepToolDocBoundsWinSpace(EditArea& area, const Rect& r);
    static void GetRepToolDocBoundsCenter(int& x, int& y);

    // Draws stored points with the context's pen: a polyline (closed on request) or segments
    // 0-1, 2-3, ...; the bounds become m_rcInvalidateAfterTool.
    static void OnReplacementDrawOverlay_DrawTransformedPoints(QNDrawingContext& context, int count, QNPoint* points,
                                                               bool asPolyline, bool closed);

    uint8_t m_bAdjusterCursor = 0;
    int16_t m_nToolId = 0;
    uint8_t m_bActionActive = 0;
    uint8_t m_nReplacementTool = kNoReplacement;

    static int32_t m_nRepToolPointCount;
    static int32_t m_nRepToolPointAllocCount;
    static int32_t* m_aRepToolDocPoints;
    static QNPoint* m_aRepToolPoints;
    static int32_t m_aRepToolDocBoundsPoints[8];
    static QNPoint m_aRepToolBoundsPoints[4];
    static int32_t m_aToolSpecificData[kToolSpecificEntries];
    static QNRect m_rcInvalidateAfterTool;
    static void* m_pToolSpecificPointer;
    static EditArea* m_pToolEditArea;
    static uint32_t m_nToolDoubleClickTimer;
};

// The tick count of the last pan mouse-down.
extern uint32_t hand_down_time;

// Scrolls the edit area so that the picture's centre comes to the view's centre.
void center_window(EditArea& area);

}  // namespace Vimbo::Tessary::Tools
