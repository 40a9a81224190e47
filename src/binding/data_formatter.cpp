#include "binding/data_formatter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <sstream>
#include <cwchar>

#include "binding/binding_host.h"
#include "binding/data_source.h"
#include "platform/kv_string.h"

template <class C>
LocalePunctuation<C>::LocalePunctuation(std::size_t refs)
    : ForcedDecimalPointPunctuation<C>(static_cast<C>(Vimbo::Tessary::DataBinding::BindingHost().userDecimalSeparator()),
                                       refs) {}

template class LocalePunctuation<wchar_t>;

// The process never changes its global locale, so copies of it carry the classic facets.
std::locale CLocaleHelper<wchar_t>::getNoThousandsSepLocaleW() {
    return std::locale(std::locale(), new ForcedNoThousandsPunctuation<wchar_t>());
}

std::locale CLocaleHelper<wchar_t>::getUserLocale() {
    return std::locale(std::locale(), new LocalePunctuation<wchar_t>());
}

std::locale CLocaleHelper<wchar_t>::getLocale(wchar_t decimalPoint) {
    return std::locale(std::locale(), new ForcedDecimalPointPunctuation<wchar_t>(decimalPoint));
}

namespace Vimbo::Tessary::Framework {

using DataBinding::TypedDataSource;

namespace FormatterText {

WideString fixed(double value, int precision, const std::locale& locale) {
    std::wostringstream out;
    out.imbue(locale);
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.precision(precision < 0 ? 0 : precision);
    out << value;
    return out.str();
}

double readNumber(const WideString& text, const std::locale& locale) {
    std::wistringstream in(text);
    in.imbue(locale);
    double value = 0;
    in >> value;
    // A failed extraction stores 0, or the largest magnitude on overflow; keep it finite.
    if (!std::isfinite(value)) value = 0;
    return value;
}

}  // namespace FormatterText

namespace {

const std::locale& classicLocale() {
    static const std::locale classic = std::locale::classic();
    return classic;
}

bool inSet(const wchar_t* set, wchar_t c) { return c != 0 && std::wcschr(set, c) != nullptr; }

WideString firstWord(const WideString& text) {
    const auto start = text.find_first_not_of(L" \t\n\r\f\v");
    if (start == WideString::npos) return WideString();
    const auto end = text.find_first_of(L" \t\n\r\f\v", start);
    return text.substr(start, end == WideString::npos ? WideString::npos : end - start);
}

// 16.16 fixed point of a double, half away from zero; out-of-range values saturate.
int32_t doubleToFixed(double x) {
    double product = x * 65536.0;
    product += product < 0 ? -0.5 : 0.5;
    if (!(product == product)) return 0;
    if (product >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (product <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(product);
}

// Whole part of a double as an int, saturating instead of overflowing.
int truncateToInt(double x) {
    if (!(x == x)) return 0;
    if (x >= 2147483647.0) return std::numeric_limits<int>::max();
    if (x <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(x);
}

// Unsigned sources receive the magnitude, saturating at the type's largest value.
unsigned int toUnsigned(double v) {
    const double magnitude = std::fabs(v) + 0.0005;
    if (!(magnitude == magnitude)) return 0;
    if (magnitude >= 4294967295.0) return std::numeric_limits<unsigned int>::max();
    return static_cast<unsigned int>(magnitude);
}

// A double as a float; values beyond the float range saturate instead of being undefined.
float toFloat(double x) {
    if (std::isfinite(x) && std::fabs(x) > std::numeric_limits<float>::max())
        return x < 0 ? -std::numeric_limits<float>::max() : std::numeric_limits<float>::max();
    return static_cast<float>(x);
}

using Vimbo::Tessary::Utility::Math::deg2rad;
using Vimbo::Tessary::Utility::Math::rad2deg;

}  // namespace

// ---- MaskedEditDataFormatter ----

double MaskedEditDataFormatter::clampToRange(double value) const {
    if (value > max) value = max;
    if (value < min) value = min;
    return value;
}

void MaskedEditDataFormatter::increment(IDataSource* source) {
    double v = getDataSourceValue(source) + step;
    if (v > max) v = max;
    setDataSourceValue(source, v);
}

void MaskedEditDataFormatter::decrement(IDataSource* source) {
    double v = getDataSourceValue(source) - step;
    if (v < min) v = min;
    setDataSourceValue(source, v);
}

void MaskedEditDataFormatter::setDataSourceValue(IDataSource* source, double value) {
    if (!source) return;
    if (auto* d = dynamic_cast<TypedDataSource<double>*>(source))
        *d = value;
    else if (auto* f = dynamic_cast<TypedDataSource<float>*>(source))
        *f = toFloat(value);
    else if (auto* i = dynamic_cast<TypedDataSource<int>*>(source))
        *i = doubleToFixed(value);
    else if (auto* u = dynamic_cast<TypedDataSource<unsigned int>*>(source))
        *u = toUnsigned(value);
}

void MaskedEditDataFormatter::setDataSourceValue(IDataSource* source, int fixedValue) {
    if (!source) return;
    if (auto* i = dynamic_cast<TypedDataSource<int>*>(source))
        *i = fixedValue;
    else if (auto* f = dynamic_cast<TypedDataSource<float>*>(source))
        *f = static_cast<float>(fixedValue) / 65536.0f;
    else if (auto* d = dynamic_cast<TypedDataSource<double>*>(source))
        *d = static_cast<double>(fixedValue) / 65536.0;
}

double MaskedEditDataFormatter::getDataSourceValue(const IDataSource* source) {
    if (source) {
        if (auto* d = dynamic_cast<const TypedDataSource<double>*>(source)) return d->getValue();
        if (auto* f = dynamic_cast<const TypedDataSource<float>*>(source)) return f->getValue();
        if (auto* i = dynamic_cast<const TypedDataSource<int>*>(source)) return i->getValue() / 65536.0;
        if (auto* u = dynamic_cast<const TypedDataSource<unsigned int>*>(source)) return u->getValue();
    }
    return DBL_MIN;
}

UnitCharInterface::UnitCharInterface(const WideString& key)
    : unitText(DataBinding::BindingHost().getString(L"General", key)) {}

// ---- FloatDataFormatter and its kin ----

bool FloatDataFormatter::inputFilter(wchar_t c) const { return inSet(L"-1234567890.,", c); }

std::locale FloatDataFormatter::getLocale() { return CLocaleHelper<wchar_t>::getNoThousandsSepLocaleW(); }

WideString FloatDataFormatter::represent(const IDataSource* source, IFormatHost*) {
    const double v = getDataSourceValue(source);
    const float display = toFloat(v / dataScaleFactor);
    return firstWord(FormatterText::fixed(display, precision, getLocale()));
}

void FloatDataFormatter::parse(const WideString& text, IDataSource* source) {
    const double typed = clampToRange(FormatterText::readNumber(text, getLocale()));
    setDataSourceValue(source, typed * dataScaleFactor);
}

void FloatDataFormatter::increment(IDataSource* source) {
    double d = getDataSourceValue(source) / dataScaleFactor + step;
    if (d > max) d = max;
    setDataSourceValue(source, d * dataScaleFactor);
}

void FloatDataFormatter::decrement(IDataSource* source) {
    double d = getDataSourceValue(source) / dataScaleFactor - step;
    if (d < min) d = min;
    setDataSourceValue(source, d * dataScaleFactor);
}

bool UnsignedIntegerDataFormatter::inputFilter(wchar_t c) const { return inSet(L"1234567890", c); }

PixelDataFormatter::PixelDataFormatter(bool shortForm)
    : UnitCharInterface(shortForm ? L"Short Form of Pixels" : L"Pixels") {}

WideString PixelDataFormatter::represent(const IDataSource* source, IFormatHost*) {
    return represent(toFloat(getDataSourceValue(source)));
}

WideString PixelDataFormatter::represent(float value) {
    const float display = value / dataScaleFactor;
    return FormatterText::fixed(display, precision, CLocaleHelper<wchar_t>::getUserLocale()) + L" " + unitText;
}

DPIDataFormatter::DPIDataFormatter() : UnitCharInterface(L"DPI") {}

WideString DPIDataFormatter::represent(const IDataSource* source, IFormatHost*) {
    const float display = toFloat(getDataSourceValue(source)) / dataScaleFactor;
    return FormatterText::fixed(display, precision, CLocaleHelper<wchar_t>::getUserLocale()) + L" " + unitText;
}

bool DoubleDataFormatter::inputFilter(wchar_t c) const { return inSet(L"-1234567890.,", c); }

std::locale DoubleDataFormatter::getLocale() { return CLocaleHelper<wchar_t>::getNoThousandsSepLocaleW(); }

WideString DoubleDataFormatter::represent(const IDataSource* source, IFormatHost*) {
    const double display = getDataSourceValue(source) / dataScaleFactor;
    return firstWord(FormatterText::fixed(display, precision, getLocale()));
}

void DoubleDataFormatter::parse(const WideString& text, IDataSource* source) {
    const double typed = clampToRange(FormatterText::readNumber(text, getLocale()));
    setDataSourceValue(source, typed * dataScaleFactor);
}

void DoubleDataFormatter::increment(IDataSource* source) {
    double d = getDataSourceValue(source) / dataScaleFactor + step;
    if (d > max) d = max;
    setDataSourceValue(source, d * dataScaleFactor);
}

void DoubleDataFormatter::decrement(IDataSource* source) {
    double d = getDataSourceValue(source) / dataScaleFactor - step;
    if (d < min) d = min;
    setDataSourceValue(source, d * dataScaleFactor);
}

// ---- the monotonic family ----

bool MonotonicDataFormatter::inputFilter(wchar_t c) const {
    const WideString mask = getMask();
    return c != 0 && mask.find(c) != WideString::npos;
}

WideString MonotonicDataFormatter::getMask() const { return L"-1234567890.,"; }

WideString MonotonicDataFormatter::represent(const IDataSource* source, IFormatHost*) {
    const double v = getDataSourceValue(source);
    const float d = inverse_mapping(toFloat(v));
    return FormatterText::fixed(d, precision, CLocaleHelper<wchar_t>::getUserLocale());
}

void MonotonicDataFormatter::parse(const WideString& text, IDataSource* source) {
    auto without = [](WideString s, wchar_t c) {
        s.erase(std::remove(s.begin(), s.end(), c), s.end());
        return s;
    };
    WideString a = text;
    if (a.find(L'.') != WideString::npos) a = without(a, L',');
    const double readingA = FormatterText::readNumber(a, CLocaleHelper<wchar_t>::getLocale(L'.'));
    WideString b = text;
    if (b.find(L',') != WideString::npos) b = without(b, L'.');
    const double readingB = FormatterText::readNumber(b, CLocaleHelper<wchar_t>::getLocale(L','));
    const double chosen = std::fabs(readingB) > std::fabs(readingA) ? readingB : readingA;
    const double m = clampToRange(mapping(toFloat(chosen)));
    setDataSourceValue(source, m);
}

WideString LogDataFormatter::getMask() const { return L"1234567890.,"; }
float LogDataFormatter::mapping(float x) { return x > 0 ? std::log(x) : 0.0f; }
float LogDataFormatter::inverse_mapping(float y) { return std::exp(y); }

WideString ZeroLogDataFormatter::getMask() const { return L"1234567890.,"; }

float ZeroLogDataFormatter::mapping(float x) {
    if (x < k) return mapping(k) * (x / k);
    return x > 0 ? std::log(x) : 0.0f;
}

float ZeroLogDataFormatter::inverse_mapping(float y) {
    const float knee = mapping(k);
    if (y < knee) {
        // A knee at 1 has no linear segment to invert (its logarithm is 0).
        if (knee == 0.0f) return 0.0f;
        return (y / knee) * k;
    }
    return std::exp(y);
}

WideString PercentScaleDataFormatter::getMask() const { return L"1234567890.,%"; }
float PercentScaleDataFormatter::mapping(float x) { return x > 0 ? std::log(x) : 0.0f; }
float PercentScaleDataFormatter::inverse_mapping(float y) { return std::exp(y); }

WideString PercentScaleDataFormatter::represent(const IDataSource* source, IFormatHost* host) {
    return MonotonicDataFormatter::represent(source, host) + unitText;
}

// ---- percent and degree fields ----

bool PercentDataFormatter::inputFilter(wchar_t c) const {
    return inSet(precision > 0 ? L"-1234567890%." : L"-1234567890%", c);
}

WideString PercentDataFormatter::represent(const IDataSource* source, IFormatHost*) {
    const float v = toFloat(getDataSourceValue(source));
    return FormatterText::fixed(v * 100.0f, precision, classicLocale()) + unitText;
}

void PercentDataFormatter::parse(const WideString& text, IDataSource* source) {
    const double t = FormatterText::readNumber(text, classicLocale());
    setDataSourceValue(source, clampToRange((t + 0.004999999888241291) / 100.0));
}

bool PercentLogDataFormatter::inputFilter(wchar_t c) const { return inSet(L"-1234567890%", c); }

WideString PercentLogDataFormatter::represent(const IDataSource* source, IFormatHost*) {
    const float v = toFloat(getDataSourceValue(source));
    return std::to_wstring(truncateToInt((v - 1.0f) * 100.0f + 0.5f)) + unitText;
}

void PercentLogDataFormatter::parse(const WideString& text, IDataSource* source) {
    const double t = FormatterText::readNumber(text, classicLocale());
    setDataSourceValue(source, clampToRange((t + 0.005) / 100.0 + 1.0));
}

bool DegreeDataFormatter::inputFilter(wchar_t c) const {
    if (inSet(precision <= 0 ? L"-1234567890" : L"-1234567890.", c)) return true;
    return c != 0 && unitText.find(c) != WideString::npos;
}

WideString DegreeDataFormatter::represent(const IDataSource* source, IFormatHost*) {
    const float d = rad2deg(toFloat(getDataSourceValue(source)));
    return FormatterText::fixed(d, precision, classicLocale()) + unitText;
}

void DegreeDataFormatter::parse(const WideString& text, IDataSource* source) {
    const double t = FormatterText::readNumber(text, classicLocale());
    setDataSourceValue(source, clampToRange(deg2rad(t)));
}

// ---- text formatters ----

namespace {

// Text sources are wide strings or application strings, tested in that order; anything
// else counts as having no text.
bool readText(const IDataSource* source, WideString& text) {
    if (!source) return false;
    if (auto* w = dynamic_cast<const TypedDataSource<WideString>*>(source)) {
        text = w->getValue();
        return true;
    }
    if (auto* s = dynamic_cast<const TypedDataSource<TKVStringUTF8>*>(source)) {
        text = static_cast<std::wstring>(s->getValue());
        return true;
    }
    return false;
}

void storeText(IDataSource* source, const WideString& text) {
    if (!source) return;
    if (auto* w = dynamic_cast<TypedDataSource<WideString>*>(source))
        w->setValue(text, nullptr);
    else if (auto* s = dynamic_cast<TypedDataSource<TKVStringUTF8>*>(source))
        *s = TKVStringUTF8(text);
}

}  // namespace

WideString StringDataFormatter::represent(const IDataSource* source, IFormatHost*) {
    WideString text;
    readText(source, text);
    return text;
}

void StringDataFormatter::parse(const WideString& text, IDataSource* source) { storeText(source, text); }

bool PresetDataFormatter::inputFilter(wchar_t c) const { return !inSet(L"\"\\/*?<>|()&", c); }

bool PathDataFormatter::inputFilter(wchar_t c) const { return !inSet(L"'\"\\/*?<>|", c); }

WideString PathDataFormatter::represent(const IDataSource* source, IFormatHost* host) {
    WideString text;
    if (readText(source, text)) path = text;
    WideString result = DataBinding::BindingHost().getLocalizedPath(path);
    auto* pathHost = dynamic_cast<IPathDataFormatterHost*>(host);
    if (!pathHost || !pathHost->wantsShortening()) return result;
    bool removed = false;
    while (!result.empty() && !pathHost->fitsText(result)) {
        result.erase(0, 1);
        removed = true;
    }
    if (removed && result.size() > 3) result.replace(0, 3, L"...");
    return result;
}

void PathDataFormatter::parse(const WideString&, IDataSource* source) { storeText(source, path); }

}  // namespace Vimbo::Tessary::Framework
