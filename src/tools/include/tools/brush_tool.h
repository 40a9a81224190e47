#pragma once
// The brush tool (tool id 1): turns a drag in the edit area into a live stroke. At mouse down it
// decides whether painting may start (layer kind, lock, channel, brush kind) and shows the alert
// when not; while the drag lasts it drains the stroke spooler's samples, keeps the last four in
// a ring, damps them, adds cubic in-betweens and hands the stroke points to the draw point
// processor, which calls the stroke functions. Modifier keys turn a click into a colour pick, a
// layer move, a brush-size adjustment or clone-point placement instead.
#include <cstdint>

#include "core/qd_point.h"
#include "engine/brush_records.h"
#include "tools/adjuster_tool.h"

class cruiser;

namespace Vimbo::Tessary::Tools {

// ---- The live stroke's state (one stroke at a time, main thread) ----
inline constexpr int kStrokeRingSize = 4;
// Damping at or above one acts as this (0.96875 in 16.16).
inline constexpr int32_t kDampingLimit = 63488;
// The straight-line constraint starts once the pointer is farther than sqrt(200) window pixels
// from where the drag began.
inline constexpr double kConstraintJitterSquared = 200.0;

extern bool brush_tracking;
extern BrushSavePnt fifo[kStrokeRingSize];
extern int fifoptr;  // the slot written next, which is also the oldest entry
extern int16_t npoints;
extern int32_t last_fx, last_fy;  // the last accepted sample (16.16 window coordinates)
extern bool stroke_any;
extern bool brush_is_constrained;
extern int32_t constrain_org[2];  // 16.16 picture point
extern bool bJitterDone;
extern bool constraint_angle_set;
extern double constraint_angle;
extern double viewRotation;
extern bool plugin_floater_locked;
extern bool segmented_strokes;
// The in-between switch (on unless turned off).
extern bool g_bInbetweensOn;
// Set while a stroke ended by a pen switch is started again: it reads on in the same drag.
extern bool g_bContinueDrag;

// Clone edit modes of the brush tool.
enum CloneEditMode : int {
    kCloneEditNone = 0,
    kCloneEditSourcesShown = 1,
    kCloneEditDraggingSource = 2,
    kCloneEditDestinationsShown = 3,
    kCloneEditDraggingDestination = 4,
};

class CBrushTool : public CBaseAdjusterTool {
public:
    CBrushTool() = default;
    ~CBrushTool() override;

    void OnMouseDown(const DocEvent& event) override;
    void OnMouseMove(const DocEvent& event) override;
    void OnMouseUp(const DocEvent& event) override;
    void OnTrackCursor(const DocEvent& event) override;
    void BeginTool(short previous) override;
    bool QueryEndTool() override;
    void EndTool(short next) override;
    void EraseGhost(EditArea* area, bool flag) override;
    void LostFocus(EditArea* area) override;
    void DrawOverlay(QNDrawingContext& context, EditArea* area) override;
    using CTool::DrawOverlay;
    void AbortAction() override;
    void ResetAction() override;
    bool OnEnterKey() override;
    void OnKeyDown(const DocEvent& event) override;
    void OnKeyUp(const DocEvent& event) override;
    bool IsBrushingTool() override { return true; }
    bool ToolSupportsMultipleDocumentOverlay() override { return true; }

    // The stroke's life: true when tracking began.
    bool track_down(const DocEvent& event);
    void track_move(const DocEvent& event);
    void track_up(const DocEvent& event);

    void SetupTempEraserMode();
    void FinalizeTempEraserMode();

    int CloneEditMode() const { return m_nCloneEditMode; }

private:
    // The paint checks of a plain click: false after the refusal's alert.
    bool MayPaint();
    bool WetMediaMayPaint();
    void ResetCloneEditMode();
    void CloneMarkerDown(const DocEvent& event, bool destination);
    // Sends one in-between or sample point through the snap shape to the processor.
    void EmitPoint(BrushSavePnt point, bool align);
    void EmitInbetweens(const DocEvent& event, bool align, const int* sampleXY);

    uint8_t m_bRubberStampArmed = 0;
    uint8_t m_bTempLiquidInkEraser = 0;
    uint8_t m_bTempWatercolorEraser = 0;
    int16_t m_nSavedLiquidInkType = 0;
    int16_t m_nSavedMethod = 0;
    uint8_t m_bPerspective = 0;
    int m_nCloneEditMode = kCloneEditNone;
    int m_nActiveCloneMarker = -1;
    int32_t m_aCloneDragOrigin[2] = {0, 0};
};

// True when the two 16.16 picture points lie more than sqrt(200) window pixels apart.
bool IsDistanceGreaterThanJitter(const DocEvent& event, const int* a, const int* b);
// Moves the brush ghost to a 16.16 global screen position with the pen's values (all 16.16).
void updateBrushGhost(EditArea& area, int x, int y, int tilt, int bearing, int wheel, int rotation);
// The straight-line drawing style of the brush tool (true: lines).
void external_set_draw_style_brush(bool lines);
int get_draw_style_brush_value();

// Makes the brush tool (the tool selector's class for id 1).
CTool* MakeBrushTool(short id);

// What the brush tool needs of parts built elsewhere. Every door is "off" by default: no
// perspective guides, no snap shape (points pass unchanged), no straight-line style, no brush
// adjustment display, no clone markers, no brush ghost.
struct BrushToolHost {
    // ---- Clone sources ----
    // The clone-reference warning of a document whose source changed; true: the click ends.
    bool (*clone_reference_warning)(const DocEvent& event) = nullptr;
    // Auto-painting's clone source made from the image on a click (true: it took the click).
    bool (*auto_painting_click)(const DocEvent& event) = nullptr;
    // The clone marker under the click, added when none (destination: the destination side);
    // its index, or -1 when no marker resulted.
    int (*clone_marker_down)(const DocEvent& event, bool destination) = nullptr;
    void (*clone_marker_move)(int index, bool destination, int x, int y) = nullptr;
    // The drag ended: remap, refresh and record the move by (dx, dy).
    void (*clone_marker_up)(int index, bool destination, int dx, int dy) = nullptr;
    void (*invalidate_clone_markers)() = nullptr;
    // ---- Perspective guides ----
    bool (*perspective_snapping)() = nullptr;
    void (*perspective_mouse_down)(const DocEvent& event) = nullptr;
    void (*perspective_mouse_up)(const DocEvent& event) = nullptr;
    void (*perspective_suspend)() = nullptr;
    // Bends a 16.16 picture point onto the guides; false drops it.
    bool (*perspective_move)(int* xy, bool last) = nullptr;
    // ---- Brush adjustment display ----
    bool (*brush_adjustment_active)() = nullptr;
    // True when the display took the click.
    bool (*brush_adjustment_mouse_down)(const DocEvent& event) = nullptr;
    void (*brush_adjustment_track)(EditArea* area) = nullptr;
    // ---- Snap to shape ----
    void (*set_preferred_snap_path)() = nullptr;
    // Each answers whether the (possibly moved) point is to be painted now.
    bool (*snap_begin)(int* xy, bool align) = nullptr;
    bool (*snap_move)(int* xy, bool align) = nullptr;
    bool (*snap_end)(int* xy, bool align) = nullptr;
    bool (*should_align_to_path)(bool temporary) = nullptr;
    // ---- Straight lines ----
    void (*snap_to_octant)(int* xy) = nullptr;
    bool (*track_down_segmented)(const DocEvent& event) = nullptr;
    void (*track_move_segmented)(const DocEvent& event) = nullptr;
    void (*track_up_segmented)(const DocEvent& event) = nullptr;
    void (*remove_line_origin)() = nullptr;
    // ---- The brush ghost ----
    bool (*brush_ghost_preference)() = nullptr;
    void (*ghost_move)(EditArea* area, Point local) = nullptr;
    void (*ghost_hide)() = nullptr;
    void (*ghost_invalidate)() = nullptr;
    // Tilt, bearing, wheel, rotation as fractions.
    void (*ghost_metrics)(float tilt, float bearing, float wheel, float rotation) = nullptr;
    // ---- The temporary stroke layer and the variant ----
    void (*finalize_buddy)() = nullptr;
    void (*rebuild_variant)() = nullptr;
    void (*finish_watercolor)() = nullptr;
    // The current watercolour layer's oil flag; a media switch of the layer; its flow type.
    bool (*watercolor_layer_is_oil)(cruiser* item) = nullptr;
    void (*check_wet_media_switch)(cruiser* item) = nullptr;
    void (*set_flow_type)(cruiser* item) = nullptr;
    // The message shown when a gel brush meets a layer not painting in gel mode.
    void (*gel_brush_message)() = nullptr;
    // Whether a layer already paints in gel mode.
    bool (*layer_in_gel_mode)(cruiser* item) = nullptr;
};
void SetBrushToolHost(const BrushToolHost& host);
const BrushToolHost& GetBrushToolHost();

}  // namespace Vimbo::Tessary::Tools
