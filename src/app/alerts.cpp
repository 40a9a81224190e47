#include "app/alerts.h"

#include "document/document_host.h"

#include <cstdio>

#include "binding/framework/answers.h"
#include "app/quorvel_bridge.h"
#include "platform/app_paths.h"
#include "platform/file_types.h"
#include "platform/indexed_string.h"
#include "platform/string_table.h"

using namespace Vimbo::Tessary::Framework;

CParamText g_Params;
TKVStringUTF8 gAlertLogPathName;

namespace {

enum class Kind { Stop, Caution, Note };

// What a numbered alert shows, by kind and type: a style for `show`, or a prompt.
struct AlertForm {
    short type;
    int style[3];  // per kind; 0 shows nothing
    bool prompt;
    const char* buttons[3];
};

constexpr AlertForm kForms[] = {
    {0, {1, 1, 1}, false, {"", "", ""}},
    {1, {2, 2, 0}, false, {"", "", ""}},
    {2, {5, 5, 0}, false, {"", "", ""}},
    {3, {9, 0, 0}, true, {"DontSave", "Save", "Cancel"}},
    {4, {0, 5, 0}, true, {"Build", "Cancel", ""}},
    {5, {0, 5, 0}, true, {"LoadNozzle", "Cancel", ""}},
};

std::wstring table(const std::wstring& key) {
    return Vimbo::Tessary::Utility::String::Table::instance()->getString(L"Str#", key);
}

std::wstring widen(const std::string& s) { return static_cast<std::wstring>(TKVStringUTF8(s)); }

void replaceAll(std::wstring& text, const std::wstring& what, const std::wstring& with) {
    for (std::size_t pos = text.find(what); pos != std::wstring::npos; pos = text.find(what, pos + with.size()))
        text.replace(pos, what.size(), with);
}

// The text of the latest alert and how many alerts there have been, for whoever must say why an
// operation stopped (a played script) after the box has gone.
std::wstring gLastAlertText;
unsigned gAlertCount = 0;

void noteAlert(const std::wstring& text) {
    gLastAlertText = text;
    ++gAlertCount;
}

// Every alert shown is also logged: without a display (or with the scripted framework) the log
// is the only place a user can read it afterwards.
short showText(const std::wstring& text, int style) {
    noteAlert(text);
    LogAlertMessage(text);
    if (!QuorvelBridge::sInstance) return kDefaultAnswer;
    return Quorvel<IMessageBox>().show(text, style);
}

// Alerts off: nothing is shown, the text goes to the log and the alert answers 1.
short logOnly(const std::wstring& text) {
    noteAlert(text);
    LogAlertMessage(text);
    return kDefaultAnswer;
}

short numberedAlert(Kind kind, short msg, short index, const TKVStringUTF8& text, short type) {
    std::string key = std::to_string(msg);
    std::wstring body;
    if (text.IsEmpty()) {
        key += "_" + std::to_string(index);
        body = table(widen(key));
    } else {
        body = static_cast<std::wstring>(text);
    }
    g_Params.Parse(body);
    if (NoAlerts()) return logOnly(body);
    for (const AlertForm& form : kForms) {
        if (form.type != type) continue;
        int style = form.style[static_cast<int>(kind)];
        if (style == 0) return 0;
        if (!form.prompt || !QuorvelBridge::sInstance) return showText(body, style);
        noteAlert(body);
        LogAlertMessage(body);
        return Quorvel<IMessageBox>().showPrompt(key, style, form.buttons[0], form.buttons[1], form.buttons[2]);
    }
    return 0;
}

std::wstring pluginText(int code) {
    std::wstring text = table(L"pluginAlert");
    const wchar_t* marks[4] = {L"{1}", L"{2}", L"{3}", L"{4}"};
    for (int i = 0; i < 4; ++i) {
        unsigned char byte = static_cast<unsigned char>(static_cast<unsigned>(code) >> (24 - 8 * i));
        replaceAll(text, marks[i], std::wstring(1, static_cast<wchar_t>(byte)));
    }
    return text;
}

short logOrShow(const std::wstring& text) { return NoAlerts() ? logOnly(text) : showText(text, 1); }

}  // namespace

CParamText::CParamText() = default;

void CParamText::Set(const TKVStringUTF8& p0, const TKVStringUTF8& p1, const TKVStringUTF8& p2,
                     const TKVStringUTF8& p3) {
    mParams[0] = static_cast<std::wstring>(p0);
    mParams[1] = static_cast<std::wstring>(p1);
    mParams[2] = static_cast<std::wstring>(p2);
    mParams[3] = static_cast<std::wstring>(p3);
}

void CParamText::Parse(std::wstring& text) const {
    static const std::wstring unset = widen(kUnset);
    for (int i = 0; i < 4; ++i) {
        if (mParams[i] == unset) continue;
        replaceAll(text, L"^" + std::to_wstring(i), mParams[i]);
    }
}

void CParamText::Parse(TKVStringUTF8& text) const {
    std::wstring wide = static_cast<std::wstring>(text);
    Parse(wide);
    text = wide;
}

void _ParamText(const TKVStringUTF8& p0, const TKVStringUTF8& p1, const TKVStringUTF8& p2, const TKVStringUTF8& p3) {
    g_Params.Set(p0, p1, p2, p3);
}

short AppAlerts::StopAlert(short index) { return StopAlert(1, index, TKVStringUTF8(), 0); }
short AppAlerts::StopAlert(short msg, short index, const TKVStringUTF8& text, short type) {
    return numberedAlert(Kind::Stop, msg, index, text, type);
}
short caution_alert(short msg, short index, const TKVStringUTF8& text, short type) {
    return numberedAlert(Kind::Caution, msg, index, text, type);
}
short note_alert(short msg, short index, const TKVStringUTF8& text, short type) {
    return numberedAlert(Kind::Note, msg, index, text, type);
}

short note_alert_plugin(short, int code, char* message) {
    std::wstring text = pluginText(code);
    if (message && *message) text += widen(message);
    return logOrShow(text);
}

int unimplemented_msg(short, int code, char* name) {
    std::wstring format;
    GetIndexString(format, 27, 3);
    std::wstring formatted = format;
    replaceAll(formatted, L"%s", name ? widen(name) : std::wstring());
    std::wstring text = pluginText(code);
    if (!formatted.empty()) text += formatted;
    logOrShow(text);
    return kUnimplemented;
}

int zubUnimplemented() {
    char name[] = "CALLBACK";
    return unimplemented_msg(0, kUnimplemented, name);
}

int zubUnimplementedSilent() { return kUnimplemented; }

void AppAlerts::Error(const char* text) {
    if (NoAlerts()) {
        logOnly(widen(text ? text : ""));
        return;
    }
    StopAlert(0, 0, TKVStringUTF8(text ? text : ""), 0);
}

void AppAlerts::FileError(const std::wstring& text, const std::string& path) {
    noteAlert(text);
    LogAlertMessage(text);
    if (NoAlerts() || !QuorvelBridge::sInstance) return;
    Quorvel<IMessageBox>().ShowFileError(TKVStringUTF8(text).GetUTF8(), path);
}

void AppAlerts::ErrorScripting(int index) {
    std::wstring text;
    GetIndexString(text, 32, static_cast<short>(index));
    showText(text, 1);
}

void RouteDocumentAlerts() {
    DocumentHost document = GetDocumentHost();
    document.stop_alert = [](short id) { stop_alert(id); };
    SetDocumentHost(document);
}

void InstallAlerts() {
    RouteDocumentAlerts();
    ScriptingHost host = scripting_host();
    host.stop_alert = [](short index) { return AppAlerts::StopAlert(index); };
    host.stop_alert_text = [](short msg, short index, const TKVStringUTF8& text, short type) {
        return AppAlerts::StopAlert(msg, index, text, type);
    };
    host.param_text = [](const std::string& p0, const std::string& p1, const std::string& p2, const std::string& p3) {
        _ParamText(TKVStringUTF8(p0), TKVStringUTF8(p1), TKVStringUTF8(p2), TKVStringUTF8(p3));
    };
    host.error = AppAlerts::Error;
    host.error_scripting = AppAlerts::ErrorScripting;
    SetScriptingHost(host);
}

std::wstring AlertText(short msg, short index) {
    std::wstring text = table(widen(std::to_string(msg) + "_" + std::to_string(index)));
    g_Params.Parse(text);
    return text;
}

bool AlertTextExists(short msg, short index) {
    const std::wstring key = widen(std::to_string(msg) + "_" + std::to_string(index));
    return Vimbo::Tessary::Utility::String::Table::instance()->stringExists(L"Str#", key);
}

const std::wstring& LastAlertText() { return gLastAlertText; }
unsigned AlertCount() { return gAlertCount; }

TKVStringUTF8& GetAlertLogPathName() {
    if (gAlertLogPathName.IsEmpty()) {
        TKVStringUTF8 folder = Vimbo::Tessary::Utility::AppPaths::UserDataFolder();
        Vimbo::Tessary::Utility::AppPaths::EnsureFolder(folder);
        gAlertLogPathName = folder + TKVStringUTF8("alert_log.txt");
    }
    return gAlertLogPathName;
}

void log_alert_message(const char* text) {
    std::FILE* file = std::fopen(GetAlertLogPathName().GetFileSystemUTF8(), "a");
    if (!file) return;
    std::fprintf(file, "Alert: %s", text ? text : "");
    std::fputs("\n", file);
    std::fclose(file);
}

void LogAlertMessage(const std::wstring& text) {
    std::string bytes = static_cast<std::string>(TKVStringUTF8(text));
    log_alert_message(bytes.c_str());
}
