// A presets file: any bytes give a serializer (loaded or with its load error) whose lists can
// be read and whose presets can be selected and deleted without touching anything else.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/preset_list.h"
#include "platform/presets_serializer.h"

using namespace Vimbo::Tessary;

namespace {

std::wstring ScratchPresets() {
    const std::string& folder = fuzzsupport::ScratchFolder();
    return std::wstring(folder.begin(), folder.end() - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool installed = [] {
        Framework::PresetSourceServices services;
        services.getUserPresetsPath = ScratchPresets;
        Framework::SetPresetSourceServices(services);
        return true;
    }();
    (void)installed;
    fuzzsupport::WriteInput("fuzz.xml", data, size);
    Framework::PresetsSerializer* presets = Framework::PresetsSerializer::Instance("fuzz");
    fuzzsupport::Check(presets != nullptr, "a serializer for every name");
    std::vector<DataBinding::WString> names, protectedNames;
    std::vector<std::string> sources;
    presets->GetPresetListNames(&names);
    presets->GetProtectedPresetListNames(&protectedNames);
    presets->GetPresetDataSourceNames(&sources);
    (void)presets->getDefault();
    if (!names.empty()) {
        const std::wstring first(names.front().begin(), names.front().end());
        presets->SelectNamedPreset(first);
        presets->DeleteNamedPreset(first);
    }
    Framework::PresetsSerializer::FinalizeInstances();
    return 0;
}
