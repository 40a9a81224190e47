#pragma once
// Encoding conversions and the normalisation used by the string type's comparisons.
// Internal to the platform module.
#include <string>
#include <string_view>

namespace kvunicode {

inline bool IsScalar(char32_t c) { return c < 0x110000 && (c < 0xD800 || c > 0xDFFF); }

// Strict UTF-8 (no overlong forms, surrogates or values above U+10FFFF). False on any
// invalid byte; `out` is then unspecified.
bool UTF8ToUTF16(std::string_view bytes, std::u16string& out);
bool UTF8ToUTF32(std::string_view bytes, std::u32string& out);
void AppendUTF8(std::string& out, char32_t c);
// False when the text holds an unpaired surrogate, unless `lossy`, which writes U+FFFD.
bool UTF16ToUTF8(std::u16string_view units, std::string& out, bool lossy);
// False when a value is not a Unicode scalar value.
bool UTF32ToUTF16(std::u32string_view text, std::u16string& out);
void AppendUTF16(std::u16string& out, char32_t c);
// Code points of UTF-16 text; an unpaired surrogate stays as its own value.
std::u32string CodePoints(std::u16string_view units);

// Canonical decomposition with canonical ordering (NFD).
std::u32string Decompose(std::u16string_view units);
// NFD(casefold(NFD(text))): equal results mean equal ignoring case and normalisation.
std::u32string FoldForCaselessMatch(std::u16string_view units);
// Full case mappings by the rules of the user's current locale.
std::u16string MapUpper(std::u16string_view units);
std::u16string MapLower(std::u16string_view units);

}  // namespace kvunicode
