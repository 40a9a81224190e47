#include "edit/wet_layer_dialogs.h"

#include <bit>
#include <cstdio>
#include <string>

#include "document/items.h"
#include "document/layer_attributes.h"
#include "document/layer_host.h"
#include "document/picture_bounds.h"
#include "document/script_tokens.h"
#include "host/door_ledger.h"
#include "scripting/registry.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

namespace {

WetLayerDialogHost gWetDialogHost;

constexpr float kThresholdMin = -0.5f, kThresholdMax = 2.0f, kAmountMin = 0.0f, kAmountMax = 10.0f;
constexpr short kLiquidInkOptionsFlags = 2;

void record_liquid_ink_options(session_channel* channel, float threshold, float amount) {
    const int32_t values[2] = {std::bit_cast<int32_t>(threshold), std::bit_cast<int32_t>(amount)};
    record_token_longs(channel, kTokenLiquidInkOptions, 0, values, 2);
}

bool read_liquid_ink_options(session_channel* channel, float* threshold, float* amount) {
    int32_t values[2];
    for (int32_t& v : values)
        if (session_get_bytes(channel, reinterpret_cast<char*>(&v), 4, kPayloadLongs) != kReadOk) return false;
    *threshold = std::bit_cast<float>(values[0]);
    *amount = std::bit_cast<float>(values[1]);
    return true;
}

struct LayerFields {
    TKVStringUTF8 name, notes;
    short top = 0, left = 0;
};

LayerFields fields_of(cruiser* item) {
    if (auto* l = dynamic_cast<layer*>(item)) recompute_mask_bounds(l, false);
    LayerFields f;
    f.name = TKVStringUTF8(item->name);
    f.notes.FromUTF8(item->note.c_str());
    f.top = item->bounds.top;
    f.left = item->bounds.left;
    return f;
}

// Renames, moves and annotates the layer as one undo step with token 91. An emptied notes
// field clears a note the layer had.
void apply_fields(cruiser* item, const LayerFields& f) {
    const std::string note = f.notes.GetUTF8();
    const bool note_changes = !note.empty() || !item->note.empty();
    set_name_and_attributes(canvas::main_buffer, item, f.name.GetUTF8(), true, f.top, f.left,
                            note_changes ? &note : nullptr);
}

}  // namespace

void SetWetLayerDialogHost(const WetLayerDialogHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetWetLayerDialogHost");
    gWetDialogHost = host;
}
const WetLayerDialogHost& GetWetLayerDialogHost() { return gWetDialogHost; }

namespace Vimbo::Tessary {

LiquidLayerDialog::LiquidLayerDialog()
    : thresholdSource(kLiquidThresholdSource, 0.0f), amountSource(kLiquidAmountSource, 0.0f) {}

bool LiquidLayerDialog::execute(TKVStringUTF8& name, short& top, short& left, TKVStringUTF8& notes, float& threshold,
                                float& amount) {
    loadShared(name, top, left, notes);
    thresholdSource.setValue(threshold, nullptr);
    amountSource.setValue(amount, nullptr);
    const bool ok = runLayout(kLiquidInkLayout);
    if (ok) {
        readShared(name, top, left, notes);
        threshold = thresholdSource.getValue();
        amount = amountSource.getValue();
    }
    finish();
    return ok;
}

bool WatercolorLayerDialog::execute(TKVStringUTF8& name, short& top, short& left, TKVStringUTF8& notes) {
    loadShared(name, top, left, notes);
    const bool ok = runLayout(kWatercolorLayout);
    if (ok) readShared(name, top, left, notes);
    finish();
    return ok;
}

}  // namespace Vimbo::Tessary

bool liquid_ink_layer_name_dialog(cruiser* layer, short* top, short* left, TKVStringUTF8* name, TKVStringUTF8* notes,
                                  float* threshold, float* amount) {
    if (!layer) return false;
    *name = TKVStringUTF8(layer->name);
    notes->FromUTF8(layer->note.c_str());
    *top = layer->bounds.top;
    *left = layer->bounds.left;
    Vimbo::Tessary::LiquidLayerDialog dialog;
    return dialog.execute(*name, *top, *left, *notes, *threshold, *amount);
}

bool do_liquid_ink_layer_options(cruiser* item) {
    if (!item) return false;
    float threshold = 0, amount = 0;
    gWetDialogHost.liquid_ink_parameters(item, &threshold, &amount);
    LayerFields f = fields_of(item);
    if (!liquid_ink_layer_name_dialog(item, &f.top, &f.left, &f.name, &f.notes, &threshold, &amount)) return false;
    apply_fields(item, f);
    gWetDialogHost.set_liquid_ink_parameters(item, threshold, amount);
    record_liquid_ink_options(nullptr, threshold, amount);
    gWetDialogHost.render_liquid_ink(item);
    GetLayerHost().inval_floating_selection(canvas::main_buffer, item, nullptr);
    return true;
}

bool do_water_color_layer_options(cruiser* item) {
    if (!item) return false;
    LayerFields f = fields_of(item);
    bool ok = false;
    {
        Vimbo::Tessary::WatercolorLayerDialog dialog;
        ok = dialog.execute(f.name, f.top, f.left, f.notes);
    }
    if (!ok) return false;
    item->flags &= ~static_cast<uint32_t>(CRUISER_MAP_REGION);
    apply_fields(item, f);
    gWetDialogHost.render_watercolour(item);
    GetLayerHost().inval_floating_selection(canvas::main_buffer, item, nullptr);
    return true;
}

bool proc_liquid_ink_options(short mode, session_channel* channel, token_header*, char** text, bool) {
    float threshold = 0, amount = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword("liquid_ink_options", proc_liquid_ink_options);
            register_token(kTokenLiquidInkOptions, proc_liquid_ink_options, kLiquidInkOptionsFlags);
            return true;
        case kScriptParse:
            if (!kw_float(text, "threshold", &threshold, kThresholdMin, kThresholdMax) ||
                !kw_float(text, "amount", &amount, kAmountMin, kAmountMax) || !assure_eol(text))
                return false;
            record_liquid_ink_options(channel, threshold, amount);
            return true;
        case kScriptPrint: {
            if (!read_liquid_ink_options(channel, &threshold, &amount)) return false;
            char line[96];
            std::snprintf(line, sizeof line, "liquid_ink_options threshold %2.5f amount %2.5f\n", threshold, amount);
            script_output(line);
            return true;
        }
        case kScriptPlay: {
            if (!read_liquid_ink_options(channel, &threshold, &amount)) return false;
            cruiser* current = canvas::main_buffer ? canvas::main_buffer->selected_cruiser : nullptr;
            if (current && current->kind == kItemLiquidInk) {
                gWetDialogHost.set_liquid_ink_parameters(current, threshold, amount);
                gWetDialogHost.render_liquid_ink(current);
            }
            return true;
        }
        case kScriptList: return read_liquid_ink_options(channel, &threshold, &amount);
        default: return true;
    }
}
