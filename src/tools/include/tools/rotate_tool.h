#pragma once
// The rotate-page tool: dragging around the view's rotation centre turns the page (not its
// pixels) by the angle swept, snapped upright near zero and to quarter turns with Shift; a click
// without a drag turns it back upright. The static operations are the same drag for the
// navigation replacement of the other tools.
#include "core/qd_point.h"
#include "tools/tool.h"

namespace Vimbo::Tessary::Tools {

// Angles within 5.4 degrees of upright snap to it.
inline constexpr double kUprightSnap = 0.09424777960769379;

class CRotateTool : public CTool {
public:
    ~CRotateTool() override;
    void OnMouseDown(const DocEvent& event) override;
    void OnMouseMove(const DocEvent& event) override;
    void OnMouseUp(const DocEvent& event) override;
    void OnTrackCursor(const DocEvent& event) override;
    void ResetTool() override;
    bool UsesOptimizedDisplay() override { return true; }
    bool ToolTrackingIsNewStyle() override { return true; }

    static void MouseDown(const DocEvent& event);
    static void MouseMove(const DocEvent& event);
    static void MouseUp(const DocEvent& event);
    // The page angle a drag gives: `swept` added to the current rotation, normalised, snapped.
    static double SnappedAngle(double angle, bool quarterTurns);

    static double startAngle;
    static Point ptMouseDown;
    static Point ptLastKnown;
    static bool mouseDownOK;
};

}  // namespace Vimbo::Tessary::Tools
