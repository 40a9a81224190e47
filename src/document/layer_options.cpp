#include "document/layer_options.h"

#include "document/items.h"
#include "document/layer_host.h"
#include "document/layer_selection.h"
#include "document/script_tokens.h"
#include "host/door_ledger.h"

namespace {

LayerOptionHost gOptionHost;
uint8_t gOwnPickUp = 0, gOwnAutoSelect = 0, gOwnPreserve = 0;

uint8_t& option(std::size_t offset) {
    if (gOptionHost.option_byte)
        if (uint8_t* byte = gOptionHost.option_byte(offset)) return *byte;
    switch (offset) {
        case kPrefsPickUpColourByte: return gOwnPickUp;
        case kPrefsAutoSelectLayerByte: return gOwnAutoSelect;
        default: return gOwnPreserve;
    }
}

// Stores a switch as 0 or 1 and pushes it to its check box.
void store(std::size_t offset, short category, bool on) {
    option(offset) = on ? 1 : 0;
    GetLayerHost().update_bool_dispatcher(category, on, false);
}

// A painting switch changes what the brush paints into only while a raster layer is current.
void rechoose_for_raster_layer() {
    canvas* doc = canvas::main_buffer;
    if (doc && doc->selected_cruiser && doc->selected_cruiser->kind == kItemRaster)
        gOptionHost.choose_brush_procedures();
}

}  // namespace

void record_option(short parameter, bool on) {
    record_token_short(nullptr, kShortParameterChangeToken, parameter, on ? 1 : 0);
}

void SetLayerOptionHost(const LayerOptionHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetLayerOptionHost");
    gOptionHost = host;
}
const LayerOptionHost& GetLayerOptionHost() { return gOptionHost; }

bool auto_select_layer() { return option(kPrefsAutoSelectLayerByte) != 0; }
bool preserve_transparency_on() { return option(kPrefsPreserveTransparencyByte) != 0; }
bool pick_up_underlying_color() { return option(kPrefsPickUpColourByte) != 0; }

void auto_select_layer_changeproc(short, bool on) {
    store(kPrefsAutoSelectLayerByte, kAutoSelectLayerCategory, on);
    record_option(kAutoSelectLayerParameter, on);
}

void preserve_transparency_changeproc(short, bool on) {
    store(kPrefsPreserveTransparencyByte, kPreserveTransparencyCategory, on);
    rechoose_for_raster_layer();
    record_option(kPreserveTransparencyParameter, on);
    // Playback of the preserve switch turns pick-up off, so a recording restores it right after.
    if (pick_up_underlying_color()) record_option(kPickUpColourParameter, true);
}

void pick_up_underlying_color_changeproc(short, bool on) {
    store(kPrefsPickUpColourByte, kPickUpColourCategory, on);
    rechoose_for_raster_layer();
    record_option(kPickUpColourParameter, on);
}
