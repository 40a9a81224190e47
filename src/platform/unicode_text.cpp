#include "unicode_text.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

namespace kvunicode {
namespace {

template <class Sink>
bool DecodeUTF8(std::string_view bytes, Sink&& sink) {
    size_t i = 0, n = bytes.size();
    while (i < n) {
        unsigned char b0 = static_cast<unsigned char>(bytes[i]);
        if (b0 < 0x80) {
            sink(b0);
            ++i;
            continue;
        }
        int extra;
        char32_t c, min;
        if ((b0 & 0xE0) == 0xC0) {
            extra = 1, c = b0 & 0x1F, min = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            extra = 2, c = b0 & 0x0F, min = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            extra = 3, c = b0 & 0x07, min = 0x10000;
        } else {
            return false;
        }
        if (n - i <= static_cast<size_t>(extra)) return false;
        for (int k = 1; k <= extra; ++k) {
            unsigned char b = static_cast<unsigned char>(bytes[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            c = (c << 6) | (b & 0x3F);
        }
        if (c < min || !IsScalar(c)) return false;
        sink(c);
        i += extra + 1;
    }
    return true;
}

}  // namespace

bool UTF8ToUTF16(std::string_view bytes, std::u16string& out) {
    out.clear();
    out.reserve(bytes.size());
    return DecodeUTF8(bytes, [&](char32_t c) { AppendUTF16(out, c); });
}

bool UTF8ToUTF32(std::string_view bytes, std::u32string& out) {
    out.clear();
    out.reserve(bytes.size());
    return DecodeUTF8(bytes, [&](char32_t c) { out.push_back(c); });
}

void AppendUTF8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void AppendUTF16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

std::u32string CodePoints(std::u16string_view units) {
    std::u32string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t u = units[i];
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            out.push_back(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            out.push_back(u);
        }
    }
    return out;
}

bool UTF16ToUTF8(std::u16string_view units, std::string& out, bool lossy) {
    out.clear();
    out.reserve(units.size());
    for (char32_t c : CodePoints(units)) {
        if (c >= 0xD800 && c < 0xE000) {
            if (!lossy) return false;
            c = 0xFFFD;
        }
        AppendUTF8(out, c);
    }
    return true;
}

bool UTF32ToUTF16(std::u32string_view text, std::u16string& out) {
    out.clear();
    out.reserve(text.size());
    for (char32_t c : text) {
        if (!IsScalar(c)) return false;
        AppendUTF16(out, c);
    }
    return true;
}

namespace {

// ICU works on UTF-16 held as UChar; char16_t has the same layout.
icu::UnicodeString ToIcu(std::u16string_view units) {
    return icu::UnicodeString(false, units.data(), static_cast<int32_t>(units.size()));
}

std::u16string FromIcu(icu::UnicodeString const& s) {
    return std::u16string(s.getBuffer(), static_cast<size_t>(s.length()));
}

// Canonical decomposition. Unpaired surrogates pass through unchanged, so text that is
// not valid UTF-16 still compares by its units rather than failing.
std::u32string Nfd(icu::UnicodeString const& text) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Normalizer2 const* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status) || nfd == nullptr) return CodePoints(FromIcu(text));
    icu::UnicodeString out = nfd->normalize(text, status);
    if (U_FAILURE(status)) return CodePoints(FromIcu(text));
    return CodePoints(FromIcu(out));
}

}  // namespace

std::u32string Decompose(std::u16string_view units) { return Nfd(ToIcu(units)); }

std::u32string FoldForCaselessMatch(std::u16string_view units) {
    // NFD(casefold(NFD(text))): the canonical caseless match of the Unicode standard.
    std::u32string first = Decompose(units);
    std::u16string utf16;
    for (char32_t c : first) AppendUTF16(utf16, c);
    icu::UnicodeString folded = ToIcu(utf16);
    folded.foldCase(U_FOLD_CASE_DEFAULT);
    return Nfd(folded);
}

// Full case mappings by the rules of the user's locale (ICU's default, taken from the
// environment), so Turkish text maps dotted and dotless i as its readers expect.
std::u16string MapUpper(std::u16string_view units) {
    icu::UnicodeString s = ToIcu(units);
    s.toUpper(icu::Locale::getDefault());
    return FromIcu(s);
}

std::u16string MapLower(std::u16string_view units) {
    icu::UnicodeString s = ToIcu(units);
    s.toLower(icu::Locale::getDefault());
    return FromIcu(s);
}

}  // namespace kvunicode
