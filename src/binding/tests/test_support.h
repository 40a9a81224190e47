#pragma once
// A binding host for tests: preference files and framework files live in a scratch
// folder of this test run, problems are collected instead of printed.
#include <string>
#include <vector>

#include "binding/binding_host.h"
#include "binding/data_source.h"

namespace Vimbo::Tessary::DataBinding::Testing {

class TestHost : public IBindingHost {
public:
    std::string folder;            // ends with "/"
    std::string frameworkFolder;   // empty: no framework folder
    std::vector<ByteString> problems;
    wchar_t decimal = L'.';
    int validateCalls = 0;
    bool validAnswer = true;

    WideString getFrameworkPath(const WideString& name) override;
    WideString getUserFolderPath() override;
    bool validateUserPrefs() override;
    WideString getString(const WideString& category, const WideString& key) override;
    wchar_t userDecimalSeparator() override { return decimal; }
    void reportProblem(const ByteString& message) override { problems.push_back(message); }
};

// The host installed for the whole test program.
TestHost& Host();
// A fresh empty scratch folder path (ending with "/") under the run's folder.
std::string FreshFolder(const std::string& name);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// Finalizes the registry and the stores so the next test starts clean.
void ResetBinding();

// Records every notification it receives, in order, in a shared log.
class RecordingListener : public IDataListener {
public:
    RecordingListener(std::string tag, std::vector<std::string>* log) : tag(std::move(tag)), log(log) {}
    void onSourceChanged(const IDataSource* source) override {
        last = source;
        if (log) log->push_back(tag);
        ++calls;
    }
    std::string tag;
    std::vector<std::string>* log;
    const IDataSource* last = nullptr;
    int calls = 0;
};

}  // namespace Vimbo::Tessary::DataBinding::Testing
