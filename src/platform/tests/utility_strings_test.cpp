#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kv_string.h"
#include "platform/utility_strings.h"

namespace {
struct PStr {
    unsigned char b[256] = {};
    explicit PStr(const std::string& s = "") {
        b[0] = static_cast<unsigned char>(s.size());
        std::memcpy(b + 1, s.data(), s.size());
    }
    std::string str() const { return std::string(reinterpret_cast<const char*>(b + 1), b[0]); }
};
// Number texts carry the user's decimal point; the cases below are written with ".".
std::string Localized(std::string s) {
    for (char& c : s)
        if (c == '.') c = get_decimal_point();
    return s;
}
}  // namespace

TEST(UtilityStrings, LengthPrefixedCopiesCutAndCompare) {
    PStr d("junk");
    pstrcpy(d.b, nullptr);
    EXPECT_EQ(d.b[0], 0);
    PStr src(std::string(40, 'x'));
    p32strcpy(d.b, src.b);
    EXPECT_EQ(d.str(), std::string(32, 'x'));
    p31strcpy(d.b, src.b);
    EXPECT_EQ(d.b[0], 31);
    PStr ten("0123456789");
    p63strcpy(d.b, ten.b);
    EXPECT_EQ(d.str(), "0123456789");

    PStr a(std::string(200, 'a')), b(std::string(55, 'b'));
    safe_pstrcat(a.b, b.b);
    EXPECT_EQ(a.b[0], 254);  // a sum of exactly 255 is stored as 254
    EXPECT_EQ(a.b[255], 'b');
    PStr c(std::string(100, 'c')), e(std::string(50, 'e'));
    safe_pstrcat(c.b, e.b);
    EXPECT_EQ(c.b[0], 150);
    pstrcat(c.b, e.b);
    EXPECT_EQ(c.b[0], 200);

    EXPECT_FALSE(pcomp(PStr("abc").b, PStr("ABC").b));
    EXPECT_TRUE(pcomp(PStr("").b, PStr("").b));
    EXPECT_FALSE(pcomp(PStr("ab").b, PStr("abc").b));
}

TEST(UtilityStrings, ZeroTerminatedEdits) {
    char buf[64] = "world";
    char hello[] = "hello ";
    strntac(buf, hello, 3);
    EXPECT_STREQ(buf, "helworld");
    std::strcpy(buf, "world");
    strntac(buf, hello, -1);
    EXPECT_STREQ(buf, "hello world");
    std::strcpy(buf, "   12");
    EXPECT_STREQ(remove_blanks(buf), "12");
    std::strcpy(buf, "\t 1");
    EXPECT_STREQ(remove_blanks(buf), "\t 1");
    struct {
        const char* in;
        const char* out;
    } trims[] = {{"1.500", "1.5"}, {"2.000", "2"}, {"0.0", "0"}, {"100", "1"}};
    for (auto& t : trims) {
        std::strcpy(buf, Localized(t.in).c_str());
        EXPECT_EQ(remove_trailing_zeros(buf), Localized(t.out)) << t.in;
    }
    char dst[16] = "abcdefgh";
    char src[] = "xyz";
    char* end = copyCstr(dst, src);
    EXPECT_STREQ(dst, "xyz");
    EXPECT_EQ(end, dst + 4);
    char small[8] = "ab";
    char longer[] = "abcdef";
    copyCstr(small, longer);
    EXPECT_STREQ(small, "ab");  // bounded by the old text
}

TEST(UtilityStrings, PercentAndNumberTexts) {
    struct {
        short v;
        bool pct;
        const char* out;
    } cases[] = {{7, true, "  7%"}, {-5, false, " -5"}, {42, false, " 42"}, {-42, false, "-42"},
                 {999, false, "999"}, {1000, false, "1000"}, {-100, false, "-100"}, {-9999, false, "-9999"}};
    for (auto& c : cases) {
        PStr out;
        percent_to_pstring(c.v, out.b, c.pct);
        EXPECT_EQ(out.str(), c.out) << c.v;
    }
    struct {
        short v;
        bool pct;
        const char* out;
    } trimmed[] = {{5, false, "5"}, {-42, false, "-42"}, {12345, true, "12345%"}, {-32767, false, "-32767"}};
    for (auto& c : trimmed) {
        PStr out;
        percent_to_pstring_trimmed(c.v, out.b, c.pct);
        EXPECT_EQ(out.str(), c.out) << c.v;
    }
    struct {
        float v;
        bool pct;
        const char* out;
    } floats[] = {{12.5f, false, "12.5"}, {12.0f, false, "12"},    {100.04f, false, "100"}, {0.0f, false, "0"},
                  {999.96f, false, "1000"}, {50.0f, true, "50%"}, {99.96f, false, "100"},  {2500.0f, false, "2500"},
                  {5.25f, false, "5.2"}};
    for (auto& c : floats) {
        char out[64];
        float_percent_to_cstring_trimmed(c.v, out, c.pct);
        EXPECT_EQ(out, Localized(c.out)) << c.v;
    }
    EXPECT_EQ(drnd(2.5), 2);
    EXPECT_EQ(drnd(2.6), 3);
    EXPECT_EQ(drnd(-2.5), -2);
    EXPECT_EQ(drnd(-2.6), -3);
    EXPECT_EQ(drnd(-0.5), 0);
    EXPECT_EQ(iround(-0.5f), -1);
    EXPECT_EQ(iround(2.5f), 3);
    EXPECT_EQ(iround(40000.0f), static_cast<short>(40000 - 65536));
    EXPECT_EQ(iround(1e30f), 0);  // far outside: defined, not undefined
    RGBColor rgb;
    make_RGBColor(&rgb, 0xAAFF8000u);
    EXPECT_EQ(rgb.red, 65535);
    EXPECT_EQ(rgb.green, 128 * 257);
    EXPECT_EQ(rgb.blue, 0);
    for (int i = 0; i < 200; ++i) {
        const int r = ConcFixRand();
        EXPECT_GE(r, 0);
        EXPECT_LE(r, 65536);
    }
}

TEST(UtilityStrings, DecimalPointFollowsTheLocale) {
    using Vimbo::Tessary::Utility::DecimalSeparatorOf;
    EXPECT_EQ(DecimalSeparatorOf("de_DE"), L",");
    EXPECT_EQ(DecimalSeparatorOf("en_US"), L".");
    EXPECT_EQ(DecimalSeparatorOf("ar_EG"), L"\u066B");  // a separator outside ASCII
    // The narrow and wide fixes agree with the current locale's separator.
    const std::wstring current = DecimalSeparatorOf(nullptr);
    EXPECT_EQ(get_decimal_point(), w_to_utf8(current)[0]);
    char narrow[] = "1.5.";
    fix_decimal(narrow);
    EXPECT_EQ(narrow[1], get_decimal_point());
    EXPECT_EQ(narrow[3], get_decimal_point());
    wchar_t wide[] = L"2.25";
    fix_decimal(wide);
    EXPECT_EQ(wide[1], current[0]);
}

TEST(UtilityStrings, BoundsGrowIntersectAndTest) {
    int b[4];
    null_bounds(b);
    EXPECT_EQ(b[2], -2147483647);
    int p[2] = {3, 4};
    add_point_to_bounds(p, b);
    EXPECT_EQ((std::vector<int>(b, b + 4)), (std::vector<int>{3, 4, 3, 4}));
    int n[4];
    null_bounds(n);
    int other[4] = {-1, 2, 10, 20};
    add_bounds_to_bounds(other, n);
    EXPECT_EQ((std::vector<int>(n, n + 4)), (std::vector<int>{-1, 2, 10, 20}));
    EXPECT_TRUE(point_within_bounds(p, n));
    int edge[2] = {10, 20};
    EXPECT_TRUE(point_within_bounds(edge, n));  // both edges inside
    int a1[4] = {0, 0, 10, 10}, a2[4] = {10, 0, 20, 10}, a3[4] = {11, 0, 20, 10};
    EXPECT_FALSE(bounds_outside_bounds(a1, a2));
    EXPECT_TRUE(bounds_outside_bounds(a1, a3));
    EXPECT_TRUE(bounds_within_bounds(a1, n) == false);
    int inner[4] = {1, 3, 9, 19};
    EXPECT_TRUE(bounds_within_bounds(inner, n));
    int x[4] = {0, 0, 10, 10};
    intersect_bounds(a3, x);
    EXPECT_LT(x[2], x[0]);  // disjoint: left past right, no emptiness test
}

TEST(UtilityStrings, ShortFillsTouchOnlyTheirWords) {
    for (int offset = 0; offset < 4; ++offset) {
        for (int count : {0, 1, 7, 8, 9, 100}) {
            alignas(16) unsigned char buf[300];
            std::memset(buf, 0xEE, sizeof buf);
            fillshort(buf + 2 + offset, static_cast<unsigned short>(count), 0x1234);
            for (int i = 0; i < count; ++i) {
                uint16_t v;
                std::memcpy(&v, buf + 2 + offset + 2 * i, 2);
                ASSERT_EQ(v, 0x1234) << offset << " " << count << " " << i;
            }
            for (int i = 2 + offset + 2 * count; i < 300; ++i) ASSERT_EQ(buf[i], 0xEE);
            for (int i = 0; i < 2 + offset; ++i) ASSERT_EQ(buf[i], 0xEE);
        }
    }
    alignas(16) short words[4] = {1, 1, 1, 1};
    longfillshort(words, -3, 9);
    EXPECT_EQ(words[0], 1);
}

TEST(UtilityStrings, PackedBufferHasAHeaderAndBigEndianValues) {
    unsigned int values[6] = {1, 2, 3, 4, 5, 0xA1B2C3D4u};
    Handle h = pack_buffer_to_pich_rsrc(values, 2, 3);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetHandleSize(h), 8 + 4 * 6);
    const unsigned char* p = reinterpret_cast<unsigned char*>(*h);
    EXPECT_EQ(p[5], 2);
    EXPECT_EQ(p[7], 3);
    EXPECT_EQ(p[8 + 20], 0xA1);
    DisposeHandle(h);
    FailNextAllocations(1);
    EXPECT_EQ(pack_buffer_to_pich_rsrc(values, 2, 3), nullptr);
}
