#include "platform/date_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Vimbo::Tessary::Utility;

std::string P(unsigned char const* p) { return std::string(reinterpret_cast<char const*>(p + 1), p[0]); }

class DateTimeTest : public testing::Test {
protected:
    void SetUp() override {
        char const* tz = std::getenv("TZ");
        savedTZ = tz ? tz : "";
        hadTZ = tz != nullptr;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    void TearDown() override {
        if (hadTZ) ::setenv("TZ", savedTZ.c_str(), 1); else ::unsetenv("TZ");
        ::tzset();
    }
    std::string savedTZ;
    bool hadTZ = false;
};

TEST_F(DateTimeTest, FormsAndRoundTrip) {
    DateTimeRec r;
    r.year = 2009;
    r.month = 3;
    r.day = 5;
    r.hour = 14;
    r.minute = 7;
    r.second = 9;
    unsigned seconds = 0;
    DateTime::DateToSeconds(&r, &seconds);
    EXPECT_EQ(seconds, 1236262029u + 2082844800u);  // 2009-03-05 14:07:09 UTC
    unsigned char text[256];
    DateTime::DateString(static_cast<int>(seconds), 0, text, nullptr);
    EXPECT_EQ(P(text), "3/5/09");
    DateTime::DateString(static_cast<int>(seconds), 1, text, nullptr);
    EXPECT_EQ(P(text), "Thursday, March 5, 2009");
    DateTime::DateString(static_cast<int>(seconds), 2, text, nullptr);
    EXPECT_EQ(P(text), "Thu, Mar 5, 2009");
    DateTime::TimeString(static_cast<int>(seconds), 0, text, nullptr);
    EXPECT_EQ(P(text), "2:07 PM");
    DateTime::TimeString(static_cast<int>(seconds), 1, text, nullptr);
    EXPECT_EQ(P(text), "2:07:09 PM");

    unsigned now = 0;
    DateTime::GetDateTime(&now);
    DateTimeRec today;
    DateTime::GetTime(&today);
    EXPECT_GE(today.dayOfWeek, 1);
    EXPECT_LE(today.dayOfWeek, 7);
    unsigned back = 0;
    DateTime::DateToSeconds(&today, &back);
    EXPECT_LE(back - now + 2, 4u);  // within a second or two
    DateTime::GetDateTime(nullptr);
    DateTime::DateToSeconds(nullptr, &back);
}

TEST(UnpackBitsTest, RunsLiteralsAndBounds) {
    struct Case {
        std::vector<unsigned char> in;
        short count;
        std::vector<unsigned char> out;
        size_t consumed;
    };
    const Case cases[] = {
        {{0xFE, 0xAA, 0x02, 0x01, 0x02, 0x03}, 6, {0xAA, 0xAA, 0xAA, 0x01, 0x02, 0x03}, 6},
        {{0x80, 0x00, 0x41}, 1, {0x41}, 3},
        {{0x03, 0x61, 0x62, 0x63, 0x64}, 2, {0x61, 0x62}, 3},
    };
    for (auto const& c : cases) {
        std::vector<char> dst(c.out.size() + 4, 0);
        std::vector<char> src(c.in.begin(), c.in.end());
        char* s = src.data();
        char* d = dst.data();
        rle::UnpackBits(&s, &d, c.count);
        EXPECT_EQ(static_cast<size_t>(s - src.data()), c.consumed);
        EXPECT_EQ(static_cast<size_t>(d - dst.data()), c.out.size());
        EXPECT_EQ(std::vector<unsigned char>(dst.begin(), dst.begin() + static_cast<long>(c.out.size())), c.out);
    }
    // Truncated data stops at the end of the source instead of reading past it.
    std::vector<char> shortSrc = {0x05, 0x61, 0x62};
    std::vector<char> dst(10, 0);
    char const* s = shortSrc.data();
    char* d = dst.data();
    EXPECT_FALSE(rle::UnpackBits(&s, shortSrc.data() + shortSrc.size(), &d, 6));
    EXPECT_EQ(d - dst.data(), 2);
    std::vector<char> runOnly = {static_cast<char>(0xFD)};
    s = runOnly.data();
    d = dst.data();
    EXPECT_FALSE(rle::UnpackBits(&s, runOnly.data() + 1, &d, 4));
}

TEST(PStringTest, CopyConcatCompare) {
    unsigned char a[256] = {3, 'a', 'b', 'c'};
    unsigned char b[256] = {2, 'd', 'e'};
    unsigned char c[256];
    pstring::pstrcpy(c, a);
    EXPECT_TRUE(pstring::pcomp(a, c));
    pstring::pstrcat(c, b);
    EXPECT_EQ(P(c), "abcde");
    EXPECT_FALSE(pstring::pcomp(a, c));
    unsigned char big[256];
    big[0] = 200;
    std::memset(big + 1, 'x', 200);
    pstring::pstrcat(big, big);  // would pass 255: cut there
    EXPECT_EQ(big[0], 255);
}

}  // namespace
