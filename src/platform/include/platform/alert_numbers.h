#pragma once
// Alert numbers that several modules raise. Each names an entry of the string tables' "Str#"
// category: the message list, "_", and the index. A module's own alerts stay beside its code;
// the ones shared by many live here, once.

namespace Vimbo::Tessary::Utility {

// "There is not enough memory to complete the operation."
inline constexpr short kAlertNoMemory = 11;

}  // namespace Vimbo::Tessary::Utility
