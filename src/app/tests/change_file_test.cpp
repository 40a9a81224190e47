// The `change_file` script step: its text form, and playing it over a queue of open documents.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "script_session_helpers.h"
#include "app/app_events.h"
#include "platform/kv_string.h"
#include "scripting/playback.h"
#include "scripting/recording.h"
#include "scripting/registry.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting/tokens.h"

namespace {

using Bytes = std::vector<unsigned char>;

struct FakeDocument {
    std::string name;
};
// Front to back; the second and third share a name.
FakeDocument gDocuments[] = {{"Left"}, {"Same"}, {"Same"}, {"Right"}};
std::vector<FakeDocument*> gActivated;

using script_test::CloseWritten;

class ChangeFile : public ::testing::Test {
protected:
    void SetUp() override {
        InstallShellScriptHandlers();
        ASSERT_TRUE(initialize_scripts());
        session_storage_type = kChannelMemory;
        gActivated.clear();
        AppEventDoor door;
        door.firstOpenDocument = []() -> void* { return &gDocuments[0]; };
        door.nextOpenDocument = [](void* doc) -> void* {
            auto* next = static_cast<FakeDocument*>(doc) + 1;
            return next == std::end(gDocuments) ? nullptr : next;
        };
        door.documentName = [](void* doc) { return static_cast<FakeDocument*>(doc)->name; };
        door.makeBufferActive = [](void* doc) { gActivated.push_back(static_cast<FakeDocument*>(doc)); };
        SetAppEventDoor(door);
    }
    void TearDown() override {
        SetAppEventDoor(AppEventDoor{});
        kill_all_sessions();
        session_storage_type = 0;
    }
    static Bytes parse(const std::string& text, bool* ok) { return script_test::Parse(text, ok); }
    static std::string print(const Bytes& bytes) { return script_test::Print(bytes); }
    // Plays the bytes while a recording runs; answers what the recording received.
    static Bytes playRecorded(const Bytes& bytes) {
        session_channel* recording = token_start(kChannelMemory, 0);
        recording->flags |= SC_RECORDING;
        TKVStringUTF8 name("change");
        EXPECT_TRUE(playback_session(bytes.data(), bytes.size(), name, false));
        EXPECT_EQ(last_playback_end(), PlaybackEnd::kScriptEnd);
        return CloseWritten(recording);
    }
};

TEST_F(ChangeFile, TextFormParsesPrintsAndRefusesBadLines) {
    bool ok = false;
    const Bytes bytes = parse("change_file \"Same\"\n", &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(bytes, (Bytes{0, 59, 0, 0, 0, 0, 0, 14, 4, 'S', 'a', 'm', 'e', 0}));
    EXPECT_EQ(print(bytes), "change_file \"Same\"\n");
    EXPECT_EQ(to_table[kTokenChangeFile].flags, TOKEN_STATE);
    EXPECT_EQ(to_table[kTokenChangeFile].extra_flags, TOKEN_CHANGES_DOCUMENT);
    for (const char* bad : {"change_file Same\n", "change_file \"Same\" more\n", "change_file\n"}) {
        parse(bad, &ok);
        EXPECT_FALSE(ok) << bad;
    }
}

TEST_F(ChangeFile, PlayingActivatesTheFirstOfTheNameAndIsRecordedEvenWithoutAMatch) {
    bool ok = false;
    const Bytes same = parse("change_file \"Same\"\n", &ok);
    EXPECT_EQ(playRecorded(same), same);
    ASSERT_EQ(gActivated.size(), 1u);
    EXPECT_EQ(gActivated[0], &gDocuments[1]);

    gActivated.clear();
    const Bytes nobody = parse("change_file \"Nobody\"\n", &ok);
    EXPECT_EQ(playRecorded(nobody), nobody);
    EXPECT_TRUE(gActivated.empty());
}

}  // namespace
