#pragma once
// Data formatters: turn the value of a data source into the text an edit field shows,
// read typed text back into the source, say which characters may be typed and step the
// value for the field's arrows. A formatter holds no value of its own, so one formatter
// serves several fields. The user-interface framework calls these through their tables
// of virtual operations: keep the order of the virtual operations.
//
// Main thread only.
#include <locale>

#include "binding/bound_interfaces.h"
#include "binding/types.h"
#include "platform/math_locale.h"  // ForcedDecimalPointPunctuation

namespace Vimbo::Tessary::DataBinding {
class IDataSource;
}

// The classic punctuation as it is ("." and no grouping).
template <class C>
class ForcedNoThousandsPunctuation : public std::numpunct<C> {
public:
    explicit ForcedNoThousandsPunctuation(std::size_t refs = 0) : std::numpunct<C>(refs) {}
};

// The user's decimal separator, read when the facet is made.
template <class C>
class LocalePunctuation : public ForcedDecimalPointPunctuation<C> {
public:
    explicit LocalePunctuation(std::size_t refs = 0);
};

template <class C>
class CLocaleHelper;

template <>
class CLocaleHelper<wchar_t> {
public:
    static std::locale getNoThousandsSepLocaleW();
    static std::locale getUserLocale();
    static std::locale getLocale(wchar_t decimalPoint);
};

namespace Vimbo::Tessary::Framework {

class IMaskedEditDataFilter {
public:
    virtual ~IMaskedEditDataFilter() = default;
    virtual bool inputFilter(wchar_t c) const = 0;
};

class INumericalMaskDataFormatter : public IMaskedEditDataFilter, public IDataFormatter {
public:
    virtual void setMax(double value) = 0;
    virtual void setMin(double value) = 0;
    virtual void setStep(double value) = 0;
    virtual void setPrecision(short value) = 0;
    virtual void increment(IDataSource* source) = 0;
    virtual void decrement(IDataSource* source) = 0;
};

// Reads and stores the value of a bound source of double, float, int (16.16 fixed point)
// or unsigned int; other sources read as the smallest normal double and ignore stores.
class MaskedEditDataFormatter : public INumericalMaskDataFormatter {
public:
    void setMax(double value) override { max = value; }
    void setMin(double value) override { min = value; }
    void setStep(double value) override { step = value; }
    void setPrecision(short value) override { precision = value; }
    // One step in data units, clamped at the end it moves towards.
    void increment(IDataSource* source) override;
    void decrement(IDataSource* source) override;
    virtual void setDataSourceValue(IDataSource* source, double value);
    virtual void setDataSourceValue(IDataSource* source, int fixedValue);
    virtual double getDataSourceValue(const IDataSource* source);

    double getMax() const { return max; }
    double getMin() const { return min; }
    double getStep() const { return step; }
    short getPrecision() const { return precision; }

protected:
    // Clamped to at most max, then to at least min (so min wins when they cross).
    double clampToRange(double value) const;

    double max = 0;
    double min = 0;
    double step = 1.0;
    short precision = 1;
};

// The localized unit suffix of a formatter (category "General" of the string table).
class UnitCharInterface {
public:
    explicit UnitCharInterface(const WideString& key);
    const WideString& getUnitText() const { return unitText; }

protected:
    WideString unitText;
};

class FloatDataFormatter : public MaskedEditDataFormatter {
public:
    bool inputFilter(wchar_t c) const override;
    void increment(IDataSource* source) override;
    void decrement(IDataSource* source) override;
    virtual std::locale getLocale();
    virtual void setDataScaleFactor(float factor) { dataScaleFactor = factor; }
    virtual float getDataScaleFactor() { return dataScaleFactor; }
    WideString represent(const IDataSource* source, IFormatHost* host) override;
    void parse(const WideString& text, IDataSource* source) override;

protected:
    float dataScaleFactor = 1.0f;
};

class UnsignedIntegerDataFormatter : public FloatDataFormatter {
public:
    UnsignedIntegerDataFormatter() { precision = 0; }
    bool inputFilter(wchar_t c) const override;
};

class PixelDataFormatter : public UnsignedIntegerDataFormatter, public UnitCharInterface {
public:
    explicit PixelDataFormatter(bool shortForm = false);
    WideString represent(const IDataSource* source, IFormatHost* host) override;
    WideString represent(float value);
};

class DPIDataFormatter : public UnsignedIntegerDataFormatter, public UnitCharInterface {
public:
    DPIDataFormatter();
    WideString represent(const IDataSource* source, IFormatHost* host) override;
};

class DoubleDataFormatter : public MaskedEditDataFormatter {
public:
    bool inputFilter(wchar_t c) const override;
    void increment(IDataSource* source) override;
    void decrement(IDataSource* source) override;
    virtual std::locale getLocale();
    virtual void setDataScaleFactor(double factor) { dataScaleFactor = factor; }
    virtual double getDataScaleFactor() { return dataScaleFactor; }
    WideString represent(const IDataSource* source, IFormatHost* host) override;
    void parse(const WideString& text, IDataSource* source) override;

protected:
    double dataScaleFactor = 1.0;
};

// Fields whose display value is a monotonic function of the data value: mapping turns a
// display value into a data value, inverse_mapping the other way.
class MonotonicDataFormatter : public MaskedEditDataFormatter {
public:
    bool inputFilter(wchar_t c) const override;
    virtual WideString getMask() const;
    WideString represent(const IDataSource* source, IFormatHost* host) override;
    // Accepts either "." or "," as the decimal mark (whichever reading is larger).
    void parse(const WideString& text, IDataSource* source) override;
    virtual float mapping(float displayValue) = 0;
    virtual float inverse_mapping(float dataValue) = 0;
};

class LogDataFormatter : public MonotonicDataFormatter {
public:
    WideString getMask() const override;
    float mapping(float displayValue) override;
    float inverse_mapping(float dataValue) override;
};

// Logarithmic above the knee k, linear below it.
class ZeroLogDataFormatter : public MonotonicDataFormatter {
public:
    explicit ZeroLogDataFormatter(float knee) : k(knee) {}
    WideString getMask() const override;
    float mapping(float displayValue) override;
    float inverse_mapping(float dataValue) override;
    float ky() { return mapping(k); }

private:
    float k;
};

class PercentScaleDataFormatter : public MonotonicDataFormatter, public UnitCharInterface {
public:
    explicit PercentScaleDataFormatter(const WideString& unitKey) : UnitCharInterface(unitKey) {}
    WideString getMask() const override;
    WideString represent(const IDataSource* source, IFormatHost* host) override;
    float mapping(float displayValue) override;
    float inverse_mapping(float dataValue) override;
};

class PercentDataFormatter : public MaskedEditDataFormatter, public UnitCharInterface {
public:
    explicit PercentDataFormatter(const WideString& unitKey) : UnitCharInterface(unitKey) {}
    bool inputFilter(wchar_t c) const override;
    WideString represent(const IDataSource* source, IFormatHost* host) override;
    void parse(const WideString& text, IDataSource* source) override;
};

class PercentLogDataFormatter : public MaskedEditDataFormatter, public UnitCharInterface {
public:
    explicit PercentLogDataFormatter(const WideString& unitKey) : UnitCharInterface(unitKey) {}
    bool inputFilter(wchar_t c) const override;
    WideString represent(const IDataSource* source, IFormatHost* host) override;
    void parse(const WideString& text, IDataSource* source) override;
};

// Shows radians as degrees.
class DegreeDataFormatter : public MaskedEditDataFormatter, public UnitCharInterface {
public:
    explicit DegreeDataFormatter(const WideString& unitKey) : UnitCharInterface(unitKey) {}
    bool inputFilter(wchar_t c) const override;
    WideString represent(const IDataSource* source, IFormatHost* host) override;
    void parse(const WideString& text, IDataSource* source) override;
};

// ---- text fields ----

class StringDataFormatter : public IDataFormatter {
public:
    WideString represent(const IDataSource* source, IFormatHost* host) override;
    void parse(const WideString& text, IDataSource* source) override;
};

// A text naming a preset: refuses the characters that cannot appear in such a name.
class PresetDataFormatter : public StringDataFormatter, public IMaskedEditDataFilter {
public:
    bool inputFilter(wchar_t c) const override;
};

// The field asking for a path's text decides whether it is shortened and what fits.
class IPathDataFormatterHost : public IFormatHost {
public:
    virtual bool fitsText(const WideString& text) = 0;
    virtual bool wantsShortening() = 0;
};

// Shows a file path as the user sees it, shortened at its start with "..." when the
// field is too narrow. Edits revert to the path last shown.
class PathDataFormatter : public IMaskedEditDataFilter, public IDataFormatter {
public:
    bool inputFilter(wchar_t c) const override;
    WideString represent(const IDataSource* source, IFormatHost* host) override;
    void parse(const WideString& text, IDataSource* source) override;

private:
    WideString path;
};

// Helpers shared by the formatters, exposed for their tests.
namespace FormatterText {
// Fixed notation with exactly precision digits after the point, in the given locale.
WideString fixed(double value, int precision, const std::locale& locale);
// The longest leading number of text in the locale; 0 when there is none.
double readNumber(const WideString& text, const std::locale& locale);
}  // namespace FormatterText

}  // namespace Vimbo::Tessary::Framework
