#pragma once
// Small shared helpers: angle conversions, 16.16 fixed point (value times 65,536 in a signed
// 32-bit integer), 0-to-1 floats against bytes, the greatest common divisor, a locale that always
// reads and writes numbers with a full stop, and debug tracing that produces nothing.
#include <cstdarg>
#include <locale>

namespace Vimbo::Tessary::Utility::Math {

// Pi is the float nearest to it (3.1415927), in the double forms too (3.1415927410125732), so
// that values round-trip with the single-precision code.
float deg2rad(float x);
float deg2rad(int x);
float rad2deg(float x);
double deg2rad(double x);
double rad2deg(double x);

// 16.16 conversions, rounding half away from zero. Values whose 16.16 form does not fit in 32
// bits are outside the contract; they give the nearest end of the range, NaN gives 0.
int Float2Fixed(float x);
float Fixed2Float(int x);
double Fixed2Double(int x);
int Double2Fixed(double x);
// The value snapped to the 16.16 grid; no range limit despite the name.
double Clamp2Fixed(double x);
float Clamp2Fixed(float x);

}  // namespace Vimbo::Tessary::Utility::Math

namespace util {

// The value limited to 0 ... 1, times 255, plus 0.5, truncated; NaN gives 0.
unsigned char scaleFloat2Byte(float x);
float scaleByte2Float(unsigned char x);
// Euclid; gcd(0, 0) is 0.
unsigned long gcd(unsigned long a, unsigned long b);

}  // namespace util

// A wide numeric punctuation that answers a fixed decimal point and the classic answers for the
// rest.
template <typename CharT>
class ForcedDecimalPointPunctuation : public std::numpunct<CharT> {
public:
    explicit ForcedDecimalPointPunctuation(CharT decimalPoint, std::size_t refs = 0)
        : std::numpunct<CharT>(refs), _decimalPoint(decimalPoint) {}

protected:
    CharT do_decimal_point() const override { return _decimalPoint; }

private:
    CharT _decimalPoint;
};

// The shared locale for number texts that must not follow the user's decimal comma: a copy of the
// global locale of its first use with the wide decimal point forced to ".". Main thread only.
class CDecimalLocale {
public:
    static std::locale* getLocale();
    // Deletes the shared locale (at shutdown); a later getLocale builds it again.
    static void finalize();

private:
    static std::locale* _sLocale;
};

namespace Vimbo::Tessary::Utility {

// Trace calls left in place throughout the program: they take printf-style arguments, evaluate
// nothing and print nothing.
void dbg_printf(char const* format, ...);
void dbg_printf(char const* format, va_list arguments);
void dbg_wprintf(wchar_t const* format, ...);
void dbg_wprintf(wchar_t const* format, va_list arguments);

}  // namespace Vimbo::Tessary::Utility
