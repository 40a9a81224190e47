#pragma once
// The option dialogs of liquid-ink and watercolour layers (name, position, note; the liquid-ink
// one also the ink threshold and amount), the commands that apply them with undo and tokens, and
// token 325 "liquid_ink_options".
#include "binding/data_source.h"
#include "edit/layer_attribute_dialog.h"

class cruiser;
struct session_channel;
struct token_header;

inline constexpr short kTokenLiquidInkOptions = 325;

// The wet layers' own state and rendering, which live with the painting modules. Defaults: no
// ink parameters (0 and 0), nothing stored, nothing rendered.
struct WetLayerDialogHost {
    void (*liquid_ink_parameters)(cruiser* layer, float* threshold, float* amount) = [](cruiser*, float* t, float* a) {
        *t = 0;
        *a = 0;
    };
    void (*set_liquid_ink_parameters)(cruiser* layer, float threshold, float amount) = [](cruiser*, float, float) {};
    // Re-renders the whole layer from its ink or its wet paint.
    void (*render_liquid_ink)(cruiser* layer) = [](cruiser*) {};
    void (*render_watercolour)(cruiser* layer) = [](cruiser*) {};
};
void SetWetLayerDialogHost(const WetLayerDialogHost& host);
const WetLayerDialogHost& GetWetLayerDialogHost();

namespace Vimbo::Tessary {

inline constexpr const char* kLiquidThresholdSource = "Dialog-Liquid-Ink-Layer-Threshold";
inline constexpr const char* kLiquidAmountSource = "Dialog-Liquid-Ink-Layer-Amount";
inline constexpr const char* kLiquidInkLayout = "Liquid Ink Layer";
inline constexpr const char* kWatercolorLayout = "Watercolor Layer";

class LiquidLayerDialog : public LayerDialog {
public:
    LiquidLayerDialog();
    bool execute(TKVStringUTF8& name, short& top, short& left, TKVStringUTF8& notes, float& threshold, float& amount);

private:
    DataBinding::DataSource<float> thresholdSource;
    DataBinding::DataSource<float> amountSource;
};

class WatercolorLayerDialog : public LayerDialog {
public:
    bool execute(TKVStringUTF8& name, short& top, short& left, TKVStringUTF8& notes);
};

}  // namespace Vimbo::Tessary

// Fills name, position and notes from the layer and runs the liquid-ink dialog (threshold and
// amount come in filled); true on OK.
bool liquid_ink_layer_name_dialog(cruiser* layer, short* top, short* left, TKVStringUTF8* name, TKVStringUTF8* notes,
                                  float* threshold, float* amount);
// The two commands: false for no item, Cancel or a dialog that cannot be made.
bool do_liquid_ink_layer_options(cruiser* item);
bool do_water_color_layer_options(cruiser* item);

bool proc_liquid_ink_options(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
