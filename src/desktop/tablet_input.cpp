#include "desktop/tablet_input.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace Vimbo::Tessary::Desktop {

namespace {

constexpr double kFullPressure = 65535.0;
constexpr double kSignedFull = 32767.0;
constexpr double kRotationPerDegree = 64.0;

// NaN and infinities count as 0; everything else is clamped into [lo, hi] and rounded.
double clampRound(double v, double lo, double hi) {
    if (!std::isfinite(v)) return 0.0;
    return RoundHalfAway(std::clamp(v, lo, hi));
}

uint32_t hostKindOf(TabletPhase phase) {
    switch (phase) {
    case TabletPhase::Press: return host::kEventMouseDown;
    case TabletPhase::Release: return host::kEventMouseUp;
    case TabletPhase::Hover: return host::kEventMouseMoved;
    default: return host::kEventMouseDragged;
    }
}

}  // namespace

uint16_t ScalePressure(double pressure) { return static_cast<uint16_t>(clampRound(pressure * kFullPressure, 0, kFullPressure)); }

int16_t ScaleTilt(double degrees) {
    return static_cast<int16_t>(clampRound(degrees * kTiltScale, -kSignedFull, kSignedFull));
}

uint16_t ScaleRotation(double degrees) {
    if (!std::isfinite(degrees)) return 0;
    double turn = degrees >= 0 && degrees < 360.0 ? degrees : std::fmod(degrees, 360.0);
    if (turn < 0) turn += 360.0;
    const auto units = static_cast<long>(RoundHalfAway(turn * kRotationPerDegree));
    return static_cast<uint16_t>(units % kRotationUnits);
}

int16_t ScaleTangentialPressure(double value) {
    return static_cast<int16_t>(clampRound(value * kSignedFull, -kSignedFull, kSignedFull));
}

uint8_t PointerTypeOf(PointerKind kind) {
    switch (kind) {
    case PointerKind::Pen: return 1;
    case PointerKind::Cursor: return 2;
    case PointerKind::Eraser: return 3;
    default: return 0;
    }
}

uint32_t CapabilityMaskOf(uint32_t c) {
    uint32_t mask = kRecordBasicCaps | kRecordButtons;
    if (c & kCapPressure) mask |= kRecordPressure;
    if (c & kCapTangentialPressure) mask |= kRecordTangential;
    if (c & (kCapXTilt | kCapYTilt | kCapRotation)) mask |= kRecordTiltRotation;
    if (c & kCapZ) mask |= kRecordZ;
    return mask;
}

bool IsWacomDevice(const std::string& name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find("wacom") != std::string::npos;
}

uint32_t TicksOfEventTime(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return 0;
    const double ticks = seconds * 60.0 + 0.5;
    return ticks >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(ticks);
}

host::HostEvent HostEventOfSample(const TabletSample& s) {
    host::HostEvent e;
    e.x = std::isfinite(s.x) ? s.x : 0.0;
    e.y = std::isfinite(s.y) ? s.y : 0.0;
    e.time = std::isfinite(s.time) && s.time >= 0 ? s.time : 0.0;
    e.hasTabletType = true;
    if (s.phase == TabletPhase::EnterProximity || s.phase == TabletPhase::LeaveProximity) {
        e.eventClass = host::kEventClassTablet;
        e.kind = host::kEventTabletProximity;
        e.tabletType = host::kEventTabletProximity;
        e.hasProximity = true;
        host::TabletProximityRec& p = e.proximity;
        p.vendorID = IsWacomDevice(s.deviceName) ? kWacomVendorId : 0;
        p.deviceID = 1;
        p.pointerType = PointerTypeOf(s.pointer);
        p.uniqueID = static_cast<uint64_t>(s.uniqueId);
        p.pointerSerialNumber = static_cast<uint32_t>(static_cast<uint64_t>(s.uniqueId) & 0xFFFFFFFFu);
        p.capabilityMask = CapabilityMaskOf(s.capabilities);
        p.enterProximity = s.phase == TabletPhase::EnterProximity ? 1 : 0;
        return e;
    }
    e.eventClass = host::kEventClassMouse;
    e.kind = hostKindOf(s.phase);
    e.tabletType = host::kEventTabletPoint;
    e.hasPoint = true;
    host::TabletPointRec& r = e.point;
    r.absX = RoundedInt32(e.x);
    r.absY = RoundedInt32(e.y);
    r.absZ = static_cast<int32_t>(clampRound(s.z, -kSignedFull, kSignedFull));
    r.buttons = s.buttons;
    r.pressure = ScalePressure(s.pressure);
    r.tiltX = ScaleTilt(s.xTilt);
    r.tiltY = ScaleTilt(s.yTilt);
    r.rotation = ScaleRotation(s.rotation);
    r.tangentialPressure = ScaleTangentialPressure(s.tangentialPressure);
    r.deviceID = 1;
    return e;
}

}  // namespace Vimbo::Tessary::Desktop
