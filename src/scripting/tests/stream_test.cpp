// Whole streams: a recording exported as text, imported and played back; and hostile streams.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fake_handlers.h"
#include "platform/kv_string.h"
#include "scripting/playback.h"
#include "scripting/recording.h"
#include "scripting/text_reader.h"
#include "scripting/text_writer.h"
#include "scripting_fixture.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Log = std::vector<std::string>;

class StreamTest : public ScriptingTest {
protected:
    void SetUp() override {
        ScriptingTest::SetUp();
        install_fake_handlers();
        session_storage_type = kChannelMemory;
    }
    void TearDown() override {
        remove_fake_handlers();
        session_storage_type = 0;
        ScriptingTest::TearDown();
    }

    static std::string export_text(const Bytes& bytes, ExportEnd* end = nullptr) {
        char* buffer = nullptr;
        size_t size = 0;
        FILE* out = open_memstream(&buffer, &size);
        const ExportEnd e = session_to_text_file(bytes.data(), bytes.size(), out, false);
        std::fclose(out);
        if (end) *end = e;
        std::string text(buffer, size);
        std::free(buffer);
        return text;
    }

    static Log play(const Bytes& bytes) {
        fake_log().clear();
        TKVStringUTF8 name("played");
        playback_session(bytes.data(), bytes.size(), name, false);
        return fake_log();
    }

    static Bytes import_text(const std::string& text) {
        session_channel* ch = token_start(kChannelMemory, 0);
        EXPECT_TRUE(text_to_session(ch, text)) << text;
        token_end(ch);
        Bytes out(*ch->buffer, *ch->buffer + GetHandleSize(ch->buffer));
        session_term(ch);
        session_free(ch);
        return out;
    }
};

void broadcast_move(short x, short y) {
    token_header h{kFakeMove, 0, 12};
    token_put(reinterpret_cast<char*>(&h), 8, kPayloadHeader);
    int16_t v[2] = {x, y};
    token_put(reinterpret_cast<char*>(v), 4, kPayloadShorts);
}

TEST_F(StreamTest, RecordingSurvivesTheTextForm) {
    session_channel* rec = start_recording_session(false);
    ASSERT_NE(rec, nullptr);
    broadcast_move(10, -20);
    rec_long_parameter_change(kFakeLongParam, 0x8000);
    rec_short_parameter_change(kFakeShortParam, 1);
    unsigned char note[256] = {5, 'h', 'e', 'l', 'l', 'o'};
    rec_pascal_string(kFakeNote, note);
    const double real = 0.375;
    token_header h{kFakeReal, 0, 20};
    token_put(reinterpret_cast<char*>(&h), 8, kPayloadHeader);
    token_put(reinterpret_cast<const char*>(&real), 8, kPayloadExtended);
    broadcast_move(32767, -32768);
    const Bytes recorded = written(rec);
    end_recording_session(rec, false);

    const std::string text = export_text(recorded);
    EXPECT_NE(text.find("start_time date "), std::string::npos);
    EXPECT_NE(text.find("fake_move x 10 y -20\nfake_opacity    0.50000\nfake_check checked\n"), std::string::npos);
    const Bytes imported = import_text(text);
    const Log original = play(recorded);
    EXPECT_EQ(original, (Log{"fake_move x 10 y -20", "opacity 32768", "check 1", "fake_note \"hello\"",
                             "fake_real value 0.375", "fake_move x 32767 y -32768"}));
    EXPECT_EQ(play(imported), original);
    EXPECT_EQ(export_text(imported), text);
}

struct Hostile {
    const char* name;
    Bytes bytes;
};

TEST_F(StreamTest, HostileStreamsEndWithAScriptingError) {
    const Bytes move{0, 200, 0, 0, 0, 0, 0, 12, 0, 1, 0, 2};
    auto after_move = [&](Bytes tail) {
        Bytes b = move;
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    const Hostile cases[] = {
        {"header cut short", after_move({0, 200, 0, 0, 0, 0})},
        {"payload cut short", after_move({0, 200, 0, 0, 0, 0, 0, 12, 0, 1})},
        {"length below 8", after_move({0, 200, 0, 0, 0, 0, 0, 4, 0, 200, 0, 0})},
        {"length odd", after_move({0, 200, 0, 0, 0, 0, 0, 13, 0, 1, 0, 2, 0})},
        {"length past the end", after_move({0, 200, 0, 0, 0, 0, 0x03, 0xE8, 0, 1, 0, 2})},
        {"length 2^24", after_move({0, 200, 0, 0, 0x01, 0, 0, 0, 0, 1, 0, 2})},
        {"token 0", after_move({0, 0, 0, 0, 0, 0, 0, 8})},
        {"token 354", after_move({0x01, 0x62, 0, 0, 0, 0, 0, 8})},
        {"string longer than its token", after_move({0, 201, 0, 0, 0, 0, 0, 10, 9, 'a', 0, 200, 0, 0, 0, 0, 0, 12, 0, 1})},
        {"artist longer than its token", after_move({0, 13, 0, 0, 0, 0, 0, 10, 9, 'a', 0, 200, 0, 0, 0, 0, 0, 12, 0, 1})},
        {"payload longer than the handler reads", after_move({0, 200, 0, 0, 0, 0, 0, 14, 0, 1, 0, 2, 0, 0})},
    };
    for (const auto& c : cases) {
        fake().messages.clear();
        fake().scripting_errors.clear();
        // An exactly sized heap copy, so a read past the end is caught by the address sanitizer.
        Bytes exact(c.bytes);
        exact.shrink_to_fit();
        const Log log = play(exact);
        EXPECT_EQ(log.front(), "fake_move x 1 y 2") << c.name;
        EXPECT_NE(last_playback_end(), PlaybackEnd::kScriptEnd) << c.name;
        EXPECT_EQ(global_pbs, nullptr) << c.name;
        EXPECT_FALSE(fake().messages.empty() && fake().scripting_errors.empty()) << c.name << " (playback)";
        fake().messages.clear();
        fake().scripting_errors.clear();
        ExportEnd end;
        const std::string text = export_text(exact, &end);
        EXPECT_EQ(text.rfind("fake_move x 1 y 2\n", 0), 0u) << c.name;
        EXPECT_NE(end, ExportEnd::kSessionEnd) << c.name;
        EXPECT_FALSE(fake().messages.empty() && fake().scripting_errors.empty()) << c.name << " (export)";
    }
}

}  // namespace
