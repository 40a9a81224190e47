#include "test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "binding/automatic_data_sources.h"
#include "binding/data_source_registry.h"
#include "binding/data_source_serializer.h"
#include "binding/event.h"
#include "binding/proxy_data_sources.h"
#include "platform/kv_string.h"

namespace Vimbo::Tessary::DataBinding::Testing {

namespace fs = std::filesystem;

namespace {
std::string RunFolder() {
    static const std::string folder = [] {
        fs::path p = fs::temp_directory_path() / ("tessary_binding_tests_" + std::to_string(::getpid()));
        fs::remove_all(p);
        fs::create_directories(p);
        return p.string() + "/";
    }();
    return folder;
}

class Environment : public ::testing::Environment {
public:
    void SetUp() override {
        Host().folder = FreshFolder("prefs");
        SetBindingHost(&Host());
    }
    void TearDown() override {
        ResetBinding();
        SetBindingHost(nullptr);
        std::error_code ec;
        fs::remove_all(RunFolder(), ec);
    }
};

const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);
}  // namespace

TestHost& Host() {
    static TestHost host;
    return host;
}

WideString TestHost::getFrameworkPath(const WideString& name) {
    if (frameworkFolder.empty()) return WideString();
    const std::string path = frameworkFolder + w_to_utf8(name);
    return fs::exists(path) ? utf8_to_w(path) : WideString();
}

WideString TestHost::getUserFolderPath() { return utf8_to_w(folder); }

bool TestHost::validateUserPrefs() {
    ++validateCalls;
    return validAnswer;
}

WideString TestHost::getString(const WideString& category, const WideString& key) {
    if (category == L"General" && key == L"Pixels") return L"pixels";
    if (category == L"General" && key == L"Short Form of Pixels") return L"px";
    if (category == L"General" && key == L"DPI") return L"dpi";
    if (category == L"General" && key == L"Percent") return L"%";
    if (category == L"General" && key == L"Degrees") return L"\u00b0";
    return L"?" + key + L"?";
}

std::string FreshFolder(const std::string& name) {
    fs::path p = fs::path(RunFolder()) / name;
    std::error_code ec;
    fs::remove_all(p, ec);
    fs::create_directories(p);
    return p.string() + "/";
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

void ResetBinding() {
    // The shutdown order: sources made on demand go before the registry.
    ProxyDataSources::finalize();
    AutomaticDataSources::finalize();
    ProxyEvents::finalize();
    DataSourceRegistry::instance()->finalize();
    DataSourceSerializer::FinalizeInstances();
    Host().problems.clear();
}

}  // namespace Vimbo::Tessary::DataBinding::Testing
