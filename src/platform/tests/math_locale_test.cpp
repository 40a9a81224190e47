#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

#include "platform/math_locale.h"

namespace M = Vimbo::Tessary::Utility::Math;

namespace {

TEST(MathHelpers, AnglesUseTheSinglePrecisionPi) {
    EXPECT_EQ(M::deg2rad(180.0), 3.1415927410125732);
    EXPECT_EQ(M::rad2deg(3.141592653589793), 179.99999499104382);
    EXPECT_EQ(M::deg2rad(90), 1.5707964f);
    EXPECT_EQ(M::deg2rad(180.0f), 3.1415927f);
    EXPECT_FLOAT_EQ(M::rad2deg(3.1415927f), 180.0f);
    EXPECT_DOUBLE_EQ(M::rad2deg(M::deg2rad(45.0)), 45.0);
}

TEST(MathHelpers, FixedPointRoundsHalfAwayFromZero) {
    const struct {
        double in;
        int fixed;
    } doubles[] = {
        {0.5, 32768}, {-0.5, -32768}, {std::ldexp(1.0, -17), 1}, {-std::ldexp(1.0, -17), -1},
        {0.0, 0},     {1.0, 65536},   {-1.0, -65536},            {std::ldexp(1.0, -18), 0},
        {32767.99998, 2147483647},    // the largest value that still fits
    };
    for (const auto& c : doubles) EXPECT_EQ(M::Double2Fixed(c.in), c.fixed) << c.in;

    EXPECT_EQ(M::Float2Fixed(0.1f), 6554);
    EXPECT_EQ(M::Float2Fixed(-0.1f), -6554);
    EXPECT_EQ(M::Float2Fixed(2.5f), 163840);

    EXPECT_EQ(M::Fixed2Double(65536), 1.0);
    EXPECT_EQ(M::Fixed2Double(1), 0.0000152587890625);
    EXPECT_EQ(M::Fixed2Double(-32768), -0.5);
    EXPECT_EQ(M::Fixed2Float(98304), 1.5f);

    EXPECT_EQ(M::Clamp2Fixed(0.1), 6554.0 / 65536.0);
    EXPECT_EQ(M::Clamp2Fixed(0.1f), 6554.0f / 65536.0f);
    EXPECT_EQ(M::Clamp2Fixed(-3.0), -3.0);
}

TEST(MathHelpers, OutOfContractFixedPointStaysDefined) {
    EXPECT_EQ(M::Double2Fixed(1e12), std::numeric_limits<int>::max());
    EXPECT_EQ(M::Double2Fixed(-1e12), std::numeric_limits<int>::min());
    EXPECT_EQ(M::Double2Fixed(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(M::Float2Fixed(std::numeric_limits<float>::infinity()), std::numeric_limits<int>::max());
}

TEST(MathHelpers, BytesAndFloats) {
    const struct {
        float in;
        unsigned char byte;
    } cases[] = {{0.5f, 128}, {-1.0f, 0}, {2.0f, 255}, {0.998f, 254}, {0.0f, 0}, {1.0f, 255},
                 {std::numeric_limits<float>::quiet_NaN(), 0}, {-std::numeric_limits<float>::infinity(), 0}};
    for (const auto& c : cases) EXPECT_EQ(util::scaleFloat2Byte(c.in), c.byte) << c.in;
    EXPECT_EQ(util::scaleByte2Float(255), 1.0f);
    EXPECT_EQ(util::scaleByte2Float(128), 0.5019608f);
    EXPECT_EQ(util::scaleByte2Float(0), 0.0f);
}

TEST(MathHelpers, GreatestCommonDivisor) {
    const unsigned long cases[][3] = {{12, 18, 6}, {18, 12, 6}, {0, 5, 5}, {7, 0, 7}, {0, 0, 0}, {17, 5, 1},
                                      {1ul << 40, 1ul << 20, 1ul << 20}};
    for (const auto& c : cases) EXPECT_EQ(util::gcd(c[0], c[1]), c[2]) << c[0] << " " << c[1];
}

// A decimal comma, standing for a user locale that writes one.
struct CommaPunctuation : std::numpunct<wchar_t> {
    wchar_t do_decimal_point() const override { return L','; }
    wchar_t do_thousands_sep() const override { return L'.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST(DecimalLocale, WritesAFullStopWhateverTheGlobalLocaleSays) {
    const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new CommaPunctuation));
    CDecimalLocale::finalize();
    {
        std::wostringstream user;
        user << 1.5;
        EXPECT_EQ(user.str(), L"1,5");  // the comma really is in force

        std::locale* shared = CDecimalLocale::getLocale();
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(CDecimalLocale::getLocale(), shared);
        std::wostringstream out;
        out.imbue(*shared);
        out << 1.5 << L' ' << 1234567;
        // Only the decimal point is forced; the rest is the classic answer, without grouping.
        EXPECT_EQ(out.str(), L"1.5 1234567");

        std::wistringstream in(L"2.25");
        in.imbue(*shared);
        double v = 0;
        in >> v;
        EXPECT_EQ(v, 2.25);
    }
    CDecimalLocale::finalize();
    std::locale::global(saved);
    // Built again from the locale in force at its next first use.
    std::wostringstream out;
    out.imbue(*CDecimalLocale::getLocale());
    out << 0.25;
    EXPECT_EQ(out.str(), L"0.25");
    CDecimalLocale::finalize();
}

TEST(DebugTrace, AcceptsFormatsAndPrintsNothing) {
    using Vimbo::Tessary::Utility::dbg_printf;
    using Vimbo::Tessary::Utility::dbg_wprintf;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    dbg_printf("%s %d %p\n", "a", 1, static_cast<void*>(nullptr));
    dbg_wprintf(L"%ls %f\n", L"b", 2.0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
