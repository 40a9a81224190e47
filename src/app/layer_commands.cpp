#include "app/layer_commands.h"

#include <new>

#include "app/prefs.h"
#include "document/layer_duplicate.h"
#include "document/layer_options.h"
#include "edit/wet_layer_dialogs.h"
#include "document/picture_factory.h"
#include "brushes/live_stroke.h"
#include "engine/dab_store.h"
#include "engine/liquid_ink.h"
#include "wet/water_color_layer.h"

namespace {

constexpr uint32_t kClearInk = 0xFF000000u;

layer* create_watercolor(canvas* doc, Rect area) { return water_color_layer::Create(doc, &area); }

layer* create_liquid_ink(canvas*, Rect area) {
    const int16_t rows = static_cast<int16_t>(area.bottom - area.top), width = static_cast<int16_t>(area.right - area.left);
    auto* l = new (std::nothrow) liquid_ink_layer();
    if (!l) return nullptr;
    if (!make_picture_scrap(l, rows, width, kClearInk, true) || !l->CreateInkDatabases()) {
        l->Dispose();
        return nullptr;
    }
    return l;
}

void copy_wet_fields(const layer* from, layer* to) {
    auto* f = dynamic_cast<const water_color_layer*>(from);
    auto* t = dynamic_cast<water_color_layer*>(to);
    if (!f || !t) return;
    t->all_dry = f->all_dry;
    t->is_oil_layer = f->is_oil_layer;
    t->flow_type = f->flow_type;
}

}  // namespace

void install_layer_commands() {
    LayerCopyHost copies = GetLayerCopyHost();
    copies.create_watercolor_layer = create_watercolor;
    copies.create_liquid_ink_layer = create_liquid_ink;
    copies.copy_wet_fields = copy_wet_fields;
    SetLayerCopyHost(copies);

    // The layer option switches are bytes of the preference record.
    LayerOptionHost options = GetLayerOptionHost();
    options.option_byte = [](std::size_t offset) { return offset < kPrefsSize ? &prefs[offset] : nullptr; };
    options.choose_brush_procedures = [] {
        set_drawing_buffer();
        set_pen_type();
    };
    SetLayerOptionHost(options);

    // The watercolour options dialog re-renders the layer from its wet paint. The liquid-ink
    // threshold and amount have no home on the layer yet: their doors keep their defaults.
    WetLayerDialogHost wet = GetWetLayerDialogHost();
    wet.render_watercolour = [](cruiser* item) {
        if (auto* w = dynamic_cast<water_color_layer*>(item)) w->draw_R(nullptr, false);
    };
    SetWetLayerDialogHost(wet);
}
