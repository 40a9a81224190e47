#include "platform/zelq_pref.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>

using namespace Vimbo::Tessary::DataBinding;
using ZelqPref::FromString;
using ZelqPref::ToString;
using ZelqPref::Detail::BadConversion;

namespace {

// A text that a reader rejects, or the value it reads.
template <class T> struct ReadCase {
    wchar_t const* text;
    bool ok;
    T value;
};

template <class T> void checkReads(std::vector<ReadCase<T>> const& cases) {
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "text \"" << std::wstring(c.text).size() << " chars\" #" << (&c - cases.data()));
        if (c.ok) {
            EXPECT_EQ(FromString<T>(c.text), c.value);
        } else {
            EXPECT_THROW(FromString<T>(c.text), BadConversion);
        }
    }
}

} // namespace

TEST(ZelqPrefBool, WritesOneOrZeroAndReadsOnlyTheFourWords) {
    EXPECT_EQ(ToString(true), L"1");
    EXPECT_EQ(ToString(false), L"0");
    checkReads<bool>({{L"1", true, true},
                      {L"true", true, true},
                      {L"0", true, false},
                      {L"false", true, false},
                      {L"TRUE", false, false},
                      {L"yes", false, false},
                      {L" 1", false, false},
                      {L"", false, false},
                      {L"2", false, false}});
}

TEST(ZelqPrefInteger, SignedCharacterRulesAndRanges) {
    EXPECT_EQ(ToString(-42), L"-42");
    EXPECT_EQ(ToString(std::numeric_limits<int>::min()), L"-2147483648");
    EXPECT_EQ(ToString(static_cast<short>(-32768)), L"-32768");
    checkReads<int>({{L"0", true, 0},
                     {L"7", true, 7},
                     {L"-12", true, -12},
                     {L"+12", true, 12},
                     {L"007", true, 7},
                     {L"-0", true, 0},
                     {L"2147483647", true, 2147483647},
                     {L"-2147483648", true, std::numeric_limits<int>::min()},
                     {L"2147483648", false, 0},
                     {L"-2147483649", false, 0},
                     {L"99999999999999999999999", false, 0},
                     {L"", false, 0},
                     {L"-", false, 0},
                     {L"+", false, 0},
                     {L"12-", false, 0},
                     {L"--1", false, 0},
                     {L"+-1", false, 0},
                     {L"1 2", false, 0},
                     {L" 12", false, 0},
                     {L"1.5", false, 0},
                     {L"0x10", false, 0}});
    checkReads<short>(
        {{L"32767", true, 32767}, {L"-32768", true, -32768}, {L"40000", false, 0}, {L"-32769", false, 0}});
}

TEST(ZelqPrefInteger, UnsignedRangesAndNegativeValues) {
    EXPECT_EQ(ToString(4294967295u), L"4294967295");
    EXPECT_EQ(ToString(18446744073709551615ul), L"18446744073709551615");
    checkReads<unsigned int>({{L"4294967295", true, 4294967295u},
                              {L"4294967296", false, 0},
                              {L"+5", true, 5},
                              {L"-0", true, 0},
                              {L"-1", false, 0}});
    checkReads<unsigned long>({{L"4294967296", true, 4294967296ul},
                               {L"18446744073709551615", true, 18446744073709551615ul},
                               {L"18446744073709551616", false, 0},
                               {L"-1", false, 0}});
}

TEST(ZelqPrefReal, WritesSixSignificantDigitsWithAPoint) {
    EXPECT_EQ(ToString(0.5f), L"0.5");
    EXPECT_EQ(ToString(0.5), L"0.5");
    EXPECT_EQ(ToString(1000000.0f), L"1e+06");
    EXPECT_EQ(ToString(3.14159265), L"3.14159");
    EXPECT_EQ(ToString(-2.0), L"-2");
    EXPECT_EQ(ToString(1e-7), L"1e-07");
}

TEST(ZelqPrefReal, ReadsTheLeadingNumber) {
    checkReads<double>({{L"2e3", true, 2000.0},
                        {L"0.5", true, 0.5},
                        {L"-1.25", true, -1.25},
                        {L"+4", true, 4.0},
                        {L".5", true, 0.5},
                        {L"1e", true, 1.0},
                        {L"1.5.5", true, 1.5},
                        {L"3d2", true, 3.0},
                        {L"e5", true, 0.0},
                        {L".", true, 0.0},
                        {L"-", true, 0.0},
                        {L"+-1", true, 0.0},
                        {L"0,5", false, 0},
                        {L"", false, 0},
                        {L" 1", false, 0},
                        {L"inf", false, 0},
                        {L"nan", false, 0},
                        {L"0x1p3", false, 0}});
    EXPECT_EQ(FromString<float>(L"0.25"), 0.25f);
    EXPECT_TRUE(std::isinf(FromString<float>(L"1e50")));
    EXPECT_TRUE(std::isinf(FromString<double>(L"1e999")));
    EXPECT_EQ(FromString<double>(L"1e-999"), 0.0);
}

TEST(ZelqPrefReal, IndependentOfTheUsersDecimalComma) {
    // A global stream locale and a C locale with a decimal comma must change nothing.
    struct Comma : std::numpunct<wchar_t> {
        wchar_t do_decimal_point() const override { return L','; }
    };
    const std::locale before = std::locale::global(std::locale(std::locale::classic(), new Comma));
    char const* const oldC = std::setlocale(LC_NUMERIC, nullptr);
    const std::string savedC = oldC ? oldC : "C";
    const bool haveComma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    EXPECT_EQ(ToString(0.5f), L"0.5");
    EXPECT_EQ(FromString<double>(L"0.5"), 0.5);
    EXPECT_THROW(FromString<double>(L"0,5"), BadConversion);
    std::setlocale(LC_NUMERIC, savedC.c_str());
    std::locale::global(before);
    if (!haveComma) std::printf("note: de_DE.UTF-8 not installed; only the stream locale was varied\n");
}

TEST(ZelqPrefText, StringsRoundTrip) {
    const std::wstring text = L"caf\u00e9 \U0001F3A8 <3>";
    EXPECT_EQ(ToString<WideString>(text), text);
    EXPECT_EQ(FromString<WString>(text), WString(text));
    EXPECT_EQ(ToString<ByteString>("caf\xc3\xa9"), L"caf\u00e9");
    EXPECT_EQ(FromString<ByteString>(L"caf\u00e9"), "caf\xc3\xa9");
    EXPECT_EQ(ToString(TKVStringUTF8(text)), text);
    EXPECT_TRUE(FromString<TKVStringUTF8>(text) == TKVStringUTF8(text));
}

TEST(ZelqPrefList, LengthPrefixedElements) {
    const std::vector<WString> list = {L"ab", L"", L"<3>", L"\U0001F3A8x"};
    const std::wstring text = ToString(list);
    EXPECT_EQ(text, L"<2>ab<0><3><3><2>\U0001F3A8x");
    EXPECT_EQ(FromString<std::vector<WString>>(text), list);
    EXPECT_EQ(ToString(std::vector<WString>{}), L"");
    EXPECT_TRUE(FromString<std::vector<WString>>(L"").empty());

    for (wchar_t const* bad : {L"ab", L"<2ab", L"<x>ab", L"<>ab", L"<-1>ab", L"<5>ab", L"<2>ab<1>",
                               L"<99999999999999999999999>a", L"<+>a"}) {
        SCOPED_TRACE(testing::Message() << "case " << std::wstring(bad).size());
        EXPECT_THROW(FromString<std::vector<WString>>(bad), BadConversion);
    }
}

// Lists are read in one pass over the text (the speed is measured in bench_preference_text); a
// long list reads whole, and an element cut short leaves the text as it was.
TEST(ZelqPrefList, LongListsAndFailedTakes) {
    std::wstring text;
    for (int i = 0; i < 100000; ++i) text += i % 2 ? L"<0>" : L"<1>x";
    const auto list = FromString<std::vector<WString>>(text);
    ASSERT_EQ(list.size(), 100000u);
    EXPECT_EQ(list[0], L"x");
    EXPECT_EQ(list[99999], L"");

    std::wstring rest = L"<2>ab<5>cd";
    EXPECT_EQ(ZelqPref::Detail::TakeSized(rest), L"ab");
    EXPECT_EQ(rest, L"<5>cd");
    EXPECT_THROW(ZelqPref::Detail::TakeSized(rest), BadConversion);
    EXPECT_EQ(rest, L"<5>cd");
}

TEST(ZelqPrefMap, PairsInKeyOrder) {
    std::map<TKVStringUTF8, TKVStringUTF8> map;
    map[TKVStringUTF8("b")] = TKVStringUTF8("two");
    map[TKVStringUTF8("a")] = TKVStringUTF8("");
    const std::wstring text = ToString(map);
    EXPECT_EQ(text, L"<1>a<0><1>b<3>two");
    const auto back = FromString<std::map<TKVStringUTF8, TKVStringUTF8>>(text);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_TRUE(back.at(TKVStringUTF8("b")) == TKVStringUTF8("two"));
    // A key without its value is not a pair.
    EXPECT_THROW((FromString<std::map<TKVStringUTF8, TKVStringUTF8>>(L"<1>a")), BadConversion);
}
