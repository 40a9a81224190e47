#pragma once
// The two switches the lattice simulation reads: "LBM-PauseDiffusion" stops the flow and its
// animation (kept between runs), "LBM_UseFlowmapAsSource" takes the flow grain from the flow
// map instead of the paper (it follows the brush).
#include "binding/data_source.h"

extern Vimbo::Tessary::DataBinding::DataSource<bool> g_bPauseDiffusion;

namespace Vimbo::Tessary {

// The simulation's panel model. Only the flow-map switch lives here so far.
class LBM_WatercolorUI {
public:
    static LBM_WatercolorUI* instance();
    DataBinding::DataSource<bool> use_flowmap_as_source{"LBM_UseFlowmapAsSource", false, false};
};

}  // namespace Vimbo::Tessary

bool lattice_paused();
bool lattice_uses_flow_map();
