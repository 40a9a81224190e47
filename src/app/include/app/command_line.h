#pragma once
// The command line: files to open, and the headless run of a script. `tessary --play FILE` plays
// the script text FILE once start-up has finished (the files given are opened first), as the
// script palette would after importing it; `--quit` then ends the program, with status 0 only
// when the script reached its end.
#include <string>
#include <vector>

struct CommandLine {
    std::vector<std::string> files;
    std::string playScript;
    bool quitWhenDone = false;
};

// False with a message for an option it does not know or one missing its file. "--" ends the
// options: every argument after it is a file.
bool ParseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& message);

// How a played script ended: whether it reached its end, and otherwise what stopped it (the line
// and the reader's error code for text errors, the token and its alert for playback).
struct ScriptRunOutcome {
    bool reachedEnd = false;
    std::string message;
};

// Imports the script text file as the script palette does and plays it synchronously.
ScriptRunOutcome PlayScriptFile(const std::string& path);

// The import and playback of the command line's script (default: PlayScriptFile; tests replace it).
struct ScriptRunHost {
    ScriptRunOutcome (*play)(const std::string& path) = nullptr;
};
void SetScriptRunHost(const ScriptRunHost& host);

// Plays the script of the command line: the outcome, also written to standard error when the
// script did not reach its end.
ScriptRunOutcome RunCommandLineScript(const std::string& path);
// The process status for an outcome: 0 only when the script reached its end.
int ScriptRunStatus(const ScriptRunOutcome& outcome);

// The command line of this process, kept for the run loop (set once before start-up).
void SetProcessCommandLine(const CommandLine& line);
const CommandLine& ProcessCommandLine();
