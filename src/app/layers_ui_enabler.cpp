#include "app/layers_ui_enabler.h"

#include "document/current_layer.h"
#include "document/items.h"

namespace Vimbo::Tessary {

namespace {
constexpr char kEnableLayersUI[] = "enable-layers-UI";
constexpr int kFloatingSelectionType = 9;  // get_cruiser_type of a floating selection
}  // namespace

LayersUIEnabler::LayersUIEnabler() : source_(DataBinding::ByteString(kEnableLayersUI), false, false) {}

LayersUIEnabler* LayersUIEnabler::Instance() {
    // Kept to the end of the program: the data source leaves the registry when it finalizes.
    static LayersUIEnabler* enabler = new LayersUIEnabler();
    return enabler;
}

bool LayersUIEnabler::value() {
    canvas* doc = canvas::main_buffer;
    const bool on = doc && get_cruiser_type(doc->selected_cruiser) != kFloatingSelectionType;
    if (source_.getValue() != on) source_.setValue(on, nullptr);
    return on;
}

}  // namespace Vimbo::Tessary
