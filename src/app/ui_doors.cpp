#include "app/ui_doors.h"

#include <algorithm>
#include <string>

#include "app/command_registry.h"
#include "app/info_palette.h"
#include "app/main_dispatcher.h"
#include "app/panel_commands.h"
#include "binding/classic_controls.h"
#include "brushes/brush_controls_door.h"
#include "brushes/color_variability.h"
#include "brushes/image_hose_state.h"
#include "document/layer_host.h"
#include "document/layer_selection.h"
#include "document/undo_host.h"
#include "edit/crop_tool.h"
#include "edit/paint_bucket_options.h"
#include "host/door_ledger.h"
#include "platform/resource_preset.h"
#include "tools/tools_host.h"
#include "ui/palette_object.h"
#include "ui/update_dispatch.h"
#include "view/view_modes.h"
#include "view/zoom_control.h"

namespace {

namespace UI = Vimbo::Tessary::UI;
namespace D = Vimbo::Tessary::Document;

// The data binding's proxies reach the update table and the cache through the module below; the
// legacy function dispatcher is the command registry's.
class ProgramClassicControls final : public UI::UpdateTableControls {
public:
    void function_dispatcher(const unsigned char* function, IPaletteObject* object, int value,
                             short modifiers) override {
        ::function_dispatcher(function, object, value, modifiers);
    }
};

// Texts of the colour-variability labels as the legacy length-prefixed strings.
void withCounted(const std::string& text, void (*use)(short, const unsigned char*), short category) {
    unsigned char counted[256];
    const std::size_t length = std::min<std::size_t>(text.size(), 255);
    counted[0] = static_cast<unsigned char>(length);
    std::copy_n(text.data(), length, counted + 1);
    use(category, counted);
}

void installDocumentHosts() {
    UndoHost undo = GetUndoHost();
    undo.update_void_dispatcher = UI::update_void_dispatcher;
    undo.update_short_dispatcher = UI::update_short_dispatcher;
    SetUndoHost(undo);

    LayerHost layers = GetLayerHost();
    layers.update_fixed_dispatcher = UI::update_fixed_dispatcher;
    layers.update_bool_dispatcher = UI::update_bool_dispatcher;
    SetLayerHost(layers);

    LayerStateHost state = GetLayerStateHost();
    state.enable_category = [](short category, bool enable) {
        UI::enable_disable_objects_in_updt_cat(enable, category, false);
    };
    // The layer state pushes menu choices (composite and depth methods), which other code pushes
    // as short values to the same categories.
    state.update_long_dispatcher = [](short category, int value) {
        UI::update_short_dispatcher(category, static_cast<short>(value), false);
    };
    SetLayerStateHost(state);
}

void installViewHosts() {
    D::ViewModesHost modes = D::GetViewModesHost();
    modes.update_bool_dispatcher = UI::update_bool_dispatcher;
    modes.update_short_dispatcher = UI::update_short_dispatcher;
    modes.update_fixed_dispatcher = UI::update_fixed_dispatcher;
    modes.update_void_dispatcher = UI::update_void_dispatcher;
    D::SetViewModesHost(modes);

    D::ZoomHost zoom = D::GetZoomHost();
    zoom.update_short_dispatcher = UI::update_short_dispatcher;
    zoom.update_fixed_dispatcher = UI::update_fixed_dispatcher;
    D::SetZoomHost(zoom);

    Vimbo::Tessary::Tools::ToolsHost tools = Vimbo::Tessary::Tools::GetToolsHost();
    tools.update_void_dispatcher = [](int category, bool now) {
        UI::update_void_dispatcher(static_cast<short>(category), now);
    };
    Vimbo::Tessary::Tools::SetToolsHost(tools);

    DispatcherHost dispatcher = GetDispatcherHost();
    dispatcher.update_void_dispatcher = UI::update_void_dispatcher;
    SetDispatcherHost(dispatcher);
}

void installBrushDoors() {
    BrushControlsDoor door = brush_controls_door();
    door.update_fixed_dispatcher = UI::update_fixed_dispatcher;
    door.update_short_dispatcher = UI::update_short_dispatcher;
    door.update_bool_dispatcher = UI::update_bool_dispatcher;
    door.update_void_dispatcher = UI::update_void_dispatcher;
    door.enable_disable_objects_in_updt_cat = [](short category, bool enable, bool flag) {
        UI::enable_disable_objects_in_updt_cat(enable, category, flag);
    };
    door.enable_disable_bristle_controls = UI::enable_disable_bristle_controls;
    door.enable_disable_rake_controls = UI::enable_disable_rake_controls;
    door.enable_disable_wet_controls = UI::enable_disable_wet_controls;
    SetBrushControlsDoor(door);

    // The panel of the colour variability is not built: only its legacy sliders are reached.
    ColorVariabilityDoor variability;
    variability.set_slider_title_in_updt_cat = [](short category, const std::string& text) {
        withCounted(text, UI::set_slider_title_in_updt_cat, category);
    };
    variability.set_slider_tt_in_updt_cat = [](short category, const std::string& text) {
        withCounted(text, UI::set_slider_tt_in_updt_cat, category);
    };
    SetColorVariabilityDoor(variability);
}

constexpr short kNozzleNameCategory = 235;

// Presets read the selection of a category's pop-up menu control.
void installPresetServices() {
    namespace U = Vimbo::Tessary::Utility;
    U::PresetServices services = U::SetPresetServices(U::PresetServices{});
    services.popupValue = [](short category, bool& hasShort, short& value) {
        UI::palette_obj* popup = UI::get_popup_object(category);
        if (!popup) return false;
        hasShort = popup->HasShort();
        value = hasShort ? popup->GetShort() : short(0);
        return true;
    };
    U::SetPresetServices(services);
}

void installEditHosts() {
    // The bucket's values are slider values (16.16) and menu indexes kept as 32-bit numbers.
    BucketHost bucket = GetBucketHost();
    bucket.update_long = UI::update_fixed_dispatcher;
    bucket.update_void = UI::update_void_dispatcher;
    SetBucketHost(bucket);

    // The loaded nozzle's name is a text of its category.
    NozzleDoor nozzle = nozzle_door();
    nozzle.push_nozzle_name = [](const std::string& name, bool flag) {
        UI::update_text_dispatcher(kNozzleNameCategory, TKVStringUTF8(name), flag);
    };
    SetNozzleDoor(nozzle);

    CropToolHost crop = GetCropToolHost();
    crop.report = [](short category, int32_t value, bool dragging) {
        UI::update_fixed_dispatcher(category, value, dragging);
    };
    SetCropToolHost(crop);
}

}  // namespace

void install_ui_doors() {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("install_ui_doors");
    // Never destroyed: proxies that go during static destruction still leave the table through it.
    static ProgramClassicControls* controls = new ProgramClassicControls();
    Vimbo::Tessary::DataBinding::SetClassicControls(controls);

    UI::UpdateDispatchHost host = UI::GetUpdateDispatchHost();
    host.info_selection_rect = InfoPal_SetSelRect;
    UI::SetUpdateDispatchHost(host);

    installDocumentHosts();
    installViewHosts();
    installBrushDoors();
    installEditHosts();
    installPresetServices();
    install_panel_commands();
}
