#pragma once
// Numbered alerts (stop, caution, note) with up to four parameter texts, the plain error text,
// the plug-in and scripting forms, and the alert log used while alerts are off.
//
// The global `stop_alert`, `error`, `error_scripting` and `ParamText` are declared by the
// scripting host, which every lower module that reports through them can reach; they call
// through its doors, and `InstallAlerts` puts this module's alerts into those doors.
#include <string>

#include "platform/kv_string.h"
#include "scripting/scripting_host.h"

class CParamText {
public:
    CParamText();
    void Set(const TKVStringUTF8& p0, const TKVStringUTF8& p1, const TKVStringUTF8& p2, const TKVStringUTF8& p3);
    // Substitutes "^0".."^3" in place, in that order; an unset parameter keeps its placeholder.
    void Parse(TKVStringUTF8& text) const;
    void Parse(std::wstring& text) const;

    // A parameter equal to this counts as not set.
    static constexpr const char kUnset[] = "{9BC6E721-A464-489C-98BC-050823E13038}";

private:
    std::wstring mParams[4];
};

extern CParamText g_Params;
extern TKVStringUTF8 gAlertLogPathName;

void _ParamText(const TKVStringUTF8& p0, const TKVStringUTF8& p1, const TKVStringUTF8& p2, const TKVStringUTF8& p3);

// Fills the scripting host's alert doors with the functions below (start-up does it first).
void InstallAlerts();
// The document model's stop alerts go through the scripting host's door as well, so that every
// stop alert is shown the same way and a played script can name the one that stopped it.
void RouteDocumentAlerts();

namespace AppAlerts {
short StopAlert(short index);
short StopAlert(short msg, short index, const TKVStringUTF8& text, short type);
void Error(const char* text);
void ErrorScripting(int index);
// A file that could not be opened or created: `text` names it, `path` is where it is. Shown
// through the framework's file error (logged only while alerts are off, or without a framework).
void FileError(const std::wstring& text, const std::string& path);
}  // namespace AppAlerts

short caution_alert(short msg, short index, const TKVStringUTF8& text, short type);
short note_alert(short msg, short index, const TKVStringUTF8& text, short type);
short note_alert_plugin(short, int code, char* message);
int unimplemented_msg(short, int code, char* name);
int zubUnimplemented();
int zubUnimplementedSilent();
// The text of entry `index` of message list `msg`, with the parameter texts substituted, as an
// alert would show it; and whether the string tables hold that entry at all.
std::wstring AlertText(short msg, short index);
bool AlertTextExists(short msg, short index);
// The text of the latest alert, shown or logged, and the number of alerts so far: a caller that
// notes the count before an operation can tell afterwards whether one was given, and which.
const std::wstring& LastAlertText();
unsigned AlertCount();
void LogAlertMessage(const std::wstring& text);
void log_alert_message(const char* text);
// The log's path: "alert_log.txt" in the user's data folder (a folder beside an installed
// program cannot be written by its user).
TKVStringUTF8& GetAlertLogPathName();

inline constexpr int kUnimplemented = 0x21494D50;  // '!IMP'
