#include "platform/units.h"

#include <cstdio>
#include <cstring>

#include "host/door_ledger.h"
#include "host/endian_flipper.h"
#include "host/resource.h"
#include "platform/utility_strings.h"

namespace Vimbo::Tessary::Utility {

namespace {
NumericTextHost gHost;
}

void SetNumericTextHost(const NumericTextHost& host) {
    gHost = host;
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetNumericTextHost");
}
const NumericTextHost& GetNumericTextHost() { return gHost; }

}  // namespace Vimbo::Tessary::Utility

namespace {

namespace U = Vimbo::Tessary::Utility;

constexpr double kCentimetresPerInch = 2.54;
constexpr double kPointsPerInch = 72.27;
constexpr double kPicasPerInch = 6.0225;

// Pixels in one unit of the fixed-factor units (inches to columns).
double pixelsPerUnit(short unit, double r) {
    switch (unit) {
    case U::kUnitInches: return r;
    case U::kUnitCentimetres: return r / kCentimetresPerInch;
    case U::kUnitPoints: return r / kPointsPerInch;
    case U::kUnitPicas: return r / kPicasPerInch;
    case U::kUnitColumns: return r + r;
    default: return 0.0;
    }
}

void report(short alert) {
    if (U::GetNumericTextHost().stop_alert) U::GetNumericTextHost().stop_alert(alert);
}

char decimalPoint() {
    char (*ask)() = U::GetNumericTextHost().decimal_point;
    return ask ? ask() : get_decimal_point();
}

bool acceptedNonDigit(char c) {
    return c == '%' || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e';
}

}  // namespace

double pixels2units(double value, short unit, double resolution, double whole) {
    if (unit == U::kUnitPercent) return value * 100.0 / whole;
    return unit >= U::kUnitInches && unit <= U::kUnitColumns ? value / pixelsPerUnit(unit, resolution) : value;
}

double units2pixels(double value, short unit, double resolution, double whole) {
    if (unit == U::kUnitPercent) return whole * value / 100.0;
    return unit >= U::kUnitInches && unit <= U::kUnitColumns ? value * pixelsPerUnit(unit, resolution) : value;
}

bool GetDoubleFromString(unsigned char* text, double* out, double min, double max, bool report_errors) {
    // The length byte goes; the characters move down over it and end with a zero.
    const size_t length = text[0];
    std::memmove(text, text + 1, length);
    text[length] = 0;
    char* s = reinterpret_cast<char*>(text);
    while (*s == ' ') ++s;
    const bool ranged = !(max < min);
    double value = 0.0;
    if (*s) {
        for (char* p = s; *p; ++p) {
            if (*p >= '0' && *p <= '9') continue;
            if (*p == decimalPoint()) {
                *p = '.';
                continue;
            }
            if (acceptedNonDigit(*p)) continue;
            if (ranged && report_errors) report(U::kAlertBadNumber);
            return false;
        }
        if (std::sscanf(s, "%lf", &value) != 1) value = 0.0;
    }
    if (ranged && !(value >= min && value <= max)) {
        if (report_errors) report(U::kAlertNumberOutOfRange);
        return false;
    }
    *out = value;
    return true;
}

void get_window_size(short id, short index, short* width, short* height) {
    *width = 100;
    *height = 100;
    Handle h = Get1Resource(0x6E726374 /* 'nrct' */, id);
    if (!h || index < 0) return;
    const Size size = GetHandleSize(h);
    const long at = 2 + 8L * index;
    if (at + 8 > size) return;  // a short list leaves the default size
    // The resource reader hands the record out in host order when the list's converter is
    // installed (the program's start-up does it); otherwise it is as stored, big-endian.
    void* refcon = nullptr;
    const bool host = CoreEndianGetFlipper(kCoreEndianResourceManagerDomain, 0x6E726374, &refcon) != nullptr;
    const auto* b = reinterpret_cast<const unsigned char*>(*h) + at;
    auto word = [&](int i) {
        uint16_t v;
        if (host) std::memcpy(&v, b + 2 * i, 2);
        else v = static_cast<uint16_t>(b[2 * i] << 8 | b[2 * i + 1]);
        return static_cast<int16_t>(v);
    };
    *width = static_cast<short>(word(3) - word(1));
    *height = static_cast<short>(word(2) - word(0));
}

bool GetShortIText(char**, short*, short, short) { return true; }
bool GetIntIText(char**, int*, int, int) { return true; }
bool GetLongIText(char**, int*, int, int) { return true; }
bool GetDoubleIText(char**, double*, double, double, bool) { return false; }
bool GetFloatIText(char**, float*, float, float, bool) { return false; }
double QGetDoubleIText(char**) { return 0.0; }
void PutDoubleUText(char**, double, short) {}

namespace Vimbo::Tessary::Math {

namespace {
constexpr double kPi = 3.141592653589793;
}

float deg2rad(float a) { return static_cast<float>(static_cast<double>(a) * kPi / 180.0); }
float rad2deg(float a) { return static_cast<float>(static_cast<double>(a) * 180.0 / kPi); }

}  // namespace Vimbo::Tessary::Math
