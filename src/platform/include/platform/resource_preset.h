#pragma once
// Named presets of the classic features (underpainting styles, photo-enhance presets, the current
// grid): saved, restored and removed by record type and name in the presets database, with the
// name asked of the user and menu names mapped back to stored names.
#include <cstdint>
#include <string>

#include "platform/kv_string.h"

class CReverseLookup;

namespace Vimbo::Tessary::Utility {

// The user-interface services the presets need. The interface framework installs its own; the
// defaults are headless: the alert answers its first button, the prompt answers cancel (empty),
// messages are dropped and no pop-up menu control exists.
struct PresetServices {
    // A caution alert of the string-table entry (list, index) or of `text`; answers the button.
    short (*cautionAlert)(short list, short index, const TKVStringUTF8& text, short kind) = nullptr;
    // The text prompt: two string keys and a starting text; the entered text, empty on cancel.
    std::wstring (*promptText)(const std::wstring& key1, const std::wstring& key2, const std::wstring& start) = nullptr;
    // Shows a text as a message of a style.
    void (*showMessage)(const std::wstring& text, int style) = nullptr;
    // The value of the pop-up menu control of an update category: false when there is no such
    // control; `hasShort` tells whether it holds a 16-bit value.
    bool (*popupValue)(short category, bool& hasShort, short& value) = nullptr;
};

// Installs the services (null members take the defaults); returns the previous set.
PresetServices SetPresetServices(const PresetServices& services);

}  // namespace Vimbo::Tessary::Utility

CReverseLookup* get_preset_lookup_table(unsigned int type);
bool save_resource(unsigned int type, const TKVStringUTF8& name, int size, void (*pack)(char**), bool ask);
void restore_resource(unsigned int type, const TKVStringUTF8& name, void (*unpack)(char**), bool translate);
bool remove_resource(unsigned int type, const TKVStringUTF8& name);
bool get_resource_name(short kind, TKVStringUTF8& name);
int get_cur_menu_selection(short category);
