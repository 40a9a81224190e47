#include "desktop/tablet_input.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>

#include <emmintrin.h>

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

namespace {

// A turn in degrees, [0, 360], as ScaleRotation wraps it; a pen reports -180 ... 180, so the
// common range skips the remainder. NaN and infinities give 0.
[[gnu::cold]] double wrappedTurnOf(double degrees) {
    if (!std::isfinite(degrees)) return 0.0;
    const double turn = std::fmod(degrees, 360.0);
    return turn < 0 ? turn + 360.0 : turn;
}
[[gnu::hot]] inline double turnOf(double degrees) {
    if (degrees > -360.0 && degrees < 360.0) [[likely]] {
        // A negative angle gains a turn, without a branch: the sign changes from sample to sample.
        const __m128d d = _mm_set_sd(degrees);
        return _mm_cvtsd_f64(_mm_add_sd(d, _mm_and_pd(_mm_cmplt_sd(d, _mm_setzero_pd()), _mm_set_sd(360.0))));
    }
    return wrappedTurnOf(degrees);
}

// The scaled lanes of the point record, two at a time (see FillTabletPointEvent).
struct RecordLanes {
    double scale[8], low[8], high[8];
};
constexpr double kLaneMax32 = INT32_MAX, kLaneFull = kFullPressure, kLaneSigned = kSignedFull;
// Lanes: x, y (held to 32 bits as RoundedInt32 does), z, tangential pressure, the two tilts,
// pressure, and rotation (whose turn lies in [0, 360], so its units need no clamp beyond a turn).
alignas(16) constexpr RecordLanes kRecordLanes = {
    {1, 1, 1, kLaneSigned, kTiltScale, kTiltScale, kLaneFull, kRotationPerDegree},
    {-kLaneMax32, -kLaneMax32, -kLaneSigned, -kLaneSigned, -kLaneSigned, -kLaneSigned, 0, 0},
    {kLaneMax32, kLaneMax32, kLaneSigned, kLaneSigned, kLaneSigned, kLaneSigned, kLaneFull, kRotationUnits},
};

// Each lane as ClampRoundInt does it (scaled first): NaN and infinities count as 0, the rest is
// clamped into the lane's range (within 32 bits) and rounded half away from zero. Without
// branches: pen values change with every sample, and mispredicted branches cost more than the
// arithmetic. One pair per step keeps the code small; it runs on every pen sample.
[[gnu::hot]] void scaleLanes(const double in[8], int32_t out[8]) {
    const __m128d one = _mm_set1_pd(1.0), half = _mm_set1_pd(0.5), minusHalf = _mm_set1_pd(-0.5);
#pragma GCC unroll 1
    for (int i = 0; i < 8; i += 2) {
        __m128d v = _mm_mul_pd(_mm_loadu_pd(in + i), _mm_load_pd(kRecordLanes.scale + i));
        const __m128d finite = _mm_cmpeq_pd(_mm_sub_pd(v, v), _mm_setzero_pd());
        v = _mm_min_pd(_mm_max_pd(_mm_and_pd(v, finite), _mm_load_pd(kRecordLanes.low + i)), _mm_load_pd(kRecordLanes.high + i));
        const __m128d whole = _mm_cvtepi32_pd(_mm_cvttpd_epi32(v));
        const __m128d part = _mm_sub_pd(v, whole);
        const __m128d up = _mm_and_pd(_mm_cmpge_pd(part, half), one);
        const __m128d down = _mm_and_pd(_mm_cmple_pd(part, minusHalf), one);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_cvttpd_epi32(_mm_sub_pd(_mm_add_pd(whole, up), down)));
    }
}

}  // namespace

[[gnu::hot]] void FillTabletPointEvent(const TabletSample& s, host::HostEvent& e) {
    e.eventClass = host::kEventClassMouse;
    e.kind = hostKindOf(s.phase);
    placeOf(s, e);
    e.tabletType = host::kEventTabletPoint;
    e.hasPoint = true;
    e.hasProximity = false;
    // The scalings of tablet_input.h, lane by lane (kRecordLanes); the position is a finite
    // number by now.
    alignas(16) const double in[8] = {e.x, e.y, s.z, s.tangentialPressure, s.xTilt, s.yTilt, s.pressure, turnOf(s.rotation)};
    alignas(16) int32_t v[8];
    scaleLanes(in, v);
    host::TabletPointRec& r = e.point;
    r.absX = v[0];
    r.absY = v[1];
    r.absZ = v[2];
    r.tangentialPressure = static_cast<int16_t>(v[3]);
    r.tiltX = static_cast<int16_t>(v[4]);
    r.tiltY = static_cast<int16_t>(v[5]);
    r.pressure = static_cast<uint16_t>(v[6]);
    r.rotation = static_cast<uint16_t>(v[7] == kRotationUnits ? 0 : v[7]);  // a whole turn is 0
    r.buttons = s.buttons;
    r.deviceID = 1;
    r.vendor1 = r.vendor2 = r.vendor3 = 0;
}

}  // namespace Vimbo::Tessary::Desktop
