// List files and the legacy-links file of the data binding, and stored list selections: any
// bytes give whole lists (keys, values and flags of one length) or none, and never raise past
// the documented conversion error.
#include <filesystem>
#include <string>
#include <vector>

#include "binding/binding_host.h"
#include "binding/legacy_links.h"
#include "binding/list_data_source.h"
#include "fuzz_support.h"

using namespace Vimbo::Tessary::DataBinding;

namespace {

struct ScratchHost : IBindingHost {
    WideString getFrameworkPath(const WideString& name) override {
        const std::string& folder = fuzzsupport::ScratchFolder();
        return WideString(folder.begin(), folder.end()) + name;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScratchHost host;
    static const bool installed = [] {
        SetBindingHost(&host);
        std::filesystem::create_directories(fuzzsupport::ScratchFolder() + "data-sources");
        return true;
    }();
    (void)installed;
    const std::string path = fuzzsupport::WriteInput("data-sources/fuzz.xml", data, size);
    std::vector<WString> keys, values;
    std::vector<bool> enabled;
    if (Detail::LoadListFile("fuzz", keys, values, enabled))
        fuzzsupport::Check(keys.size() == values.size() && values.size() == enabled.size(), "whole list entries");
    const std::vector<LegacyLinkSpec> links = ReadLegacyLinks(WideString(path.begin(), path.end()));
    fuzzsupport::Check(links.size() <= size, "no more links than bytes");
    std::wstring text;
    for (size_t i = 0; i < size && i < 64; ++i) text.push_back(static_cast<wchar_t>(data[i]));
    try {
        (void)Detail::ReadStoredIndex(text);
    } catch (const ZelqPref::Detail::BadConversion&) {
    }
    return 0;
}
