#include "document/database_handle.h"
#include "document/items.h"
#include "document/undo_entry.h"
#include "raster/rip.h"
#include "document/layer_host.h"
#include "document/undo_host.h"
#include "wet/lbm_watercolor.h"
#include "wet/water_color_layer.h"
#include "wet/wet_host.h"

namespace {

// The document's numbering of the simulation's databases: water 0-2, pigment 3-6 (suspended,
// then deposited), oil 7-10 (moving, then lifted).
IPictureDatabase** wet_handle(int index) {
    LBM_Watercolor* e = LBM_Watercolor::instance();
    if (index >= 0 && index < 3) return &e->water[0]->handles()[index];
    if (index >= 3 && index < 5) return &e->pigment[0]->handles()[index - 3];
    if (index >= 5 && index < 7) return &e->pigment[2]->handles()[index - 5];
    if (index >= 7 && index < 9) return &e->oil[0]->handles()[index - 7];
    if (index >= 9 && index < 11) return &e->oil[2]->handles()[index - 9];
    return nullptr;
}

// The document exchanges tiles through shared handles; each simulation database gets one that
// follows it (refreshed on every request, the sets change places after each step).
picture_database* wet_database(int index) {
    static picture_database handles[11];
    static picture_database_ref refs[11];
    IPictureDatabase** h = wet_handle(index);
    if (!h || !*h) return nullptr;
    refs[index].database = *h;
    refs[index].count = 2;  // never released to zero by a sharer
    handles[index].ref = &refs[index];
    return &handles[index];
}

// Copies shaped like the simulation's sets for an entry of a wet stroke: water and pigment for
// lattice watercolour, water, the oil owner and oil in oil mode.
void wet_entry_copies(undo_stack_entry* e) {
    LBM_Watercolor* engine = LBM_Watercolor::instance();
    if (!e || !engine->DatabasesAreCreated()) return;
    auto copy = [&](picture_database& h, IPictureDatabase* like) {
        if (!like) return false;
        IPictureDatabase* db = RIP_instance()->CreatePictureDatabase(static_cast<short>(engine->width),
                                                                      static_cast<short>(engine->height), like);
        if (!db || !db->valid) {
            delete db;
            return false;
        }
        adopt_database(h, db, nullptr, true);
        return true;
    };
    bool ok = true;
    for (int i = 0; i < LBM_Water::kCount; ++i) ok = copy(e->wet_water[i], engine->water[0]->handles()[i]) && ok;
    e->has_wet_water = ok;
    if (engine->oil_mode) {
        bool oil_ok = !engine->oil_owner || copy(e->wet_oil[0], engine->oil_owner->pd.get());
        for (int i = 0; i < LBM_Oil::kCount; ++i) {
            oil_ok = copy(e->wet_oil[1 + i], engine->oil[0]->handles()[i]) && oil_ok;
            oil_ok = copy(e->wet_oil[3 + i], engine->oil[2]->handles()[i]) && oil_ok;
        }
        e->has_wet_oil = oil_ok;
    } else {
        bool pigment_ok = true;
        for (int i = 0; i < LBM_Pigment::kCount; ++i) {
            pigment_ok = copy(e->wet_pigment[i], engine->pigment[0]->handles()[i]) && pigment_ok;
            pigment_ok = copy(e->wet_pigment[2 + i], engine->pigment[2]->handles()[i]) && pigment_ok;
        }
        e->has_wet_pigment = pigment_ok;
    }
}

}  // namespace

void InstallWetServices() {
    UndoHost undo = GetUndoHost();
    undo.wet_finalize = [] { LBM_Watercolor::instance()->Finalize(true, false); };
    undo.wet_is_ready = [](int w, int h) { return LBM_Watercolor::instance()->IsReady(w, h, false); };
    undo.wet_databases_created = [] { return LBM_Watercolor::instance()->DatabasesAreCreated(); };
    undo.wet_database = wet_database;
    undo.wet_entry_copies = wet_entry_copies;
    undo.undo_wc_reset = [] { LBM_Watercolor::instance()->UndoWCReset(); };
    undo.undo_oil_reset = [] { LBM_Watercolor::instance()->UndoOilReset(); };
    undo.undo_temp_wc_layer = [] { LBM_Watercolor::instance()->UndoTempWCLayer(); };
    SetUndoHost(undo);
    LayerHost layers = GetLayerHost();
    layers.commit_wet_layer = [](layer* l) {
        auto* wc = l && l->kind == kItemWatercolor ? dynamic_cast<water_color_layer*>(l) : nullptr;
        return wc && wc->Commit();
    };
    SetLayerHost(layers);
    GetWetHost().register_idle_entry("wet-paint", wet_paint_idle);
}
