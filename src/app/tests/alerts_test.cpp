#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/alerts.h"
#include "app/quorvel_bridge.h"
#include "fake_framework.h"
#include "platform/file_types.h"
#include "platform/kv_string.h"

using testing_framework::FakeRoot;

namespace {

class Alerts : public ::testing::Test {
protected:
    FakeRoot root;
    void SetUp() override {
        QuorvelBridge::sInstance = &root;
        SetNoAlerts(false);
        _ParamText("", "", "", "");
    }
    void TearDown() override {
        QuorvelBridge::sInstance = nullptr;
        SetNoAlerts(false);
    }
    std::string lastCall() const { return root.rec.calls.empty() ? "" : root.rec.calls.back(); }
};

std::string readLog() {
    std::ifstream in(GetAlertLogPathName().GetUTF8());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST_F(Alerts, ParameterSubstitution) {
    const std::string unset = CParamText::kUnset;
    struct Case {
        std::string p[4];
        const char* text;
        const char* shown;
    } cases[] = {
        {{"", "", "", ""}, "a^0b^1c^2d^3", "abcd"},
        {{unset, unset, "x", unset}, "^0 and ^2", "^0 and x"},
        {{"^3", "", "", "z"}, "[^0]", "[z]"},
        {{"^0^0", "", "", ""}, "^0", "^0^0"},
    };
    for (const Case& c : cases) {
        _ParamText(c.p[0], c.p[1], c.p[2], c.p[3]);
        stop_alert(111, 1, TKVStringUTF8(c.text), 0);
        EXPECT_EQ(lastCall(), std::string("show 1 ") + c.shown) << c.text;
    }
    // The parameters stay in force for the next alert.
    _ParamText("P", "", "", "");
    stop_alert(111, 1, TKVStringUTF8("^0"), 0);
    stop_alert(111, 1, TKVStringUTF8("again ^0"), 0);
    EXPECT_EQ(lastCall(), "show 1 again P");
}

TEST_F(Alerts, KindsTypesAndPrompts) {
    struct Case {
        short (*alert)(short, short, const TKVStringUTF8&, short);
        short type;
        const char* call;  // empty: nothing shown
    } cases[] = {
        {stop_alert, 0, "show 1 t"},
        {stop_alert, 1, "show 2 t"},
        {stop_alert, 2, "show 5 t"},
        {stop_alert, 3, "showPrompt 111 9 DontSave,Save,Cancel"},
        {caution_alert, 4, "showPrompt 111 5 Build,Cancel,"},
        {caution_alert, 5, "showPrompt 111 5 LoadNozzle,Cancel,"},
        {note_alert, 0, "show 1 t"},
        {note_alert, 1, ""},
        {caution_alert, 3, ""},
    };
    for (const Case& c : cases) {
        root.rec.calls.clear();
        c.alert(111, 4, TKVStringUTF8("t"), c.type);
        EXPECT_EQ(lastCall(), c.call) << c.type;
    }
    // Looked-up text: the key is the number, "_" and the index; a missing one shows "?key?".
    stop_alert(9876, 99, TKVStringUTF8(), 3);
    EXPECT_EQ(lastCall(), "showPrompt 9876_99 9 DontSave,Save,Cancel");
    stop_alert(9876, 99, TKVStringUTF8(), 0);
    EXPECT_EQ(lastCall(), "show 1 ?9876_99?");
}

TEST_F(Alerts, AlertsOffLogOneLineEachAndAnswerOne) {
    SetNoAlerts(true);
    std::string before = readLog();
    EXPECT_EQ(stop_alert(111, 1, TKVStringUTF8("first"), 3), 1);
    EXPECT_EQ(caution_alert(222, 1, TKVStringUTF8("second"), 4), 1);
    EXPECT_EQ(note_alert(1, 1, TKVStringUTF8("third"), 2), 1);
    error("two\nlines");
    EXPECT_TRUE(root.rec.calls.empty());
    std::string added = readLog().substr(before.size());
    EXPECT_EQ(added, "Alert: first\nAlert: second\nAlert: third\nAlert: two\nlines\n");
    // The scripting error shows whatever the switch says.
    error_scripting(1);
    EXPECT_EQ(root.rec.calls.size(), 1u);
}

TEST_F(Alerts, PluginAndUnimplementedForms) {
    char message[] = " extra";
    note_alert_plugin(8, 0x41424344, message);
    ASSERT_FALSE(root.rec.calls.empty());
    std::string shown = lastCall();
    EXPECT_NE(shown.find(" extra"), std::string::npos);
    EXPECT_EQ(zubUnimplemented(), 0x21494D50);
    EXPECT_EQ(zubUnimplementedSilent(), 0x21494D50);
    root.rec.calls.clear();
    zubUnimplementedSilent();
    EXPECT_TRUE(root.rec.calls.empty());
}
