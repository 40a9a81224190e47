#include "app/command_line.h"

#include "host/door_ledger.h"
#include <cstdio>
#include <cstring>

namespace {

ScriptRunHost gRunHost;
CommandLine gProcessLine;

}  // namespace

bool ParseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& message) {
    out = CommandLine{};
    bool options = true;
    // `--play` waiting for its script: the next argument that is not an option, so that
    // `--play --quit FILE` plays FILE as `--play FILE --quit` does.
    bool scriptPending = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i] ? argv[i] : "";
        const bool plain = !options || arg.empty() || arg[0] != '-' || arg == "-";
        if (plain && scriptPending && !arg.empty()) {
            out.playScript = arg;
            scriptPending = false;
        } else if (plain) {
            out.files.push_back(arg);
        } else if (arg == "--") {
            options = false;
        } else if (arg == "--quit") {
            out.quitWhenDone = true;
        } else if (arg == "--play") {
            if (!out.playScript.empty() || scriptPending) {
                message = "--play can be given once";
                return false;
            }
            scriptPending = true;
        } else {
            message = "unknown option " + arg + " (options: --play FILE, --quit)";
            return false;
        }
    }
    if (scriptPending) {
        message = "--play needs the script file to play";
        return false;
    }
    return true;
}

void SetScriptRunHost(const ScriptRunHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetScriptRunHost");
    gRunHost = host;
}

ScriptRunOutcome RunCommandLineScript(const std::string& path) {
    ScriptRunOutcome outcome;
    outcome = gRunHost.play ? gRunHost.play(path) : PlayScriptFile(path);
    if (!outcome.reachedEnd) std::fprintf(stderr, "tessary: %s: %s\n", path.c_str(), outcome.message.c_str());
    return outcome;
}

int ScriptRunStatus(const ScriptRunOutcome& outcome) { return outcome.reachedEnd ? 0 : 1; }

void SetProcessCommandLine(const CommandLine& line) { gProcessLine = line; }
const CommandLine& ProcessCommandLine() { return gProcessLine; }
