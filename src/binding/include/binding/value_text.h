#pragma once
// The text form a data source of value type T exchanges with the user interface and
// the preference file. Types with a text form use ZelqPref's conversions; pointer
// values have none: they write an empty text and read back as null.
#include <type_traits>

#include "binding/value_forms.h"
#include "platform/zelq_pref.h"

namespace Vimbo::Tessary::DataBinding {

template <class T, class Enable = void>
struct ValueText {
    static constexpr bool serializable = true;
    static WideString toText(const T& value) { return ZelqPref::ToString<T>(value); }
    static T fromText(const WideString& text) { return ZelqPref::FromString<T>(text); }
};

template <class T>
struct ValueText<T, std::enable_if_t<std::is_pointer_v<T>>> {
    static constexpr bool serializable = false;
    static WideString toText(const T&) { return WideString(); }
    static T fromText(const WideString&) { return nullptr; }
};

}  // namespace Vimbo::Tessary::DataBinding
