#pragma once
// Services of other subsystems that the wet media call: the brush in effect, alerts, the brush
// tool's tracking flag, the paper and flow-map grain, the Layers panel data source, commands of
// the watercolour layer that live elsewhere, and the creation of simulation databases. Every
// member has a default that does the least its caller needs, so callers call a door without
// testing it; the application installs the real services at start-up and tests install fakes.
#include <cstdint>

#include "core/door.h"
#include "raster/picture_database.h"

struct BrushDefinition;
class canvas;
class cruiser;
class layer;
class picture;
class water_color_layer;

namespace wet_host_default {
// The brush engine's current record when the engine was started, else an empty record.
const BrushDefinition* current_brush();
// A flat grain row: every byte 128.
void flat_grain(int row, int column, int count, uint8_t* out);
// The raster engine's own database creation.
IPictureDatabase* create_database(short width, short height, unsigned background, tile_data_type type);
// A plain raster layer holding a copy of the layer's colour pixels, unlinked; null on failure.
layer* duplicate_layer(layer* item);
}  // namespace wet_host_default

struct WetHost {
    // ---- The brush ----
    // The engine's current brush record (`bdef`).
    const BrushDefinition* (*current_brush)() = wet_host_default::current_brush;
    // The brush in effect as the brush substitution reports it (a tool's substitute brush).
    const BrushDefinition* (*substituted_brush)() = wet_host_default::current_brush;
    // Whether the brush tool is tracking a stroke now.
    bool (*stroke_tracking)() = kDoNothing;

    // ---- Alerts ----
    void (*stop_alert)(short number) = kDoNothing;

    // ---- Paper and flow map: grain bytes 0..255 of one canvas row ----
    void (*paper_grain_row)(int row, int column, int count, uint8_t* out) = wet_host_default::flat_grain;
    void (*flow_map_grain_row)(int row, int column, int count, uint8_t* out) = wet_host_default::flat_grain;

    // ---- Memory: every simulation and layer database is made here (tests inject failures) ----
    IPictureDatabase* (*create_database)(short width, short height, unsigned background, tile_data_type type) =
        wet_host_default::create_database;

    // ---- The Layers panel data source ----
    // A new layer's row was added (its list item and row index); default: no panel.
    void (*layers_item_added)(canvas* doc, cruiser* item, cruiser* parent, int row) = kDoNothing;
    // A raw-layer operation for a layer that replaced a committed wet layer.
    void (*layers_raw_layer_created)(canvas* doc, cruiser* item) = kDoNothing;
    // A notification filter: pushed allowing every change kind or none, then popped.
    void (*push_layers_filter)(bool allow_all) = kDoNothing;
    void (*pop_layers_filter)() = kDoNothing;

    // ---- Layers and commands of other subsystems ----
    // Copies a layer into a plain raster layer (the duplicate of a committed wet layer).
    layer* (*duplicate_layer)(layer* item) = wet_host_default::duplicate_layer;
    // Offers to commit a plug-in or text layer to an image layer.
    void (*commit_to_floater_dialog)(cruiser* item) = kDoNothing;
    // Dries the classic wet paint of the main document's current layer (the dry command).
    void (*dry_water_color_layer)() = kDoNothing;

    // ---- The view ----
    // The optimised (fast) display while wet paint flows: whether it is in use, unlocking it (it
    // returns to full quality when its timer runs out), switching it on locked.
    bool (*optimized_display_on)() = kDoNothing;
    void (*unlock_optimized_display)() = kDoNothing;
    void (*lock_optimized_display)() = kDoNothing;
    // Hands the painting target back to a picture (none: the canvas) after a wet oil layer went.
    void (*set_drawing_buffer)() = kDoNothing;
    // Erases the current tool's ghost before the animation redraws.
    void (*erase_ghost)() = kDoNothing;
    // Registers a delayed idle entry with the document view's idle table; the handler answers
    // the further idle ticks before its next call (0 at once, -1 sleep until the next user
    // event, 32768 every pass).
    void (*register_idle_entry)(const char* name, int (*handler)(uint32_t idle_ticks)) = kDoNothing;

    // ---- Classic wet paint (deposit and diffusion steps; not built yet) ----
    void (*classic_step)(water_color_layer* layer) = kDoNothing;
    void (*rec_token)(short token) = kDoNothing;
};

void SetWetHost(const WetHost& host);
const WetHost& GetWetHost();

// Installs the wet media's services into the doors of the document (the simulation's databases
// and readiness for undo, the committing of a watercolour layer). Called once at start-up.
void InstallWetServices();
