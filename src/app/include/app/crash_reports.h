#pragma once
// Crash logs. At start-up the program opens this run's log in the user's data folder and installs
// handlers of the fatal signals that write into it with write(2) alone (the only safe way once
// the process is broken), then hand the signal on. A check on a thread of its own looks for a
// log of an earlier run newer than the last one offered; the main thread then asks the user
// (a yes/no message box) and yes moves the log into the outbox folder, where it waits to be sent.
#include <string>

namespace CrashReports {

// "<user data folder>/Crash Reports/"; the outbox is its folder "Outbox".
std::string Folder();
// Opens this run's log "Tessary-<pid>-<start>.crash" in `folder` (made when missing) and installs
// the handlers; a second call moves the handlers to a new log. False when the log cannot be made.
bool InstallHandler(const std::string& folder);
// The log the handlers write to now (empty when none).
std::string CurrentLog();

// The newest log in `folder` that is not empty, is not this run's and is newer than the last one
// offered; empty when there is none. Empty logs of runs that ended are removed.
std::string FindUnreported(const std::string& folder);
// Asks about the log; yes moves it into the outbox. The log counts as offered either way. With
// alerts off nothing is asked and nothing recorded. True when the log was moved.
bool Offer(const std::string& folder, const std::string& log);
// Starts the search on its own thread; the main thread's idle pass asks once it has an answer.
void StartCheck(const std::string& folder);

}  // namespace CrashReports
