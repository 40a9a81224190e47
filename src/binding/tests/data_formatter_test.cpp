#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>

#include "binding/data_formatter.h"
#include "binding/data_source.h"
#include "test_support.h"

namespace Vimbo::Tessary::Framework {
namespace {

using DataBinding::TypedDataSource;
using DataBinding::Testing::Host;

// Makes a formatter configured for one row of a table.
using Maker = std::function<std::unique_ptr<MaskedEditDataFormatter>()>;

template <class F>
Maker make(double min, double max, short precision, std::function<void(F&)> extra = nullptr) {
    return [=] {
        auto f = std::make_unique<F>();
        f->setMin(min);
        f->setMax(max);
        f->setPrecision(precision);
        if (extra) extra(*f);
        return std::unique_ptr<MaskedEditDataFormatter>(std::move(f));
    };
}

template <class F>
Maker makeUnit(double min, double max, short precision, const wchar_t* key) {
    return [=] {
        auto f = std::make_unique<F>(key);
        f->setMin(min);
        f->setMax(max);
        f->setPrecision(precision);
        return std::unique_ptr<MaskedEditDataFormatter>(std::move(f));
    };
}

class Formatters : public ::testing::Test {
protected:
    void TearDown() override { Host().decimal = L'.'; }
};

TEST_F(Formatters, ValuesToText) {
    struct Case {
        const char* what;
        Maker formatter;
        double value;  // stored in a double source
        wchar_t decimal;
        const wchar_t* text;
    };
    const Case cases[] = {
        {"float scaled", make<FloatDataFormatter>(0, 10, 2, [](auto& f) { f.setDataScaleFactor(100); }), 250, L',',
         L"2.50"},
        {"float defaults", make<FloatDataFormatter>(0, 0, 1), 0.25, L'.', L"0.2"},
        {"unsigned", make<UnsignedIntegerDataFormatter>(0, 100, 0), 41.6, L'.', L"42"},
        {"double", make<DoubleDataFormatter>(0, 1, 3), 0.1234, L',', L"0.123"},
        {"log at 0", make<LogDataFormatter>(0, 10, 1), 0, L'.', L"1.0"},
        {"log user comma", make<LogDataFormatter>(0, 10, 2), std::log(2.5), L',', L"2,50"},
        {"zero-log below knee", [] { auto f = std::make_unique<ZeroLogDataFormatter>(2.0f); f->setPrecision(2);
                                     return std::unique_ptr<MaskedEditDataFormatter>(std::move(f)); },
         std::log(2.0) / 2, L'.', L"1.00"},
        {"percent", makeUnit<PercentDataFormatter>(0, 1, 0, L"Percent"), 0.5, L',', L"50%"},
        {"percent-log", makeUnit<PercentLogDataFormatter>(0, 2, 0, L"Percent"), 1.5, L'.', L"50%"},
        {"percent-log at 1", makeUnit<PercentLogDataFormatter>(0, 2, 0, L"Percent"), 1.0, L'.', L"0%"},
        {"percent-scale", makeUnit<PercentScaleDataFormatter>(0, 5, 1, L"Percent"), 0, L',', L"1,0%"},
        {"degrees", makeUnit<DegreeDataFormatter>(-4, 4, 1, L"Degrees"), M_PI / 2, L',', L"90.0\u00b0"},
        {"pixels", [] { return std::unique_ptr<MaskedEditDataFormatter>(new PixelDataFormatter(false)); }, 12, L'.',
         L"12 pixels"},
        {"pixels short", [] { return std::unique_ptr<MaskedEditDataFormatter>(new PixelDataFormatter(true)); }, 7,
         L'.', L"7 px"},
        {"dpi", [] { return std::unique_ptr<MaskedEditDataFormatter>(new DPIDataFormatter()); }, 300, L'.',
         L"300 dpi"},
        {"pixels with decimals in the user's separator",
         [] { auto f = std::make_unique<PixelDataFormatter>(false); f->setPrecision(1);
              return std::unique_ptr<MaskedEditDataFormatter>(std::move(f)); },
         12.5, L',', L"12,5 pixels"},
        {"zero-log knee 1 shows 0 below the knee",
         [] { auto f = std::make_unique<ZeroLogDataFormatter>(1.0f); f->setPrecision(1);
              return std::unique_ptr<MaskedEditDataFormatter>(std::move(f)); },
         -0.5, L'.', L"0.0"},
        {"zero-log knee 1 above the knee",
         [] { auto f = std::make_unique<ZeroLogDataFormatter>(1.0f); f->setPrecision(1);
              return std::unique_ptr<MaskedEditDataFormatter>(std::move(f)); },
         std::log(3.0), L'.', L"3.0"},
        {"beyond the float range shows the largest float", make<FloatDataFormatter>(0, 0, 0), 1e300, L'.',
         L"340282346638528859811704183484516925440"},
        {"percent-log far out of range is capped", makeUnit<PercentLogDataFormatter>(0, 2, 0, L"Percent"), 1e30,
         L'.', L"2147483647%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host().decimal = c.decimal;
        auto formatter = c.formatter();
        TypedDataSource<double> source(c.value);
        EXPECT_EQ(formatter->represent(&source, nullptr), c.text);
    }
}

TEST_F(Formatters, TextToValues) {
    struct Case {
        const char* what;
        Maker formatter;
        const wchar_t* text;
        double stored;
    };
    const Case cases[] = {
        {"float defaults store 0", make<FloatDataFormatter>(0, 0, 1), L"12.5", 0},
        {"float scaled", make<FloatDataFormatter>(0, 10, 2, [](auto& f) { f.setDataScaleFactor(100); }), L"3", 300},
        {"float above max", make<FloatDataFormatter>(0, 10, 2, [](auto& f) { f.setDataScaleFactor(100); }), L"12",
         1000},
        {"float comma ends the number", make<FloatDataFormatter>(0, 10, 1), L"1,5", 1},
        {"float no number", make<FloatDataFormatter>(2, 10, 1), L"abc", 2},
        {"min wins when crossed", make<FloatDataFormatter>(5, 1, 1), L"3", 5},
        {"monotonic point", make<LogDataFormatter>(-10, 10, 1), L"1.5", std::log(1.5f)},
        {"monotonic comma", make<LogDataFormatter>(-10, 10, 1), L"1,5", std::log(1.5f)},
        {"monotonic grouped point", make<LogDataFormatter>(-10, 10, 1), L"1,234.5", std::log(1234.5f)},
        {"monotonic grouped comma", make<LogDataFormatter>(-10, 10, 1), L"1.234,5", std::log(1234.5f)},
        {"log of 0 clamps", make<LogDataFormatter>(0.5, 10, 1), L"0", 0.5},
        {"zero-log knee 1", [] { auto f = std::make_unique<ZeroLogDataFormatter>(1.0f); f->setMin(-5); f->setMax(5);
                                 return std::unique_ptr<MaskedEditDataFormatter>(std::move(f)); },
         L"0.5", 0},
        {"percent", makeUnit<PercentDataFormatter>(0, 1, 1, L"Percent"), L"12.5%", (12.5 + 0.004999999888241291) / 100},
        {"percent above max", makeUnit<PercentDataFormatter>(0, 1, 0, L"Percent"), L"150", 1},
        {"percent-log", makeUnit<PercentLogDataFormatter>(0, 2, 0, L"Percent"), L"50", 1.50005},
        {"degrees", makeUnit<DegreeDataFormatter>(-4, 4, 1, L"Degrees"), L"90", 90 * 3.1415927410125732 / 180},
        {"degrees clamp", makeUnit<DegreeDataFormatter>(-1, 1, 1, L"Degrees"), L"-720", -1},
        {"huge input clamps", make<FloatDataFormatter>(-1, 1, 1), L"1e999", 1},
        {"monotonic huge input clamps", make<LogDataFormatter>(-10, 10, 1), L"1e999", 10},
        {"monotonic no number reads 0", make<LogDataFormatter>(-10, 10, 1), L"%", 0},
        {"zero-log knee 2 below the knee is linear",
         [] { auto f = std::make_unique<ZeroLogDataFormatter>(2.0f); f->setMin(-5); f->setMax(5);
              return std::unique_ptr<MaskedEditDataFormatter>(std::move(f)); },
         L"1", std::log(2.0f) / 2},
        {"percent below min", makeUnit<PercentDataFormatter>(0, 1, 0, L"Percent"), L"-20%", 0},
        {"percent-log below min", makeUnit<PercentLogDataFormatter>(0.5, 2, 0, L"Percent"), L"-90", 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto formatter = c.formatter();
        TypedDataSource<double> source(-99);
        formatter->parse(c.text, &source);
        EXPECT_NEAR(source.getValue(), c.stored, 1e-6);
    }
}

TEST_F(Formatters, SourceKindsAndStepping) {
    FloatDataFormatter f;
    f.setMin(-100);
    f.setMax(100);
    TypedDataSource<float> asFloat(0);
    TypedDataSource<int> asFixed(0);
    TypedDataSource<unsigned int> asUnsigned(0);
    TypedDataSource<bool> other(false);
    f.parse(L"1.5", &asFixed);
    EXPECT_EQ(asFixed.getValue(), 0x18000);
    EXPECT_EQ(f.represent(&asFixed, nullptr), L"1.5");
    f.parse(L"-3.2", &asUnsigned);
    EXPECT_EQ(asUnsigned.getValue(), 3u);  // the magnitude
    f.parse(L"-2.5", &asFloat);
    EXPECT_FLOAT_EQ(asFloat.getValue(), -2.5f);
    f.parse(L"7", &other);
    EXPECT_FALSE(other.getValue());
    EXPECT_EQ(f.represent(nullptr, nullptr), L"0.0");
    EXPECT_EQ(f.getDataSourceValue(&other), DBL_MIN);

    // Out-of-range stores into 16.16 saturate rather than overflow.
    f.setMax(1e12);
    f.parse(L"100000", &asFixed);
    EXPECT_EQ(asFixed.getValue(), 0x7FFFFFFF);
    f.setDataSourceValue(&asFixed, static_cast<int>(0x30000));
    EXPECT_EQ(asFixed.getValue(), 0x30000);
    f.setDataSourceValue(&asFloat, static_cast<int>(0x8000));
    EXPECT_FLOAT_EQ(asFloat.getValue(), 0.5f);
    // A float source keeps the largest float for a value beyond its range.
    f.setMax(1e308);
    f.setMin(-1e308);
    f.parse(L"1e300", &asFloat);
    EXPECT_EQ(asFloat.getValue(), FLT_MAX);
    f.parse(L"-1e300", &asUnsigned);
    EXPECT_EQ(asUnsigned.getValue(), 4294967295u);

    // Stepping: increment clamps at max only, decrement at min only.
    struct Counter : DataBinding::IDataListener {
        int calls = 0;
        void onSourceChanged(const DataBinding::IDataSource*) override { ++calls; }
    } counter;
    TypedDataSource<double> value(9.5);
    value.registerForChangeNotifications(&counter, false);
    FloatDataFormatter stepper;
    stepper.setMin(0);
    stepper.setMax(10);
    stepper.increment(&value);
    EXPECT_DOUBLE_EQ(value.getValue(), 10);
    stepper.increment(&value);  // already at max: no change, nobody told
    EXPECT_EQ(counter.calls, 1);
    stepper.setMin(9.5);
    stepper.decrement(&value);
    stepper.decrement(&value);
    EXPECT_DOUBLE_EQ(value.getValue(), 9.5);

    PercentDataFormatter percent(L"Percent");
    percent.setMin(0);
    percent.setMax(1);
    percent.setStep(0.25);
    TypedDataSource<double> p(0.9);
    percent.increment(&p);
    EXPECT_DOUBLE_EQ(p.getValue(), 1);
    percent.decrement(&p);
    EXPECT_DOUBLE_EQ(p.getValue(), 0.75);
}

TEST_F(Formatters, InputFilters) {
    FloatDataFormatter f;
    UnsignedIntegerDataFormatter u;
    LogDataFormatter log;
    PercentDataFormatter percent(L"Percent");
    PercentScaleDataFormatter scale(L"Percent");
    DegreeDataFormatter degrees(L"Degrees");
    PresetDataFormatter preset;
    PathDataFormatter path;
    struct Case {
        const IMaskedEditDataFilter* filter;
        const wchar_t* accepted;
        const wchar_t* refused;
    };
    const Case cases[] = {
        {&f, L"-0123456789.,", L"ae%+ "},
        {&u, L"0123456789", L"-.,%"},
        {&log, L"0123456789.,", L"-%"},
        {&percent, L"-0123456789%.", L",e"},  // precision 1 allows the point
        {&scale, L"0123456789.,%", L"-"},
        {&degrees, L"-0123456789.\u00b0", L",%"},
        {&preset, L"'abc 1-_", L"\"\\/*?<>|()&"},
        {&path, L"&abc ()", L"'\"\\/*?<>|"},
    };
    for (const Case& c : cases) {
        for (const wchar_t* p = c.accepted; *p; ++p) EXPECT_TRUE(c.filter->inputFilter(*p)) << char(*p);
        for (const wchar_t* p = c.refused; *p; ++p) EXPECT_FALSE(c.filter->inputFilter(*p)) << char(*p);
    }
    percent.setPrecision(0);
    EXPECT_FALSE(percent.inputFilter(L'.'));
}

TEST_F(Formatters, TextFormattersShowAndStoreTextsUnchanged) {
    StringDataFormatter text;
    TypedDataSource<WideString> wide(L"  spaced  ");
    TypedDataSource<TKVStringUTF8> app(TKVStringUTF8(std::wstring(L"caf\u00e9")));
    TypedDataSource<int> number(3);
    EXPECT_EQ(text.represent(&wide, nullptr), L"  spaced  ");
    EXPECT_EQ(text.represent(&app, nullptr), L"caf\u00e9");
    EXPECT_EQ(text.represent(&number, nullptr), L"");
    EXPECT_EQ(text.represent(nullptr, nullptr), L"");
    text.parse(L" new ", &wide);
    EXPECT_EQ(wide.getValue(), L" new ");
    text.parse(L"\u4e2d", &app);
    EXPECT_EQ(static_cast<std::wstring>(app.getValue()), L"\u4e2d");
    text.parse(L"5", &number);
    EXPECT_EQ(number.getValue(), 3);
}

class WidthHost : public IPathDataFormatterHost {
public:
    std::size_t width;
    bool shorten = true;
    explicit WidthHost(std::size_t w) : width(w) {}
    bool fitsText(const WideString& text) override { return text.size() <= width; }
    bool wantsShortening() override { return shorten; }
};

TEST_F(Formatters, PathsAreShortenedAtTheirStart) {
    PathDataFormatter formatter;
    TypedDataSource<WideString> source(L"/home/user/pictures/cat.png");  // 27 characters
    struct Case {
        std::size_t width;
        const wchar_t* shown;
    };
    const Case cases[] = {
        {100, L"/home/user/pictures/cat.png"},
        {27, L"/home/user/pictures/cat.png"},
        {26, L"...e/user/pictures/cat.png"},
        {10, L"...cat.png"},
        {3, L"png"},
        {0, L""},
    };
    for (const Case& c : cases) {
        WidthHost host(c.width);
        EXPECT_EQ(formatter.represent(&source, &host), c.shown) << c.width;
    }
    WidthHost noShortening(5);
    noShortening.shorten = false;
    EXPECT_EQ(formatter.represent(&source, &noShortening), L"/home/user/pictures/cat.png");
    IFormatHost notAPathHost;
    EXPECT_EQ(formatter.represent(&source, &notAPathHost), L"/home/user/pictures/cat.png");
    EXPECT_EQ(formatter.represent(&source, nullptr), L"/home/user/pictures/cat.png");

    // A non-text source shows the last path again; an edit reverts to it.
    TypedDataSource<int> number(1);
    EXPECT_EQ(formatter.represent(&number, nullptr), L"/home/user/pictures/cat.png");
    TypedDataSource<WideString> edited(L"typed over");
    formatter.parse(L"ignored", &edited);
    EXPECT_EQ(edited.getValue(), L"/home/user/pictures/cat.png");
}

TEST_F(Formatters, UnitTextsComeFromTheStringTable) {
    PercentDataFormatter missing(L"No Such Unit");
    EXPECT_EQ(missing.getUnitText(), L"?No Such Unit?");
    PixelDataFormatter pixels(true);
    EXPECT_EQ(pixels.getUnitText(), L"px");
}

}  // namespace
}  // namespace Vimbo::Tessary::Framework
