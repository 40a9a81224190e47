#include "binding/value_forms.h"

#include <cmath>
#include <cwchar>
#include <sstream>

#include "binding/binding_host.h"
#include "binding/data_formatter.h"

namespace Vimbo::Tessary::Utility {

namespace {

int truncateToInt(double v) {
    if (!(v == v)) return kNotSet;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int>(v);
}

}  // namespace

int Units<int>::toPixels(const DataBinding::WideString& text) {
    if (text.empty()) return kNotSet;
    enum Unit { kPixels, kCm, kMm, kInches, kBase, kScreenW, kScreenH, kAppW, kAppH };
    struct Label {
        const wchar_t* letters;
        Unit unit;
    };
    static const Label labels[] = {{L"px", kPixels}, {L"cm", kCm},      {L"mm", kMm},      {L"in", kInches}, {L"u", kBase},
                                   {L"%w", kScreenW}, {L"%h", kScreenH}, {L"%aw", kAppW},   {L"%ah", kAppH}};
    Unit unit = kPixels;
    for (const Label& l : labels) {
        if (text.find(l.letters) != DataBinding::WideString::npos) {
            unit = l.unit;
            break;
        }
    }
    std::wistringstream in(text);
    in.imbue(CLocaleHelper<wchar_t>::getUserLocale());
    float value = 0;
    if (!(in >> value) || !std::isfinite(value)) return kNotSet;

    DataBinding::IBindingHost& host = DataBinding::BindingHost();
    const double dpi = host.getDPI(0);
    Rect area;
    switch (unit) {
        case kPixels: return truncateToInt(value);
        case kMm: return truncateToInt(value * dpi * 0.0393700787);
        case kCm: return truncateToInt(value * dpi * 0.393700787);
        case kInches: return truncateToInt(value * dpi);
        case kBase: return truncateToInt(value * host.getBaseUnit());
        case kScreenW: area.getScreenRect(); return truncateToInt(value * 0.01 * area.width);
        case kScreenH: area.getScreenRect(); return truncateToInt(value * 0.01 * area.height);
        case kAppW: area.getApplicationRect(); return truncateToInt(value * 0.01 * area.width);
        case kAppH: area.getApplicationRect(); return truncateToInt(value * 0.01 * area.height);
    }
    return kNotSet;
}

}  // namespace Vimbo::Tessary::Utility

namespace Vimbo::Tessary::DataBinding::ZelqPref::Detail {

namespace {

using Utility::kNotSet;

// The text after the first label up to the next ";" (or the end); false without the label.
bool field(const WideString& text, const wchar_t* label, WideString& out) {
    const auto at = text.find(label);
    if (at == WideString::npos) return false;
    const auto from = at + std::wcslen(label);
    const auto end = text.find(L';', from);
    out = text.substr(from, end == WideString::npos ? WideString::npos : end - from);
    return true;
}

}  // namespace

WideString TextForm<Utility::Rect>::ToString(const Utility::Rect& r) {
    return L"x: " + std::to_wstring(r.x) + L"; y: " + std::to_wstring(r.y) + L"; width: " + std::to_wstring(r.width) +
           L"; height:" + std::to_wstring(r.height) + L";";
}

Utility::Rect TextForm<Utility::Rect>::FromString(const WideString& text) {
    Utility::Rect r;
    r.width = kNotSet;
    r.height = kNotSet;
    if (text.empty()) return r;
    WideString part;
    if (field(text, L"x:", part)) r.x = Utility::Units<int>::toPixels(part);
    if (field(text, L"y:", part)) r.y = Utility::Units<int>::toPixels(part);
    if (field(text, L"width:", part)) r.width = Utility::Units<int>::toPixels(part);
    if (field(text, L"height:", part)) r.height = Utility::Units<int>::toPixels(part);
    return r;
}

WideString TextForm<Utility::Size>::ToString(const Utility::Size& s) {
    if (s.width == s.height) return std::to_wstring(s.width);
    WideString text;
    if (s.width != kNotSet) text += L"x: " + std::to_wstring(s.width) + L"px; ";
    if (s.height != kNotSet) text += L"y: " + std::to_wstring(s.height) + L"px;";
    return text;
}

Utility::Size TextForm<Utility::Size>::FromString(const WideString& text) {
    Utility::Size s{kNotSet, kNotSet};
    if (text.empty()) return s;
    if (text.find(L"x:") == WideString::npos && text.find(L"y:") == WideString::npos) {
        s.width = s.height = Utility::Units<int>::toPixels(text);
        return s;
    }
    WideString part;
    if (field(text, L"x:", part)) s.width = Utility::Units<int>::toPixels(part);
    if (field(text, L"y:", part)) s.height = Utility::Units<int>::toPixels(part);
    return s;
}

WideString TextForm<BrushTrackingPoint>::ToString(const BrushTrackingPoint& p) {
    std::wostringstream out;
    out.imbue(std::locale::classic());
    out << p.x << L' ' << p.y << L' ' << p.size << L' ' << p.color;
    return out.str();
}

BrushTrackingPoint TextForm<BrushTrackingPoint>::FromString(const WideString& text) {
    std::wistringstream in(text);
    in.imbue(std::locale::classic());
    BrushTrackingPoint p;
    if (!(in >> p.x)) return BrushTrackingPoint{};
    if (!(in >> p.y)) return BrushTrackingPoint{p.x, 0, 0, 0};
    if (!(in >> p.size)) return BrushTrackingPoint{p.x, p.y, 0, 0};
    // A signed 32-bit integer; one out of range cannot be read and is 0.
    if (!(in >> p.color)) p.color = 0;
    return p;
}

}  // namespace Vimbo::Tessary::DataBinding::ZelqPref::Detail
