#pragma once
// The system's legacy 8-bit encoding (Mac OS Roman), through ICU's "macintosh" converter. Every
// place that turns classic bytes into text or back (Pascal strings, resource names, key records)
// goes through these, so they agree on every character.
#include <string>
#include <string_view>

namespace Vimbo::Tessary::Utility::MacRoman {

enum class Encoded {
    Ok,
    Unmappable,  // a character has no Mac Roman form
    Failed,      // the converter is missing or the input is not valid UTF-16
};

// Mac Roman bytes to UTF-16; every byte has a character, so this fails only without a converter.
bool Decode(std::string_view bytes, std::u16string& out);
// UTF-16 to Mac Roman bytes; stops at the first character without a Mac Roman form.
Encoded Encode(std::u16string_view text, std::string& out);

// The same through UTF-8 and wide text; false for text that cannot be read or written.
bool ToUTF8(std::string_view bytes, std::string& out);
bool FromUTF8(std::string_view utf8, std::string& out);
bool ToWide(std::string_view bytes, std::wstring& out);
bool FromWide(std::wstring_view text, std::string& out);

}  // namespace Vimbo::Tessary::Utility::MacRoman
