#include <cstdlib>
#include <deque>
#include <fstream>

#include "binding/framework/answers.h"
#include "backend.h"
#include "controls.h"

namespace quorvel {

bool gActionsRunning = false;

namespace {

// Shows nothing: the form's bindings work, its state is only logged.
class ScriptedView : public FormView {
public:
    ScriptedView(Form& form, std::string what) : mWhat(std::move(what) + " \"" + form.title().toStdString() + "\"") {}
    void setShown(bool shown) override {
        if (shown == mShown) return;
        mShown = shown;
        Log("quorvel: " + mWhat + (shown ? " shown" : " hidden"));
    }
    bool shown() const override { return mShown; }

private:
    std::string mWhat;
    bool mShown = false;
};

std::deque<short>& answers() {
    static std::deque<short> queue;
    return queue;
}

class ScriptedBackend : public Backend {
public:
    ScriptedBackend() {
        // Answers from the file a test names, one number a line; anything else on a line ends it.
        if (const char* path = std::getenv("TESSARY_QUORVEL_ANSWERS"); path && *path) {
            std::ifstream in(path);
            short answer;
            while (in >> answer) answers().push_back(answer);
        }
    }

    short Show(const std::wstring& text, int style) override {
        short answer = next(style);
        Log("IMessageBox::show " + std::to_string(style) + " " + Narrow(text) + " -> " + std::to_string(answer));
        return answer;
    }
    short Prompt(const std::string& key, int style, const std::string (&buttons)[3]) override {
        short answer = next(style);
        Log("IMessageBox::showPrompt " + key + " " + std::to_string(style) + " " + buttons[0] + "," + buttons[1] +
            "," + buttons[2] + " -> " + std::to_string(answer));
        return answer;
    }
    void ProgressShow(const std::wstring& title) override { Log("IProgress::show " + Narrow(title)); }
    void ProgressFraction(float fraction) override { Log("IProgress::setFraction " + std::to_string(fraction)); }
    void ProgressTitle(const std::wstring& title) override { Log("IProgress::setTitle " + Narrow(title)); }
    void ProgressHide() override { Log("IProgress::hide"); }
    void Cursor(int number) override { Log("ICursor::SetCursor " + std::to_string(number)); }

    // While an actions file runs, a modal dialog waits for the action that answers it.
    bool interactive() const override { return gActionsRunning; }
    int nextDialogAnswer() override {
        if (answers().empty()) return 1;
        const short answer = answers().front();
        answers().pop_front();
        return answer == 1 ? 1 : 0;
    }
    std::unique_ptr<FormView> makeDialogView(Form& form) override { return std::make_unique<ScriptedView>(form, "dialog"); }
    std::unique_ptr<FormView> makePanelView(Form& form, const std::string& key) override {
        return std::make_unique<ScriptedView>(form, "palette " + key);
    }

private:
    static short next(int style) {
        if (answers().empty()) return Vimbo::Tessary::Framework::kDefaultAnswer;
        short answer = answers().front();
        answers().pop_front();
        // An answer the style has no button for gives the default.
        if (answer < 1 || answer > 3) return Vimbo::Tessary::Framework::kDefaultAnswer;
        const auto* row = Vimbo::Tessary::Framework::FindStyle(style);
        if (row && !row->buttons[answer - 1]) return Vimbo::Tessary::Framework::kDefaultAnswer;
        return answer;
    }
};

}  // namespace

std::unique_ptr<Backend> MakeScriptedBackend() { return std::make_unique<ScriptedBackend>(); }

}  // namespace quorvel

// Queues an answer of the scripted back end (tests that load the library in-process).
extern "C" __attribute__((visibility("default"))) void QuorvelScriptedQueueAnswer(short answer) {
    quorvel::answers().push_back(answer);
}
