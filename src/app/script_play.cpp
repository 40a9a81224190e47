// The headless script run: the script text is imported as the script palette imports it (the text
// reader, every handler in parse mode, into a session held in memory) and played synchronously as
// the do-script command plays a session. The outcome says where it stopped.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "app/alerts.h"
#include "app/command_line.h"
#include "platform/kv_string.h"
#include "scripting/playback.h"
#include "scripting/registry.h"
#include "scripting/scripting_host.h"
#include "scripting/text_reader.h"
#include "scripting/tokens.h"

namespace {

// The stop alerts given while the script plays, to name the one that stopped it.
ScriptingHost gShown;
short gLastAlert = 0;      // its number (0: none)
short gLastList = 0;       // its message list and index, looked up when no text came with it
std::wstring gLastText;

void watchAlerts() {
    gShown = scripting_host();
    gLastAlert = 0;
    ScriptingHost watching = gShown;
    watching.stop_alert = [](short number) {
        gLastAlert = number;
        gLastList = 1;
        gLastText.clear();
        return gShown.stop_alert(number);
    };
    watching.stop_alert_text = [](short number, short index, const TKVStringUTF8& text, short type) {
        gLastAlert = index;
        gLastList = number;
        gLastText = static_cast<std::wstring>(text);
        return gShown.stop_alert_text(number, index, text, type);
    };
    SetScriptingHost(watching);
}

void stopWatchingAlerts() { SetScriptingHost(gShown); }

// The number of the stop alert that ended playback, for a report to the developers.
std::string number() {
    if (!gLastAlert) return std::string();
    return " (alert " + (gLastList == 1 ? std::string() : std::to_string(gLastList) + "_") + std::to_string(gLastAlert) + ")";
}

std::string utf8(const std::wstring& text) { return static_cast<std::string>(TKVStringUTF8(text)); }

// What the user was told since `alerts` alerts had been given: the latest alert's text; when the
// alert went past the program's own alerts (a door of its own), the text of its number; or empty.
std::string alertSince(unsigned alerts) {
    if (AlertCount() != alerts) return utf8(LastAlertText());
    if (!gLastAlert) return std::string();
    return utf8(gLastText.empty() ? AlertText(gLastList, gLastAlert) : gLastText);
}

// Why the reader refused the text: the alert it gave, or else the text of its error code.
std::string refusal(unsigned alerts) {
    std::string told = alertSince(alerts);
    if (!told.empty()) return told;
    if (err_stopped > 0) return utf8(AlertText(kScriptErrorTextList, err_stopped));
    return "the line could not be read";
}

// The script text as session bytes; false with the outcome's message when the text was refused.
bool importText(const std::string& path, std::vector<unsigned char>& bytes, ScriptRunOutcome& outcome) {
    const unsigned alerts = AlertCount();
    gLastAlert = 0;
    const int16_t storage = session_storage_type;
    session_storage_type = kChannelMemory;
    session_channel* channel = token_start(kChannelMemory, 0);
    session_storage_type = storage;
    if (!channel) {
        outcome.message = "not enough memory to read the script";
        return false;
    }
    TKVStringUTF8 name;
    name.FromUTF8(path.c_str());
    const bool read = text_file_to_session(channel, name);
    token_end(channel);
    if (read) bytes.assign(reinterpret_cast<unsigned char*>(*channel->buffer),
                           reinterpret_cast<unsigned char*>(*channel->buffer) + channel->capacity);
    session_term(channel);
    session_free(channel);
    if (!read) {
        outcome.message = "line " + std::to_string(lnumber) + ": " + refusal(alerts) +
                          (err_stopped > 0 ? " (error " + std::to_string(err_stopped) + ")" : std::string());
        return false;
    }
    return true;
}

}  // namespace

ScriptRunOutcome PlayScriptFile(const std::string& path) {
    ScriptRunOutcome outcome;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        outcome.message = std::string("cannot open the script: ") + std::strerror(errno);
        return outcome;
    }
    if (!S_ISREG(st.st_mode)) {
        outcome.message = "the script is not a file";
        return outcome;
    }
    // The script tables are made once, by the first script read in this process.
    if (!session_channels_ready && !initialize_scripts()) {
        outcome.message = "not enough memory for the script tables";
        return outcome;
    }
    std::vector<unsigned char> bytes;
    if (!importText(path, bytes, outcome)) return outcome;
    if (bytes.empty()) {
        outcome.reachedEnd = true;  // nothing to play: the end is reached at once
        return outcome;
    }
    TKVStringUTF8 name;
    name.FromUTF8(path.substr(path.find_last_of('/') + 1).c_str());
    const unsigned alerts = AlertCount();
    watchAlerts();
    const bool played = playback_session(bytes.data(), bytes.size(), name, false);
    stopWatchingAlerts();
    const PlaybackEnd end = last_playback_end();
    outcome.reachedEnd = played && end == PlaybackEnd::kScriptEnd;
    if (outcome.reachedEnd) return outcome;
    switch (end) {
    case PlaybackEnd::kTokenFailed: {
        const std::string told = alertSince(alerts);
        outcome.message = "playback stopped at token " + std::to_string(last_failed_token()) +
                          (told.empty() ? std::string(", which could not be played") : ": " + told) + number();
        break;
    }
    case PlaybackEnd::kAborted: {
        const std::string told = alertSince(alerts);
        outcome.message = "playback was stopped" + (told.empty() ? std::string() : ": " + told) + number();
        break;
    }
    default:
        outcome.message = "the script could not be started";
        break;
    }
    return outcome;
}
