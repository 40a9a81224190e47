#include "platform/math_locale.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace Vimbo::Tessary::Utility::Math {
namespace {

constexpr float kPiF = 3.1415927f;
constexpr double kPiD = static_cast<double>(kPiF);  // 3.1415927410125732, not the double pi
static_assert(kPiD == 3.1415927410125732);

// Truncation toward zero into 32 bits, the range ends for values past it and 0 for NaN: the
// contract leaves them open, and the plain conversion would be undefined.
template <typename T>
int truncToInt(T v) {
    if (!(v == v)) return 0;
    if (v >= static_cast<T>(2147483648.0)) return std::numeric_limits<int>::max();
    if (v <= static_cast<T>(-2147483648.0)) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

}  // namespace

float deg2rad(float x) { return x * kPiF / 180.0f; }
float deg2rad(int x) { return deg2rad(static_cast<float>(x)); }
float rad2deg(float x) { return x * 180.0f / kPiF; }
double deg2rad(double x) { return x * kPiD / 180.0; }
double rad2deg(double x) { return x * 180.0 / kPiD; }

int Float2Fixed(float x) {
    float v = x * 65536.0f;
    v = v >= 0.0f ? v + 0.5f : v - 0.5f;
    return truncToInt(v);
}

float Fixed2Float(int x) { return static_cast<float>(x) * (1.0f / 65536.0f); }
double Fixed2Double(int x) { return static_cast<double>(x) * (1.0 / 65536.0); }

int Double2Fixed(double x) {
    double v = x * 65536.0;
    v = v >= 0.0 ? v + 0.5 : v - 0.5;
    return truncToInt(v);
}

double Clamp2Fixed(double x) { return Fixed2Double(Double2Fixed(x)); }
float Clamp2Fixed(float x) { return Fixed2Float(Float2Fixed(x)); }

}  // namespace Vimbo::Tessary::Utility::Math

namespace util {

unsigned char scaleFloat2Byte(float x) {
    if (!(x == x)) return 0;
    if (x < 0.0f) x = 0.0f;
    if (x > 1.0f) x = 1.0f;
    return static_cast<unsigned char>(x * 255.0f + 0.5f);
}

float scaleByte2Float(unsigned char x) { return static_cast<float>(x) / 255.0f; }

unsigned long gcd(unsigned long a, unsigned long b) {
    for (;;) {
        if (a < b) {
            const unsigned long t = a;
            a = b;
            b = t;
        }
        if (b == 0) return a;
        const unsigned long r = a % b;
        a = b;
        b = r;
    }
}

}  // namespace util

std::locale* CDecimalLocale::_sLocale = nullptr;

std::locale* CDecimalLocale::getLocale() {
    if (_sLocale) return _sLocale;
    // The locale takes ownership of the facet (reference count 0).
    _sLocale = new std::locale(std::locale(), new ForcedDecimalPointPunctuation<wchar_t>(L'.'));
    return _sLocale;
}

void CDecimalLocale::finalize() {
    delete _sLocale;
    _sLocale = nullptr;
}

namespace Vimbo::Tessary::Utility {

void dbg_printf(char const*, ...) {}
void dbg_printf(char const*, va_list) {}
void dbg_wprintf(wchar_t const*, ...) {}
void dbg_wprintf(wchar_t const*, va_list) {}

}  // namespace Vimbo::Tessary::Utility
