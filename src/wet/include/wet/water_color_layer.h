#pragma once
// The watercolour layer (item kind 4): a layer whose pixels come from wet paint. One class
// serves classic wet paint and the lattice simulation of watercolour and oil, told apart by the
// flow type. Water, suspended dye and paper dye live in tile databases of the layer's own and
// are rendered into its colour database, so every other consumer sees a normal raster layer.
//
// Rectangles: the classic code keeps `wet_rect` half-open, the lattice code inclusive of its
// last row and column.
#include <cstdint>

#include "core/rect.h"
#include "document/items.h"
#include "platform/alert_numbers.h"

struct BrushDefinition;

// The wet phase a watercolour layer is in.
enum WetFlowType : int32_t {
    kFlowNone = 0,
    kFlowClassic = 1,
    kFlowLatticeWatercolor = 2,
    kFlowLatticeOil = 3,
};

// Undo operation and script token of a new watercolour layer.
inline constexpr short kNewWatercolorLayerCode = 307;
// The stop alert shown when memory runs out.
inline constexpr short kMemoryAlert = Vimbo::Tessary::Utility::kAlertNoMemory;
// Widest layer the wet code handles.
inline constexpr int kMaxWetLayerWidth = 32767;
// Border added around the document by a new watercolour layer.
inline constexpr int kWatercolorLayerMargin = 50;
// Undo operation code of an automatic stroke.
inline constexpr short kAutomaticStrokeCode = 72;

// Brush tests: which simulation a wet brush paints with.
bool is_lattice_dab_type(int32_t dab_type);
bool is_lattice_watercolor_brush(const BrushDefinition& b);
bool is_lattice_oil_brush(const BrushDefinition& b);
bool is_lattice_brush(const BrushDefinition& b);

class water_color_layer : public layer {
public:
    // The dye tables shared by every watercolour layer (the colour converter's).
    static const int16_t* atab;
    static const uint8_t* dtab;

    uint8_t all_dry = 1;
    uint8_t full_reflow = 0;
    Rect wet_rect{0, 0, 0, 0};
    uint8_t delayed_diffuse = 0;
    uint8_t is_oil_layer = 0;
    int32_t last_paint_ticks = 0;
    int32_t flow_type = kFlowNone;

    water_color_layer() { kind = kItemWatercolor; }
    ~water_color_layer() override;

    // The databases by their wet roles.
    picture_database& sus_water() { return wd; }
    picture_database& sus_dye() { return fd; }
    picture_database& paper_dye() { return dd; }

    void PoseAsFloatingPictureType(bool pose) override;
    // Replaces the layer by a plain raster layer of its colour pixels, in its place; false
    // (nothing changed) when the copy cannot be made.
    bool Commit();
    void SetFlowType();
    // True when it ended the wet phase because the brush no longer fits.
    bool CheckForWetMediaSwitch(bool after_oil_commit);
    bool init_layers();
    static bool use_dye_tables();

    // ---- Creation ----
    // A bare layer for `r` (the document's bounds when null), not linked and not recorded.
    static water_color_layer* Create(canvas* doc, Rect* r);
    // A new watercolour layer of the document, or a wet oil layer over `owner` when `oil`.
    static water_color_layer* Create(canvas* doc, bool near_current, bool oil, picture* owner);
    static water_color_layer* CreateWetOilLayer(canvas* doc, picture* owner);
    static picture* GetOwnerForNewWetOilLayer(canvas* doc, picture* owner);
    bool InitLBM(int width, int height, picture* owner, bool owner_is_canvas);

    // ---- Drawing and animation ----
    // Renders `area` (layer coordinates; null: the whole layer) into the colour database; with
    // `save_undo` the colour tiles under `wet_rect` go into the open undo entry first.
    void draw_R(const Rect* area, bool save_undo);
    // One animation step; true when a step ran, with `changed` the area to redraw.
    bool suspension_loop(Rect* changed, bool check_switch);
    void SetAnimationTimer(bool) {}
    void draw_icon() {}
    // Writes a run of values into `db` clipped to the layer.
    void put_extended(picture_database& db, short row, short col, short count, unsigned* pixels);

    // Creates the colour, paper-dye, suspended-dye and suspended-water databases that are
    // missing or invalid, for `height` x `width` pixels; false when one cannot be made.
    bool create_databases(int height, int width, uint32_t colour, bool with_paper_dye);
    // Height and width become whole tiles of the colour database.
    void enlarge_to_tiles();
};

// A new watercolour layer (or wet oil layer) of the main document; true when one was made.
bool do_new_water_color_layer(bool near_current, bool oil);

// The current layer of the main document when it is a watercolour layer.
water_color_layer* current_water_color_layer();

// Token of a classic animation step ("diffuse_water_color_layer").
inline constexpr short kDiffuseWatercolorToken = 324;
// The delay of the idle animation after the last paint when diffusion is delayed.
inline constexpr int kDelayedDiffuseTicks = 30;

struct contextinfo;
struct tileinfo;
// Copies one tile of the database `ctx` selects (0 colour, 1 suspended water, 3 suspended dye,
// 4 paper dye) into the newest undo entry before it changes.
void touch_rect_tile_proc(contextinfo* ctx, tileinfo* tile);
// The document view's idle entry for wet paint: steps the current watercolour layer.
int wet_paint_idle(uint32_t idle_ticks);

// The stroke renderer's wet-layer door: every dab on a watercolour layer widens its wet area; at
// every flush (`timed`) and at the stroke's end the layer steps (unless diffusion is delayed) and
// draws what changed, united into `extents` (layer coordinates).
void wet_unite_area(picture* layer, const Rect& dab);
void wet_flush_layer(picture* layer, Rect& extents, bool timed);
