#include "scripting/registry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "scripting_fixture.h"

namespace {

bool always_proc(short, session_channel*, token_header*, char**, bool) { return true; }
bool other_proc(short, session_channel*, token_header*, char**, bool) { return true; }

class RegistryTest : public ScriptingTest {
protected:
    void SetUp() override {
        ScriptingTest::SetUp();
        ASSERT_TRUE(initialize_scripts());
        fake().alerts.clear();
    }
};

TEST_F(RegistryTest, StartUpReservesTheFixedNumbers) {
    EXPECT_EQ(to_table[5].flags, 0x4001);
    EXPECT_EQ(to_table[6].flags, 0x4001);
    EXPECT_EQ(to_table[5].proc, nullptr);
    int reserved = 0;
    for (int i = 0; i < kTokenCount; ++i)
        if (to_table[i].flags == 0x4000) {
            ++reserved;
            EXPECT_EQ(to_table[i].proc, nullptr) << i;
        }
    EXPECT_EQ(reserved, 51);
    EXPECT_EQ(to_table[349].proc, nullptr);
    EXPECT_EQ(to_table[349].flags, 0);
    for (int n : {5, 6, 40}) EXPECT_EQ(pn_table[n].flags, 0x4000) << n;
    // The header tokens of this module are registered in their order.
    EXPECT_NE(to_table[11].proc, nullptr);
    EXPECT_EQ(to_table[11].flags, 0x0101);
    EXPECT_EQ(to_table[54].flags, 0x0102);
    EXPECT_EQ(to_table[47].flags, 0x0201);
    EXPECT_EQ(n_kw_table, 10);
    EXPECT_STREQ(kw_table[0].getKeyword(), "start_time");
    EXPECT_STREQ(kw_table[9].getKeyword(), "script_version_number");
}

TEST_F(RegistryTest, RefusedRegistrationsShowTheirAlerts) {
    struct Case {
        const char* name;
        void (*call)();
        short alert;
    } cases[] = {
        {"reserved token", [] { register_token(82, always_proc, 0); }, 461},
        {"token 354", [] { register_token(354, always_proc, 0); }, 460},
        {"token -1", [] { register_token(-1, always_proc, 0); }, 460},
        {"flags of 354", [] { register_token_flags(354, 1); }, 460},
        {"parameter 268", [] { register_parameter_number(268, always_proc, true); }, 462},
        {"reserved parameter", [] { register_parameter_number(40, always_proc, true); }, 463},
        {"keyword again", [] { register_keyword_alternate("start_time", always_proc, false); }, 459},
    };
    for (const auto& c : cases) {
        fake().alerts.clear();
        c.call();
        ASSERT_EQ(fake().alerts.size(), 1u) << c.name;
        EXPECT_EQ(fake().alerts[0], c.alert) << c.name;
    }
    EXPECT_EQ(to_table[82].proc, nullptr);
    EXPECT_EQ(to_table[82].flags, 0x4000);
}

TEST_F(RegistryTest, ExtraFlagsSurviveTheRegistration) {
    register_token_flags(19, 9);
    register_token(19, always_proc, 1);
    EXPECT_EQ(to_table[19].extra_flags, 9);
    EXPECT_EQ(to_table[19].flags, 1);
    register_token(19, other_proc, 2);
    EXPECT_EQ(fake().alerts, std::vector<int>{461});
    EXPECT_EQ(to_table[19].proc, always_proc);
}

TEST_F(RegistryTest, ParameterChangesDispatchByKind) {
    register_parameter_number(142, always_proc, true);
    EXPECT_EQ(pn_table[142].flags, 1);
    register_parameter_number(143, always_proc, false);
    EXPECT_EQ(dispatch_target(token_header{6, 142, 10}).proc, nullptr);
    EXPECT_EQ(dispatch_target(token_header{5, 142, 12}).proc, always_proc);
    EXPECT_EQ(dispatch_target(token_header{349, 143, 12}).proc, always_proc);
    // The editor's marks in bits 14 and 15 are not part of the number.
    EXPECT_EQ(dispatch_target(token_header{5, static_cast<int16_t>(0xC000 | 142), 12}).proc, always_proc);
    register_parameter_number(256, always_proc, false);
    EXPECT_EQ(dispatch_target(token_header{6, 0x4000 + 256, 10}).proc, always_proc);
    EXPECT_EQ(dispatch_target(token_header{6, 300, 10}).proc, nullptr);
}

TEST_F(RegistryTest, KeywordTableLimits) {
    register_keyword("start_time", always_proc);  // plain registration accepts a repeat
    EXPECT_TRUE(fake().alerts.empty());
    while (n_kw_table < kKeywordLimit) {
        char keyword[16];
        std::snprintf(keyword, sizeof keyword, "k%d", n_kw_table);
        register_keyword(keyword, always_proc);
    }
    register_keyword("one_more", always_proc);
    EXPECT_EQ(fake().alerts, std::vector<int>{458});
    kw_table_entry beyond{};
    beyond.keyword_index = kw_table_entry::script_keywords_table.size() + 5;
    EXPECT_STREQ(beyond.getKeyword(), "");
}

TEST_F(RegistryTest, InstalledHandlersJoinInTheirOrder) {
    static int calls = 0;
    install_script_handler(ScriptHandlerSlot::proc_change_file, [](short mode, session_channel*, token_header*, char**, bool) {
        if (mode == kScriptRegister) {
            ++calls;
            register_keyword("change_file", installed_script_handler(ScriptHandlerSlot::proc_change_file));
            register_token(59, installed_script_handler(ScriptHandlerSlot::proc_change_file), 0x0203);
        }
        return true;
    });
    ASSERT_TRUE(initialize_scripts());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(n_kw_table, 11);
    // Place 78 comes before the header tokens' places 88 on.
    EXPECT_STREQ(kw_table[0].getKeyword(), "change_file");
    EXPECT_STREQ(kw_table[1].getKeyword(), "start_time");
    ASSERT_TRUE(initialize_scripts());  // a second run counts again from 0
    EXPECT_EQ(n_kw_table, 11);
    install_script_handler(ScriptHandlerSlot::proc_change_file, nullptr);
    EXPECT_STREQ(script_handler_name(ScriptHandlerSlot::proc_change_file), "proc_change_file");
    EXPECT_EQ(kScriptHandlerSlots, 483);
}

TEST_F(RegistryTest, StartUpFailsCleanlyWithoutMemory) {
    FailNextAllocations(1);
    EXPECT_FALSE(initialize_scripts());
    FailNextAllocations(0);
}

}  // namespace
