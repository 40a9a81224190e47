// Ending a wet phase and lifting a picture into oil. The rendering and fixing of what is still
// wet come with the flow kernels; until then a phase ends with the simulation marked dry.
#include "wet/lbm_watercolor.h"
#include "wet/water_color_layer.h"

void LBM_Watercolor::Finalize(bool, bool dispose) {
    force_reflow = false;
    is_dry = true;
    if (dispose) DisposeDatabases();
}

void LBM_Watercolor::LiftOwnerToOil(water_color_layer* layer, picture* owner, bool is_canvas) {
    AssignWCLayer(layer);
    oil_owner = owner;
    owner_is_canvas = is_canvas;
    oil_mode = true;
    new_oil_layer = true;
    is_dry = true;
}
