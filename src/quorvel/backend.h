#pragma once
// What the framework's services draw with: the Qt widgets, or a scripted stand-in for tests and
// headless runs (answers queued or read from a file, defaults when none is left, every call
// logged).
#include <memory>
#include <string>

namespace Vimbo::Tessary::Framework {
class ICombinedServices;
}

namespace quorvel {

class Backend {
public:
    virtual ~Backend() = default;
    virtual short Show(const std::wstring& text, int style) = 0;
    virtual short Prompt(const std::string& key, int style, const std::string (&buttons)[3]) = 0;
    virtual void ProgressShow(const std::wstring& title) = 0;
    virtual void ProgressFraction(float fraction) = 0;
    virtual void ProgressTitle(const std::wstring& title) = 0;
    virtual void ProgressHide() = 0;
    virtual void Cursor(int number) = 0;
};

// One line of the call log (nothing when no log file is named).
void Log(const std::string& line);
std::string Narrow(const std::wstring& text);

std::unique_ptr<Backend> MakeScriptedBackend();
std::unique_ptr<Backend> MakeQtBackend();

}  // namespace quorvel
