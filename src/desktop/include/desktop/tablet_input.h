#pragma once
// Pen input in the records the tablet layer reads. The window system's tablet samples (pressure
// 0 to 1, tilt and rotation in degrees, tangential pressure -1 to 1) are scaled here, without
// the window system, into the classic tablet point and proximity records, so the tablet layer's
// own shifts give its units: pressure >> 4, tilt >> 9 (units of 5/7 degree), wheel >> 3.
#include <cmath>
#include <cstdint>
#include <string>

#include "host/tablet_events.h"

namespace Vimbo::Tessary::Desktop {

enum class TabletPhase : uint8_t { Press, Move, Release, Hover, EnterProximity, LeaveProximity };
enum class PointerKind : uint8_t { Unknown, Pen, Cursor, Eraser };

// The device capabilities a sample carries.
enum TabletCapability : uint32_t {
    kCapPressure = 1u << 0,
    kCapXTilt = 1u << 1,
    kCapYTilt = 1u << 2,
    kCapRotation = 1u << 3,
    kCapTangentialPressure = 1u << 4,
    kCapZ = 1u << 5,
};

struct TabletSample {
    TabletPhase phase = TabletPhase::Move;
    double x = 0, y = 0;  // global position, pixels with fraction
    double time = 0;      // seconds
    double pressure = 0, xTilt = 0, yTilt = 0, rotation = 0, tangentialPressure = 0, z = 0;
    uint16_t buttons = 0;
    PointerKind pointer = PointerKind::Pen;
    std::string deviceName;
    int64_t uniqueId = 0;
    uint32_t capabilities = 0;
};

inline constexpr uint16_t kWacomVendorId = 0x056A;
// Capability bits of the classic proximity record that the tablet layer tests.
inline constexpr uint32_t kRecordBasicCaps = 0x0007;  // device id, absolute x and y
inline constexpr uint32_t kRecordButtons = 0x0100;
inline constexpr uint32_t kRecordZ = 0x0200;
inline constexpr uint32_t kRecordPressure = 0x0400;
inline constexpr uint32_t kRecordTangential = 0x0800;
inline constexpr uint32_t kRecordTiltRotation = 0x1000;
// Tilt: degrees x 7/5 x 512, so the layer's >> 9 gives units of 5/7 degree.
inline constexpr double kTiltScale = 7.0 / 5.0 * 512.0;
inline constexpr int kRotationUnits = 23040;  // 1/64 degree in a turn

// Rounds half away from zero without the maths library (|v| below 2^62): the event path rounds
// several values per pen sample.
inline double RoundHalfAway(double v) {
    const double whole = static_cast<double>(static_cast<int64_t>(v));
    const double part = v - whole;
    return part >= 0.5 ? whole + 1 : part <= -0.5 ? whole - 1 : whole;
}
// A position rounded half away from zero into 32 bits; NaN and infinities count as 0.
inline int32_t RoundedInt32(double v) {
    if (!(v >= -2147483647.0)) return v != v ? 0 : -2147483647;
    if (!(v <= 2147483647.0)) return 2147483647;
    return static_cast<int32_t>(RoundHalfAway(v));
}

// Rounds half away from zero to an integer (|v| below 2^62), the same value as RoundHalfAway
// without the round trip through a double.
inline int64_t RoundHalfAwayInt(double v) {
    const int64_t whole = static_cast<int64_t>(v);
    const double part = v - static_cast<double>(whole);
    return whole + (part >= 0.5 ? 1 : 0) - (part <= -0.5 ? 1 : 0);
}
// NaN and infinities count as 0; everything else is clamped into [lo, hi] and rounded.
inline int64_t ClampRoundInt(double v, int32_t lo, int32_t hi) {
    if (!(v - v == 0.0)) return 0;  // not a finite number
    const double low = lo, high = hi;
    return RoundHalfAwayInt(v < low ? low : (v > high ? high : v));
}

// The scaled pen values of the classic tablet point record (see the top of this file). They
// run several times per pen sample, so they are inline.
inline constexpr int32_t kFullPressure = 65535;
inline constexpr int32_t kSignedFull = 32767;
inline constexpr double kRotationPerDegree = 64.0;
inline uint16_t ScalePressure(double pressure) { return static_cast<uint16_t>(ClampRoundInt(pressure * kFullPressure, 0, kFullPressure)); }
inline int16_t ScaleTilt(double degrees) { return static_cast<int16_t>(ClampRoundInt(degrees * kTiltScale, -kSignedFull, kSignedFull)); }
inline int16_t ScaleTangentialPressure(double value) {
    return static_cast<int16_t>(ClampRoundInt(value * kSignedFull, -kSignedFull, kSignedFull));
}
// Degrees to 1/64 degree in 0 ... 23039 (a whole turn wraps to 0); NaN and infinities give 0.
inline uint16_t ScaleRotation(double degrees) {
    if (!std::isfinite(degrees)) return 0;
    double turn = degrees >= 0 && degrees < 360.0 ? degrees : std::fmod(degrees, 360.0);
    if (turn < 0) turn += 360.0;
    // The turn lies in [0, 360]: its units in [0, 23040], a whole turn being 0.
    const int64_t units = RoundHalfAwayInt(turn * kRotationPerDegree);
    return static_cast<uint16_t>(units >= kRotationUnits ? 0 : units);
}

uint8_t PointerTypeOf(PointerKind kind);
uint32_t CapabilityMaskOf(uint32_t capabilities);
bool IsWacomDevice(const std::string& name);
// The tick stamp of an event time: (unsigned)(seconds x 60 + 0.5); 0 for a time that is not a
// finite non-negative number.
inline uint32_t TicksOfEventTime(double seconds) {
    if (!(seconds >= 0) || !std::isfinite(seconds)) return 0;
    const double ticks = seconds * 60.0 + 0.5;
    return ticks >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(ticks);
}

// The host event the tablet layer reads for a sample.
host::HostEvent HostEventOfSample(const TabletSample& sample);
// The same for a press, release, move or hover, written into `record` in place: every field of
// that form is set; the proximity record, which that form does not carry, is left as it was.
// A record that only ever receives these equals HostEventOfSample's for each sample.
void FillTabletPointEvent(const TabletSample& sample, host::HostEvent& record);

}  // namespace Vimbo::Tessary::Desktop
