#pragma once
// The crop tool: routes presses to the crop rectangle's model (draw, reshape, move, apply by a
// double click inside), to the adjuster base on Command and to the dropper on Option; chooses the
// cursor by the handle under the pointer and draws the rectangle with its handles. The rectangle
// and its geometry belong to the edit operations, reached through `CropModelDoors`.
#include <cstdint>

#include "core/door.h"
#include "tools/adjuster_tool.h"

class canvas;
struct crop_info;

namespace Vimbo::Tessary::Tools {

inline constexpr short kToolCropId = 9;
// How near (window pixels) a press or the pointer must be to an edge or corner to take it.
inline constexpr short kCropHandleTolerance = 16;

enum CropModelPhase : int { kCropPress = 0, kCropDrag = 1, kCropRelease = 2 };

// Cursors over the crop rectangle.
enum CropCursor : int {
    kCropCursorAway = 2,
    kCropCursorTopRight = 116,
    kCropCursorTopLeft = 117,
    kCropCursorLeftRight = 118,
    kCropCursorTopBottom = 119,
    kCropCursorBottomLeft = 120,
    kCropCursorBottomRight = 121,
    kCropCursorInside = 216,
};

namespace crop_model_default {
// Without the model every press is refused, so no drag starts.
inline bool refuse(const DocEvent&, int, float) {
    return true;
}
} // namespace crop_model_default

// The crop rectangle's model as the tool reaches it. Each door does the least by default.
struct CropModelDoors {
    // One pointer event of the model (`CropModelPhase`; the tolerance in window pixels counts for
    // the press); true when no drag must follow.
    bool (*mouse_event)(const DocEvent& event, int phase, float tolerance) = crop_model_default::refuse;
    // The document's crop information, made when it has none (null when it cannot be).
    crop_info* (*crop_record)(canvas* doc) = kDoNothing;
    // Starts the marquee animation of the rectangle (marks it shown when not empty).
    void (*animate)(canvas* doc) = kDoNothing;
    // Pushes the ratio settings to the property bar.
    void (*update_controls)() = kDoNothing;
};
void SetCropModelDoors(const CropModelDoors& doors);
const CropModelDoors& GetCropModelDoors();

class CCropTool : public CBaseAdjusterTool {
public:
    CCropTool() = default;
    ~CCropTool() override;
    void OnMouseDown(const DocEvent& event) override;
    void OnMouseMove(const DocEvent& event) override;
    void OnMouseUp(const DocEvent& event) override;
    void OnTrackCursor(const DocEvent& event) override;
    bool ChangePaletteState() override;
    void BeginTool(short previous) override;
    void DrawOverlay(QNDrawingContext& context, EditArea* area) override;
    using CBaseAdjusterTool::DrawOverlay;
    bool ToolNeedsTracking() override { return true; }
    bool ToolTrackingIsNewStyle() override { return true; }

    // The cursor over a handle code of `point_near_rect`.
    static int CursorForHandle(short handle);
    bool cropDragActive() const { return cropDrag; }

private:
    bool cropDrag = false;
};

// Makes tool id 9 a crop tool (called once at start-up; the selector's registry keeps it).
void RegisterCropTool();

} // namespace Vimbo::Tessary::Tools
