#include "unicode_text.h"

#include <algorithm>

#include "unicode_tables.h"

namespace kvunicode {
namespace {

constexpr char32_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
constexpr char32_t kLCount = 19, kVCount = 21, kTCount = 28;
constexpr char32_t kNCount = kVCount * kTCount, kSCount = kLCount * kNCount;

Mapping const* Lookup(MappingTable const& table, char32_t c) {
    auto end = table.rows + table.count;
    auto it = std::lower_bound(table.rows, end, c,
                               [](Mapping const& m, char32_t v) { return m.cp < v; });
    return (it != end && it->cp == c) ? it : nullptr;
}

uint8_t CombiningClass(char32_t c) {
    if (c < 0x300) return 0;
    auto const& t = kCombiningClasses;
    auto end = t.rows + t.count;
    auto it = std::upper_bound(t.rows, end, c,
                               [](char32_t v, ClassRange const& r) { return v < r.first; });
    if (it == t.rows) return 0;
    --it;
    return c <= it->last ? it->ccc : 0;
}

void DecomposeInto(std::u32string& out, char32_t c) {
    if (c < 0xC0) {
        out.push_back(c);
        return;
    }
    if (c >= kSBase && c < kSBase + kSCount) {
        char32_t s = c - kSBase;
        out.push_back(kLBase + s / kNCount);
        out.push_back(kVBase + (s % kNCount) / kTCount);
        if (s % kTCount) out.push_back(kTBase + s % kTCount);
        return;
    }
    if (auto m = Lookup(kDecompositions, c)) {
        out.append(kDecompositions.pool + m->offset, m->length);
    } else {
        out.push_back(c);
    }
}

// Stable sort of each run of non-starters by combining class.
void CanonicalOrder(std::u32string& s) {
    size_t i = 0;
    while (i < s.size()) {
        if (CombiningClass(s[i]) == 0) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < s.size() && CombiningClass(s[j]) != 0) ++j;
        if (j - i > 1) {
            std::stable_sort(s.begin() + i, s.begin() + j, [](char32_t a, char32_t b) {
                return CombiningClass(a) < CombiningClass(b);
            });
        }
        i = j;
    }
}

std::u32string DecomposeCodePoints(std::u32string_view cps) {
    std::u32string out;
    out.reserve(cps.size());
    for (char32_t c : cps) DecomposeInto(out, c);
    CanonicalOrder(out);
    return out;
}

std::u16string MapCase(std::u16string_view units, MappingTable const& table) {
    std::u16string out;
    out.reserve(units.size());
    for (char32_t c : CodePoints(units)) {
        if (auto m = Lookup(table, c)) {
            for (uint8_t k = 0; k < m->length; ++k) AppendUTF16(out, table.pool[m->offset + k]);
        } else {
            AppendUTF16(out, c);
        }
    }
    return out;
}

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

std::u32string Decompose(std::u16string_view units) { return DecomposeCodePoints(CodePoints(units)); }

std::u32string FoldForCaselessMatch(std::u16string_view units) {
    std::u32string first = Decompose(units);
    std::u32string folded;
    folded.reserve(first.size());
    for (char32_t c : first) {
        if (auto m = Lookup(kCaseFold, c)) {
            folded.append(kCaseFold.pool + m->offset, m->length);
        } else {
            folded.push_back(c);
        }
    }
    return DecomposeCodePoints(folded);
}

std::u16string MapUpper(std::u16string_view units) { return MapCase(units, kUpper); }
std::u16string MapLower(std::u16string_view units) { return MapCase(units, kLower); }

}  // namespace kvunicode
