#pragma once
// Pascal strings (a length byte and up to 255 bytes of Mac Roman text) to and from the program's
// UTF-8 and wide strings, in-place conversions between UTF-8 and Mac Roman, and the plain-text
// folding of a few typographic characters of older text resources.
#include <map>
#include <string>

// UTF-8 of a Pascal string; empty for null.
std::string p2string(unsigned char const* text);
// Wide text of a Pascal string; empty for null.
std::wstring p2wstring(unsigned char const* text);
// Writes the text as a Pascal string into the 256-byte `out`. A text that needs more than 255
// bytes, or has a character without a Mac Roman form, leaves an empty string rather than a cut
// one, so that a name is never silently changed into another.
void w2pstrcpy(unsigned char* out, wchar_t const* text);

namespace StringEncoding {
// Mac Roman to UTF-8 and back, in place. The Pascal forms keep at most `capacity` bytes (and
// never more than 255) after the length byte; the string forms at most 1,023 bytes. False, with
// the text as it was, when it cannot be read or the result does not fit.
bool toUTF8(unsigned char* text, short capacity);
bool toUTF8(std::string* text);
bool toMacRoman(unsigned char* text, short capacity);
bool toMacRoman(std::string* text);
}  // namespace StringEncoding

class CMacRomanHelper {
public:
    // Replaces carriage returns, the registered, copyright and trade mark signs, the ellipsis and
    // curly double quotes (as Mac Roman bytes) by plain text.
    static void getMacRomanExpanded(std::string& text);
    static void init();
    static std::map<unsigned char, std::string> sMacRomanMap;
};
