#include "platform/resource_preset.h"

#include <cstring>
#include <map>
#include <memory>

#include "host/memory.h"
#include "platform/reverse_lookup.h"
#include "platform/settings_db.h"
#include "platform/string_table.h"

namespace Vimbo::Tessary::Utility {
namespace {

short firstButton(short, short, const TKVStringUTF8&, short) { return 1; }
std::wstring cancelPrompt(const std::wstring&, const std::wstring&, const std::wstring&) { return {}; }
void dropMessage(const std::wstring&, int) {}
bool noPopup(short, bool&, short&) { return false; }

PresetServices& services() {
    static PresetServices s{firstButton, cancelPrompt, dropMessage, noPopup};
    return s;
}

}  // namespace

PresetServices SetPresetServices(const PresetServices& s) {
    PresetServices previous = services();
    services().cautionAlert = s.cautionAlert ? s.cautionAlert : firstButton;
    services().promptText = s.promptText ? s.promptText : cancelPrompt;
    services().showMessage = s.showMessage ? s.showMessage : dropMessage;
    services().popupValue = s.popupValue ? s.popupValue : noPopup;
    return previous;
}

}  // namespace Vimbo::Tessary::Utility

using Vimbo::Tessary::Utility::services;

CReverseLookup* get_preset_lookup_table(unsigned int type) {
    // Lives until the process ends; a map keeps its elements in place as it grows.
    static auto* tables = new std::map<unsigned int, CReverseLookup>();
    return &(*tables)[type];
}

bool save_resource(unsigned int type, const TKVStringUTF8& name, int size, void (*pack)(char**), bool ask) {
    auto* presets = OstBasedPresets::instance();
    if (ask && presets->DoesPresetExist(type, name)) {
        if (services().cautionAlert(222, 538, TKVStringUTF8(), 2) == 2) return false;
    }
    if (size < 0) return false;
    Handle h = NewHandle(size);
    if (!h) return false;
    // Freed however the store answers, also when it cannot be opened.
    const std::unique_ptr<char*, void (*)(Handle)> held(h, [](Handle p) { DisposeHandle(p); });
    if (size > 0) std::memset(*h, 0, static_cast<size_t>(size));
    if (pack) pack(h);
    if (OstBasedPresets::instance()->DoesPresetExist(type, name)) OstBasedPresets::instance()->DeletePreset(type, name);
    OstBasedPresets::instance()->AddUniquIdPreset(h, type, name);
    return true;
}

void restore_resource(unsigned int type, const TKVStringUTF8& name, void (*unpack)(char**), bool translate) {
    unsigned char pname[256] = {};
    if (!name.ToPPtr(pname)) pname[0] = 0;
    TKVStringUTF8 stored(static_cast<const unsigned char*>(pname));
    if (translate) {
        unsigned char key[256] = {};
        get_preset_lookup_table(type)->getKey(pname, key);
        stored = TKVStringUTF8(static_cast<const unsigned char*>(key));
    }
    Handle h = OstBasedPresets::instance()->GetByOstAndName(type, stored);
    if (!h) return;
    const std::unique_ptr<char*, void (*)(Handle)> held(h, [](Handle p) { DisposeHandle(p); });
    if (unpack) unpack(h);
}

bool remove_resource(unsigned int type, const TKVStringUTF8& name) {
    if (!OstBasedPresets::instance()->DoesPresetExist(type, name)) return false;
    OstBasedPresets::instance()->DeletePreset(type, name);
    return true;
}

bool get_resource_name(short kind, TKVStringUTF8& name) {
    const wchar_t* title = nullptr;
    if (kind == 318) {
        title = L"Save-Stroke-Preset-Name|Title";
    } else if (kind == 539) {
        title = L"Save-Stroke-Preset-Name|TitleTwo";
    } else {
        return false;
    }
    const std::wstring start = static_cast<std::wstring>(name);
    for (;;) {
        const std::wstring entered = services().promptText(L"Save-Stroke-Preset-Name|SaveAs", title, start);
        if (entered.empty()) return false;
        // Counted in the platform string's units, as every length of the string type is.
        const TKVStringUTF8 text(entered);
        if (text.Length() <= 31) {
            name = text;
            return true;
        }
        const std::wstring warning =
            Vimbo::Tessary::Utility::String::Table::instance()->getString(L"Save-Stroke-Preset-Name", L"WarningChar");
        services().showMessage(warning, 1);
    }
}

int get_cur_menu_selection(short category) {
    bool hasShort = false;
    short value = 0;
    if (!services().popupValue(category, hasShort, value)) return -1;
    return hasShort ? value : -1;
}
