#include "platform/utility_strings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <emmintrin.h>

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "core/random.h"
#include "platform/kv_string.h"

int32_t MacOsVersion = 0;
unsigned char systemX = 0;

// ---- length-prefixed strings ----

unsigned char* pstrcpy(unsigned char* dst, const unsigned char* src) {
    if (!src) {
        dst[0] = 0;
        return dst;
    }
    std::memmove(dst, src, static_cast<size_t>(src[0]) + 1);
    return dst;
}

void safe_pstrcpy(unsigned char* dst, unsigned char* src) {
    // Byte by byte, re-reading the source length each time: safe when the two overlap.
    for (int i = 0; i <= src[0]; ++i) dst[i] = src[i];
}

namespace {
void pcut(unsigned char* dst, const unsigned char* src, int limit) {
    const int len = std::min<int>(src[0], limit);
    std::memmove(dst + 1, src + 1, static_cast<size_t>(len));
    dst[0] = static_cast<unsigned char>(len);
}
}  // namespace

void p32strcpy(unsigned char* dst, unsigned char* src) { pcut(dst, src, 32); }
void safe_p32strcpy(unsigned char* dst, unsigned char* src) { pcut(dst, src, 32); }
void p31strcpy(unsigned char* dst, unsigned char* src) { pcut(dst, src, 31); }
void p63strcpy(unsigned char* dst, unsigned char* src) { pcut(dst, src, 63); }

void pstrcat(unsigned char* dst, const unsigned char* src) {
    // The caller keeps the sum within 255; the copy is still cut there so nothing is written
    // past a 256-byte buffer.
    const int room = 255 - dst[0];
    const int len = std::min<int>(src[0], room);
    std::memmove(dst + 1 + dst[0], src + 1, static_cast<size_t>(len));
    dst[0] = static_cast<unsigned char>(dst[0] + len);
}

void safe_pstrcat(unsigned char* dst, unsigned char* src) {
    const int room = 255 - dst[0];
    const int len = std::min<int>(src[0], room);
    const int start = dst[0];
    for (int i = 0; i < len; ++i) dst[1 + start + i] = src[1 + i];
    int total = start + len;
    if (total == 255) total = 254;
    dst[0] = static_cast<unsigned char>(total);
}

bool pcomp(const unsigned char* a, const unsigned char* b) {
    if (a[0] != b[0]) return false;
    return std::memcmp(a + 1, b + 1, a[0]) == 0;
}

// ---- zero-terminated strings ----

char* strtac(char* dst, char* src) {
    const size_t n = std::strlen(src);
    const size_t d = std::strlen(dst);
    std::memmove(dst + n, dst, d + 1);
    std::memmove(dst, src, n);
    return dst;
}

char* strntac(char* dst, char* src, short n) {
    size_t len = std::strlen(src);
    if (n >= 0) len = std::min<size_t>(len, static_cast<size_t>(n));
    const size_t d = std::strlen(dst);
    std::memmove(dst + len, dst, d + 1);
    std::memmove(dst, src, len);
    return dst;
}

char* remove_blanks(char* s) {
    size_t i = 0;
    while (s[i] == ' ') ++i;
    if (i) std::memmove(s, s + i, std::strlen(s + i) + 1);
    return s;
}

char* strip_leading_blanks(char* s) { return remove_blanks(s); }

char* remove_trailing_zeros(char* s) {
    size_t n = std::strlen(s);
    size_t len = n;
    while (len > 0 && s[len - 1] == '0') --len;
    if (len > 1 && s[len - 1] == get_decimal_point()) --len;
    s[len] = 0;
    return s;
}

char* copyCstr(char* dst, char* src) {
    // Bounded by the destination's current text: nothing past its old terminator is written.
    const size_t room = std::strlen(dst);
    const size_t len = std::min(room, std::strlen(src));
    std::memmove(dst, src, len);
    dst[len] = 0;
    return dst + len + 1;
}

// ---- number texts ----

namespace Vimbo::Tessary::Utility {

std::wstring DecimalSeparatorOf(const char* localeId) {
    const icu::Locale locale = localeId ? icu::Locale(localeId) : icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    const icu::DecimalFormatSymbols symbols(locale, status);
    if (U_FAILURE(status)) return L".";
    const icu::UnicodeString& sep = symbols.getConstSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol);
    std::wstring out;
    for (int32_t i = 0; i < sep.length(); i = sep.moveIndex32(i, 1)) out += static_cast<wchar_t>(sep.char32At(i));
    return out.empty() ? L"." : out;
}

}  // namespace Vimbo::Tessary::Utility

namespace {
// The user's locale (the environment's, as ICU reads it), asked once for the life of the process.
const std::wstring& currentSeparator() {
    static const std::wstring separator = Vimbo::Tessary::Utility::DecimalSeparatorOf(nullptr);
    return separator;
}
}  // namespace

char get_decimal_point() {
    static const char point = [] {
        const std::string utf8 = w_to_utf8(currentSeparator());
        return utf8.empty() ? '.' : utf8[0];
    }();
    return point;
}

void fix_decimal(char* s) {
    const char point = get_decimal_point();
    for (; *s; ++s)
        if (*s == '.') *s = point;
}

void fix_decimal(wchar_t* s) {
    const wchar_t point = currentSeparator()[0];
    for (; *s; ++s)
        if (*s == L'.') *s = point;
}

void percent_to_pstring(short v, unsigned char* out, bool percent) {
    char text[16];
    int n = std::snprintf(text, sizeof text, "%3d%s", static_cast<int>(v), percent ? "%" : "");
    n = std::clamp(n, 0, 15);
    out[0] = static_cast<unsigned char>(n);
    std::memcpy(out + 1, text, static_cast<size_t>(n));
}

void percent_to_pstring_trimmed(short v, unsigned char* out, bool percent) {
    char text[16];
    int n = std::snprintf(text, sizeof text, "%d%s", static_cast<int>(v), percent ? "%" : "");
    n = std::clamp(n, 0, 15);
    out[0] = static_cast<unsigned char>(n);
    std::memcpy(out + 1, text, static_cast<size_t>(n));
}

void float_percent_to_cstring_trimmed(float v, char* out, bool percent) {
    const double d = v;
    if (v < 1000.0f) {
        std::snprintf(out, 64, d >= 100.0 ? "%3.1f" : "%2.1f", d);
        fix_decimal(out);
        remove_trailing_zeros(out);
    } else {
        std::snprintf(out, 64, "%4.0f", d);
    }
    if (percent) std::strcat(out, "%");
}

void shortenFileName(TKVStringUTF8& name, unsigned long maxLength) {
    const std::wstring text = name;
    if (text.size() <= maxLength || maxLength <= 3) return;
    const unsigned long tail = (maxLength - 3) / 2, head = maxLength - 3 - tail;
    name = text.substr(0, head) + L"..." + text.substr(text.size() - tail);
}

// ---- numbers, colour and fills ----

namespace {
// Truncation toward zero that stays defined outside the integer range (the value wraps the way
// the 64-bit conversion would, and non-numbers give 0).
int64_t trunc64(double x) {
    if (!(std::fabs(x) < 9.2e18)) return 0;
    return static_cast<int64_t>(x);
}
}  // namespace

short iround(float x) {
    const double d = x < 0 ? static_cast<double>(x) - 0.5 : static_cast<double>(x) + 0.5;
    return static_cast<short>(static_cast<uint16_t>(static_cast<uint64_t>(trunc64(d))));
}

int drnd(double x) {
    const double t = std::trunc(x);
    double r = t;
    if (x - 0.5 > t) {
        r = t + 1;
    } else if (t > x + 0.5) {
        r = t - 1;
    }
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(trunc64(r))));
}

int ConcFixRand() {
    uint32_t sum = 0;
    for (int i = 0; i < 3; ++i) {
        rnd();
        sum += static_cast<uint16_t>(static_cast<uint32_t>(seed) >> 15);
    }
    const int m = static_cast<int>(sum / 3);
    return 2 * std::abs(m - 32768);
}

void make_RGBColor(RGBColor* c, unsigned int value) {
    c->red = static_cast<uint16_t>(((value >> 16) & 255) * 257);
    c->green = static_cast<uint16_t>(((value >> 8) & 255) * 257);
    c->blue = static_cast<uint16_t>((value & 255) * 257);
}

void GetMacOSVersion() {
    // There is no system version selector here; answer the oldest system the program's file
    // formats and behaviours assume (10.6), so version checks take their modern branch.
    MacOsVersion = 0x1060;
    systemX = MacOsVersion >= 0x1000;
}

namespace {
// Single words go through memcpy: the destination may be odd, and a misaligned 16-bit store is
// not allowed in C++.
inline void put16(unsigned char* p, int64_t i, unsigned short v) { std::memcpy(p + 2 * i, &v, 2); }

void fill16(unsigned char* p, int64_t count, short value) {
    if (count <= 0) return;
    const unsigned short v = static_cast<unsigned short>(value);
    const uintptr_t m = reinterpret_cast<uintptr_t>(p) % 16;
    const int64_t h = m == 0 ? 0 : static_cast<int64_t>((16 - m) / 2);
    if (count < 8 || (m & 1) || count < h + 8) {
        for (int64_t i = 0; i < count; ++i) put16(p, i, v);
        return;
    }
    int64_t i = 0;
    for (; i < h; ++i) put16(p, i, v);
    const __m128i block = _mm_set1_epi16(value);
    const int64_t end = count - ((count - h) % 8);
    for (; i < end; i += 8) _mm_store_si128(reinterpret_cast<__m128i*>(p + 2 * i), block);
    for (; i < count; ++i) put16(p, i, v);
}
}  // namespace

void fillshort(void* dst, unsigned short count, short value) { fill16(static_cast<unsigned char*>(dst), count, value); }
void longfillshort(void* dst, int count, short value) { fill16(static_cast<unsigned char*>(dst), count, value); }

// ---- bounds ----

void null_bounds(int* b) {
    b[0] = 2147483647;
    b[1] = 2147483647;
    b[2] = -2147483647;
    b[3] = -2147483647;
}

void add_point_to_bounds(int* p, int* b) {
    b[0] = std::min(b[0], p[0]);
    b[2] = std::max(b[2], p[0]);
    b[1] = std::min(b[1], p[1]);
    b[3] = std::max(b[3], p[1]);
}

void add_bounds_to_bounds(int* a, int* b) {
    b[0] = std::min(a[0], b[0]);
    b[1] = std::min(a[1], b[1]);
    b[2] = std::max(a[2], b[2]);
    b[3] = std::max(a[3], b[3]);
}

void intersect_bounds(int* a, int* b) {
    b[0] = std::max(a[0], b[0]);
    b[1] = std::max(a[1], b[1]);
    b[2] = std::min(a[2], b[2]);
    b[3] = std::min(a[3], b[3]);
}

bool bounds_within_bounds(int* a, int* b) { return a[0] >= b[0] && a[2] <= b[2] && a[1] >= b[1] && a[3] <= b[3]; }

bool bounds_outside_bounds(int* a, int* b) { return a[2] < b[0] || a[3] < b[1] || b[2] < a[0] || b[3] < a[1]; }

bool point_within_bounds(int* p, int* b) { return b[0] <= p[0] && p[0] <= b[2] && b[1] <= p[1] && p[1] <= b[3]; }

// ---- other ----

Handle pack_buffer_to_pich_rsrc(unsigned int* values, short count, short size) {
    if (count < 0 || size < 0) return nullptr;
    const size_t n = static_cast<size_t>(count) * static_cast<size_t>(size);
    Handle h = NewHandle(static_cast<Size>(8 + 4 * n));
    if (!h) return nullptr;
    unsigned char* p = reinterpret_cast<unsigned char*>(*h);
    // Big-endian, like every other stored record.
    const uint16_t header[4] = {0, 0, static_cast<uint16_t>(count), static_cast<uint16_t>(size)};
    for (int i = 0; i < 4; ++i) {
        p[2 * i] = static_cast<unsigned char>(header[i] >> 8);
        p[2 * i + 1] = static_cast<unsigned char>(header[i]);
    }
    for (size_t i = 0; i < n; ++i) {
        const uint32_t v = values ? values[i] : 0;
        p[8 + 4 * i] = static_cast<unsigned char>(v >> 24);
        p[9 + 4 * i] = static_cast<unsigned char>(v >> 16);
        p[10 + 4 * i] = static_cast<unsigned char>(v >> 8);
        p[11 + 4 * i] = static_cast<unsigned char>(v);
    }
    return h;
}

void PutDoubleIText(char**, double) {}
void PutDoubleITextPrec(char**, double, short) {}
void PutFloatIText(char**, float) {}
void PutShortIText(char**, short) {}
void PutLongIText(char**, int) {}
void draw_slider(slider*) {}
bool limit_length(unsigned char*, short) { return true; }
