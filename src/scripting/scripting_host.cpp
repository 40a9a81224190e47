#include "scripting/scripting_host.h"

#include <cctype>
#include <cstdio>

#include "host/door_ledger.h"
#include "platform/kv_string.h"

namespace {

ScriptingHost g_host;

}  // namespace

void SetScriptingHost(const ScriptingHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetScriptingHost");
    g_host = host;
}
const ScriptingHost& scripting_host() { return g_host; }

namespace scripting_host_default {

short stop_alert(short number) {
    std::fprintf(stderr, "Alert: stop alert %d\n", number);
    return 0;
}

short stop_alert_text(short number, short index, const TKVStringUTF8& text, short) {
    std::fprintf(stderr, "Alert: stop alert %d (%d) %s\n", number, index, text.GetUTF8());
    return 0;
}

void error(const char* text) { std::fprintf(stderr, "Alert: %s\n", text); }
void error_scripting(int number) { std::fprintf(stderr, "Alert: scripting error %d\n", number); }

}  // namespace scripting_host_default

short stop_alert(short number) { return g_host.stop_alert(number); }

short stop_alert(short number, short index, const TKVStringUTF8& text, short type) {
    return g_host.stop_alert_text(number, index, text, type);
}

void ParamText(const std::string& p0, const std::string& p1, const std::string& p2, const std::string& p3) {
    g_host.param_text(p0, p1, p2, p3);
}

void error(const char* text) { g_host.error(text); }
void error_scripting(int number) { g_host.error_scripting(number); }
void* scripting_current_document() { return g_host.current_document(); }

bool scripting_is_selection(void* document, bool* marquee) {
    if (marquee) *marquee = false;
    if (!document) return false;
    return g_host.is_selection(document, marquee);
}

int GetScriptVersionNumber() {
    const std::string text = g_host.major_version_string();
    int value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        value = value * 10 + (c - '0');
        if (value > 32767) return 32767;
    }
    return value;
}
