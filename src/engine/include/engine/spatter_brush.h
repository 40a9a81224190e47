#pragma once
// The particle airbrushes. A nozzle moves along each stroke segment, from the previous point to
// the current one, and fires a number of particles set by the flow; each leaves the nozzle in a
// random direction inside the spray cone and marks the canvas where it lands. The brush-object
// type decides the mark: a soft speck (2), one pixel (3), a short streak pointing away from the
// nozzle (8), a liquid-ink drop (13), or a speck that also wets a watercolour layer (18).
#include "core/mask8.h"
#include "core/pixel_view.h"
#include "engine/brush_object.h"

struct contextinfo;
struct tileinfo;
class CAntiAliasedLine;
struct SpatterTileTarget;

// The brush-object types of the particle airbrushes.
inline constexpr CBrushType kSpeckAirbrushType = 2;
inline constexpr CBrushType kPixelAirbrushType = 3;
inline constexpr CBrushType kLineAirbrushType = 8;
inline constexpr CBrushType kLiquidInkAirbrushType = 13;
inline constexpr CBrushType kWatercolourAirbrushType = 18;

// Falloff of a speck from its centre (r = 0) to its rim (r = 1); the airbrushes use the smooth one.
enum SpeckFalloff : short {
    kFalloffRounded = 1,    // 1 - r^2
    kFalloffSmooth = 2,     // 1 - 3 r^2 + 2 r^3
    kFalloffLinear = 3,     // 1 - r
    kFalloffCusp = 4,       // (1 - r)^2
    kFalloffRising = 5,     // r
    kFalloffHardRim = 6,    // min(1, (1 - r) radius): hard, with a one-pixel soft rim
};
double speck_falloff(short selector, double r, float radius);

class CSpatterBrush : public CBrush {
public:
    CAntiAliasedLine* fLine = nullptr;  // streak drawer of the line airbrush, one per stroke
    // Per-streak data handed to GradientProc: opacity (16.16), the colour picked up under the
    // particle, the particle's colour (or depth value).
    struct StreakInk {
        int fLineOpacity = 0;
        CPixel fBleedColor = 0;
        CPixel fLineColor = 0;
    } fStreak;

    // The tile being painted by a mark's tile procedure.
    CPicture* fTargetPicture = nullptr;
    bool fTargetMaskInTopByte = false;
    CMask8* fTargetMask = nullptr;

    CSpatterBrush(CBrushType type, CBrushGlobals* globals) : CBrush(type, globals) {}
    ~CSpatterBrush() override;
    static CBrush* Create(CBrushType type, CBrushGlobals* globals);

    void SetUp() override {}
    void SetUpStroke(picture* p, canvas* c, mask_entry* m) override;
    // Sprays one segment's particles from the previous point to the current one; the first
    // point of a stroke sprays nothing.
    void PaintVector(BrushTrackingState* from, BrushTrackingState* to, bool first, BlendMode mode,
                     bool alternate) override;
    void EndStroke(CRect& changed) override;
    CPixel GetColor() override;
    void SetColor(CPixel) override {}

    void RenderAirbrushLine(BrushTrackingState* from, BrushTrackingState* to, bool alternate, CRect& dirty,
                            bool depth);
    // The streak's colour and coverage at `position` (16.16 along it); `data` is a StreakInk.
    static void GradientProc(void* data, int position, CPixel& colour, int& coverage, bool depth);

    // A soft disc of `radius` at (x, y) on the stroke picture, with its wrap-around aliases.
    void PictureRenderParticle(float x, float y, CPixel colour, float radius, float opacity, short falloff,
                               CRect& dirty, bool depth);
    // The pixel rectangle of a disc of `diameter` at (x, y) on a w x h raster; false when none.
    static bool ParticleRect(int width, int height, float x, float y, float diameter, CRect& r);
    static bool ParticleRect(picture* p, float x, float y, float diameter, CRect& r);
    static void ParticleTileProc(contextinfo* context, tileinfo* tile);
    // The disc on one tile (centre in tile coordinates); `pigment` adds dye densities, `water`
    // adds water; the sample picture limits coverage by the selection.
    void RenderParticle(CPicture* target, bool mask_in_top_byte, bool pigment, bool water, float x, float y,
                        CPixel colour, float diameter, float opacity, short falloff, CRect& done, short sample_x,
                        short sample_y, picture* sample, bool depth);
    void RenderParticle(CMask8* target, float x, float y, CPixel colour, float diameter, float opacity,
                        short falloff, CRect& done, short sample_x, short sample_y, picture* sample);

    // The single pixel nearest (x, y); false when it is off the raster.
    static bool PixelRect(int width, int height, float x, float y, CRect& r);
    static bool PixelRect(picture* p, float x, float y, CRect& r);
    void PictureRenderPixel(float x, float y, CPixel colour, float opacity, CRect& dirty, bool depth);
    static void PixelTileProc(contextinfo* context, tileinfo* tile);
    void RenderPixel(CPicture* target, bool mask_in_top_byte, float x, float y, CPixel colour, float opacity,
                     CRect& done, short sample_x, short sample_y, picture* sample, bool depth);
    void RenderPixel(CMask8* target, float x, float y, CPixel colour, float opacity, CRect& done, short sample_x,
                     short sample_y, picture* sample);

private:
    // The particle's colour: the clone source or the current colour, varied, and for a streak
    // mixed with the paint under it by the bleed. (q1, q2) is the draw that offsets a streak's
    // clone sample.
    CPixel ParticleColour(float px, float py, float q1, float q2, BrushTrackingState* state);
    // Paints the mark of one particle landing at (x, y) from the nozzle's foot (foot_x, foot_y).
    void MarkParticle(float x, float y, float foot_x, float foot_y, CPixel colour, float size, float opacity,
                      CRect& mark, bool depth);
    void MarkStreak(float x, float y, float foot_x, float foot_y, CPixel colour, float opacity, CRect& mark,
                    bool depth);
    // Walks the tiles of `r` on the stroke picture with `proc` and the mark record.
    void WalkMark(const CRect& r, short kind, void* record, void (*proc)(contextinfo*, tileinfo*), bool depth);
    // Saves the tile of a mark walk for undo and selects it as this object's target, with the
    // selection sample; false when the tile is skipped.
    bool TargetTile(contextinfo* c, tileinfo* t, SpatterTileTarget& target);
};

// Registers the five particle airbrushes with the brush-object registry.
void RegisterSpatterBrushes();
