#include <gtest/gtest.h>

#include "app/application.h"
#include "host/event_record.h"

TEST(KeyRecords, ConversionCases) {
    struct Case {
        const char* name;
        KeyEventInfo event;
        bool ok;
        uint16_t what;
        uint32_t message;
        uint16_t modifiers;
    } cases[] = {
        {"command-shift-a", {u"a", u"a", 0, kFlagCommand | kFlagShift, false, true}, true, 3, 0x0061, 0x0300},
        {"repeat", {u"b", u"b", 11, 0, true, true}, true, 5, 0x0B62, 0},
        {"option-control-caps", {u"c", u"c", 8, kFlagOption | kFlagControl | kFlagAlphaShift, false, true}, true, 3,
         0x0863, 0x1C00},
        {"ignoring modifiers", {u"", u"A", 0, kFlagCommand, false, true}, true, 3, 0x0041, 0x0100},
        {"mac roman e-acute", {u"\u00e9", u"", 14, 0, false, true}, true, 3, 0x0E8E, 0},
        {"outside mac roman: the key's own", {u"\u0416", u"", 0, 0, false, true}, true, 3, 0x0061, 0},
        {"outside mac roman, no key char", {u"\u0416", u"", 122, 0, false, true}, false, 0, 0, 0},
        {"two characters", {u"ab", u"", 0, 0, false, true}, false, 0, 0, 0},
        {"no text", {u"", u"", 0, 0, false, true}, false, 0, 0, 0},
        {"key up", {u"a", u"", 0, 0, false, false}, true, 0, 0x0061, 0},
    };
    for (const Case& c : cases) {
        EventRecord record;
        record.when = 99;
        bool ok = VTAppConvertNSEventToEventRecord(c.event, &record);
        EXPECT_EQ(ok, c.ok) << c.name;
        if (!ok) continue;
        EXPECT_EQ(record.what, c.what) << c.name;
        EXPECT_EQ(record.message, c.message) << c.name;
        EXPECT_EQ(record.modifiers, c.modifiers) << c.name;
        EXPECT_EQ(record.when, 0u) << c.name;
    }
}

TEST(KeyRecords, KeyDownReachesTheClassicHandler) {
    static uint32_t seen = 0;
    static char16_t first = 0;
    ShellHost host;
    host.handleKeyDownEvent = [](EventRecord& e, char16_t c) {
        seen = e.message;
        first = c;
    };
    SetShellHost(host);
    VTAppKeyDown(KeyEventInfo{u"x", u"x", 7, 0, false, true});
    EXPECT_EQ(seen, 0x0778u);
    EXPECT_EQ(first, u'x');
    seen = 0;
    VTAppKeyDown(KeyEventInfo{u"xy", u"", 7, 0, false, true});
    EXPECT_EQ(seen, 0u) << "a key that does not reduce to one character is dropped";
    SetShellHost(ShellHost{});
}
