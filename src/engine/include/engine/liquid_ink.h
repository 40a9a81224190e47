#pragma once
// Liquid ink: a layer (kind 5) holding thick ink as two fields over its pixels, an ink height
// (one float per pixel, database `dd`) and an ink colour (a pixel with transparency, database
// `wd`). Brushes lay ink with metaballs: soft discs whose influence is 1 inside an inner
// radius and falls smoothly to 0 at an outer radius, added to the height, pulling it down to
// -0.5, softening it, or mixing the colour in.
#include <cstdint>

#include "core/rect.h"
#include "document/items.h"
#include "morvane/depth.h"

struct contextinfo;
struct tileinfo;
struct BrushTrackingState;
struct TBristlePoint;
struct TSpeckleDef;
struct TVectorizationState;

struct metaball {
    float x = 0, y = 0;      // centre, layer pixels
    float radius = 0;        // R
    float smoothness = 0;    // the soft band's half-width as a fraction of R
    float amount = 0;        // height added at full influence
    bool resist = false;     // height subtracted, no colour laid
    float left = 0, top = 0, right = 0, bottom = 0;
    float inner = 0, outer = 0;
    float inner_squared = 0, outer_squared = 0;
    float inverse_band = 0;  // 1 / (outer - inner); 0 for a hard disc
    Rect pixels{0, 0, 0, 0};
    Rect limit{0, 0, 0, 0};

    // The influence at squared distance d2 (1 inside the inner radius, none outside the outer);
    // false when the pixel is not touched. A hard disc (no soft band) is 1 up to R inclusive.
    bool Influence(float d2, float& out) const;
};

// TransMix as the four-wide colour metaball computes it: clear ink of any colour other than 0
// takes the general steps, and the white is taken back out in single precision.
unsigned TransMixFourWide(unsigned p, unsigned q, int w);

// 16-bit floors and ceilings exact for negative values.
short TrueFloor(float v);
short TrueCeiling(float v);

// What liquid-ink-type asks of each metaball.
enum LiquidInkType : int16_t {
    kInkPlusColor = 1,
    kInkOnly = 2,
    kColorOnly = 3,
    kSoftenInkPlusColor = 4,
    kSoftenInkOnly = 5,
    kSoftenColorOnly = 6,
    kInkResist = 7,
    kInkErase = 8,
    kPresoftenedInkPlusColor = 9,
};

// Blurs a block of floats or pixels in place by a soften amount; `scratch` holds at least as
// many elements as the block. The soften filters of the layers are installed here; until then
// the block stays as it is, and soften metaballs change nothing.
struct LiquidInkSoften {
    void (*heights)(float* block, int width, int height, float amount, float* scratch) = nullptr;
    void (*colours)(uint32_t* block, int width, int height, float amount, uint32_t* scratch) = nullptr;
};
void SetLiquidInkSoften(const LiquidInkSoften& soften);

// The shading record a new liquid-ink layer starts with: the floats 0.3 and 0.7 first, the two
// shade values those floats make in 4.12 fixed point, every other byte zero.
photvecent liquid_ink_default_shading();

// A liquid-ink layer's own settings, saved and copied with it: the ink height that counts as the
// surface (-0.5 to 2), the strength of the lighting relief (0 to 10), the shading record handed
// to every shading call (the program never changes it) and a stored flag.
struct liquid_ink_parameters {
    float threshold = 0;
    float amount = 0;
    photvecent shading_params = liquid_ink_default_shading();
    uint8_t stored_flag = 0;
};

class liquid_ink_layer : public layer {
public:
    liquid_ink_layer() { kind = kItemLiquidInk; }

    liquid_ink_parameters parameters;

    picture_database& ink_colour() { return wd; }
    picture_database& ink_height() { return dd; }
    // Makes the ink colour (clear) and ink height (0) databases of the layer's size; false when
    // one cannot be made.
    bool CreateInkDatabases();

    void Synchronize(metaball* m);
    void AddHeightMetaball(metaball* m);
    void AddEraseMetaball(metaball* m);
    void AddColorMetaball(metaball* m, unsigned int colour, float opacity);
    // One row of the colour metaball four pixels at a time (no selection limit): row y, `count`
    // pixels from column x0 (step 1) of `row`. The coverage is rounded to nearest, not truncated,
    // and the mix takes back the white in single precision, so results may differ from the
    // pixel-by-pixel form by a unit.
    void AddColorMetaballVector_SSE2(metaball* m, unsigned int colour, float opacity, float x0, float step, float y,
                                     short count, unsigned* row);
    void AddSoftenMetaball(metaball* m, float amount);
    void AddColorSoftenMetaball(metaball* m, float amount, float opacity);

    // Saves for undo the tiles a metaball of radius r at (x, y) can touch.
    void PretouchTiles(float x, float y, float radius);
    // The same for metaballs of radius r anywhere on the bristles' last segments (from where
    // each bristle was to where it is); an empty set touches nothing.
    void PretouchTiles(TSpeckleDef set, float radius);
    static void touch_rect_tile_proc(contextinfo* context, tileinfo* tile);

    // One metaball of the current brush's liquid-ink type at (x, y), with its wrap-around
    // aliases; `touched` gets the pixels it may have changed (empty: 32767, 32767, -32768, -32768).
    void RenderLiquidInk(float x, float y, float radius, unsigned int colour, float opacity, Rect& touched);
    // Metaballs spaced along one bristle's path from where its vectorization state stands to the
    // current point (`tracking`), each `advance` x its size after the last; advances the state.
    // The three floats are not used. `touched` as for RenderLiquidInk (empty when no metaball
    // was placed).
    void RenderLiquidInkVector(TVectorizationState* state, BrushTrackingState* tracking, TBristlePoint* bristle, float,
                               float, float, unsigned int colour, Rect& touched);

private:
    // The operations of liquid-ink type `type` for the metaball and each wrap-around alias of its
    // centre, uniting their pixel rectangles into `touched`.
    void ApplyInkType(metaball& m, int type, unsigned int colour, float opacity, float height_soften,
                      float colour_soften, Rect& touched);
};

// Puts the liquid-ink renderer into the bristle brush's door (its liquid-ink types).
void InstallLiquidInkBristles();
