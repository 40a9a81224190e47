#include "app/layer_commands.h"

#include <new>

#include "app/document_commands.h"
#include "app/prefs.h"
#include "document/reference_commands.h"
#include "edit/clone_sources.h"
#include "edit/colour_select.h"
#include "edit/reference_place.h"
#include "edit/set_transform_dialog.h"
#include "tools/tool_selector.h"
#include "tools/tools_host.h"
#include "view/doc_event.h"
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
    if (auto* ink = dynamic_cast<const liquid_ink_layer*>(from))
        if (auto* copy = dynamic_cast<liquid_ink_layer*>(to)) copy->parameters = ink->parameters;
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

    // The watercolour options dialog re-renders the layer from its wet paint; the liquid-ink one
    // reads and sets the layer's threshold and amount.
    WetLayerDialogHost wet = GetWetLayerDialogHost();
    wet.liquid_ink_parameters = [](cruiser* item, float* threshold, float* amount) {
        const auto* ink = dynamic_cast<liquid_ink_layer*>(item);
        *threshold = ink ? ink->parameters.threshold : 0;
        *amount = ink ? ink->parameters.amount : 0;
    };
    wet.set_liquid_ink_parameters = [](cruiser* item, float threshold, float amount) {
        if (auto* ink = dynamic_cast<liquid_ink_layer*>(item)) {
            ink->parameters.threshold = threshold;
            ink->parameters.amount = amount;
        }
    };
    wet.render_watercolour = [](cruiser* item) {
        if (auto* w = dynamic_cast<water_color_layer*>(item)) w->draw_R(nullptr, false);
    };
    SetWetLayerDialogHost(wet);

    // Free transform and Place switch to the layer adjuster; Place opens its dialog on the image.
    ReferenceCommandHost references = GetReferenceCommandHost();
    references.select_tool = [](short tool) { Vimbo::Tessary::Tools::set_tool(tool); };
    SetReferenceCommandHost(references);
    install_clone_sources();
    Vimbo::Tessary::set_transform_sources();  // the Set Transform layout binds to them from the start
    DocumentCommandHost documents = GetDocumentCommandHost();
    documents.place_image_reference = [](canvas* image, const TKVStringUTF8& path) { place_image_reference(image, path); };
    SetDocumentCommandHost(documents);

    // The open semi-modal dialog (Place, Colour Select) takes the document's pointer events.
    namespace T = Vimbo::Tessary::Tools;
    using Vimbo::Tessary::Effects::SemiModalDialog;
    T::ToolsHost tools = T::GetToolsHost();
    tools.semi_modal_open = [] { return SemiModalDialog::current() != nullptr; };
    tools.semi_modal_mouse_down = [](const Vimbo::Tessary::Document::DocEvent& event) {
        SemiModalDialog* open = SemiModalDialog::current();
        if (open) open->onSemiModalMouseDown(event);
        return open != nullptr;
    };
    tools.semi_modal_mouse_up = [](const Vimbo::Tessary::Document::DocEvent& event) {
        SemiModalDialog* open = SemiModalDialog::current();
        if (open) open->onSemiModalMouseUp(event);
        return open != nullptr;
    };
    tools.semi_modal_mouse_move = [](const Vimbo::Tessary::Document::DocEvent& event) {
        SemiModalDialog* open = SemiModalDialog::current();
        if (open) open->onSemiModalMouseMove(event);
        return open != nullptr;
    };
    T::SetToolsHost(tools);
}
