#include "scripting/tokens.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kv_string.h"
#include "scripting/recording.h"
#include "scripting_fixture.h"

namespace {

using Bytes = std::vector<unsigned char>;

TEST_F(ScriptingTest, HeaderIsStoredBigEndian) {
    session_channel* ch = token_start(kChannelMemory, 0);
    ASSERT_NE(ch, nullptr);
    token_header h{12, 0, 22};
    channel_write_stored(ch, stored_header(h).data(), 8);
    EXPECT_EQ(written(ch), (Bytes{0x00, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x16}));
    token_end(ch);  // the trimmed handle stays with the channel for its owner
    EXPECT_EQ(GetHandleSize(ch->buffer), 8);
    session_term(ch);
    session_free(ch);
}

TEST_F(ScriptingTest, OneIsStoredAsItsExtendedForm) {
    const double one = 1.0;
    unsigned char stored[12];
    EXPECT_EQ(payload_to_stored(reinterpret_cast<const char*>(&one), 8, kPayloadExtended, stored), 12);
    EXPECT_EQ(Bytes(stored, stored + 12), (Bytes{0xFF, 0x3F, 0xFF, 0x3F, 0x00, 0x80, 0, 0, 0, 0, 0, 0}));
    // Word 1 is ignored when reading.
    stored[2] = 0x12;
    stored[3] = 0x34;
    double back = 0;
    payload_from_stored(stored, 8, kPayloadExtended, reinterpret_cast<char*>(&back));
    EXPECT_EQ(back, 1.0);
}

TEST_F(ScriptingTest, ExtendedArrayIs408BytesWithZeroEnds) {
    double values[kSaneArrayDoubles];
    for (int i = 0; i < kSaneArrayDoubles; ++i) values[i] = i * 1.5 - 7.25;
    unsigned char stored[kSaneArrayBytes];
    std::memset(stored, 0xAA, sizeof stored);
    EXPECT_EQ(payload_to_stored(reinterpret_cast<char*>(values), 272, kPayloadExtendedArray, stored), 408);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(stored[i], 0) << i;
    for (int i = 404; i < 408; ++i) EXPECT_EQ(stored[i], 0) << i;
    session_channel* ch = reader_over(Bytes(stored, stored + 408));
    double back[kSaneArrayDoubles];
    std::memset(back, 0x55, sizeof back);
    EXPECT_EQ(session_get_bytes(ch, reinterpret_cast<char*>(back), 272, kPayloadExtendedArray), kReadOk);
    EXPECT_EQ(back[0], 0.0);
    for (int i = 1; i < kSaneArrayDoubles; ++i) EXPECT_EQ(back[i], values[i]) << i;
    EXPECT_EQ(get_session_offset(ch), 408);
    // Written through a channel, the run takes its 408 stored bytes.
    session_channel* writer = token_start(kChannelMemory, 0);
    token_put_inner(writer, reinterpret_cast<char*>(values), 272, kPayloadExtendedArray);
    EXPECT_EQ(written(writer), Bytes(stored, stored + 408));
}

TEST_F(ScriptingTest, RunsConvertWholeValuesOnly) {
    unsigned char data[7] = {1, 2, 3, 4, 5, 6, 7};
    unsigned char stored[7];
    payload_to_stored(reinterpret_cast<char*>(data), 7, kPayloadShorts, stored);
    EXPECT_EQ(Bytes(stored, stored + 7), (Bytes{2, 1, 4, 3, 6, 5, 7}));
    payload_to_stored(reinterpret_cast<char*>(data), 6, kPayloadLongs3, stored);
    EXPECT_EQ(Bytes(stored, stored + 6), (Bytes{4, 3, 2, 1, 5, 6}));
}

struct HeaderCase {
    const char* name;
    Bytes bytes;
    short result;
    const char* message;  // expected error text, or empty
};

TEST_F(ScriptingTest, HeaderChecks) {
    const HeaderCase cases[] = {
        {"353 length 8", {0x01, 0x61, 0, 0, 0, 0, 0, 8}, kReadOk, ""},
        {"354", {0x01, 0x62, 0, 0, 0, 0, 0, 8}, kReadBad, "session_get_bytes: bad token type"},
        {"-1", {0xFF, 0xFF, 0, 0, 0, 0, 0, 8}, kReadBad, "session_get_bytes: bad token type"},
        {"token 0", {0, 0, 0, 0, 0, 0, 0, 8}, kReadBad, ""},
        {"length 9", {0, 1, 0, 0, 0, 0, 0, 9}, kReadBad, "session_get_bytes: bad token length"},
        {"length -2", {0, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFE}, kReadBad, "session_get_bytes: bad token length"},
        {"length 2^24", {0, 1, 0, 0, 0x01, 0, 0, 0}, kReadBad, "session_get_bytes: bad token length"},
        {"length 16777214", {0, 1, 0, 0, 0x00, 0xFF, 0xFF, 0xFE}, kReadOk, ""},
        {"length 6", {0, 1, 0, 0, 0, 0, 0, 6}, kReadBad, "session_get_bytes: bad token length"},
        {"cut short", {0, 1, 0, 0, 0, 0}, kReadEnd, ""},
    };
    for (const auto& c : cases) {
        fake().messages.clear();
        session_channel* ch = reader_over(c.bytes);
        token_header h;
        EXPECT_EQ(session_get_bytes(ch, reinterpret_cast<char*>(&h), 8, kPayloadHeader), c.result) << c.name;
        if (*c.message) {
            ASSERT_EQ(fake().messages.size(), 1u) << c.name;
            EXPECT_EQ(fake().messages[0], c.message) << c.name;
        } else {
            EXPECT_TRUE(fake().messages.empty()) << c.name;
        }
    }
}

TEST_F(ScriptingTest, LengthPrefixedStrings) {
    struct Case {
        Bytes bytes;
        const char* text;
        int consumed;
    } cases[] = {{{3, 'A', 'B', 'C'}, "ABC", 4}, {{2, 'A', 'B', 0}, "AB", 4}, {{0, 0}, "", 2}};
    for (const auto& c : cases) {
        session_channel* ch = reader_over(c.bytes);
        TKVStringUTF8 out("old");
        EXPECT_EQ(session_get_pstring2(ch, out), kReadOk);
        EXPECT_STREQ(out.GetUTF8(), c.text);
        EXPECT_EQ(get_session_offset(ch), c.consumed);
    }
    // A length byte past the end leaves the string unchanged.
    session_channel* empty = reader_over({});
    TKVStringUTF8 out("kept");
    EXPECT_EQ(session_get_pstring2(empty, out), kReadEnd);
    EXPECT_STREQ(out.GetUTF8(), "kept");
}

TEST_F(ScriptingTest, PayloadReadsStayInsideTheirBounds) {
    Bytes bytes(20, 7);
    session_channel* ch = reader_over(bytes);
    token_header big{13, 0, 8 + 300};  // more than the 256-byte string buffer
    unsigned char buffer[kPStringBuffer];
    EXPECT_EQ(session_get_pstring(ch, &big, buffer), kReadBad);
    EXPECT_EQ(get_session_offset(ch), 0);
    token_header longer{13, 0, 8 + 30};  // more than is left
    EXPECT_FALSE(skip_token(ch, &longer));
    EXPECT_EQ(get_session_offset(ch), 0);
    token_header fits{13, 0, 8 + 12};
    EXPECT_TRUE(skip_token(ch, &fits));
    EXPECT_EQ(get_session_offset(ch), 12);
    EXPECT_FALSE(session_address(ch, 21));
    EXPECT_FALSE(session_address(ch, -1));
    EXPECT_EQ(get_session_offset(ch), 12);
    EXPECT_TRUE(session_address(ch, 20));
}

TEST_F(ScriptingTest, WriterGrowsAndEndsTrimmed) {
    session_channel* ch = token_start(kChannelMemory, 0);
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(ch->flags, 0x0016);
    EXPECT_EQ(ch->capacity, 65536);
    std::vector<unsigned char> fill(65526, 0x11);
    channel_write_stored(ch, fill.data(), static_cast<int>(fill.size()));
    EXPECT_EQ(ch->space, 10);
    Bytes token(30);
    for (int i = 0; i < 30; ++i) token[i] = static_cast<unsigned char>(i);
    channel_write_stored(ch, token.data(), 30);
    EXPECT_EQ(ch->capacity, 131072);
    Bytes all = written(ch);
    ASSERT_EQ(all.size(), 65556u);
    EXPECT_EQ(Bytes(all.end() - 30, all.end()), token);
    token_end(ch);
    EXPECT_EQ(GetHandleSize(ch->buffer), 65556);
    EXPECT_TRUE(emptyqueue(&session_channels));
    session_term(ch);
    session_free(ch);
}

TEST_F(ScriptingTest, LibraryChannelsNeedTheLibraryStorage) {
    EXPECT_EQ(token_start(kChannelLibrary, 0), nullptr);
    EXPECT_TRUE(emptyqueue(&session_channels));
}

TEST_F(ScriptingTest, KillAllSessionsEmptiesTheList) {
    session_channel* a = token_start(kChannelMemory, 0);
    session_channel* b = token_start(kChannelMemory, 0);
    ASSERT_TRUE(a && b);
    a->follower = b;
    EXPECT_EQ(countqueue(&session_channels), 2);
    kill_all_sessions();
    EXPECT_TRUE(emptyqueue(&session_channels));
}

}  // namespace
