#include "wet/lattice_switches.h"

using Vimbo::Tessary::DataBinding::DataSource;

// Built before the application starts; the data binding restores it from the preferences at
// start-up and stores it again at shutdown.
DataSource<bool> g_bPauseDiffusion("LBM-PauseDiffusion", false, true);

namespace Vimbo::Tessary {

LBM_WatercolorUI* LBM_WatercolorUI::instance() {
    static LBM_WatercolorUI model;
    return &model;
}

}  // namespace Vimbo::Tessary

bool lattice_paused() { return g_bPauseDiffusion.getValue(); }
bool lattice_uses_flow_map() { return Vimbo::Tessary::LBM_WatercolorUI::instance()->use_flowmap_as_source.getValue(); }
