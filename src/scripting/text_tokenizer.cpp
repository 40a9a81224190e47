#include "scripting/text_tokenizer.h"

#include <cstring>

#include "host/fixed_math.h"
#include "platform/kv_string.h"

namespace {

constexpr int kPowers = 37;  // 10^0 .. 10^36
constexpr unsigned char kCarriageReturn = 13;

const double* ten_to_the() {
    static const double* table = [] {
        static double powers[kPowers + 1];
        double p = 1.0;
        for (int i = 0; i < kPowers; ++i) {
            powers[i] = p;
            p *= 10.0;
        }
        return powers;
    }();
    return table;
}

// Beyond the table, repeated multiplication keeps going (and overflows to infinity honestly).
double power_of_ten(int exponent) {
    if (exponent < kPowers) return ten_to_the()[exponent];
    double p = ten_to_the()[kPowers - 1];
    for (int i = kPowers - 1; i < exponent && p < 1e308; ++i) p *= 10.0;
    return exponent > 400 ? p * 10.0 : p;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool read_short(const char** cursor, short* out) {
    const char* p = *cursor;
    const bool negative = *p == '-';
    if (negative) ++p;
    if (!digit(*p)) return false;
    uint32_t value = 0;
    while (digit(*p)) value = value * 10 + static_cast<uint32_t>(*p++ - '0');
    int16_t v = static_cast<int16_t>(static_cast<uint16_t>(value));
    *out = negative ? static_cast<short>(-v) : v;
    *cursor = p;
    return true;
}

bool read_double(const char** cursor, double* out) {
    *out = 0.0;
    const char* p = *cursor;
    while (static_cast<signed char>(*p) <= 32 && *p != 0) ++p;
    const char* start = p;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    double whole = 0.0;
    while (digit(*p)) whole = whole * 10.0 + (*p++ - '0');
    double fraction = 0.0;
    if (*p == '.') {
        ++p;
        int k = 0;
        while (digit(*p)) {
            fraction = fraction * 10.0 + (*p++ - '0');
            ++k;
        }
        fraction /= power_of_ten(k);
    }
    double scale = 1.0;
    if (*p == 'e' || *p == 'E') {
        ++p;
        bool negative_exponent = false;
        if (*p == '-' || *p == '+') negative_exponent = *p++ == '-';
        int exponent = 0;
        while (digit(*p)) {
            if (exponent < 10000) exponent = exponent * 10 + (*p - '0');
            ++p;
        }
        scale = negative_exponent ? 1.0 / power_of_ten(exponent) : power_of_ten(exponent);
    }
    if (p == start) return false;
    const double value = (whole + fraction) * scale;
    *out = negative ? -value : value;
    *cursor = p;
    return true;
}

}  // namespace

TokenSet::TokenSet() {
    std::memset(classes_, 49, sizeof classes_);
    for (int c = 1; c <= 32; ++c)
        if (c != kCarriageReturn) classes_[c] = kClassBlank;
    for (int c = 'A'; c <= 'Z'; ++c) classes_[c] = kClassIdent;
    for (int c = 'a'; c <= 'z'; ++c) classes_[c] = kClassIdent;
    classes_['_'] = kClassIdent;
    for (int c = '0'; c <= '9'; ++c) classes_[c] = kClassDigit;
    const struct {
        char c;
        unsigned char cls;
    } others[] = {{'+', 3},  {'=', 4},  {'-', 5},  {'*', 6},  {'/', 7},  {'(', 8},  {')', 9},
                  {'%', 11}, {'[', 12}, {']', 13}, {'&', 14}, {'|', 15}, {'>', 22}, {'<', 26},
                  {';', 47}, {',', 48}, {'"', 50}, {'\'', 51}};
    for (const auto& o : others) classes_[static_cast<unsigned char>(o.c)] = o.cls;
}

const TokenSet& TokenSet::instance() {
    static const TokenSet set;
    return set;
}

void skwhit(char** cursor) {
    const TokenSet& set = TokenSet::instance();
    char* p = *cursor;
    while (*p && set[static_cast<unsigned char>(*p)] == kClassBlank) ++p;
    *cursor = p;
}

bool skip_through_eol(char** cursor) {
    char* p = *cursor;
    while (*p && *p != '\r') ++p;
    *cursor = p;
    return *p == '\r';
}

bool getid(char** cursor, char* out, bool upper) {
    const TokenSet& set = TokenSet::instance();
    char* p = *cursor;
    if (set[static_cast<unsigned char>(*p)] != kClassIdent) return false;
    int stored = 0;
    while (set[static_cast<unsigned char>(*p)] == kClassIdent || set[static_cast<unsigned char>(*p)] == kClassDigit) {
        if (stored < kIdentifierBuffer - 1) {
            char c = *p;
            if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            out[stored++] = c;
        }
        ++p;
    }
    out[stored] = 0;
    *cursor = p;
    return true;
}

bool getqstring(char** cursor, TKVStringUTF8& out) {
    out = "";
    char* p = *cursor;
    if (*p != '"') return false;
    ++p;
    while (*p != '"') {
        if (*p == 0 || *p == '\r') return false;
        out += *p++;
    }
    *cursor = p + 1;
    return true;
}

bool getint(char** cursor, int* out) {
    char* p = *cursor;
    const bool negative = *p == '-';
    if (negative) ++p;
    if (!digit(*p)) return false;
    uint32_t value = 0;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        for (int d; (d = hex_value(*p)) >= 0; ++p) value = value * 16 + static_cast<uint32_t>(d);
    } else if (p[0] == '0' && digit(p[1])) {
        ++p;
        while (*p >= '0' && *p <= '7') value = value * 8 + static_cast<uint32_t>(*p++ - '0');
    } else if (p[0] == '0') {
        ++p;
    } else {
        while (digit(*p)) value = value * 10 + static_cast<uint32_t>(*p++ - '0');
    }
    if (negative) value = 0u - value;
    *out = static_cast<int>(value);
    *cursor = p;
    return true;
}

bool getlong(char** cursor, int* out) { return getint(cursor, out); }

bool getshort(const char** cursor, short* out) { return read_short(cursor, out); }

bool getshort(char** cursor, short* out) {
    const char* p = *cursor;
    if (!read_short(&p, out)) return false;
    *cursor = const_cast<char*>(p);
    return true;
}

bool gethexbyte(char** cursor, unsigned char* out) {
    const int high = hex_value((*cursor)[0]);
    if (high < 0) return false;
    const int low = hex_value((*cursor)[1]);
    if (low < 0) return false;
    *out = static_cast<unsigned char>(high * 16 + low);
    *cursor += 2;
    return true;
}

bool getfixpoint(char** cursor, int* out) {
    char* p = *cursor;
    if (*p != '-' && *p != '.' && !digit(*p)) return false;
    const bool negative = *p == '-';
    if (negative) ++p;
    uint32_t whole = 0;
    while (digit(*p)) whole = (whole * 10 + static_cast<uint32_t>(*p++ - '0')) & 0xFFFF;
    int32_t fraction_fixed = 0;
    if (*p == '.') {
        ++p;
        int power = 1;
        int fraction = 0;
        while (digit(*p)) {
            if (power < 10000) {
                power *= 10;
                fraction = fraction * 10 + (*p - '0');
            }
            ++p;
        }
        fraction_fixed = FixRatio(static_cast<short>(fraction), static_cast<short>(power));
    }
    const uint32_t value = (whole << 16) + static_cast<uint32_t>(fraction_fixed);
    *out = static_cast<int>(negative ? 0u - value : value);
    *cursor = p;
    return true;
}

bool getdouble(const char** cursor, double* out) { return read_double(cursor, out); }

bool getdouble(char** cursor, double* out) {
    const char* p = *cursor;
    if (!read_double(&p, out)) return false;
    *cursor = const_cast<char*>(p);
    return true;
}

bool getfloat(char** cursor, float* out) {
    double value;
    if (!getdouble(cursor, &value)) return false;
    *out = static_cast<float>(value);
    return true;
}
