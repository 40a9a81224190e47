#pragma once
// Scripted actions for end-to-end runs: a text file named by TESSARY_QUORVEL_ACTIONS, read once
// the application has loaded and run one line per turn of the event loop, so a line that opens
// a modal dialog is answered by the lines after it while the dialog waits.
//
//   run KEY                 runs a command key through the program ("MenuCanvas|Canvas_Size")
//   set NAME TEXT           sets a bound source as its widget would (a list takes an index)
//   fire NAME               raises a named event (a button's, or one the program registered)
//   ok [TITLE] / cancel [TITLE]   answers the newest showing dialog (of that title)
//   show KEY / hide KEY / toggle KEY / close KEY   a palette by panel key; close is the user's
//   png PATH TITLE-OR-KEY   writes a PNG of a showing dialog or a palette (Qt back end)
//   wait MS                 runs the next line MS milliseconds later (a handed-over file opens)
//   quit                    ends the program's event loop
//   open BAR / trigger KEY / pick BAR POSITION / key SHORTCUT / modal on|off / bars
//                           the menu bar's steps (Qt back end): log a menu's items as it opens,
//                           pick an item or list entry, press a shortcut in the newest document
//                           window, set the modal menu state, log every bar's state
// Blank lines and lines starting with # are skipped; a line that fails is logged and the run
// goes on.
#include <QStringList>
#include <QTimer>

#include <functional>
#include <string>

namespace Vimbo::Tessary::Framework {
class ICombinedServices;
}

namespace quorvel {

class Dialogs;
class Palettes;

extern bool gActionsRunning;

class Actions {
public:
    Actions(Vimbo::Tessary::Framework::ICombinedServices* services, Dialogs& dialogs, Palettes& palettes)
        : mServices(services), mDialogs(dialogs), mPalettes(palettes) {}
    ~Actions();
    // Reads the file and starts running it; false (and a log line) when it cannot be read.
    bool start(const QString& path);
    // Runs one line (tests call this directly); false when it failed.
    bool runLine(const QString& line);
    // Verbs another part of the framework plays (the menu bar's); answers false for a verb it
    // does not know.
    void setMoreVerbs(std::function<bool(const std::string& verb, const std::string& rest)> verbs) {
        mMoreVerbs = std::move(verbs);
    }

private:
    void step();
    Vimbo::Tessary::Framework::ICombinedServices* mServices;
    Dialogs& mDialogs;
    Palettes& mPalettes;
    QStringList mLines;
    int mNext = 0;
    QTimer* mTimer = nullptr;
    std::function<bool(const std::string&, const std::string&)> mMoreVerbs;
};

}  // namespace quorvel
