#include "platform/kv_string.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "host/apple_event.h"
#include "host/file_types.h"
#include "unicode_text.h"

// The system encoding is UTF-8 here, so "system-encoded" and UTF-8 input read alike.
namespace {

std::u16string FromSystem(std::string_view bytes, bool* ok = nullptr) {
    std::u16string units;
    bool good = kvunicode::UTF8ToUTF16(bytes, units);
    if (ok) *ok = good;
    if (!good) units.clear();
    return units;
}

std::string_view UpToZero(char const* text) { return text ? std::string_view(text) : std::string_view(); }

bool IsAsciiOnly(std::u16string const& s) {
    return std::all_of(s.begin(), s.end(), [](char16_t c) { return c < 0x80; });
}

char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

}  // namespace

TKVStringUTF8::TKVStringUTF8() = default;
TKVStringUTF8::TKVStringUTF8(char ch) : m_text(FromSystem(std::string_view(&ch, 1))) {}
TKVStringUTF8::TKVStringUTF8(char const* text) : m_text(FromSystem(UpToZero(text))) {}
TKVStringUTF8::TKVStringUTF8(std::string const& text) : m_text(FromSystem(text)) {}
TKVStringUTF8::TKVStringUTF8(std::wstring const& text) { *this = text; }
TKVStringUTF8::TKVStringUTF8(unsigned char const* pstr) {
    if (pstr) m_text = FromSystem(std::string_view(reinterpret_cast<char const*>(pstr + 1), pstr[0]));
}
TKVStringUTF8::TKVStringUTF8(TKVStringUTF8 const& other) : m_text(other.m_text) {}
TKVStringUTF8::TKVStringUTF8(TKVStringUTF8&& other) noexcept : m_text(std::move(other.m_text)) {
    other.m_text.clear();
}
TKVStringUTF8::~TKVStringUTF8() = default;

TKVStringUTF8 TKVStringUTF8::FromUnits(std::u16string units) {
    TKVStringUTF8 s;
    s.m_text = std::move(units);
    return s;
}

void TKVStringUTF8::ReplaceStorage(std::u16string units) {
    m_text = std::move(units);
    m_released = false;
    m_utf8.reset();
}

TKVStringUTF8& TKVStringUTF8::operator=(TKVStringUTF8 const& other) {
    if (this != &other) ReplaceStorage(other.m_text);
    return *this;
}
TKVStringUTF8& TKVStringUTF8::operator=(TKVStringUTF8&& other) noexcept {
    if (this != &other) {
        ReplaceStorage(std::move(other.m_text));
        other.m_text.clear();
    }
    return *this;
}
TKVStringUTF8& TKVStringUTF8::operator=(std::string const& text) {
    ReplaceStorage(FromSystem(text));
    return *this;
}
TKVStringUTF8& TKVStringUTF8::operator=(std::wstring const& text) {
    std::u16string units;
    std::u32string wide(text.begin(), text.end());
    if (!kvunicode::UTF32ToUTF16(wide, units)) units.clear();
    ReplaceStorage(std::move(units));
    return *this;
}

TKVStringUTF8& TKVStringUTF8::operator+=(char ch) {
    m_released = false;
    m_text += FromSystem(std::string_view(&ch, 1));
    return *this;
}
TKVStringUTF8& TKVStringUTF8::operator+=(unsigned short unit) {
    m_released = false;
    m_text.push_back(static_cast<char16_t>(unit));
    return *this;
}
TKVStringUTF8& TKVStringUTF8::operator+=(TKVStringUTF8 const& other) {
    m_released = false;
    m_text += other.m_text;  // safe for self-append: std::basic_string handles aliasing
    return *this;
}

bool TKVStringUTF8::operator==(TKVStringUTF8 const& other) const {
    if (m_text == other.m_text) return true;
    if (IsAsciiOnly(m_text) && IsAsciiOnly(other.m_text)) return false;
    return kvunicode::Decompose(m_text) == kvunicode::Decompose(other.m_text);
}
bool TKVStringUTF8::operator!=(TKVStringUTF8 const& other) const { return !(*this == other); }

bool TKVStringUTF8::IsEqualNotCaseSensitive(TKVStringUTF8 const& other) const {
    if (IsAsciiOnly(m_text) && IsAsciiOnly(other.m_text)) {
        return std::equal(m_text.begin(), m_text.end(), other.m_text.begin(), other.m_text.end(),
                          [](char16_t a, char16_t b) { return AsciiLower(a) == AsciiLower(b); });
    }
    return kvunicode::FoldForCaselessMatch(m_text) == kvunicode::FoldForCaselessMatch(other.m_text);
}

bool operator<(TKVStringUTF8 const& a, TKVStringUTF8 const& b) {
    // UTF-8 byte order is code point order. In UTF-16 that is unit order once the units
    // above the surrogates are moved below them, so no UTF-8 forms need building.
    auto fix = [](char16_t c) -> uint32_t { return c >= 0xE000 ? c - 0x800u : c >= 0xD800 ? c + 0x2000u : c; };
    auto const& x = a.Units();
    auto const& y = b.Units();
    size_t n = std::min(x.size(), y.size());
    for (size_t i = 0; i < n; ++i) {
        if (x[i] != y[i]) return fix(x[i]) < fix(y[i]);
    }
    return x.size() < y.size();
}

TKVStringUTF8 operator+(TKVStringUTF8 const& a, TKVStringUTF8 const& b) {
    return TKVStringUTF8::FromUnits(a.Units() + b.Units());
}

void TKVStringUTF8::InsertStr(TKVStringUTF8 const& other, unsigned long position) {
    if (m_released) return;
    std::u16string copy = other.m_text;  // `other` may be this string
    m_text.insert(std::min<size_t>(position, m_text.size()), copy);
}

// --- getters ---

char* TKVStringUTF8::RefreshUTF8() const {
    std::string bytes;
    kvunicode::UTF16ToUTF8(m_text, bytes, true);
    m_utf8.reset(new char[bytes.size() + 1]);
    std::memcpy(m_utf8.get(), bytes.data(), bytes.size());
    m_utf8[bytes.size()] = 0;
    return m_utf8.get();
}

char const* TKVStringUTF8::StrGet() const { return RefreshUTF8(); }
char const* TKVStringUTF8::GetUTF8() const { return RefreshUTF8(); }

wchar_t const* TKVStringUTF8::GetWide() const {
    m_wide = static_cast<std::wstring>(*this);
    return m_wide.c_str();
}

TKVStringUTF8::operator std::wstring() const {
    std::wstring out;
    out.reserve(m_text.size());
    for (char32_t c : kvunicode::CodePoints(m_text)) {
        if (c == 0) break;
        if (c >= 0xD800 && c < 0xE000) c = U'?';
        out.push_back(static_cast<wchar_t>(c));
    }
    return out;
}

TKVStringUTF8::operator std::string() const {
    std::string out;
    if (!kvunicode::UTF16ToUTF8(m_text, out, false)) out.clear();
    return out;
}

void TKVStringUTF8::ToUTF8(char* buffer, unsigned long size) const {
    char const* bytes = RefreshUTF8();
    if (!buffer || size == 0) return;
    size_t n = std::strlen(bytes);
    if (n > size - 1) {
        n = size - 1;
        // Cut on a character boundary so the buffer always holds valid UTF-8.
        while (n > 0 && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(buffer, bytes, n);
    std::memset(buffer + n, 0, size - n);
}

bool TKVStringUTF8::ToPPtr(unsigned char* buffer) const {
    if (!buffer) return false;
    std::string bytes;
    if (!kvunicode::UTF16ToUTF8(m_text, bytes, false) || bytes.size() > 255) return false;
    buffer[0] = static_cast<unsigned char>(bytes.size());
    std::memcpy(buffer + 1, bytes.data(), bytes.size());
    return true;
}
bool TKVStringUTF8::ToFSSpec(unsigned char* buffer) const { return ToPPtr(buffer); }

bool TKVStringUTF8::ToUnicode(HFSUniStr255* record) const {
    if (!record || m_text.size() >= 255) return false;
    record->length = static_cast<uint16_t>(m_text.size());
    std::copy(m_text.begin(), m_text.end(), record->unicode);
    return true;
}

bool TKVStringUTF8::ToAEDesc(AEDesc* desc) const {
    if (m_released || !desc) return false;
    desc->descriptorType = typeUnicodeText;
    desc->data.resize(m_text.size() * 2);
    std::memcpy(desc->data.data(), m_text.data(), m_text.size() * 2);  // native order
    return true;
}

unsigned long TKVStringUTF8::Length() const { return m_text.size(); }

unsigned short TKVStringUTF8::GetChar(unsigned long position) const {
    return position < m_text.size() ? m_text[position] : 0;
}

TKVStringUTF8 TKVStringUTF8::SubString(unsigned long start, unsigned long count) const {
    if (start >= m_text.size()) return TKVStringUTF8();
    return FromUnits(m_text.substr(start, count));
}

// --- setting the whole text ---

void TKVStringUTF8::FromCPtr(char const* utf8) { ReplaceStorage(FromSystem(UpToZero(utf8))); }
void TKVStringUTF8::FromUTF8(char const* utf8) { ReplaceStorage(FromSystem(UpToZero(utf8))); }

void TKVStringUTF8::FromPPtr(unsigned char const* pstr) {
    if (!pstr) return;
    bool ok = false;
    auto units = FromSystem(std::string_view(reinterpret_cast<char const*>(pstr + 1), pstr[0]), &ok);
    if (ok) ReplaceStorage(std::move(units));
}
void TKVStringUTF8::FromFSSpec(unsigned char const* pstr) { FromPPtr(pstr); }

bool TKVStringUTF8::FromUnicode(HFSUniStr255 const* record) {
    if (!record) return false;
    size_t n = std::min<size_t>(record->length, 255);
    ReplaceStorage(std::u16string(record->unicode, record->unicode + n));
    return true;
}

void TKVStringUTF8::Initialize(char const* text, bool /*isUTF8*/) {
    ReplaceStorage(FromSystem(UpToZero(text)));
}

void TKVStringUTF8::FromInt(int value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d", value);
    ReplaceStorage(FromSystem(buf));
}
void TKVStringUTF8::FromInt(long long value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld", value);
    ReplaceStorage(FromSystem(buf));
}

void TKVStringUTF8::FromFourCharT(unsigned int code, bool asCharacters) {
    if (asCharacters || code > 0x21212121u) {
        char bytes[4] = {static_cast<char>(code >> 24), static_cast<char>(code >> 16),
                         static_cast<char>(code >> 8), static_cast<char>(code)};
        ReplaceStorage(FromSystem(std::string_view(bytes, 4)));
    } else {
        FromInt(static_cast<long long>(code));
    }
}

void TKVStringUTF8::FromBinary(unsigned char* bytes, unsigned long count) {
    static const char kHex[] = "0123456789abcdef";
    std::u16string units;
    units.reserve(count * 2);
    for (unsigned long i = 0; bytes && i < count; ++i) {
        units.push_back(static_cast<char16_t>(kHex[bytes[i] >> 4]));
        units.push_back(static_cast<char16_t>(kHex[bytes[i] & 15]));
    }
    ReplaceStorage(std::move(units));
}

void TKVStringUTF8::Purge() {
    m_text.clear();
    m_text.shrink_to_fit();
    m_utf8.reset();
    m_released = true;
}

// --- editing in place ---

void TKVStringUTF8::Empty() { m_text.clear(); }

bool TKVStringUTF8::EraseStr(unsigned long position, unsigned long count) {
    if (position < m_text.size()) m_text.erase(position, count);
    return true;
}

void TKVStringUTF8::SetLength(unsigned long length) {
    if (length < m_text.size()) m_text.resize(length);
}

void TKVStringUTF8::Replace(TKVStringUTF8 const& from, TKVStringUTF8 const& to, unsigned long start) {
    if (from.m_text.empty()) return;
    TKVStringUTF8 const find(from), with(to);  // either may alias this string
    unsigned long pos = Find(find, start);
    while (pos != kNotFound) {
        EraseStr(pos, find.Length());
        InsertStr(with, pos);
        pos = Find(find, pos + with.Length());
    }
}

void TKVStringUTF8::Replace(unsigned short from, unsigned short to, unsigned long start) {
    auto system_char = [](unsigned short code) {
        if (code >= 256) {
            char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
            return TKVStringUTF8(std::string(bytes, 2));
        }
        return TKVStringUTF8(static_cast<char>(code));
    };
    TKVStringUTF8 f = system_char(from), t = system_char(to);
    if (f.IsEmpty() || t.IsEmpty()) return;
    Replace(f, t, start);
}

void TKVStringUTF8::ToUpper() { m_text = kvunicode::MapUpper(m_text); }
void TKVStringUTF8::ToLower() { m_text = kvunicode::MapLower(m_text); }

// --- search ---

unsigned long TKVStringUTF8::Find(TKVStringUTF8 const& what, unsigned long start) const {
    if (what.m_text.empty() || start >= m_text.size()) return kNotFound;
    size_t pos = m_text.find(what.m_text, start);
    return pos == std::u16string::npos || pos >= kNotFound ? kNotFound : pos;
}
unsigned long TKVStringUTF8::SearchStr(TKVStringUTF8 const& what, unsigned long start) const {
    return Find(what, start);
}

unsigned long TKVStringUTF8::FindPosFromRight(TKVStringUTF8 const& what) const {
    if (m_text.empty()) return kNotFound;
    return FindPosFromRight(what, m_text.size() - 1);
}

unsigned long TKVStringUTF8::FindPosFromRight(TKVStringUTF8 const& what, unsigned long last) const {
    size_t n = what.m_text.size();
    size_t range = last >= m_text.size() ? m_text.size() : last + 1;
    if (n == 0 || n > range) return kNotFound;
    size_t pos = std::u16string_view(m_text).substr(0, range).rfind(what.m_text);
    return pos == std::u16string::npos || pos >= kNotFound ? kNotFound : pos;
}

unsigned long TKVStringUTF8::FindFirstOf(char const* set) const {
    unsigned long best = kNotFound;
    for (; set && *set; ++set) {
        TKVStringUTF8 one(*set);
        unsigned long pos = Find(one, 0);
        if (pos < best) best = pos;
    }
    return best;
}

unsigned long TKVStringUTF8::FindFirstNot(char ch) const {
    TKVStringUTF8 one(ch);
    char16_t unit = one.m_text.size() == 1 ? one.m_text[0] : 0;
    for (size_t i = 0; i < m_text.size() && i < kNotFound; ++i) {
        if (m_text[i] == 0 || m_text[i] != unit) return i;
    }
    return kNotFound;
}

bool TKVStringUTF8::IsCharAt(unsigned long position, TKVStringUTF8 const& other) const {
    if (position >= m_text.size() || m_text[position] == 0 || other.m_text.empty()) return false;
    return m_text[position] == other.m_text[0];
}

int32_t TKVStringUTF8::ToInt32() const {
    size_t i = 0;
    auto space = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v'; };
    while (i < m_text.size() && space(m_text[i])) ++i;
    bool negative = false;
    if (i < m_text.size() && (m_text[i] == u'-' || m_text[i] == u'+')) negative = m_text[i++] == u'-';
    long long value = 0;
    for (; i < m_text.size() && m_text[i] >= u'0' && m_text[i] <= u'9'; ++i) {
        value = value * 10 + (m_text[i] - u'0');
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    return static_cast<int32_t>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}
