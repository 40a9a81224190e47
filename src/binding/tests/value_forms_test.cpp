#include <gtest/gtest.h>

#include "binding/conversion_policy.h"
#include "binding/data_source.h"
#include "binding/value_forms.h"
#include "test_support.h"

namespace Vimbo::Tessary::DataBinding {
namespace {

using Utility::kNotSet;
using Utility::Rect;
using Utility::Size;
using Utility::Units;

class ValueForms : public ::testing::Test {
protected:
    void TearDown() override { Testing::Host().decimal = L'.'; }
};

TEST_F(ValueForms, LengthsWithUnits) {
    // The default host: 72 dots per inch, base unit 1, a 1920 x 1080 main monitor.
    struct Case {
        const wchar_t* text;
        wchar_t decimal;
        int pixels;
    };
    const Case cases[] = {
        {L"", L'.', kNotSet},        {L"px", L'.', kNotSet},     {L"12", L'.', 12},          {L"12px", L'.', 12},
        {L"12.9px", L'.', 12},       {L"-3.9", L'.', -3},        {L"10mm", L'.', 28},        {L"1cm", L'.', 28},
        {L"2in", L'.', 144},         {L"3u", L'.', 3},           {L"50%w", L'.', 960},       {L"50%h", L'.', 540},
        {L"25%aw", L'.', 480},       {L"10%ah", L'.', 108},      {L"2,5in", L',', 180},      {L"2,5in", L'.', 144},
        {L"1e30", L'.', INT32_MAX},
    };
    for (const Case& c : cases) {
        Testing::Host().decimal = c.decimal;
        EXPECT_EQ(Units<int>::toPixels(c.text), c.pixels) << w_to_utf8(c.text);
    }
}

TEST_F(ValueForms, RectangleAndSizeTexts) {
    const Rect full{0, 0, 1920, 1080};
    const WideString text = ZelqPref::ToString(full);
    EXPECT_EQ(text, L"x: 0; y: 0; width: 1920; height:1080;");
    EXPECT_TRUE(DataSourceEqual<Rect>::equal(ZelqPref::FromString<Rect>(text), full));

    struct Case {
        const wchar_t* text;
        Rect expect;
    };
    const Case cases[] = {
        {L"", {0, 0, kNotSet, kNotSet}},
        {L"x: 5", {5, 0, kNotSet, kNotSet}},
        {L"width: 10mm; x: 3;", {3, 0, 28, kNotSet}},
        {L"x: 1; y: 2; width: 50%aw; height: 10;", {1, 2, 960, 10}},
        {L"garbage", {0, 0, kNotSet, kNotSet}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(DataSourceEqual<Rect>::equal(ZelqPref::FromString<Rect>(c.text), c.expect)) << w_to_utf8(c.text);

    EXPECT_EQ(ZelqPref::ToString(Size{64, 64}), L"64");
    EXPECT_EQ(ZelqPref::ToString(Size{64, 32}), L"x: 64px; y: 32px;");
    EXPECT_EQ(ZelqPref::ToString(Size{kNotSet, 32}), L"y: 32px;");
    struct SizeCase {
        const wchar_t* text;
        Size expect;
    };
    const SizeCase sizes[] = {{L"", {kNotSet, kNotSet}},
                              {L"48", {48, 48}},
                              {L"x: 64px; y: 32px;", {64, 32}},
                              {L"y: 7;", {kNotSet, 7}}};
    for (const SizeCase& c : sizes)
        EXPECT_TRUE(DataSourceEqual<Size>::equal(ZelqPref::FromString<Size>(c.text), c.expect)) << w_to_utf8(c.text);
}

TEST_F(ValueForms, BrushTrackingPointsNeverReject) {
    const BrushTrackingPoint p{1.5, -2, 4.25, 0x00FF8000};
    const WideString text = ZelqPref::ToString(p);
    EXPECT_EQ(text, L"1.5 -2 4.25 16744448");
    EXPECT_TRUE(DataSourceEqual<BrushTrackingPoint>::equal(ZelqPref::FromString<BrushTrackingPoint>(text), p));
    const BrushTrackingPoint partial = ZelqPref::FromString<BrushTrackingPoint>(L"3 x 9 9");
    EXPECT_TRUE(DataSourceEqual<BrushTrackingPoint>::equal(partial, BrushTrackingPoint{3, 0, 0, 0}));
    // The integer is a signed 32-bit one; a value outside that range cannot be read.
    const BrushTrackingPoint negative{0.5, 1e-7, 1e6, -5};
    EXPECT_EQ(ZelqPref::ToString(negative), L"0.5 1e-07 1e+06 -5");
    EXPECT_EQ(ZelqPref::FromString<BrushTrackingPoint>(L"0.5 1e-07 1e+06 -5").color, -5);
    EXPECT_EQ(ZelqPref::FromString<BrushTrackingPoint>(L"1 2 3 4294967296").color, 0);
    EXPECT_EQ(ZelqPref::FromString<BrushTrackingPoint>(L"1 2 3 -2147483648").color, INT32_MIN);
}

TEST_F(ValueForms, RectangleSourcesPersistAndCompareByValue) {
    DataSource<Rect> area("", Rect{1, 2, 3, 4});
    Testing::RecordingListener l("l", nullptr);
    area.registerForChangeNotifications(&l, false);
    area = Rect{1, 2, 3, 4};
    EXPECT_EQ(l.calls, 0);
    area.fromString(L"x: 0; y: 0; width: 10; height:20;");
    EXPECT_EQ(l.calls, 1);
    EXPECT_EQ(area.getValue().height, 20);
}

TEST(ConversionPolicies, HoldersAndPoliciesRoundTrip) {
    using namespace ZelqPref;
    using namespace ZelqPref::Detail;
    ObjectHolder holder(WideString(L"text held"));
    ObjectHolder copy(holder);
    EXPECT_EQ(*copy.get<WideString>(), L"text held");
    EXPECT_EQ(copy.get<int>(), nullptr);
    ObjectHolder number(42);
    number = holder;
    EXPECT_EQ(*number.get<WideString>(), L"text held");
    number = number;
    EXPECT_EQ(*number.get<WideString>(), L"text held");

    ConversionPolicy<int> ints;
    EXPECT_EQ(ints.ToString(ObjectHolder(-7)), L"-7");
    EXPECT_EQ(*ints.FromString(L"+15").get<int>(), 15);
    EXPECT_THROW(ints.FromString(L"1 5"), BadConversion);
    EXPECT_EQ(ints.ToString(holder), L"");  // a holder of another type
    std::unique_ptr<IConversionPolicy> clone(ints.Clone());
    EXPECT_TRUE(clone->IsSerializable());

    ConversionPolicy<TKVStringUTF8> strings;
    EXPECT_EQ(strings.ToString(ObjectHolder(TKVStringUTF8("abc"))), L"abc");
    EXPECT_EQ(static_cast<std::wstring>(*strings.FromString(L"\u00e9").get<TKVStringUTF8>()), L"\u00e9");

    UnsupportedTypePolicy<int*> pointers;
    int x = 0;
    EXPECT_EQ(pointers.ToString(ObjectHolder(&x)), L"");
    EXPECT_EQ(*pointers.FromString(L"0x1234").get<int*>(), nullptr);
    EXPECT_EQ(pointers.Clone(), nullptr);
    EXPECT_FALSE(pointers.IsSerializable());
}

}  // namespace
}  // namespace Vimbo::Tessary::DataBinding
