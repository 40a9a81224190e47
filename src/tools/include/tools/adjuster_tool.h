#pragma once
// The adjuster base: tools that can move, scale, rotate and skew the selected layers without a
// tool switch derive from it. A Command press handed to AdjustLayerDown either grabs a handle of
// the selected layer or drags the selected layers; the base keeps the gesture's state, draws the
// handles and keeps their overlay invalidated.
#include <cstdint>

#include "core/qd_point.h"
#include "tools/tool.h"

class cruiser_group;

namespace Vimbo::Tessary::Tools {

// The gesture in progress.
enum AdjustKind : uint8_t {
    kAdjustNone = 0,
    kAdjustDrag = 1,
    kAdjustShapeScale = 2,
    kAdjustShapeRotate = 3,
    kAdjustShapeSkew = 4,
    kAdjustTextScale = 5,
    kAdjustTextRotate = 6,
    kAdjustTextSkew = 7,
    kAdjustLayerScale = 8,
    kAdjustLayerRotate = 9,
    kAdjustLayerSkew = 10,
};

// Phase of a layer, shape or text transform drag.
enum ReplacementMouseEvent : int { kReplacementMouseDown = 0, kReplacementMouseMove = 1, kReplacementMouseUp = 2 };

// Undo code of the text parameters saved before a text layer's handle gesture.
inline constexpr short kUndoTextParameters = 314;
// Corner brackets and side bars: arm length, thickness, and the shortest side that gets them.
inline constexpr float kBracketArm = 16.0f;
inline constexpr float kBracketThickness = 3.0f;
inline constexpr float kBracketMinimumSide = 32.0f;
inline constexpr int kHandleHalf = 3;

// Indicators around selected shapes (those around other items follow the document's Show Layer
// Indicators option, `::display_item_marquee`).
extern bool display_shape_marquee;

class CBaseAdjusterTool : public CTool {
public:
    CBaseAdjusterTool() = default;
    ~CBaseAdjusterTool() override;
    void DrawOverlay(QNDrawingContext& context, EditArea* area) override;
    using CTool::DrawOverlay;

    void AdjustLayerDown(const DocEvent& event);
    void AdjustLayerMove(const DocEvent& event);
    void AdjustLayerUp(const DocEvent& event);
    void floater_handles_proc_down(const DocEvent& event);
    void floater_handles_proc_move(const DocEvent& event);
    void floater_handles_proc_up(const DocEvent& event);
    // The overlay grown by max(2, twice the view scale) on every side, with the previous one.
    QNRect UpdatedInvalidationRect(EditArea* area) const;

    void display_floater_selection_indicators(QNDrawingContext& context, EditArea& area, cruiser_group* group);
    static void display_boundingbox(QNDrawingContext& context, Point topLeft, Point topRight, Point bottomLeft,
                                    Point bottomRight);
    static void display_handle(QNDrawingContext& context, short x, short y);
    static void DrawCornerHandles(QNDrawingContext& context, QNPoint a, QNPoint corner, QNPoint b);
    static void DrawRectHandles(QNDrawingContext& context, QNPoint a, QNPoint b);

    bool handlesShown = false;
    QNRect lastOverlayRect{0, 0, 0, 0};
    QNRect overlayRect{0, 0, 0, 0};
    uint8_t adjustKind = kAdjustNone;
    int16_t handleIndex = 0;

private:
    void handlesPhase(const DocEvent& event, ReplacementMouseEvent phase);
};

}  // namespace Vimbo::Tessary::Tools
