#include "host/extended80.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

uint64_t bits_of(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

const double kTable[] = {0.0,
                         -0.0,
                         1.0,
                         -1.0,
                         1.0 / 3.0,
                         -2.5,
                         std::numeric_limits<double>::denorm_min(),
                         -std::numeric_limits<double>::denorm_min(),
                         DBL_MIN,
                         DBL_MIN / 3.0,
                         std::nextafter(DBL_MIN, 0.0),
                         DBL_MAX,
                         -DBL_MAX,
                         std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN(),
                         65536.0,
                         1e-300,
                         123456789.123456789};

TEST(Extended80, DoublesRoundTripBitExactly) {
    for (double d : kTable) {
        extended80 x;
        dtox80(&d, &x);
        EXPECT_EQ(bits_of(x80tod(&x)), bits_of(d)) << d;
    }
}

#if defined(__x86_64__) && LDBL_MANT_DIG == 64
// The compiler's long double on x86-64 is the same 80-bit format: its bytes are the reference.
void from_long_double(long double v, extended80* x) {
    unsigned char raw[16] = {};
    std::memcpy(raw, &v, 10);
    uint64_t s = 0;
    for (int i = 7; i >= 0; --i) s = (s << 8) | raw[i];
    x->exp = static_cast<uint16_t>(raw[8] | (raw[9] << 8));
    for (int i = 3; i >= 0; --i) {
        x->man[i] = static_cast<uint16_t>(s);
        s >>= 16;
    }
}

TEST(Extended80, MatchesTheProcessorsExtendedFormat) {
    for (double d : kTable) {
        extended80 ours, theirs;
        dtox80(&d, &ours);
        from_long_double(static_cast<long double>(d), &theirs);
        EXPECT_EQ(0, std::memcmp(&ours, &theirs, sizeof ours)) << d;
    }
    // Narrowing values that are not doubles: rounding, overflow and underflow.
    const long double wide[] = {1.0L / 3.0L, 2.0L / 3.0L, -1.0L / 7.0L, 1.0L + LDBL_EPSILON,
                                1.0L + 0x1p-53L,  1.0L + 0x1p-53L + 0x1p-60L, 1.0L + 3 * 0x1p-53L,
                                LDBL_MAX, -LDBL_MAX, LDBL_MIN, 0x1p-1075L, 0x1.8p-1075L, 0x1p-1076L,
                                0x1.fffffffffffff8p-1023L, 0x1.fffffffffffffcp+1023L};
    for (long double v : wide) {
        extended80 x;
        from_long_double(v, &x);
        EXPECT_EQ(bits_of(x80tod(&x)), bits_of(static_cast<double>(v))) << static_cast<double>(v);
    }
}
#endif

TEST(Extended80, OneHasThePinnedForm) {
    double one = 1.0;
    extended80 x;
    dtox80(&one, &x);
    EXPECT_EQ(x.exp, 0x3FFF);
    EXPECT_EQ(x.man[0], 0x8000);
    EXPECT_EQ(x.man[1] | x.man[2] | x.man[3], 0);
}

}  // namespace
