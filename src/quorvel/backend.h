#pragma once
// What the framework's services draw with: the Qt widgets, or a scripted stand-in for tests and
// headless runs (answers queued or read from a file, defaults when none is left, every call
// logged).
#include <QString>
#include <functional>
#include <memory>
#include <string>

namespace Vimbo::Tessary::Framework {
class ICombinedServices;
}

namespace quorvel {

class Form;
struct LayoutNode;

// A form shown by a back end: a dialog or a palette window.
class FormView {
public:
    virtual ~FormView() = default;
    virtual void setShown(bool shown) = 0;
    virtual bool shown() const = 0;
    // Writes what the form shows as a PNG; false when the back end draws nothing.
    virtual bool writePng(const QString&) { return false; }
    virtual void setConfirmEnabled(bool) {}
    // The user answered (1 OK, 0 Cancel) or closed the window (0).
    std::function<void(int answer)> answered;
};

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

    // Whether a modal dialog waits in a nested event loop for its answer (the Qt back end, or
    // the scripted one while an actions file runs); otherwise it takes the next queued answer.
    virtual bool interactive() const = 0;
    // The next queued dialog answer: 1 for OK (also when none is queued), 0 for Cancel.
    virtual int nextDialogAnswer() = 0;
    virtual std::unique_ptr<FormView> makeDialogView(Form& form) = 0;
    virtual std::unique_ptr<FormView> makePanelView(Form& form, const std::string& key) = 0;
};

// One line of the call log (nothing when no log file is named).
void Log(const std::string& line);
std::string Narrow(const std::wstring& text);

std::unique_ptr<Backend> MakeScriptedBackend();
std::unique_ptr<Backend> MakeQtBackend();

}  // namespace quorvel
