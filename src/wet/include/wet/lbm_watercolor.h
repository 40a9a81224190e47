#pragma once
// The one engine of the lattice-Boltzmann wet simulation: its database sets for the current
// canvas size, lattice constants, parameter block and lookup tables, wet bookkeeping, and the
// state flags through which the watercolour layer, undo and the idle loop drive it.
#include <cstdint>
#include <ctime>
#include <vector>

#include "core/rect.h"
#include "wet/lattice_data.h"

class water_color_layer;
class picture;
class undo_stack_entry;
struct BrushDefinition;

inline constexpr int kLatticeLutSize = 256;

class LBM_Watercolor {
public:
    static LBM_Watercolor* instance();

    // ---- Lattice constants ----
    float d2q9_weights[9];
    float water_level_gain = 2.25f;
    float d2q5_weights[5];
    int32_t ex[9];
    int32_t ey[9];
    float eq_linear = 3.0f, eq_quadratic = 4.5f, eq_speed = 1.5f;

    // ---- Parameter block ----
    float wind_strength = 0.0f;
    float wind_angle = 0.0f;
    float wind_factor[8] = {};  // E, N, W, S, NE, NW, SW, SE
    float relaxation = 0.25f;
    float viscosity = 0.18f;
    float paper_roughness = 0.5f;
    float paper_permeability = 1.0f;
    float evaporation = 0.0725f;
    float absorption = 0.0125f;
    float absorption_limit = 0.25f;
    float granulation = 0.0f;
    float fixture = 0.0625f;
    float pigment_weight = 0.95f;
    float pickup = 0.2f;
    float oil_blend_rate = 0.75f;
    float oil_blend_scale = 0.0f;
    float oil_fixture = 0.0f;

    // ---- Lookup tables: entry i stands for i/255 ----
    float grain_lut[kLatticeLutSize];
    float flow_lut[kLatticeLutSize];
    float viscosity_lut[kLatticeLutSize];
    float absorption_lut[kLatticeLutSize];
    float pigment_weight_lut[kLatticeLutSize];
    float pickup_lut[kLatticeLutSize];

    // ---- State ----
    int32_t width = 0, height = 0;
    bool are_created = false;
    bool is_dry = true;
    bool force_reflow = false;
    float last_water_level = -1.0f;
    int32_t stable_count = 0;
    static constexpr int32_t tile_last_column = kTileSide - 1;
    static constexpr int32_t tile_down_right = kTileSide + 1;
    static constexpr int32_t tile_last_row_start = (kTileSide - 1) * kTileSide;
    static constexpr int32_t tile_last_cell = kTileValues - 1;
    water_color_layer* wc_layer = nullptr;
    picture* oil_owner = nullptr;
    bool owner_is_canvas = true;
    bool oil_mode = false;
    bool creating_oil_layer = false;
    bool new_oil_layer = false;
    float paper_colour[3] = {1.0f, 1.0f, 1.0f};
    WetData wet;
    Rect flow_extent{0, 0, 0, 0};
    std::vector<int32_t> loaded_tiles;
    LBM_Water* water[2] = {};
    LBM_Pigment* pigment[3] = {};
    LBM_Oil* oil[3] = {};
    IPictureDatabase* paper_grain_db = nullptr;
    IPictureDatabase* flow_grain_db = nullptr;
    uint32_t* zero_tile = nullptr;
    std::clock_t clock_start = 0;
    std::clock_t flow_clock_start = 0;
    float flow_time = 0.0f;
    // Where the flow steps' time went, in seconds since the last reset (wall clock of the calling
    // thread): locking and pointing at each tile's working set, the row passes over the cells,
    // the per-tile bookkeeping after each batch, and the step's end (swap, stability, drying).
    struct StageSeconds {
        double load = 0.0, rows = 0.0, update = 0.0, finish = 0.0;
        long steps = 0;
    } stage_seconds;

    LBM_Watercolor();
    ~LBM_Watercolor();
    LBM_Watercolor(const LBM_Watercolor&) = delete;
    LBM_Watercolor& operator=(const LBM_Watercolor&) = delete;

    // ---- Databases ----
    bool IsReady(int width, int height, bool clear);
    bool ValidateDatabases(int w, int h, bool clear) { return IsReady(w, h, clear); }
    bool CreateDatabases(int width, int height);
    void DisposeDatabases();
    bool DatabasesAreCreated() const { return are_created; }
    static bool CreateDatabase(IPictureDatabase*& db, int width, int height, tile_data_type type, bool load_all);
    static void DryDatabase(IPictureDatabase* db);
    // Every tile of all sets and, with a layer, its wet databases filled with 0; sets `is_dry`.
    void ClearAll();

    // ---- Layers and state ----
    void AssignWCLayer(water_color_layer* layer);
    void UnlinkWCLayer(water_color_layer* layer);
    void PreCreateOilLayer();
    void PostCreateOilLayer();
    bool IsNewOilLayer();
    bool GetForceReflow();
    bool IsAnimating() const;
    static int GetDelayTicks() { return 1; }
    void StartTime();
    void EndTime();
    bool IsWaterStabilized(float level);
    // Resets the stabilisation test, as when flow starts again from a dry simulation.
    void ResetStabilization() {
        stable_count = 0;
        last_water_level = -1.0f;
    }
    void AddDryBorder(int n);

    // ---- Parameters and tables ----
    void UpdateParameters();
    void ComputeWindVectors();
    void BuildGrainLUT(float r);
    void BuildFlowLUT();
    void BuildViscosityLUT(float x);
    void BuildAbsorptionLUT(float x);
    void BuildPigmentWeightLUT(float x);
    void BuildPickupLUT(float x);
    void UpdateGrainData();

    // ---- Flow ----
    // Advances `layer` by as many steps as the brush's time budget allows; `rect` gets the area
    // that changed. False when a wet oil layer was finished or abandoned.
    bool DoFlow(water_color_layer* layer, Rect* rect, bool finish_oil);
    // One step of the watercolour kernel; true when the flow run ended (or there was nothing to do).
    bool FlowWCTiles_D2Q9(Rect* changed) { return FlowWCTiles(changed, true); }
    bool FlowWCTiles_D2Q5(Rect* changed) { return FlowWCTiles(changed, false); }
    bool FlowWCTiles(Rect* changed, bool d2q9);

    // ---- Rendering ----
    void Render(water_color_layer* layer, const Rect* rect);
    void RenderWCTiles(const Rect* rect);
    void RenderOilTiles(const Rect* rect);
    static void UpdateLayerBounds(picture* layer, const Rect& rect);

    // ---- Drying and lifting ----
    void FinalizePigment(const Rect* rect);
    void DryPigment(const Rect* rect);
    void DryOil(const Rect* rect);
    void DryAllDatabases();
    void DryLBMDatabases();
    void LiftOwnerToOil(water_color_layer* layer, picture* owner, bool owner_is_canvas);

    // ---- Ending a wet phase, undo resets ----
    void Finalize(bool restore_owner, bool dispose_databases);
    void FinalizeWatercolor(const Rect* rect);
    void FinalizeOil(const Rect* rect, bool restore_owner);
    void DisposeTempWCLayer(bool restore_owner);
    void UndoTempWCLayer();
    void UndoWCReset();
    void UndoOilReset();
    void TagTilesForReflow();

    // ---- Tile working set ----
    // Tiles across and down of the current layer's colour database (the canvas when none).
    int tiles_per_row() const;
    int tile_rows() const;
    ITile* LoadWCFlowTiles(int index, int column, int row, undo_stack_entry* entry, bool undo_copy);
    ITile* LoadOilFlowTiles(int index, int column, int row, undo_stack_entry* entry, bool undo_copy);
    ITile* LoadTile(int index, int column, int row, IPictureDatabase* db, IPictureDatabase* undo_db, bool undo_copy);
    bool LoadWCRenderTiles(int index, int column, int row, undo_stack_entry* entry, bool undo_copy);
    bool LoadOilRenderTiles(int index, int column, int row, undo_stack_entry* entry, bool undo_copy);
    // Locks a neighbour tile's source water, source pigment (or oil) and grain for the kernels
    // and remembers it in `loaded_tiles`.
    void LoadNeighbourTile(int index, int column, int row);
    void UnlockWCFlowTiles(int index);
    void UnlockOilFlowTiles(int index);
    // Decides from `flags` (the wet and touched flags the previous step left).
    bool DoesTileNeedProcessing(int index, int row_start, int tiles_per_row, int tile_rows, bool include_touched,
                                const uint8_t* wet_flags, const uint8_t* touched_flags) const;
    bool DoesTileNeedProcessing(int index, int row_start, int tiles_per_row, int tile_rows, bool include_touched) const {
        return DoesTileNeedProcessing(index, row_start, tiles_per_row, tile_rows, include_touched,
                                      wet.wet_tile_flags, wet.touched_tile_flags);
    }

private:
    void build_constants();
    // Clears every tile of the water, pigment and oil sets (the grain stays).
    void clear_sets();
    void clear_layer_wet(water_color_layer* layer);
    void undo_reset(bool oil);
};

// Whether the undo-copy flag of the current drawing is set: a drawing target with undo
// recording on whose saved-in-advance marker is clear.
bool lattice_undo_copy();
