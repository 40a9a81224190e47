#pragma once
// The two string kinds the data binding passes around: names are UTF-8 byte strings,
// value texts are wide (UTF-32) strings.
#include <string>

namespace Vimbo::Tessary::DataBinding {

using ByteString = std::string;
using WideString = std::wstring;

}  // namespace Vimbo::Tessary::DataBinding
