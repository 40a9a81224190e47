#pragma once
// The pure airbrush (dab type 12, "Projection"; brush-object type 4). A nozzle hangs above the
// canvas at the brush's radius, its axis turned by the stylus's tilt and bearing; paint leaves it
// inside a cone of half-angle "spread". The cone's section with the canvas is the dab: a disc
// when the stylus is upright, an ellipse reaching away from the nozzle when tilted. Coverage
// falls from the axis to the cone's edge along the brush's profile.
#include "core/mask8.h"
#include "core/pixel_view.h"
#include "engine/brush_object.h"

struct contextinfo;
struct tileinfo;

// The brush-object type of the pure airbrush.
inline constexpr CBrushType kPureAirbrushType = 4;

// Stroke-wide flags of the brush objects: paint colour, paint impasto depth.
extern bool cbrush_do_color;
extern bool cbrush_do_depth;

struct CPoint3D {
    float x, y, z;
};
struct CVector3D {
    float x, y, z;
};

class CPureAirbrush : public CBrush {
public:
    CPicture* fTargetPicture = nullptr;  // the 32-bit tile being painted
    bool fTargetMaskInTopByte = false;   // a selection-type mask: only top bytes are written
    CMask8* fTargetMask = nullptr;       // the 8-bit mask tile being painted
    CPixel fDabColor = 0;

    CPureAirbrush(CBrushType type, CBrushGlobals* globals) : CBrush(type, globals) {}
    static CBrush* Create(CBrushType type, CBrushGlobals* globals);

    void SetUp() override {}
    void SetUpStroke(picture* p, canvas* c, mask_entry* m) override;
    // Paints one dab under the previous point, shaped by the current point's tilt and bearing;
    // the first point of a stroke paints nothing. `alternate` points the dab the other way.
    void PaintVector(BrushTrackingState* from, BrushTrackingState* to, bool first, BlendMode mode,
                     bool alternate) override;
    void EndStroke(CRect& changed) override;
    CPixel GetColor() override;
    void SetColor(CPixel) override {}

    // Renders one dab (and its wrap-around aliases) into the picture; `dirty` gets the area.
    void PictureRenderDab(picture* p, CPoint3D& nozzle, CVector3D& axis, float spread, float opacity, CRect& dirty,
                          bool depth);
    // Extents of the cone's section with the canvas; false when it is not a bounded ellipse.
    static bool ComputeConeIntersectionBounds(CPoint3D& nozzle, float spread, CVector3D& axis, float& x_min,
                                              float& y_min, float& x_max, float& y_max);
    // The dab's pixel rectangle (right and bottom exclusive); false when there is none.
    static bool RenderDabRect(CPoint3D& nozzle, CVector3D& axis, float spread, float opacity, CRect& r);
    static void RenderDabTileProc(contextinfo* context, tileinfo* tile);
    // Composites the dab into the current target tile (nozzle in tile coordinates); `done` gets
    // the pixels visited. The sample origin is the canvas position of the tile's pixel (0, 0).
    void RenderDab(CPoint3D& nozzle, CVector3D& axis, float spread, float opacity, CRect& done, short sample_x,
                   short sample_y, picture* sample, bool depth);
};

// The brush profile's weight at t, 0 on the cone's edge and 1 on its axis (0 for unknown profiles).
float airbrush_profile_weight(int profile, float t);
// The clone source's colour for the canvas position (x, y), through the clone mapping; 0 without
// a source.
CPixel airbrush_clone_colour(float x, float y);

// Registers the pure airbrush with the brush-object registry.
void RegisterPureAirbrush();
