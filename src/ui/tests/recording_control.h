#pragma once
// A control that writes down every operation it receives, optionally running an action first.
#include <functional>
#include <string>
#include <vector>

#include "ui/palette_object.h"

namespace Vimbo::Tessary::UI::Testing {

// One log shared by every control of a test, so the order across controls shows.
using CallLog = std::vector<std::string>;

class RecordingControl : public palette_obj {
public:
    RecordingControl(std::string name, CallLog& log, short type = kProxyObjectType)
        : palette_obj(type), name(std::move(name)), log(log) {}

    void Update(bool, const Rect&) override { note("Update"); }
    void Enable(bool enable, bool) override { note(enable ? "Enable" : "Disable"); }
    void SetBool(bool value, bool) override { note("Bool " + std::to_string(value)); }
    void SetShort(short value, bool) override { note("Short " + std::to_string(value)); }
    void SetFixed(int value, bool) override { note("Fixed " + std::to_string(value)); }
    void SetPixel(unsigned int value, bool) override { note("Pixel " + std::to_string(value)); }
    void SetString(const TKVStringUTF8& text, bool) override { note(std::string("String ") + text.GetUTF8()); }

    std::function<void()> onCall;

private:
    void note(const std::string& what) {
        log.push_back(name + ": " + what);
        if (onCall) {
            auto action = std::move(onCall);  // once
            action();
        }
    }
    std::string name;
    CallLog& log;
};

}  // namespace Vimbo::Tessary::UI::Testing
