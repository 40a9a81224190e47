#pragma once
// The shell's side of the brush engine's two host tables: the addresses of the shell's variables
// and the 89 host operations, in the engine's slot order, handed over once at start-up. The
// engine keeps copies of the tables, so a service of a subsystem that starts later is reached
// through a slot function of this file that asks BrushEngineServices: each such service is off
// until its subsystem installs it (no particles shown, no grain, empty mixer wells, no
// liquid-ink buffers, tilt unmapped, no stroke preview).
#include <cstdint>

#include "engine/host_tables.h"

class canvas;
class undo_stack_entry;
struct BrushStateRec;

// The newest entry of a document's undo (redo) history; null when it has none, or when the
// newest is a group.
undo_stack_entry* get_latest_undo(canvas* doc);
undo_stack_entry* get_latest_redo(canvas* doc);

namespace Vimbo::Tessary {
class JitterUI {
public:
    // The jitter panel's use-jitter switch.
    static bool m_bUseJitter;
    static bool UseJitter() { return m_bUseJitter; }
};
}  // namespace Vimbo::Tessary

struct BrushEngineServices {
    // ---- The brush ghost's particles ----
    void (*flow_particles_ghost)(unsigned count, const FlowParticle* particles) = nullptr;
    void (*orbit_particles_ghost)(unsigned count, const OrbitParticle* particles) = nullptr;
    void (*spring_particles_ghost)(SpringParticle* const* particles, unsigned count, Spring* const* springs,
                                   unsigned spring_count) = nullptr;
    // ---- Scripts, gradients, the variant's saved dab ----
    void (*rec_dry)() = nullptr;
    void (*test_update_ramp)() = nullptr;
    bool (*try_reuse_dab_from_current_variant)() = nullptr;
    // ---- Paper and flow map ----
    void (*paper_grain)(int16_t row, int16_t column, int16_t count, unsigned char* out) = nullptr;
    void (*flow_map_grain)(int16_t row, int16_t column, int16_t count, unsigned char* out) = nullptr;
    bool (*directional_grain)() = nullptr;
    // ---- Colour ----
    void (*printable_color_check)(BrushStateRec* state) = nullptr;
    bool (*random_set_color)(uint32_t* color, int32_t fraction) = nullptr;
    // ---- The mixer's brush wells ----
    void (*invalidate_mixer_wells)() = nullptr;
    bool (*get_mixer_brush_wells)(uint32_t* wells, bool* reversed) = nullptr;
    void (*copy_to_mixer_brush_wells)(const uint32_t* wells, bool reversed) = nullptr;
    void (*copy_to_2d_mixer_brush_wells)(const uint32_t* wells, int rows, int columns) = nullptr;
    bool (*charge_well_from_mixer)() = nullptr;
    uint32_t (*mixer_well_color)(float u, float v) = nullptr;
    // ---- Pen and previews ----
    float (*mapped_tilt)(float tilt) = nullptr;
    bool (*doing_stroke_preview)() = nullptr;
    // The brush tool's straight-line style.
    int (*draw_style_brush_value)() = nullptr;
    // ---- Liquid ink's per-thread buffers ----
    float* (*liquid_ink_row_val1)(int thread) = nullptr;
    float* (*liquid_ink_row_val2)(int thread) = nullptr;
    float* (*liquid_ink_scan_buf)(int thread) = nullptr;
    int (*liquid_ink_row_size)() = nullptr;
    float* (*liquid_ink_soften_buf)(int thread) = nullptr;
    int (*liquid_ink_soften_buf_size)() = nullptr;
};
void SetBrushEngineServices(const BrushEngineServices& services);
const BrushEngineServices& GetBrushEngineServices();

// Fills both tables with the shell's variables and operations.
void FillBrushEngineHostTables(TessaryGlobalContext& context, TessaryGlobalFunctions& functions);
// Fills the tables in temporary storage and hands them to the engine (start-up, second stage,
// step 2).
void InitBrushEngine();
