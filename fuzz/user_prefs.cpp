// The user preference file loader: any bytes give a store (what could be read, the rest
// defaults); the values read survive the store's write, the written file loads cleanly, and a
// damaged file is kept aside byte for byte.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "binding/binding_host.h"
#include "binding/data_source_serializer.h"
#include "fuzz_support.h"
#include "platform/xml.h"

using namespace Vimbo::Tessary::DataBinding;

namespace {

class QuietHost : public IBindingHost {
public:
    WideString getUserFolderPath() override { return utf8_to_w(fuzzsupport::ScratchFolder()); }
    bool validateUserPrefs() override { return true; }
    void reportProblem(const ByteString&) override { ++problems; }
    int problems = 0;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const char* const kNames[] = {"a", "b", "c", "Brush Size", ""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QuietHost host;
    SetBindingHost(&host);
    const std::string path = fuzzsupport::ScratchFolder() + "UserPrefs.xml";
    ::unlink((path + ".damaged").c_str());
    fuzzsupport::WriteInput("UserPrefs.xml", data, size);
    const std::string original(reinterpret_cast<const char*>(data), size);
    host.problems = 0;

    DataSourceSerializer* store = DataSourceSerializer::InstanceWinFullPath(utf8_to_w(path));
    const bool damaged = host.problems > 0;
    std::vector<std::pair<bool, WideString>> before;
    for (const char* name : kNames) {
        WideString text;
        const bool found = store->ReadText(name, text);
        before.emplace_back(found, text);
        int number = 0;
        try {
            (void)store->Read(utf8_to_w(name).c_str(), number);
        } catch (const ZelqPref::Detail::BadConversion&) {
        }
    }
    store->WriteText("fuzz", L"1");
    DataSourceSerializer::FinalizeInstances();

    if (damaged) fuzzsupport::Check(ReadAll(path + ".damaged") == original, "a damaged file is kept as it was");
    host.problems = 0;
    store = DataSourceSerializer::InstanceWinFullPath(utf8_to_w(path));
    fuzzsupport::Check(host.problems == 0, "a written file loads cleanly");
    for (size_t i = 0; i < before.size(); ++i) {
        WideString text;
        const bool found = store->ReadText(kNames[i], text);
        fuzzsupport::Check(found == before[i].first && text == before[i].second, "a value read survives a write");
    }
    WideString text;
    fuzzsupport::Check(store->ReadText("fuzz", text) && text == L"1", "a value written is kept");
    DataSourceSerializer::FinalizeInstances();
    return 0;
}
