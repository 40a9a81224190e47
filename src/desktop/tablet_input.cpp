#include "desktop/tablet_input.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>

namespace Vimbo::Tessary::Desktop {

namespace {

uint32_t hostKindOf(TabletPhase phase) {
    switch (phase) {
    case TabletPhase::Press: return host::kEventMouseDown;
    case TabletPhase::Release: return host::kEventMouseUp;
    case TabletPhase::Hover: return host::kEventMouseMoved;
    default: return host::kEventMouseDragged;
    }
}

// The position and time every record carries: values that are not numbers count as 0.
void placeOf(const TabletSample& s, host::HostEvent& e) {
    e.hasLocation = true;
    e.x = std::isfinite(s.x) ? s.x : 0.0;
    e.y = std::isfinite(s.y) ? s.y : 0.0;
    e.time = std::isfinite(s.time) && s.time >= 0 ? s.time : 0.0;
    e.hasTabletType = true;
}

}  // namespace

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

host::HostEvent HostEventOfSample(const TabletSample& s) {
    host::HostEvent e;
    if (s.phase == TabletPhase::EnterProximity || s.phase == TabletPhase::LeaveProximity) {
        placeOf(s, e);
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
    FillTabletPointEvent(s, e);
    return e;
}

[[gnu::hot]] void FillTabletPointEvent(const TabletSample& s, host::HostEvent& e) {
    e.eventClass = host::kEventClassMouse;
    e.kind = hostKindOf(s.phase);
    placeOf(s, e);
    e.tabletType = host::kEventTabletPoint;
    e.hasPoint = true;
    e.hasProximity = false;
    host::TabletPointRec& r = e.point;
    // The position is a finite number by now: rounded and held to 32 bits as RoundedInt32 does.
    r.absX = static_cast<int32_t>(ClampRoundInt(e.x, -INT32_MAX, INT32_MAX));
    r.absY = static_cast<int32_t>(ClampRoundInt(e.y, -INT32_MAX, INT32_MAX));
    r.absZ = static_cast<int32_t>(ClampRoundInt(s.z, -kSignedFull, kSignedFull));
    r.buttons = s.buttons;
    r.pressure = ScalePressure(s.pressure);
    r.tiltX = ScaleTilt(s.xTilt);
    r.tiltY = ScaleTilt(s.yTilt);
    r.rotation = ScaleRotation(s.rotation);
    r.tangentialPressure = ScaleTangentialPressure(s.tangentialPressure);
    r.deviceID = 1;
    r.vendor1 = r.vendor2 = r.vendor3 = 0;
}

}  // namespace Vimbo::Tessary::Desktop
