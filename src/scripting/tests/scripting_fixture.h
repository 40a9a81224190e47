#pragma once
// Shared test fixture: a fake scripting host that records every message, and helpers that open
// channels over byte vectors and read back what a writer holds.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "scripting/scripting_host.h"
#include "scripting/tokens.h"

struct FakeScriptingHost {
    std::vector<std::string> messages;   // error texts
    std::vector<int> alerts;             // stop alert numbers
    std::vector<int> scripting_errors;
    void* document = nullptr;
    bool selection = false;
    bool marquee = false;
    short sel_top = 0, sel_left = 0, sel_bottom = 0, sel_right = 0;
    bool floating = false;
    int finished = 0;
};

FakeScriptingHost& fake();

class ScriptingTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A reading channel over a copy of the bytes, freed with the fixture.
    session_channel* reader_over(const std::vector<unsigned char>& bytes);
    static std::vector<unsigned char> written(session_channel* channel);
    static std::vector<unsigned char> stored_header(token_header header);

private:
    std::deque<std::vector<unsigned char>> kept_;
    std::vector<session_channel*> readers_;
};
