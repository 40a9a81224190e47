// Every alert the program can raise has its text in the string tables, and every alert shown is
// also written to the alert log, whatever the display.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/alerts.h"
#include "app/quorvel_bridge.h"
#include "app/startup.h"
#include "fake_framework.h"
#include "platform/file_types.h"
#include "platform/kv_string.h"
#include "platform/string_table.h"
#include "scripting/text_reader.h"

namespace {

struct Raised {
    short list;
    short index;
};

// The numbered alerts raised by the program's code (stop_alert, caution_alert, note_alert and the
// modules' alert doors, which end in them): list 1 holds every one-number stop alert, list 111 the
// stop alerts with a string index, list 222 the caution alerts, list 32 the scripting errors.
// An alert given with its own text needs no entry and is not listed.
constexpr Raised kRaised[] = {
    // Memory, files and foreign formats.
    {1, 11}, {1, 17}, {1, 19}, {1, 20}, {1, 22}, {1, 43}, {1, 73}, {1, 144}, {1, 145}, {1, 146}, {1, 147},
    {1, 210}, {1, 249}, {1, 548}, {1, 549}, {1, 564}, {1, 597}, {1, 648}, {1, 777},
    {1, 36}, {1, 37}, {1, 38}, {1, 39}, {1, 40}, {1, 41}, {1, 42}, {1, 211},      // TIFF
    {1, 408}, {1, 409}, {1, 410}, {1, 411}, {1, 412},                             // GIF
    {222, 209}, {222, 584}, {222, 642}, {222, 565},
    // Clipboard, printing, the tile store.
    {1, 18}, {1, 63}, {1, 64}, {1, 44}, {1, 74}, {1, 75},
    // Scripts: playback, the token registry, recording names, the reader.
    {1, 173}, {1, 243}, {1, 244}, {1, 245}, {1, 307}, {1, 404}, {1, 557}, {1, 583},
    {1, 458}, {1, 459}, {1, 460}, {1, 461}, {1, 462}, {1, 463}, {111, 83}, {111, 129},
    {32, kScriptErrorLibraryEnd}, {32, kScriptErrorNotWritable}, {32, kScriptErrorDamagedToken},
    // Layers, selections, channels, masks.
    {1, 296}, {1, 348}, {1, 355}, {1, 359}, {1, 568}, {1, 569}, {1, 574}, {1, 586}, {1, 590}, {1, 596},
    // Brushes and painting refusals; nozzles.
    {1, 24}, {1, 219}, {1, 292}, {1, 301}, {1, 388}, {1, 588}, {1, 606}, {1, 625}, {1, 627}, {1, 641}, {1, 643},
    {111, 30}, {111, 52}, {111, 110}, {111, 130}, {111, 218}, {111, 219},
    {222, 3}, {222, 25}, {222, 29}, {222, 136},
    {1, 333}, {1, 334}, {1, 352},
};

// The reader's error codes: each has its text in the reader's list.
constexpr short kReaderErrors[] = {kErrNoKeyword,    kErrUnknownKeyword, kErrValueMissing,     kErrNotANumber,
                                   kErrStringMissing, kErrBadQuotes,     kErrTextAfterArguments, kErrNegativePercent,
                                   kErrNotCheckbox,  kErrKeywordMissing, kErrWrongKeyword,     kErrFileEnded,
                                   kErrWrongContinuation, kErrNoImport};

std::string loggedSoFar() {
    std::ifstream in(GetAlertLogPathName().GetUTF8());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string narrow(const std::wstring& text) { return static_cast<std::string>(TKVStringUTF8(text)); }

}  // namespace

TEST(AlertTexts, EveryRaisedAlertHasItsText) {
    std::vector<Raised> all(std::begin(kRaised), std::end(kRaised));
#define TESSARY_STEP_FAILURE(n, name, fail) \
    if ((fail) > 0) all.push_back({kStartupAlertList, static_cast<short>(fail)});
    TESSARY_STARTUP_STEPS(TESSARY_STEP_FAILURE)
#undef TESSARY_STEP_FAILURE
    for (short code : kReaderErrors) all.push_back({kScriptErrorTextList, code});
    for (const Raised& r : all) {
        EXPECT_TRUE(AlertTextExists(r.list, r.index)) << r.list << "_" << r.index;
        EXPECT_FALSE(AlertText(r.list, r.index).empty()) << r.list << "_" << r.index;
    }
    // A number nothing raises is still reported as missing, not papered over.
    EXPECT_FALSE(AlertTextExists(1, 9999));
}

TEST(AlertTexts, EveryMessageByKeyHasItsText) {
    // The messages the modules give by category and key through their message doors.
    const char* const kMessages[][2] = {
        {"Error Messages", "File could not be opened"}, {"Error Messages", "File could not be created"},
        {"Error Messages", "File is cut short"},        {"Error Messages", "PNG Decoding Error"},
        {"Error Messages", "PSD Not Readable"},         {"Error Messages", "JPEG Decoding Error"},
        {"Error Messages", "JPEG Encoding Error"},      {"Error Messages", "CMYK Not Supported"},
        {"Error Messages", "16 bit Photoshop"},         {"Widen-Selection", "Warning"},
        {"Widen-Selection", "WarningMemory"},           {"Feather-Selection", "warningOutRange"},
        {"Message Boxes", "ConfirmSave"},
        {"Error Messages", "PSD Bitmap"},               {"Error Messages", "PSD Large Document"},
        {"Error Messages", "PSD Indexed"},              {"Error Messages", "PSD Duotone"},
        {"Error Messages", "PSD Lab"},                  {"Error Messages", "PSD Colour Mode"},
        {"Error Messages", "PSD Channel Count"},        {"Error Messages", "PSD ZIP Compression"},
        {"Error Messages", "CMYK TIFF Not Supported"},
    };
    const auto* table = Vimbo::Tessary::Utility::String::Table::instance();
    for (const auto& m : kMessages)
        EXPECT_TRUE(table->stringExists(static_cast<std::wstring>(TKVStringUTF8(m[0])),
                                        static_cast<std::wstring>(TKVStringUTF8(m[1]))))
            << m[0] << "|" << m[1];
}

TEST(AlertTexts, ShownAlertsAreLoggedAndRemembered) {
    testing_framework::FakeRoot root;
    QuorvelBridge::sInstance = &root;
    SetNoAlerts(false);
    _ParamText("", "", "", "");
    const std::string before = loggedSoFar();
    const unsigned count = AlertCount();
    stop_alert(173);
    EXPECT_EQ(root.rec.calls.back(), "show 1 This part of the script needs an open document.");
    EXPECT_EQ(AlertCount(), count + 1);
    EXPECT_EQ(narrow(LastAlertText()), "This part of the script needs an open document.");
    // The reader's alert names the error and the line through its parameters.
    _ParamText(narrow(AlertText(kScriptErrorTextList, kErrUnknownKeyword)), "7", CParamText::kUnset, CParamText::kUnset);
    stop_alert(111, 129, TKVStringUTF8(), 0);
    EXPECT_EQ(narrow(LastAlertText()), "The script could not be read: the keyword is not known (line 7).");
    error("plain");
    EXPECT_EQ(loggedSoFar().substr(before.size()),
              "Alert: This part of the script needs an open document.\n"
              "Alert: The script could not be read: the keyword is not known (line 7).\n"
              "Alert: plain\n");
    QuorvelBridge::sInstance = nullptr;
}
