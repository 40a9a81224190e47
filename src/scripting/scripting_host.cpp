#include "scripting/scripting_host.h"

#include <cctype>
#include <cstdio>

#include "platform/kv_string.h"

namespace {

ScriptingHost g_host;

}  // namespace

void SetScriptingHost(const ScriptingHost& host) { g_host = host; }
const ScriptingHost& scripting_host() { return g_host; }

void stop_alert(short number) {
    if (g_host.stop_alert) return g_host.stop_alert(number);
    std::fprintf(stderr, "Alert: stop alert %d\n", number);
}

short stop_alert(short number, short index, const TKVStringUTF8& text, short type) {
    if (g_host.stop_alert_text) return g_host.stop_alert_text(number, index, text, type);
    std::fprintf(stderr, "Alert: stop alert %d (%d) %s\n", number, index, text.GetUTF8());
    return 0;
}

void ParamText(const std::string& p0, const std::string& p1, const std::string& p2, const std::string& p3) {
    if (g_host.param_text) g_host.param_text(p0, p1, p2, p3);
}

void error(const char* text) {
    if (g_host.error) return g_host.error(text);
    std::fprintf(stderr, "Alert: %s\n", text);
}

void error_scripting(int number) {
    if (g_host.error_scripting) return g_host.error_scripting(number);
    std::fprintf(stderr, "Alert: scripting error %d\n", number);
}

void* scripting_current_document() { return g_host.current_document ? g_host.current_document() : nullptr; }

bool scripting_is_selection(void* document, bool* marquee) {
    if (marquee) *marquee = false;
    if (!document || !g_host.is_selection) return false;
    return g_host.is_selection(document, marquee);
}

int GetScriptVersionNumber() {
    const std::string text = g_host.major_version_string ? g_host.major_version_string() : std::string("12");
    int value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        value = value * 10 + (c - '0');
        if (value > 32767) return 32767;
    }
    return value;
}
